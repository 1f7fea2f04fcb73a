/*
 * Gives a label named "s" the slider text box's editor styling, absorbs wheel turns, and shapes
 * the editor so typed text lands where the drawn text was.
 */
#include "ui/widgets/ZolLabel.h"
#include "ui/theme/ZolFont.h"

ZolLabel::ZolLabel (const juce::String& name, const juce::String& text) : juce::Label (name, text) {}

bool ZolLabel::isSliderTextBox() const
{
    // Only the exact name "s" counts; any other name, the empty one included, gets the ordinary
    // label editor.
    return getName() == "s";
}

// The empty body keeps the wheel event from going up to the parent slider.
void ZolLabel::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}

juce::TextEditor* ZolLabel::createEditorComponent()
{
    // The base class builds the editor, and only its border, indents and font are changed here.
    auto* textEditor = juce::Label::createEditorComponent();
    // The typed text lands where the label drew it: 3 pixels down in a text box, 2 elsewhere.
    if (isSliderTextBox())
    {
        textEditor->setBorder (juce::BorderSize<int> (2, 3, 0, 3));
        textEditor->setIndents (0, 3);
        textEditor->applyFontToAllText (ZolFont::withHeight (14.0f));
    }
    else
    {
        textEditor->setBorder (juce::BorderSize<int> (2, 0, 0, 0));
        textEditor->setIndents (0, 2);
        textEditor->applyFontToAllText (ZolFont::withHeight (16.0f));
    }
    return textEditor;
}
