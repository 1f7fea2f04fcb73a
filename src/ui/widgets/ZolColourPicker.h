#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Told after a swatch took a colour from its picker; the owner reads the new colour from the swatch. */
class ColourListener
{
public:
    virtual ~ColourListener() = default;
    virtual void selectedColourChanged() = 0;
};

/** The sixteen instance colours of the theme in a 4 x 4 grid. A released handle becomes the selected
    colour and is announced by an asynchronous change message, so quick picks arrive as one. Message
    thread. */
class ZolColourPicker : public juce::Component, public juce::ChangeBroadcaster
{
public:
    class ColourHandle : public juce::Component
    {
    public:
        explicit ColourHandle (juce::Colour colour);
        void paint (juce::Graphics& g) override;
        juce::Colour getHandleColour() const noexcept { return colour; }

    private:
        const juce::Colour colour;
    };

    ZolColourPicker();
    ~ZolColourPicker() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent& e) override;

    juce::Colour getSelectedColour() const noexcept { return selectedColour; }
    const juce::OwnedArray<ColourHandle>& getHandles() const noexcept { return handles; }

protected:
    void createColourHandle (juce::Colour colour);

    juce::OwnedArray<ColourHandle> handles;
    juce::Colour selectedColour;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolColourPicker)
};

/** A swatch showing an instance's colour; a click opens a picker in a call-out box beside it. The
    owner shows a colour with setCurrentColour and hears of picks through its ColourListener. Message
    thread. */
class ColourComponent : public juce::Component
{
public:
    /** Reports picks to the swatch that opened it, while that swatch exists. */
    class ColourPicker : public ZolColourPicker, private juce::ChangeListener
    {
    public:
        explicit ColourPicker (ColourComponent* owner);
        ~ColourPicker() override;

    private:
        void changeListenerCallback (juce::ChangeBroadcaster*) override;

        // The box outlives a swatch whose row is replaced meanwhile.
        juce::Component::SafePointer<ColourComponent> owner;
    };

    static constexpr int pickerSize = 100;

    explicit ColourComponent (ColourListener* listener);
    ~ColourComponent() override;

    /** Shows a colour; an equal colour changes nothing. The listener is not told. */
    void setCurrentColour (juce::Colour colour);
    juce::Colour getCurrentColour() const noexcept { return colour; }

    /** Opens a new picker in a call-out box pointing at the swatch (what a click does). */
    juce::CallOutBox& showPicker();

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    ColourListener* const listener;
    juce::Colour colour{0x00000000};
    juce::Component::SafePointer<juce::CallOutBox> openBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourComponent)
};
