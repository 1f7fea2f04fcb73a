/*
 * Tests for the instance header: which folder the Save As dialog starts in, saving a preset and
 * loading it back, a failed save, the "..." button's preset browser, and how the controls, the
 * preset label and the instance number follow the instance's parameters. Each fixture test opens
 * an editor on a processor and reaches the header through the editor's instance controls. It turns
 * the native save dialog off so that SAVE AS opens a component the test can find and drive. Most
 * header updates go through the async parameter listener, so the tests flush it before reading a
 * label or a number.
 */
#include "EditorFixture.h"
#include "HostEar.h"
#include "TemporaryHome.h"
#include "list/ListTestHelpers.h"
#include "shell/PresetManager.h"
#include "ui/ZolInstanceControlsComponent.h"
#include "ui/panels/ZolInstanceHeaderComponent.h"

#include <gtest/gtest.h>

namespace
{
// Searches depth-first and checks each child before its descendants, so the first match in child
// order wins. With no predicate any component of Type matches. A null parent or no match gives
// null.
template <typename Type>
Type* findDescendant (juce::Component* parent, const std::function<bool (Type&)>& matches = {})
{
    if (parent == nullptr)
        return nullptr;
    for (auto* child : parent->getChildren())
    {
        // The dynamic_cast screens the type first, so the predicate only ever runs on a component
        // of Type.
        if (auto* found = dynamic_cast<Type*> (child); found != nullptr && (!matches || matches (*found)))
            return found;
        if (auto* deeper = findDescendant<Type> (child, matches))
            return deeper;
    }
    return nullptr;
}

class ZolInstanceHeaderComponentTest : public EditorFixture
{
protected:
    ZolInstanceHeaderComponent& headerOf (ZolUserInterface& editor)
    {
        auto& header = editor.getInstanceControls().getControls()->getModules().getHeader();
        // With the native dialog off, SAVE AS opens a JUCE component, which the tests find as the
        // modal component and click through.
        header.setUsesNativeSaveDialog (false);
        return header;
    }

    /** Clicks SAVE AS and returns the dialog it opens. */
    static juce::Component* openSaveDialog (ZolInstanceHeaderComponent& header)
    {
        // The dialog appears only once messages are dispatched. If the wait gives up, dialog stays
        // null, so callers assert it is non-null.
        header.getSaveButton().triggerClick();
        juce::Component* dialog = nullptr;
        dispatchMessagesUntil (
            [&]
            {
                dialog = juce::Component::getCurrentlyModalComponent();
                return dialog != nullptr;
            });
        return dialog;
    }

    static juce::File presetPath (ZolAudioProcessor& processor)
    {
        // The Preset parameter stores a path string. Building the File without the absolute-path
        // check lets the tests compare whatever string is stored, including an empty one.
        return juce::File::createFileWithoutCheckingPath (
            processor.getInstanceParameters().getValue<juce::String> (ZOL::PluginInstance::Preset));
    }

    // The preset folder lies below this folder (asserted in SaveAs), so saves never touch a real
    // home folder.
    TemporaryHome home;
};
} // namespace

// Worked cases: Presets/Strings/Violins.zol2preset starts in Presets/Strings. A file outside
// Presets, a missing file whose folder exists, a folder, and no file at all each start in Presets
// itself.
TEST (ZolInstanceHeaderComponent, TheSaveDialogOpensBesideTheCurrentPresetWhenItLiesInThePresetFolder)
{
    // Only the unique path is used; create() below makes the folders under it.
    juce::TemporaryFile scratch;
    const auto root = scratch.getFile();
    const auto presets = root.getChildFile ("Presets");
    const auto violins = presets.getChildFile ("Strings/Violins.zol2preset");
    const auto outside = root.getChildFile ("Elsewhere/Horns.zol2preset");
    for (auto& file : {violins, outside})
        ASSERT_TRUE (file.create().wasOk());

    struct Case
    {
        juce::File current, expected;
    };
    for (const auto& c : {Case{violins, violins.getParentDirectory()}, Case{outside, presets},
                          Case{presets.getChildFile ("Strings/Gone.zol2preset"), presets},
                          Case{presets.getChildFile ("Strings"), presets}, Case{{}, presets}})
        EXPECT_EQ (ZolInstanceHeaderComponent::saveDialogStartFolder (c.current, presets), c.expected)
            << c.current.getFullPathName();
    // Not reached if an ASSERT above returns early.
    root.deleteRecursively();
}

TEST_F (ZolInstanceHeaderComponentTest, SaveAsWritesAPresetThatLoadsBack)
{
    auto& processor = addProcessor();
    auto& set = processor.getInstanceParameters();
    // The gain is set before the save, so the value another instance reads later can only have
    // come from the file.
    set.setValue (ZOL::InputOffset::GainOffsetLR, 4.5, juce::sendNotification);
    auto& editor = openEditor (processor);
    auto& header = headerOf (editor);
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_EQ (header.getPresetLabel().getText(), "Default");

    const auto presets = editor.getContext().getPresetFolder();
    ASSERT_TRUE (presets.isAChildOf (home.getFolder()));
    // The folder does not exist yet; opening the dialog creates it (checked below).
    ASSERT_FALSE (presets.exists());

    auto* dialog = openSaveDialog (header);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Save as ...");
    auto* browser = findDescendant<juce::FileBrowserComponent> (dialog);
    ASSERT_NE (browser, nullptr);
    EXPECT_TRUE (presets.isDirectory()) << "made for the dialog";
    EXPECT_EQ (browser->getRoot(), presets);
    EXPECT_TRUE (browser->isSaveMode());

    // The user types a name without the extension and confirms.
    browser->setFileName ("Celli");
    auto* save = findDescendant<juce::TextButton> (dialog, [] (juce::TextButton& b)
                                                   { return b.getButtonText().equalsIgnoreCase ("save"); });
    ASSERT_NE (save, nullptr);
    save->triggerClick();
    // The name was typed without an extension, so the saved file must gain .zol2preset.
    const auto celli = presets.getChildFile ("Celli.zol2preset");
    // The save completes on the message thread, so the test waits until the Preset parameter names
    // the new file.
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return presetPath (processor) == celli; }));
    EXPECT_TRUE (celli.existsAsFile());
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_EQ (header.getPresetLabel().getText(), "Celli");
    // The header drops the closed dialog later; waiting here keeps the next openSaveDialog from
    // finding the old one.
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return header.getSaveDialog() == nullptr; }));

    // Another instance takes the saved values from the file.
    auto& other = addProcessor();
    // A fresh instance loading the file gets 4.5 while its own default differs, which shows the
    // value came from the file.
    ASSERT_TRUE (instanceOf (other).getPresetManager().loadPreset (celli).wasOk());
    EXPECT_DOUBLE_EQ (other.getInstanceParameters().getValue<double> (ZOL::InputOffset::GainOffsetLR), 4.5);

    // With a preset in a subfolder the dialog opens there; cancelling it changes nothing.
    const auto violins = presets.getChildFile ("Strings/Violins");
    // Strings does not exist yet, and the path has no extension; the save succeeds, and the check
    // at the end shows the stored name gained .zol2preset.
    ASSERT_TRUE (header.saveTo (violins).wasOk());
    dialog = openSaveDialog (header);
    ASSERT_NE (dialog, nullptr);
    browser = findDescendant<juce::FileBrowserComponent> (dialog);
    ASSERT_NE (browser, nullptr);
    // The current preset lies in Presets/Strings, so that folder becomes the browser root.
    EXPECT_EQ (browser->getRoot(), presets.getChildFile ("Strings"));
    // Leaving the modal state with 0 acts as a cancel, so the Preset parameter must still name
    // Violins.
    dialog->exitModalState (0);
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return header.getSaveDialog() == nullptr; }));
    EXPECT_EQ (presetPath (processor), presets.getChildFile ("Strings/Violins.zol2preset"));
}

TEST_F (ZolInstanceHeaderComponentTest, AFailedSaveKeepsThePresetAndSaysSo)
{
    auto& processor = addProcessor();
    auto& editor = openEditor (processor);
    auto& header = headerOf (editor);
    const auto presets = editor.getContext().getPresetFolder();
    const auto kept = presets.getChildFile ("Kept.zol2preset");
    // A first, good save gives a preset and bytes to compare against after the failure.
    ASSERT_TRUE (header.saveTo (kept).wasOk());
    const auto keptBytes = kept.loadFileAsString();

    // A file stands where the folder would have to be.
    const auto blocker = presets.getChildFile ("Strings");
    // A plain file named Strings blocks the folder the next save would need to create.
    ASSERT_TRUE (blocker.create().wasOk());
    const auto result = header.saveTo (blocker.getChildFile ("Violins"));
    EXPECT_TRUE (result.failed());
    EXPECT_EQ (presetPath (processor), kept);
    // Neither the Preset parameter nor the earlier file changes on failure.
    EXPECT_EQ (kept.loadFileAsString(), keptBytes);

    juce::AlertWindow* box = nullptr;
    ASSERT_TRUE (dispatchMessagesUntil (
        [&]
        {
            // The failure is reported asynchronously as a modal AlertWindow whose text names the
            // path that failed.
            box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
            return box != nullptr;
        }));
    EXPECT_TRUE (box->getDescription().contains ("could not be saved")) << box->getDescription();
    EXPECT_TRUE (box->getDescription().contains (blocker.getChildFile ("Violins").getFullPathName()));
    box->exitModalState (0);
    ASSERT_TRUE (
        dispatchMessagesUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
}

TEST_F (ZolInstanceHeaderComponentTest, TheDotsButtonOpensAndHidesTheBrowserWhichGoesWithTheStrip)
{
    auto& processor = addProcessor();
    auto& other = addProcessor();
    auto& editor = openEditor (processor);
    auto& header = headerOf (editor);
    // No browser exists before the first click; the header creates it on demand.
    ASSERT_EQ (header.getPresetMenu(), nullptr);

    header.getPresetMenuButton().triggerClick();
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return header.getPresetMenu() != nullptr; }));
    auto* menu = header.getPresetMenu();
    // The browser is a child of the editor rather than of the header.
    EXPECT_EQ (menu->getParentComponent(), &editor);
    EXPECT_TRUE (menu->isVisible());
    header.getPresetMenuButton().triggerClick();
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return !menu->isVisible(); }));
    // A second click only hides the browser, and a third shows the same object again.
    EXPECT_EQ (header.getPresetMenu(), menu) << "the same browser, hidden";

    // Another selection builds another strip; the old header's browser leaves the editor with it.
    header.getPresetMenuButton().triggerClick();
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return menu->isVisible(); }));
    // Selecting another instance replaces the header, so `header` and `menu` are not touched after
    // this; the current header is fetched afresh from the editor.
    editor.getSelection()->setSelectedInstance (&instanceOf (other));
    ASSERT_TRUE (dispatchMessagesUntil (
        [&] {
            return editor.getInstanceControls().getControls()->getModules().getHeader().getPresetMenu()
                   == nullptr;
        }));
    for (auto* child : editor.getChildren())
        EXPECT_EQ (dynamic_cast<ZolPresetMenu*> (child), nullptr);
}

// The header's twins of the list row's controls: each writes its own parameters of its own instance,
// and the host hears of every edit.
TEST_F (ZolInstanceHeaderComponentTest, EachControlWritesItsParametersAndTheHostHearsOfIt)
{
    auto& processor = addProcessor();
    auto& editor = openEditor (processor);
    // The name's editor takes the keyboard focus, which only a component on the screen can have.
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);
    auto& header = headerOf (editor);
    auto& parameters = processor.getInstanceParameters();
    using namespace ZOL::PluginInstance;
    // The log records the ids of writes to the listed parameters; each case compares that list
    // exactly.
    WriteLog log (parameters, {&Name, &Renamed, &Colour, &ChangedColour, &Bypass, &Solo, &Mute});
    HostEar host (processor);
    // A SafePointer turns null once the colour call-out box deletes itself, which the end of the
    // test waits for.
    juce::Component::SafePointer<juce::Component> openBox;

    const WriteCase cases[] = {
        soloOnCase (header, parameters),
        muteOnCase (header, parameters),
        switchedOffCase (header, parameters),
        {"on",
         [&] { header.getOnOffButton().setToggleState (true, juce::sendNotificationSync); },
         {Bypass.id},
         [&] { return !parameters.getValue<bool> (Bypass); }},
        renameCase (header, parameters, "Horns"),
        colourCase (header, parameters, openBox),
    };
    for (const auto& c : cases)
    {
        // Log and host count are reset so each case is judged on its own writes and notifications
        // alone.
        log.ids.clear();
        host.projectChanges = 0;
        c.act();
        EXPECT_EQ (log.ids, c.written) << c.what;
        EXPECT_TRUE (c.holds()) << c.what;
        EXPECT_GE (host.projectChanges, 1) << c.what << ": the host was not told";
        // The header's refresh is flushed before the next case so a pending refresh cannot land in
        // that case's log.
        AsyncParameterListener::handlePendingChangesNow();
    }
    // The colour case leaves its call-out box open; it is dismissed and the test waits for it to
    // be deleted.
    ASSERT_NE (openBox, nullptr);
    dynamic_cast<juce::CallOutBox&> (*openBox).dismiss();
    EXPECT_TRUE (dispatchMessagesUntil ([&] { return openBox == nullptr; }));
}

// The instance ahead of the header's moves to the end, which leaves the header's instance its position
// index: the number stays however often the header refreshes for its instance's other values, as only
// a change of the instance's own index renumbers it.
TEST_F (ZolInstanceHeaderComponentTest, TheOwnInstancesOtherChangesKeepTheNumberAfterAnothersMove)
{
    auto& first = addProcessor();
    auto& own = addProcessor();
    addProcessor();
    auto& editor = openEditor (own);
    auto& header = headerOf (editor);
    auto& parameters = own.getInstanceParameters();
    const int index = instanceOf (own).getPositionIndex();
    // The instance ahead moves to the end, while the index of own stays as it was (asserted next).
    instanceOf (first).setPositionIndex (PluginInstance::positionLast, juce::sendNotification);
    ASSERT_EQ (instanceOf (own).getPositionIndex(), index);
    AsyncParameterListener::handlePendingChangesNow();
    ASSERT_EQ (header.getInstanceNumber(), 2);

    using namespace ZOL::PluginInstance;
    const std::pair<const Parameter*, juce::var> changes[] = {
        {&Name, "Horns"},
        {&Colour, "ff39b54a"},
        {&ZOL::PluginInstance::Preset, "/nowhere/Horns.zol2preset"},
        {&Solo, true}};
    for (const auto& [descriptor, value] : changes)
    {
        // Each value triggers a header refresh for this instance; the number must survive every
        // one.
        parameters.setValue (*descriptor, value, juce::sendNotification);
        AsyncParameterListener::handlePendingChangesNow();
        EXPECT_EQ (header.getInstanceNumber(), 2) << descriptor->name;
    }
}

TEST_F (ZolInstanceHeaderComponentTest, ValuesWrittenElsewhereAreShownAndNeverWrittenBack)
{
    auto& processor = addProcessor();
    auto& editor = openEditor (processor);
    auto& header = headerOf (editor);
    auto& parameters = processor.getInstanceParameters();
    using namespace ZOL::PluginInstance;
    // Values are written before the log and host ear exist, so only the header's refresh could
    // show up in them.
    for (const auto& [descriptor, value] :
         {std::pair<const Parameter*, juce::var>{&Name, "Tubas"},
          {&Colour, "ff39b54a"},
          {&Solo, true},
          {&Mute, true},
          {&Bypass, true},
          {&ZOL::PluginInstance::Preset, "/nowhere/Brass/Tutti.zol2preset"}})
        parameters.setValue (*descriptor, value, juce::sendNotification);

    WriteLog log (parameters, {&Name, &Renamed, &Colour, &ChangedColour, &Bypass, &Solo, &Mute,
                               &ZOL::PluginInstance::Preset});
    HostEar host (processor);
    // The flush runs only after the log is attached, so any write-back from the refresh would be
    // caught.
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_TRUE (log.ids.isEmpty()) << "the refresh wrote " << log.ids.size() << " values back";
    EXPECT_EQ (host.projectChanges, 0);

    EXPECT_EQ (header.getNameLabel().getText(), "Tubas");
    EXPECT_EQ (header.getColourSwatch().getCurrentColour(), juce::Colour (0xff39b54a));
    EXPECT_TRUE (header.getSoloButton().getToggleState());
    EXPECT_TRUE (header.getMuteButton().getToggleState());
    // Bypass true shows as the on/off button being off.
    EXPECT_FALSE (header.getOnOffButton().getToggleState());
    // The label shows the file name without its extension, even though no such file exists.
    EXPECT_EQ (header.getPresetLabel().getText(), "Tutti");
}

TEST_F (ZolInstanceHeaderComponentTest, TheNumberFollowsOnlyItsOwnInstancesPlace)
{
    addProcessor();
    auto& own = addProcessor();
    auto& third = addProcessor();
    auto& editor = openEditor (own);
    auto& header = headerOf (editor);
    EXPECT_EQ (header.getInstanceNumber(), 2);

    // Another instance's move leaves the number as it was.
    instanceOf (third).setPositionIndex (PluginInstance::positionFirst, juce::sendNotification);
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_EQ (header.getInstanceNumber(), 2);

    // Its own move takes the number of its new place.
    instanceOf (own).setPositionIndex (PluginInstance::positionFirst, juce::sendNotification);
    AsyncParameterListener::handlePendingChangesNow();
    // Moving its own instance first gives 1; moving it last among three gives 3.
    EXPECT_EQ (header.getInstanceNumber(), 1);
    instanceOf (own).setPositionIndex (PluginInstance::positionLast, juce::sendNotification);
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_EQ (header.getInstanceNumber(), 3);
}
