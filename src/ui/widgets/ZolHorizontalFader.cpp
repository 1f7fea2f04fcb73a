/*
 * Sets up a 100 x 44 horizontal slider with an editable 46 x 20 text box below the track.
 */
#include "ui/widgets/ZolHorizontalFader.h"

ZolHorizontalFader::ZolHorizontalFader() : juce::Slider (juce::String())
{
    constexpr int textBoxWidth = 46, textBoxHeight = 20;
    setSize (100, 44);
    setSliderStyle (juce::Slider::LinearHorizontal);
    setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, textBoxHeight);
}
