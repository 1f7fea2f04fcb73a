#pragma once

#include "ui/widgets/ZolButtonLarge.h"
#include "ui/widgets/ZolLabel.h"
#include "ui/widgets/ZolToggleButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ZolGlobalSettings;

/** The preferences window inside the editor: the process-wide early-reflection position-morphing switch
    and where to get support. It takes the switch's state once, when built; a click compares with the
    current setting, so one made elsewhere meanwhile is never undone by accident. Message thread. */
class ZolPreferences : public juce::Component, public juce::Button::Listener
{
public:
    static constexpr const char* supportText = JucePlugin_ManufacturerEmail;
    static constexpr const char* websiteText = JucePlugin_ManufacturerWebsite;

    /** The section rows at a section's bounds: where the captions, switch and fields go. */
    struct Rows
    {
        int left, width, captionWidth, valueOffset, valueWidth;
    };
    static Rows rowsFor (juce::Rectangle<int> section);

    explicit ZolPreferences (ZolGlobalSettings& settings);
    ~ZolPreferences() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    /** Shown, it comes in front of whatever the editor shows over its panels (the preset browser). */
    void visibilityChanged() override;
    void buttonClicked (juce::Button* button) override;

    juce::Button& getCloseButton() noexcept { return closeButton; }
    juce::Button& getMorphingSwitch() noexcept { return morphingSwitch; }
    ZolLabel& getSupportLabel() noexcept { return supportLabel; }
    ZolLabel& getWebsiteLabel() noexcept { return websiteLabel; }

private:
    ZolGlobalSettings& settings;
    ZolButtonLarge closeButton;
    ZolToggleButton morphingSwitch;
    ZolLabel supportLabel, websiteLabel;
    juce::Rectangle<int> audioSection, aboutSection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolPreferences)
};
