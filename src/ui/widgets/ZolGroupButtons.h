#pragma once

#include "ui/binding/UserInterfaceGroupManager.h"
#include "ui/widgets/ZolButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The eight group buttons "1" to "8": radio buttons that show the group the editor shows and choose
    another, enabled only for groups that hold instances. Message thread. */
class ZolGroupButtons : public juce::Component,
                        public juce::Button::Listener,
                        public UserInterfaceGroupManager::SelectedGroupListener,
                        public UserInterfaceGroupManager::ActiveGroupsListener
{
public:
    static constexpr int numButtons = 8, buttonSize = 25;

    explicit ZolGroupButtons (UserInterfaceGroupManager& groupManager);
    ~ZolGroupButtons() override;

    /** The button of group 1 to 8. */
    juce::Button& getButton (int group) { return buttons[(size_t) (group - 1)]; }

    void resized() override;
    void buttonClicked (juce::Button*) override {}
    void buttonStateChanged (juce::Button* button) override;
    void selectedGroupChanged() override;
    void activeGroupsChanged() override;

private:
    UserInterfaceGroupManager& groupManager;
    std::array<ZolButton, numButtons> buttons;
    int lastSelectedIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolGroupButtons)
};
