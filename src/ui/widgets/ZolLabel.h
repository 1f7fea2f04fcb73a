#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's label, drawn by its look and feel. One named "s" is a slider's text box: it gets the
    text box's field, font and editor. Message thread. */
class ZolLabel : public juce::Label
{
public:
    /** The height of a label showing a name: the look and feel draws the 16-pixel line 2 pixels down,
        so a lower label cuts the descenders off ("Harp"). */
    static constexpr int nameHeight = 20;

    explicit ZolLabel (const juce::String& name = {}, const juce::String& text = {});
    ~ZolLabel() override = default;

    /** Swallowed: turning the wheel over a slider's text box leaves the slider alone. */
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

protected:
    juce::TextEditor* createEditorComponent() override;

private:
    bool isSliderTextBox() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolLabel)
};
