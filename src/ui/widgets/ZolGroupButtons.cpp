/*
 * Links eight radio-grouped toggle buttons to the group manager in both directions. A button that
 * comes on selects its group, numbered from 1. The manager's reports set which button is on and
 * which buttons are enabled. lastSelectedIndex keeps a button the manager turned on from selecting
 * that same group again.
 */
#include "ui/widgets/ZolGroupButtons.h"

#include "parameters/FourCC.h"

namespace
{
// All eight buttons share this radio group id, so turning one on turns the others off.
constexpr int radioGroup = fourCC ("Grop");
}

ZolGroupButtons::ZolGroupButtons (UserInterfaceGroupManager& manager) : groupManager (manager)
{
    for (int i = 0; i < numButtons; ++i)
    {
        auto& button = buttons[(size_t) i];
        button.setButtonText (juce::String (i + 1));
        button.setClickingTogglesState (true);
        addAndMakeVisible (button);
        button.addListener (this);
        button.setRadioGroupId (radioGroup);
    }
    // These run before the listeners are registered, so the buttons start out matching the
    // manager.
    selectedGroupChanged();
    activeGroupsChanged();
    groupManager.addSelectedGroupListener (this);
    groupManager.addActiveGroupsListener (this);
}

ZolGroupButtons::~ZolGroupButtons()
{
    groupManager.removeSelectedGroupListener (this);
    groupManager.removeActiveGroupsListener (this);
}

void ZolGroupButtons::resized()
{
    for (int i = 0; i < numButtons; ++i)
        buttons[(size_t) i].setBounds (buttonSize * i, 0, buttonSize, buttonSize);
}

void ZolGroupButtons::buttonStateChanged (juce::Button* button)
{
    // Called for hover and press too; only a button that came on chooses its group.
    if (!button->getToggleState())
        return;
    for (int i = 0; i < numButtons; ++i)
        if (button == &buttons[(size_t) i] && i != lastSelectedIndex)
        {
            lastSelectedIndex = i;
            groupManager.selectGroup (i + 1);
            return;
        }
}

void ZolGroupButtons::selectedGroupChanged()
{
    const int group = groupManager.getSelectedGroup();
    // A group outside 1 to 8, such as 0, leaves the buttons as they are.
    if (group < 1 || group > numButtons)
        return;
    buttons[(size_t) (group - 1)].setToggleState (true, juce::dontSendNotification);
    lastSelectedIndex = group - 1;
}

void ZolGroupButtons::activeGroupsChanged()
{
    // A group with no instances gets a disabled button: if getNumInstancesInGroup (3) returns 0,
    // button "3" is disabled.
    for (int i = 0; i < numButtons; ++i)
        buttons[(size_t) i].setEnabled (groupManager.getNumInstancesInGroup (i + 1) != 0);
}
