/*
 * Mirrors a flag in a toggle button: refresh shows the stored flag, flipped when inverse, and a
 * click writes the button's state back, flipped the same way.
 */
#include "ui/binding/ButtonAttachment.h"
#include "ui/binding/ParameterBinding.h"

ButtonAttachment::ButtonAttachment (ParameterBinding& b, const Parameter& d, juce::Button& bt, Shows shows)
    : ParameterAttachment (b, d), button (bt), inverse (shows == Shows::inverse)
{
    // The click flips the toggle state first, so buttonClicked reads the new value.
    button.setClickingTogglesState (true);
    refresh();
    button.addListener (this);
}

ButtonAttachment::~ButtonAttachment()
{
    button.removeListener (this);
}

void ButtonAttachment::refresh()
{
    button.setToggleState (binding.getValue<bool> (descriptor) != inverse, juce::dontSendNotification);
}

void ButtonAttachment::buttonClicked (juce::Button*)
{
    binding.setValue (descriptor, button.getToggleState() != inverse);
}
