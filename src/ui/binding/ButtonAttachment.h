#pragma once

#include "ui/binding/ParameterAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A toggling button bound to a flag; a click is one edit. An on/off button shows the inverse of a
    bypass flag. Message thread. */
class ButtonAttachment : public ParameterAttachment, private juce::Button::Listener
{
public:
    enum class Shows
    {
        flag,
        inverse
    };

    ButtonAttachment (ParameterBinding& binding, const Parameter& descriptor, juce::Button& button,
                      Shows shows = Shows::flag);
    ~ButtonAttachment() override;

    void refresh() override;

private:
    void buttonClicked (juce::Button*) override;

    juce::Button& button;
    const bool inverse;
};
