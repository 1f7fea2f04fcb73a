#include "EditorFixture.h"
#include "ui/list/ZolInstanceListHeaderComponent.h"
#include "ui/panels/DirectSignalControls.h"
#include "ui/panels/EarlyReflectionControls.h"
#include "ui/panels/InputOffsetComponent.h"
#include "ui/panels/MicrophoneMixerComponent.h"
#include "ui/panels/MixerChannelComponent.h"
#include "ui/panels/OutputControls.h"
#include "ui/panels/SoundSourceSetupComponent.h"
#include "ui/presets/ZolPresetMenu.h"
#include "ui/ZolPreferences.h"

#include <gtest/gtest.h>

namespace
{
/** Every value of a set, as its saved block holds them. */
juce::MemoryBlock blockOf (PluginParameters& set)
{
    juce::MemoryOutputStream out;
    set.writeValuesToStream (out, set.getIdentifiers());
    return out.getMemoryBlock();
}

class EditorKeys : public EditorFixture
{
protected:
    void TearDown() override
    {
        for (auto& editor : editors)
            editor->removeFromDesktop();
        EditorFixture::TearDown();
    }

    /** The editor on the screen, its window holding the keyboard focus, as a user's click gives it. */
    static void showFocused (ZolUserInterface& editor)
    {
        editor.setSize (1350, 800);
        editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor.setVisible (true);
        ASSERT_TRUE (dispatchMessagesUntil (
            [&]
            {
                auto* peer = editor.getPeer();
                if (peer == nullptr || !editor.isShowing())
                    return false;
                if (!peer->isFocused())
                    peer->grabFocus();
                return peer->isFocused();
            }));
    }

    /** A press and release of the left button at a point of a component, through its window as the
        mouse gives them. */
    static void click (juce::Component& target, juce::Point<int> local)
    {
        auto* window = target.getTopLevelComponent();
        auto* peer = window->getPeer();
        ASSERT_NE (peer, nullptr);
        const auto at = window->getLocalPoint (&target, local).toFloat();
        using Source = juce::MouseInputSource;
        // Apart in time, so that no two clicks of the table make a double click.
        time += 1000;
        peer->handleMouseEvent (Source::InputSourceType::mouse, at, {}, Source::defaultPressure,
                                Source::defaultOrientation, time);
        peer->handleMouseEvent (Source::InputSourceType::mouse, at,
                                juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                Source::defaultPressure, Source::defaultOrientation, time + 1);
        peer->handleMouseEvent (Source::InputSourceType::mouse, at, {}, Source::defaultPressure,
                                Source::defaultOrientation, time + 2);
    }

    static inline juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace

// Keys act only where they have a job (the list's Return and arrows, the preset browser's Return, a
// text being edited). A click on a bar, knob, fader, button, gallery, the stage or a panel's background
// leaves the focus with the editor, not with a button that Return would press, and Return, space and
// Escape then change nothing.
TEST_F (EditorKeys, AfterAClickAnywhereReturnSpaceAndEscapeChangeNothing)
{
    auto& own = addProcessor (1);
    auto& other = addProcessor (1);
    auto& editor = openEditor (own);
    showFocused (editor);
    if (HasFatalFailure())
        return;

    auto& room = editor.getGroupControls().getRoomSetup();
    auto& microphones = editor.getGroupControls().getMicrophoneSetup();
    auto& mixer = *editor.getGroupControls().getMixer().getStrip (0);
    auto& modules = editor.getInstanceControls().getControls()->getModules();
    auto& header = modules.getHeader();
    auto& offsets = modules.getInputOffset();
    auto& speaker = modules.getSoundSourceSetup();
    auto& direct = modules.getDirectSignal();
    auto& early = modules.getEarlyReflections();
    auto& list = editor.getListColumn();
    auto& toolbar = editor.getToolbar();
    juce::Component& stage = editor.getStagePanel();

    struct Case
    {
        const char* what;
        std::function<juce::Component&()> target;
        juce::Point<int> at; // (-1, -1): the centre
        // A column of the preset browser takes the focus: Return there loads the marked preset.
        bool keyJob = false;
    };
    const auto presetMenu = [&header]() -> ZolPresetMenu&
    {
        auto* menu = header.getPresetMenu();
        if (menu == nullptr)
            throw std::runtime_error ("no preset browser");
        return *menu;
    };
    auto& preferences = dynamic_cast<ZolPreferences&> (editor.getPreferencesWindow());
    const juce::Point<int> centre (-1, -1), corner (3, 3);
    const Case cases[] = {
        {"group button", [&]() -> juce::Component& { return toolbar.getGroupButtons().getButton (1); },
         centre},
        {"toolbar background", [&]() -> juce::Component& { return toolbar; }, {toolbar.getWidth() / 2, 12}},
        {"list background", [&]() -> juce::Component& { return list; }, corner},
        {"list solo-all button",
         [&]() -> juce::Component& { return list.getGlobalControls().getSoloButton(); }, centre},
        {"room gallery arrow", [&]() -> juce::Component& { return room.getRoomChooser().getNextArrow(); },
         centre},
        {"seating gallery arrow",
         [&]() -> juce::Component& { return room.getSeatingPlanChooser().getPreviousArrow(); }, centre},
        {"room gain knob", [&]() -> juce::Component& { return room.getGainKnob(); }, centre},
        {"room dry/wet knob", [&]() -> juce::Component& { return room.getDryWetKnob(); }, centre},
        {"room panel background", [&]() -> juce::Component& { return room; }, corner},
        {"technique gallery arrow",
         [&]() -> juce::Component& { return microphones.getChooser().getNextArrow(); }, centre},
        {"mic X bar", [&]() -> juce::Component& { return microphones.getPositionControls().xSlider; },
         centre},
        {"mic angle bar", [&]() -> juce::Component& { return microphones.getPositionControls().angleSlider; },
         centre},
        {"mic panel background", [&]() -> juce::Component& { return microphones; }, corner},
        {"mixer solo", [&]() -> juce::Component& { return mixer.getSoloButton(); }, centre},
        {"mixer pan knob", [&]() -> juce::Component& { return mixer.getPanKnob(); }, centre},
        {"mixer fader", [&]() -> juce::Component& { return mixer.getGainFader(); }, centre},
        {"stage", [&]() -> juce::Component& { return stage; }, {20, 40}},
        {"header on/off", [&]() -> juce::Component& { return header.getOnOffButton(); }, centre},
        {"header solo", [&]() -> juce::Component& { return header.getSoloButton(); }, centre},
        {"header background", [&]() -> juce::Component& { return header; }, corner},
        {"input offset fader", [&]() -> juce::Component& { return offsets.getGainFader(); }, centre},
        {"input offset prelisten", [&]() -> juce::Component& { return offsets.getPrelistenSwitch(); },
         centre},
        {"speaker X bar", [&]() -> juce::Component& { return speaker.getPositionControls().xSlider; },
         centre},
        {"speaker width knob", [&]() -> juce::Component& { return speaker.getWidthKnob(); }, centre},
        {"speaker air absorption knob", [&]() -> juce::Component& { return speaker.getAirAbsorptionKnob(); },
         centre},
        {"speaker panel background", [&]() -> juce::Component& { return speaker; }, corner},
        {"direct fader", [&]() -> juce::Component& { return direct.getLevelFader(); }, centre},
        {"direct position switch", [&]() -> juce::Component& { return direct.getPositionSwitch(); }, centre},
        {"early fader", [&]() -> juce::Component& { return early.getLevelFader(); }, centre},
        {"early diffuse switch", [&]() -> juce::Component& { return early.getDiffuseSwitch(); }, centre},
        {"output fader", [&]() -> juce::Component& { return modules.getOutput().getGainFader(); }, centre},
        // The windows that come in front: the preferences, then the preset browser.
        {"preferences button", [&]() -> juce::Component& { return toolbar.getPreferencesButton(); }, centre},
        {"preferences background", [&]() -> juce::Component& { return preferences; }, {300, 150}},
        {"preferences switch", [&]() -> juce::Component& { return preferences.getMorphingSwitch(); }, centre},
        {"preferences switch again", [&]() -> juce::Component& { return preferences.getMorphingSwitch(); },
         centre},
        {"preferences CLOSE", [&]() -> juce::Component& { return preferences.getCloseButton(); }, centre},
        {"preset browser button", [&]() -> juce::Component& { return header.getPresetMenuButton(); }, centre},
        // Its title band; its CLOSE button sits at the corner.
        {"preset browser background", [&]() -> juce::Component& { return presetMenu(); }, {400, 12}},
        {"preset browser column", [&]() -> juce::Component& { return presetMenu().getColumn (1); }, corner,
         true},
        {"preset browser close", [&]() -> juce::Component& { return presetMenu().getCloseButton(); }, centre},
    };

    const auto state = [&]
    {
        juce::Array<juce::MemoryBlock> blocks;
        for (auto* processor : {&own, &other})
            blocks.add (blockOf (instanceOf (*processor).getParameters()));
        for (int group = 1; group <= 8; ++group)
            blocks.add (blockOf (groupParameters (group)));
        return blocks;
    };
    const int keys[] = {juce::KeyPress::returnKey, juce::KeyPress::spaceKey, juce::KeyPress::escapeKey};

    for (const auto& c : cases)
    {
        auto& target = c.target();
        ASSERT_TRUE (target.isShowing()) << c.what;
        click (target, c.at.x < 0 ? target.getLocalBounds().getCentre() : c.at);
        // What the click itself did is made and shown first.
        ASSERT_TRUE (dispatchMessagesPostedSoFar());
        AsyncParameterListener::handlePendingChangesNow();

        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (c.keyJob)
            EXPECT_TRUE (focused != nullptr && (focused == &target || target.isParentOf (focused))) << c.what;
        else
            EXPECT_EQ (focused, &editor) << c.what << ": the focus is on "
                                         << (focused != nullptr ? typeid (*focused).name() : "nothing");

        const auto before = state();
        const int group = editor.getGroupManager().getSelectedGroup();
        auto* selected = editor.getSelection()->getSelectedInstance();
        for (int key : keys)
        {
            if (auto* peer = editor.getPeer())
                peer->handleKeyPress (juce::KeyPress (key, {}, key == juce::KeyPress::spaceKey ? ' ' : 0));
            ASSERT_TRUE (dispatchMessagesPostedSoFar());
            AsyncParameterListener::handlePendingChangesNow();
            EXPECT_TRUE (state() == before) << c.what << ": key " << key << " changed a parameter";
            EXPECT_EQ (editor.getGroupManager().getSelectedGroup(), group) << c.what << ": key " << key;
            EXPECT_EQ (editor.getSelection()->getSelectedInstance(), selected) << c.what << ": key " << key;
        }
    }
}

// No control of the editor but those with a key job can hold the keyboard focus at all, so that Tab or a
// click cannot hand it to one.
TEST_F (EditorKeys, OnlyTheListAndTextsWantTheKeyboardFocus)
{
    auto& own = addProcessor (1);
    addProcessor (3);
    auto& editor = openEditor (own);
    editor.setSize (1350, 800);

    juce::StringArray wanting;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        // A label that edits its text on a double click takes the focus for its editor.
        const bool keyJob = &c == &editor || dynamic_cast<juce::TextEditor*> (&c) != nullptr
                            || dynamic_cast<juce::Label*> (&c) != nullptr
                            || dynamic_cast<ZolInstanceListComponent*> (&c) != nullptr
                            || dynamic_cast<ZolInstanceListHeaderComponent*> (&c) != nullptr;
        if (c.getWantsKeyboardFocus() && !keyJob)
            wanting.add (juce::String (typeid (c).name()) + " \"" + c.getName() + "\"");
        for (auto* child : c.getChildren())
            visit (*child);
    };
    visit (editor);
    EXPECT_TRUE (wanting.isEmpty()) << wanting.joinIntoString (", ");
}
