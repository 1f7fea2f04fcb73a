#include "EditorFixture.h"
#include "Xdotool.h"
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
#include "ui/stage/StageControl.h"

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

/** The values of a set the user edits: all but the view a group switch stores (the stage's zoom and
    view position, whose re-centring on a switch to a group is the stage's own rule). */
juce::MemoryBlock editsOf (PluginParameters& set)
{
    auto identifiers = set.getIdentifiers();
    identifiers.removeFirstMatchingValue (ZOL::UserInterface::ViewPosition.id);
    identifiers.removeFirstMatchingValue (ZOL::UserInterface::Zoom.id);
    juce::MemoryOutputStream out;
    set.writeValuesToStream (out, identifiers);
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
        ASSERT_TRUE (windowFocused (editor));
    }

    /** Waits until the editor's window holds the keyboard focus, taking it again if the window manager
        gave it elsewhere meanwhile (a busy machine may map and focus the windows of earlier tests late);
        the window then hands the focus back to the component that had it. */
    static bool windowFocused (ZolUserInterface& editor)
    {
        return dispatchMessagesUntil (
            [&]
            {
                auto* peer = editor.getPeer();
                if (peer == nullptr || !editor.isShowing())
                    return false;
                if (!peer->isFocused())
                    peer->grabFocus();
                return peer->isFocused();
            });
    }

    /** Instances 1 and 2 in group 1 and instance 3 in group 2, the first one's editor on the screen with
        the keyboard focus and the second selected, so that Down would select the third and show group 2.
        Returns the editor; a failure to show it is fatal to the test. */
    ZolUserInterface& openOnTwoGroups()
    {
        auto& own = addProcessor (1);
        addProcessor (1);
        addProcessor (2);
        auto& editor = openEditor (own);
        showFocused (editor);
        editor.getSelection()->setSelectedInstance (&instanceOf (*processors[1]));
        return editor;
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

    /** The pointer at a point of the editor's window with the left button held or not: a press, a drag
        step or a release, as the mouse gives them. */
    static void pointer (ZolUserInterface& editor, juce::Point<int> at, bool held)
    {
        auto* peer = editor.getPeer();
        ASSERT_NE (peer, nullptr);
        using Source = juce::MouseInputSource;
        time += 1000;
        peer->handleMouseEvent (Source::InputSourceType::mouse, at.toFloat(),
                                held ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)
                                     : juce::ModifierKeys(),
                                Source::defaultPressure, Source::defaultOrientation, time);
    }

    static void key (ZolUserInterface& editor, int code, juce::ModifierKeys modifiers = {})
    {
        if (auto* peer = editor.getPeer())
            peer->handleKeyPress (juce::KeyPress (code, modifiers, 0));
    }

    static inline juce::int64 time = juce::Time::currentTimeMillis();
};

const int listKeys[] = {juce::KeyPress::upKey,       juce::KeyPress::downKey, juce::KeyPress::pageUpKey,
                        juce::KeyPress::pageDownKey, juce::KeyPress::homeKey, juce::KeyPress::endKey};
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

// A drag ends in the set it began in. While a button is held, none of the list's keys moves the
// selection or the group shown, whether the press is on a control (the arrows reach the list from
// anywhere) or on a list row (the list then has the focus); released, the same keys move it.
TEST_F (EditorKeys, WhileAButtonIsHeldTheListsKeysMoveNothing)
{
    auto& editor = openOnTwoGroups();
    if (HasFatalFailure())
        return;
    auto& own = *processors[0];
    auto& second = *processors[1];
    auto& third = *processors[2];
    auto& selection = *editor.getSelection();
    auto& groups = editor.getGroupManager();
    auto& list = editor.getListColumn().getList();
    auto& knob = editor.getGroupControls().getRoomSetup().getDryWetKnob();
    const auto state = [&]
    {
        juce::Array<juce::MemoryBlock> blocks;
        for (auto* processor : {&own, &second, &third})
            blocks.add (blockOf (instanceOf (*processor).getParameters()));
        for (int group = 1; group <= 2; ++group)
            blocks.add (blockOf (groupParameters (group)));
        return blocks;
    };

    struct Press
    {
        const char* what;
        std::function<juce::Component&()> target;
    };
    const Press presses[] = {
        {"the dry/wet knob", [&]() -> juce::Component& { return knob; }},
        {"the second row", [&]() -> juce::Component& { return *list.getRowComponent (1); }},
    };
    for (const auto& press : presses)
    {
        selection.setSelectedInstance (&instanceOf (second));
        ASSERT_EQ (groups.getSelectedGroup(), 1);
        auto& target = press.target();
        const auto at = editor.getLocalPoint (&target, target.getLocalBounds().getCentre());
        // A press in a window without the focus hands none to the row.
        ASSERT_TRUE (windowFocused (editor));
        // Held on the X server too: a press only the window knows of ends at the next pointer event a
        // busy machine delivers late (the window takes the server's buttons as they are).
        ASSERT_TRUE (xdotool ({"mousemove", "--window", xWindowOf (editor), "--sync", juce::String (at.x),
                               juce::String (at.y), "mousedown", "1"}))
            << "xdotool (tools/scripts/setup.sh installs it)";
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return target.isMouseButtonDown (true); })) << press.what;
        AsyncParameterListener::handlePendingChangesNow();
        const auto before = state();
        for (int code : listKeys)
        {
            key (editor, code);
            ASSERT_TRUE (dispatchMessagesPostedSoFar());
            AsyncParameterListener::handlePendingChangesNow();
            EXPECT_EQ (selection.getSelectedInstance(), &instanceOf (second))
                << press.what << ", key " << code;
            EXPECT_EQ (groups.getSelectedGroup(), 1) << press.what << ", key " << code;
            EXPECT_TRUE (state() == before) << press.what << ", key " << code << " wrote a parameter";
        }
        ASSERT_TRUE (xdotool ({"mouseup", "1"}));
        ASSERT_TRUE (dispatchMessagesUntil (
            [&] { return !juce::Desktop::getInstance().getMainMouseSource().isDragging(); }));
        ASSERT_TRUE (dispatchMessagesPostedSoFar());
    }

    // Released, on the focused list: the keys of a list box, without modifiers.
    ASSERT_TRUE (windowFocused (editor));
    EXPECT_TRUE (list.hasKeyboardFocus (true));
    struct Move
    {
        int code;
        juce::ModifierKeys modifiers;
        PluginInstance* expected;
    };
    const Move moves[] = {
        {juce::KeyPress::endKey, {}, &instanceOf (third)},
        {juce::KeyPress::homeKey, {}, &instanceOf (own)},
        {juce::KeyPress::pageDownKey, {}, &instanceOf (third)},
        {juce::KeyPress::pageUpKey, {}, &instanceOf (own)},
        {juce::KeyPress::endKey, juce::ModifierKeys::ctrlModifier, &instanceOf (own)},
        {juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, &instanceOf (own)},
        {juce::KeyPress::downKey, {}, &instanceOf (second)},
        {juce::KeyPress::downKey, {}, &instanceOf (third)},
    };
    for (const auto& move : moves)
    {
        key (editor, move.code, move.modifiers);
        EXPECT_EQ (selection.getSelectedInstance(), move.expected) << "key " << move.code;
    }
    EXPECT_EQ (groups.getSelectedGroup(), 2);
}

// However the shown group changes during a drag (a key before the rule above, the selected instance
// deleted or given another group by the host), the rest of the drag writes nothing: every other set
// stays as it was, byte for byte, the set the drag began in holds what it wrote, and the next press
// edits the group shown.
TEST_F (EditorKeys, ADragStaysInTheGroupItBeganIn)
{
    auto& editor = openOnTwoGroups();
    if (HasFatalFailure())
        return;
    auto& second = *processors[1];
    auto& groups = editor.getGroupManager();
    auto& room = editor.getGroupControls().getRoomSetup();
    auto& bars = editor.getGroupControls().getMicrophoneSetup().getPositionControls();
    auto& mixer = editor.getGroupControls().getMixer();
    auto& canvas = editor.getStagePanel().getCanvas();
    const auto microphones = [&]() -> StageControl&
    { return dynamic_cast<StageControl&> (*canvas.getMicrophoneItem()); };

    struct Case
    {
        const char* what;
        std::function<juce::Component&()> target;
        std::function<juce::Point<int>()> at;
        juce::Point<int> step;
        const Parameter* shown = nullptr;
    };
    const auto centre = [] (juce::Component& c) { return [&c] { return c.getLocalBounds().getCentre(); }; };
    const auto knobFace = [] (juce::Slider& knob)
    { return [&knob] { return juce::Point<int> (knob.getHeight() / 2, knob.getHeight() / 2); }; };
    const Case cases[] = {
        {"dry/wet knob",
         [&]() -> juce::Component& { return room.getDryWetKnob(); },
         knobFace (room.getDryWetKnob()),
         {0, -15},
         &ZOL::Global::DryWet},
        {"gain knob",
         [&]() -> juce::Component& { return room.getGainKnob(); },
         knobFace (room.getGainKnob()),
         {0, -15},
         &ZOL::Global::OutputGain},
        {"mic X bar", [&]() -> juce::Component& { return bars.xSlider; }, centre (bars.xSlider), {10, -6}},
        {"mic angle bar",
         [&]() -> juce::Component& { return bars.angleSlider; },
         centre (bars.angleSlider),
         {10, -6}},
        {"mixer fader",
         [&]() -> juce::Component& { return mixer.getStrip (0)->getGainFader(); },
         [&] { return juce::Point<int> (mixer.getStrip (0)->getGainFader().getWidth() / 2, 40); },
         {0, 15}},
        // Clicks at its release: a press, not a drag.
        {"mixer mute button",
         [&]() -> juce::Component& { return mixer.getStrip (0)->getMuteButton(); },
         [&] { return mixer.getStrip (0)->getMuteButton().getLocalBounds().getCentre(); },
         {0, 0}},
        {"mixer pan knob",
         [&]() -> juce::Component& { return mixer.getStrip (0)->getPanKnob(); },
         [&] { return mixer.getStrip (0)->getPanKnob().getLocalBounds().getCentre(); },
         {0, -15}},
        {"array circle",
         [&]() -> juce::Component& { return microphones().getPositionControl(); },
         [&] { return microphones().getPositionControl().path.getBounds().getCentre().toInt(); },
         {25, 10}},
        {"array triangle",
         [&]() -> juce::Component& { return microphones().getDirectionControl(); },
         [&] { return microphones().getDirectionControl().path.getBounds().getCentre().toInt(); },
         {30, -20}},
    };
    struct Switch
    {
        const char* what;
        bool key;
        std::function<void()> make;
    };
    const Switch switches[] = {
        {"Down", true, [&] { key (editor, juce::KeyPress::downKey); }},
        {"a switch without a key", false, [&] { groups.selectGroup (2); }},
    };

    for (const auto& c : cases)
        for (const auto& change : switches)
        {
            editor.getSelection()->setSelectedInstance (&instanceOf (second));
            groups.selectGroup (1);
            auto& target = c.target();
            const auto start = editor.getLocalPoint (&target, c.at());
            pointer (editor, start, true);
            pointer (editor, start + c.step, true);
            ASSERT_TRUE (dispatchMessagesPostedSoFar());
            AsyncParameterListener::handlePendingChangesNow();
            const auto others = editsOf (groupParameters (2));
            const auto viewed = blockOf (groupParameters (2));
            const auto began = blockOf (groupParameters (1));

            change.make();
            // On, then still: what the drag repeat sends.
            pointer (editor, start + c.step * 3, true);
            pointer (editor, start + c.step * 3, true);
            pointer (editor, start + c.step * 3, false);
            ASSERT_TRUE (dispatchMessagesPostedSoFar());
            AsyncParameterListener::handlePendingChangesNow();
            EXPECT_TRUE (editsOf (groupParameters (2)) == others) << c.what << ", " << change.what;
            // The key changed nothing: the drag went on in its own group. (A switch stores the view of
            // the group left, so group 1 is compared only here; the key leaves group 2's view too.)
            // A knob that stopped writing shows the group it shows again.
            if (auto* knob = dynamic_cast<juce::Slider*> (&target); knob != nullptr && c.shown != nullptr)
                EXPECT_EQ (knob->getValue(),
                           groupParameters (groups.getSelectedGroup()).getValue<double> (*c.shown))
                    << c.what << ", " << change.what;
            if (change.key)
            {
                EXPECT_EQ (editor.getSelection()->getSelectedInstance(), &instanceOf (second)) << c.what;
                EXPECT_EQ (groups.getSelectedGroup(), 1) << c.what;
                EXPECT_FALSE (blockOf (groupParameters (1)) == began) << c.what << ": the drag stopped";
                EXPECT_TRUE (blockOf (groupParameters (2)) == viewed) << c.what;
            }
        }

    // A new press edits the group shown.
    groups.selectGroup (2);
    auto& knob = room.getDryWetKnob();
    const auto others = blockOf (groupParameters (2));
    const auto face =
        editor.getLocalPoint (&knob, juce::Point<int> (knob.getHeight() / 2, knob.getHeight() / 2));
    pointer (editor, face, true);
    pointer (editor, face + juce::Point<int> (0, -20), true);
    pointer (editor, face + juce::Point<int> (0, -20), false);
    ASSERT_TRUE (dispatchMessagesPostedSoFar());
    EXPECT_FALSE (blockOf (groupParameters (2)) == others);
}

// With the real mouse and keyboard: the editor runs behind the user, so that a drag's move, a Down and
// the release wait in the window's queue together, and the buttons are meanwhile asked of the X server
// live, as the drag repeat does on every tick, which has already seen the release. Handled in order, the
// move is still a drag, within the window or out of it, and the Down finds the button held: the list
// keeps its selection and the drag writes into its own group.
TEST_F (EditorKeys, ADragsQueuedMoveAndKeysFindTheButtonHeld)
{
    auto& editor = openOnTwoGroups();
    if (HasFatalFailure())
        return;
    auto& second = *processors[1];
    auto& groups = editor.getGroupManager();
    auto& knob = editor.getGroupControls().getRoomSetup().getDryWetKnob();
    const auto face =
        editor.getLocalPoint (&knob, juce::Point<int> (knob.getHeight() / 2, knob.getHeight() / 2));
    const auto window = xWindowOf (editor);
    const auto moveTo = [&] (juce::Point<int> p)
    {
        juce::StringArray arguments ("mousemove", "--window", window, "--sync");
        arguments.addArray ({juce::String (p.x), juce::String (p.y)});
        return arguments;
    };

    const std::pair<const char*, juce::Point<int>> moves[] = {
        {"within the window", face + juce::Point<int> (0, 30)},
        {"out of the window", {editor.getWidth() + 40, face.y - 30}},
    };
    for (const auto& [where, to] : moves)
    {
        editor.getSelection()->setSelectedInstance (&instanceOf (second));
        ASSERT_EQ (groups.getSelectedGroup(), 1);
        // The Down goes to the window with the keyboard focus.
        ASSERT_TRUE (windowFocused (editor));
        ASSERT_TRUE (dispatchMessagesPostedSoFar());
        AsyncParameterListener::handlePendingChangesNow();
        const auto others = blockOf (groupParameters (2));
        const auto began = blockOf (groupParameters (1));

        auto press = moveTo (face);
        press.addArray ({"mousedown", "1"});
        ASSERT_TRUE (xdotool (press)) << "xdotool (tools/scripts/setup.sh installs it)";
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return knob.isMouseButtonDown(); }));

        auto rest = moveTo (to);
        rest.addArray ({"key", "Down", "mouseup", "1"});
        ASSERT_TRUE (xdotool (rest));
        ASSERT_FALSE (juce::ComponentPeer::getCurrentModifiersRealtime().isAnyMouseButtonDown());
        ASSERT_TRUE (dispatchMessagesUntil (
            [&] { return !juce::Desktop::getInstance().getMainMouseSource().isDragging(); }));
        ASSERT_TRUE (dispatchMessagesPostedSoFar());
        AsyncParameterListener::handlePendingChangesNow();

        EXPECT_EQ (editor.getSelection()->getSelectedInstance(), &instanceOf (second)) << where;
        EXPECT_EQ (groups.getSelectedGroup(), 1) << where;
        EXPECT_TRUE (blockOf (groupParameters (2)) == others) << where;
        EXPECT_FALSE (blockOf (groupParameters (1)) == began) << where << ": the queued move was no drag";
    }
}
