#pragma once

#include "ui/theme/ZolImages.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's look and feel: draws the JUCE widgets the editor does not skin itself (labels, slider
    tracks, thumbs, knobs and text boxes, pop-up menus, combo boxes, file rows, alert windows) with the
    theme's colours, typeface and skins. Every editor owns one; the theme stays loaded while any lives.
    Message thread. */
class ZolLookAndFeel : public juce::LookAndFeel_V3
{
public:
    /** Identifiers of the two colours of the table that are the editor's own. */
    enum ColourIds
    {
        darkBackgroundColourId = 0xdf0001,
        fontColourId = 0xdf0002
    };

    /** The constants the colour table is made of. */
    struct Colours
    {
        static inline const juce::Colour mediumBright{0xffffc600};
        static inline const juce::Colour lightBackground{0xff333230};
        static inline const juce::Colour background{0xff222223};
        static inline const juce::Colour darkBackground{0xff1a1a1b};
        static inline const juce::Colour font{0xffdddddd};
        static inline const juce::Colour fontColoured{0xff888877};
        static inline const juce::Colour fontSubtle{0xff555555};
        static inline const juce::Colour transparent{0x00000000};
        static inline const juce::Colour outline{0xff888877};
    };

    /** The sixteen instance colours, in the order the colour picker offers them. */
    struct Palette
    {
        static inline const juce::Colour colour1{0xffed1c24}, colour2{0xfff26522}, colour3{0xfff7941d},
            colour4{0xffffc231}, colour5{0xff8dc63f}, colour6{0xff39b54a}, colour7{0xff00a651},
            colour8{0xff00a99d}, colour9{0xff00aeef}, colour10{0xff0072bc}, colour11{0xff0054ab},
            colour12{0xff2e3192}, colour13{0xff662d91}, colour14{0xff92278f}, colour15{0xffec008c},
            colour16{0xffed145b};

        static juce::Array<juce::Colour> inOrder()
        {
            return {colour1, colour2,  colour3,  colour4,  colour5,  colour6,  colour7,  colour8,
                    colour9, colour10, colour11, colour12, colour13, colour14, colour15, colour16};
        }
    };

    /** Loads the theme if no look and feel has, then installs the font and the colour table. */
    ZolLookAndFeel();
    ~ZolLookAndFeel() override = default;

    /** The angles (from 12 o'clock, clockwise) between which a knob's light shows for a slider position
        of 0 to 1: from 12 o'clock to the pointer for a range symmetric about zero, from the start
        otherwise, never narrower than the minimum wedge. */
    static juce::Range<float> knobLightAngles (double proportion, double minimum, double maximum);

    /** The text of a file row: the name up to its last dot. */
    static juce::String fileRowText (const juce::String& filename);

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File& file,
                             const juce::String& filename, juce::Image* icon,
                             const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                             bool isDirectory, bool isItemSelected, int itemIndex,
                             juce::DirectoryContentsDisplayComponent&) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator,
                            bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                     float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle,
                                     juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle,
                                juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    juce::Button* createSliderButton (juce::Slider&, bool isIncrement) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    void drawCornerResizer (juce::Graphics&, int width, int height, bool isMouseOver,
                            bool isMouseDragging) override;

private:
    /** The skins and the typeface, loaded while any look and feel lives; first, so that they are loaded
        before the font is made. */
    juce::SharedResourcePointer<ZolImages::Holder> skins;
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolLookAndFeel)
};
