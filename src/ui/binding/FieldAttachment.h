#pragma once

#include "ui/binding/ButtonAttachment.h"
#include "ui/binding/ParameterAttachment.h"
#include "ui/binding/ParameterBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A control bound to one field of a block parameter (a switch of the room simulation's set-up, the
    width or directivity of a source array, the air absorption's amount), as a plain parameter binds
    through SliderAttachment or ButtonAttachment: binding it is one member in its panel. Every refresh of
    its binding shows the field of the stored block, without notification. A user's edit changes that
    field only: it reads the stored block afresh (ParameterBinding::update), so that what other controls,
    the stage, a preset or another editor wrote since the last refresh stays as stored; an edit attempted
    while the binding refreshes writes nothing. An edit is written at once, never queued (post): it lands
    with the control's value in the set the binding is on, so a later move of the binding, away and
    back included, only refreshes the control. Its first refresh is its binding's next one: the panel
    calls refreshNow() once it is built, when the control is set up (a knob's range, say). Message
    thread. */
template <typename Block>
class FieldAttachment : public ParameterAttachment,
                        private juce::Button::Listener,
                        private juce::Slider::Listener
{
public:
    /** The control's number in a block, and a block changed to hold the control's number. */
    using Read = std::function<double (const Block&)>;
    using Write = std::function<void (Block&, double)>;

    /** A switch showing a flag of the block, or the flag's inverse (an "on" switch of an "off" flag). */
    FieldAttachment (ParameterBinding& b, const Parameter& d, juce::Button& switchToBind, bool Block::*flag,
                     ButtonAttachment::Shows shows = ButtonAttachment::Shows::flag)
        : ParameterAttachment (b, d), button (&switchToBind),
          read ([flag, inverse = shows == ButtonAttachment::Shows::inverse] (const Block& block)
                { return block.*flag != inverse ? 1.0 : 0.0; }),
          write ([flag, inverse = shows == ButtonAttachment::Shows::inverse] (Block& block, double on)
                 { block.*flag = (on != 0.0) != inverse; })
    {
        button->setClickingTogglesState (true);
        button->addListener (this);
    }

    /** A knob or fader whose number the two functions read from a block and write into it. */
    FieldAttachment (ParameterBinding& b, const Parameter& d, juce::Slider& sliderToBind, Read readField,
                     Write writeField)
        : ParameterAttachment (b, d), slider (&sliderToBind), read (std::move (readField)),
          write (std::move (writeField))
    {
        slider->addListener (this);
    }

    ~FieldAttachment() override
    {
        if (button != nullptr)
            button->removeListener (this);
        if (slider != nullptr)
            slider->removeListener (this);
    }

    void refresh() override
    {
        ParameterBinding::readBlock (shown, binding.getValue<juce::var> (descriptor));
        if (button != nullptr)
            button->setToggleState (read (shown) != 0.0, juce::dontSendNotification);
        else
            slider->setValue (read (shown), juce::dontSendNotification);
    }

private:
    void buttonClicked (juce::Button*) override { edit (button->getToggleState() ? 1.0 : 0.0); }
    void sliderValueChanged (juce::Slider*) override { edit (slider->getValue()); }

    void edit (double value)
    {
        shown = binding.update (descriptor, shown, [this, value] (Block& stored) { write (stored, value); });
    }

    juce::Button* const button = nullptr;
    juce::Slider* const slider = nullptr;
    const Read read;
    const Write write;
    // The block as last shown or written; it stands in for a stored value that is no such block.
    Block shown;

    JUCE_DECLARE_NON_COPYABLE (FieldAttachment)
};
