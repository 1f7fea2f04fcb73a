/*
 * Tests for the preset browser: where it sits over the editor, showing and hiding it, the
 * preferences window in front of it, which entries its three columns select for the instance's
 * preset, what each column lists, loading by double-click, editing a preset's texts, files that
 * are not presets, and the sound after a load. The fixture builds a temporary Presets folder and
 * writes preset files through PresetFileHelpers, independently of the plug-in's writer. It places
 * a header component with a "..." button inside the editor and passes the fixture-owned menu
 * pointer to ZolPresetMenu::showOrHide. Columns fill on a listing that runs outside the message
 * thread, so tests settle the menu before reading selections.
 */
#include "ImpulseResponse.h"
#include "AssertionCatcher.h"
#include "EditorFixture.h"
#include "FaultLimit.h"
#include "shell/PresetFileHelpers.h"
#include "shell/PresetManager.h"
#include "ui/presets/ZolPresetMenu.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <optional>

namespace
{
using Rect = juce::Rectangle<int>;

/** The texts and parameter block a preset file holds, read with JUCE's own zlib and XML code. */
struct FileContents
{
    // Raw attribute strings from the file; data is the base64 text of the parameter block.
    juce::String instrument, library, microphonePosition, data;
    bool operator== (const FileContents& o) const
    {
        return instrument == o.instrument && library == o.library
               && microphonePosition == o.microphonePosition && data == o.data;
    }
};

// Loads the bytes, inflates them and parses the XML. A file that does not parse gives all-empty
// contents.
FileContents readContents (const juce::File& f)
{
    juce::MemoryBlock raw;
    f.loadFileAsData (raw);
    const auto xml = juce::XmlDocument::parse (PresetFileHelpers::inflate (raw));
    if (xml == nullptr)
        return {};
    return {xml->getStringAttribute ("Instrument"), xml->getStringAttribute ("Library"),
            xml->getStringAttribute ("Microphone-Position"), xml->getStringAttribute ("PresetData")};
}

class ZolPresetMenuTest : public EditorFixture
{
protected:
    // createDirectory also makes the temporary parent folder.
    void SetUp() override { presets.createDirectory(); }

    // The menu is destroyed and the header detached before the fixture tears the editor down,
    // because both are fixture members that outlive the editor. The files go last.
    void TearDown() override
    {
        menu.reset();
        if (auto* parent = header.getParentComponent())
            parent->removeChildComponent (&header);
        EditorFixture::TearDown();
        temporary.getFile().deleteRecursively();
    }

    /** A preset file at a path below the preset folder, written independently of the plug-in's writer. */
    juce::File writePreset (const juce::String& path, const juce::String& instrument = "Violins",
                            const juce::String& library = "Sketches", const juce::String& microphone = "Tree",
                            const juce::MemoryBlock& block = {})
    {
        // The parameter block is base64 text, and an empty block gives an empty PresetData. The
        // single-line XML is zlib-compressed, and the File returned is the one writeFile reports.
        juce::XmlElement element ("Preset");
        element.setAttribute ("PresetData", block.toBase64Encoding());
        element.setAttribute ("Instrument", instrument);
        element.setAttribute ("Library", library);
        element.setAttribute ("Microphone-Position", microphone);
        const auto text = element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        return PresetFileHelpers::writeFile (presets.getChildFile (path), PresetFileHelpers::zlib (text));
    }

    /** The folders and files of a small library: two families, sections below one, presets at each level
        and files the browser never lists. */
    void writeLibrary()
    {
        // Hidden.zol2preset lies a level below the third column, and the .txt and .wav files are
        // not presets, so none of these is ever listed.
        for (const auto* path :
             {"Strings/Violins/Long.zol2preset", "Strings/Violins/Short.zol2preset",
              "Strings/Solo.zol2preset", "Strings/Violas/Long.zol2preset", "Brass/Horns.zol2preset",
              "Top.zol2preset", "Strings/Violins/Deeper/Hidden.zol2preset"})
            writePreset (path);
        presets.getChildFile ("Strings/notes.txt").replaceWithText ("not listed");
        presets.getChildFile ("Strings/Violins/Long.wav").replaceWithText ("not listed");
    }

    /** The instance's header stand-in: the "..." button's top lies at buttonTop in the editor. */
    void placeButton (ZolUserInterface& editor, int buttonTop)
    {
        // The header is added once; later calls only move it and the button.
        if (header.getParentComponent() != &editor)
            editor.addAndMakeVisible (header);
        // The header starts 1 px above buttonTop and the button sits at y 1 inside it, so with
        // buttonTop 548 the header is at 547 and the button's top at 548.
        header.setBounds (310, buttonTop - 1, 800, 30);
        header.addAndMakeVisible (dots);
        dots.setBounds (546, 1, 29, 29);
    }

    ZolPresetMenu& open (ZolAudioProcessor& processor, ZolUserInterface& editor, int buttonTop = 548)
    {
        placeButton (editor, buttonTop);
        // Creates the menu into `menu` when it is null, otherwise toggles the existing one (see
        // TheSameCallHides...).
        ZolPresetMenu::showOrHide (menu, instanceOf (processor), dots, presets);
        EXPECT_NE (menu, nullptr);
        return *menu;
    }

    /** Waits until nothing is listed any more and every message that could start more is in. */
    static bool settle (ZolPresetMenu& m)
    {
        // Listing can end while posted messages are still due to start another. Each round
        // therefore delivers everything posted so far and repeats until nothing is listing. False
        // means a wait ran out.
        const auto quiet = [&m] { return !m.isListing(); };
        do
        {
            if (!dispatchMessagesUntil (quiet) || !dispatchMessagesPostedSoFar())
                return false;
        } while (!quiet());
        return true;
    }

    /** A host busy on its message thread while the browser opens (loading a project, say): one of the
        editor's timers is due, and nothing is dispatched until the folders are listed and the timer
        thread has posted its message again (it gives up waiting for one after 300 ms). */
    class BusyMessageThread : private juce::Timer
    {
    public:
        BusyMessageThread()
        {
            // A 1 ms timer is started, then this thread sleeps 50 ms without dispatching, so the
            // timer is overdue before the browser opens.
            startTimer (1);
            juce::Thread::sleep (dueMs);
        }

        /** Still busy until the browser has listed its folders, and a while after. */
        bool whileListing (ZolPresetMenu& m)
        {
            // Polls every millisecond, bounded by messageWaitLimitMs, and fails rather than
            // hanging if listing never ends.
            FaultLimit limit{std::chrono::milliseconds (messageWaitLimitMs)};
            while (m.isListing())
            {
                if (limit.reached())
                    return false;
                juce::Thread::sleep (1);
            }
            // 400 ms is longer than the timer thread's 300 ms wait, so its message has been posted
            // again before dispatch resumes.
            juce::Thread::sleep (repostedMs);
            return true;
        }

    private:
        // Only the timer being due matters; the callback does nothing.
        void timerCallback() override {}
        static constexpr int dueMs = 50, repostedMs = 400;
    };

    static juce::StringArray namesIn (juce::DirectoryContentsList& list)
    {
        juce::StringArray names;
        for (int i = 0; i < list.getNumFiles(); ++i)
            names.add (list.getFile (i).getFileName());
        // Sorted, ignoring case, so comparisons do not depend on the order the listing produced.
        names.sort (true);
        return names;
    }

    static juce::String selectedIn (ZolPresetMenu& m, int column)
    {
        // The cases below expect an empty name for a column with nothing selected.
        return m.getColumn (column).getSelectedFile().getFileName();
    }

    /** Opens a field's editor as a double-click does; null when none opened. */
    static juce::TextEditor* openField (juce::Label& label)
    {
        // A text editor takes the keyboard focus, which only a component on the screen can have.
        if (auto* window = label.getTopLevelComponent(); !window->isOnDesktop())
        {
            window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
            window->setVisible (true);
        }
        // Returns null when the label opened no editor; callers assert on that.
        label.showEditor();
        return label.getCurrentTextEditor();
    }

    /** Types into a field as a user does: the editor opens, takes the text, Return commits it. */
    static void type (juce::Label& label, const juce::String& text)
    {
        auto* field = openField (label);
        ASSERT_NE (field, nullptr);
        // The text is set without a change message, and hideEditor(false) keeps it, committing the
        // text as Return would.
        field->setText (text, false);
        label.hideEditor (false);
    }

    /** A click on a column's row, as the column reports it. */
    static void clickOn (ZolPresetMenu& m, const juce::File& file)
    {
        // A single click with no position, coming from the menu itself. Calling fileClicked
        // directly skips hit-testing, so the browser need not be on screen.
        const juce::MouseEvent event (
            juce::Desktop::getInstance().getMainMouseSource(), {}, {},
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY, &m, &m, juce::Time::getCurrentTime(), {},
            juce::Time::getCurrentTime(), 1, false);
        m.fileClicked (file, event);
    }

    static juce::String presetOf (ZolAudioProcessor& processor)
    {
        return processor.getInstanceParameters().getValue<juce::String> (ZOL::PluginInstance::Preset);
    }

    // Only this path is used; Presets below it is made in SetUp and everything is removed in
    // TearDown.
    juce::TemporaryFile temporary;
    juce::File presets = temporary.getFile().getChildFile ("Presets");
    juce::Component header;
    juce::TextButton dots{"..."};
    std::unique_ptr<ZolPresetMenu> menu;
};
} // namespace

TEST (ZolPresetMenuPlacement, CentredOverTheModuleBandAndSixPixelsAboveTheButton)
{
    struct Case
    {
        int editorWidth, buttonTop;
        Rect expected;
    };
    // x is (width - 800) / 2 + 25, so 1350 gives 300. The bottom lies 6 px above buttonTop: 548
    // gives 542, so a 400 px height starts at 142. With buttonTop 300 the top is clamped to 0 and
    // the height shrinks to 294. With buttonTop 3 the height becomes 0.
    for (const auto& c : {Case{1350, 548, {300, 142, 800, 400}}, Case{1350, 300, {300, 0, 800, 294}},
                          Case{1600, 748, {425, 342, 800, 400}}, Case{1000, 448, {125, 42, 800, 400}},
                          Case{1000, 3, {125, 0, 800, 0}}})
        EXPECT_EQ (ZolPresetMenu::boundsFor (c.editorWidth, c.buttonTop), c.expected)
            << c.editorWidth << " " << c.buttonTop;
}

TEST_F (ZolPresetMenuTest, OpensOverTheEditorAndFollowsItsSizeAndTheButton)
{
    auto& processor = addProcessor();
    auto& editor = openEditor (processor);
    auto& m = open (processor, editor, 548);
    EXPECT_EQ (m.getParentComponent(), &editor);
    // The last child is the front-most one in JUCE's z-order.
    EXPECT_EQ (editor.getChildren().getLast(), &m) << "in front of the editor's panels";
    EXPECT_TRUE (m.isVisible());
    EXPECT_EQ (m.getBounds(), Rect (300, 142, 800, 400));

    // Moving the button and resizing the editor re-places the browser as boundsFor(1600, 748)
    // gives.
    placeButton (editor, 748);
    editor.setSize (1600, 1000);
    EXPECT_EQ (m.getBounds(), Rect (425, 342, 800, 400));

    placeButton (editor, 300);
    editor.setSize (1000, 700);
    EXPECT_EQ (m.getBounds(), Rect (125, 0, 800, 294));
    // With a 294 px height, the columns and details start at y 33 and are 256 high, leaving 5 px
    // below. The details end at x 795, 5 px inside the 800 px width.
    EXPECT_EQ (m.getColumn (1).getBounds(), Rect (5, 33, 180, 256));
    EXPECT_EQ (m.getDetails().getBounds(), Rect (554, 33, 241, 256));
}

TEST_F (ZolPresetMenuTest, TheGearOpensThePreferencesInFrontOfTheBrowserWhereTheyTakeTheClicks)
{
    auto& processor = addProcessor();
    auto& editor = openEditor (processor);
    auto& m = open (processor, editor);
    // Hit-testing finds nothing in a hidden window.
    editor.setVisible (true);
    auto& preferences = editor.getPreferencesWindow();
    editor.getToolbar().getPreferencesButton().triggerClick();
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return preferences.isVisible(); }));
    ASSERT_TRUE (m.isVisible());

    auto& close = dynamic_cast<ZolPreferences&> (preferences).getCloseButton();
    const auto closeCentre = editor.getLocalPoint (&close, close.getLocalBounds().getCentre());
    // Both points lie over the browser, yet hit-testing must find the preferences window or one of
    // its children.
    for (const auto point : {preferences.getBounds().getCentre(), closeCentre})
    {
        ASSERT_TRUE (m.getBounds().contains (point)) << "the browser lies under " << point.toString();
        auto* hit = editor.getComponentAt (point);
        EXPECT_TRUE (hit == &preferences || preferences.isParentOf (hit)) << point.toString();
    }
    EXPECT_EQ (editor.getComponentAt (closeCentre), &close);
}

TEST_F (ZolPresetMenuTest, TheSameCallHidesAndShowsTheSameBrowserAndNothingOutsideAnEditorOpensOne)
{
    auto& processor = addProcessor();
    auto& editor = openEditor (processor);
    auto* first = &open (processor, editor);
    // The same call with the menu already shown hides it, and calling again shows the same object.
    ZolPresetMenu::showOrHide (menu, instanceOf (processor), dots, presets);
    EXPECT_EQ (menu.get(), first);
    EXPECT_FALSE (first->isVisible());
    ZolPresetMenu::showOrHide (menu, instanceOf (processor), dots, presets);
    EXPECT_EQ (menu.get(), first);
    EXPECT_TRUE (first->isVisible());
    first->buttonClicked (&first->getCloseButton());
    EXPECT_FALSE (first->isVisible());

    juce::TextButton loose;
    std::unique_ptr<ZolPresetMenu> none;
    // A button outside any editor gives no browser at all.
    ZolPresetMenu::showOrHide (none, instanceOf (processor), loose, presets);
    EXPECT_EQ (none, nullptr);
}

TEST_F (ZolPresetMenuTest, OpensOnTheInstancesPresetChosenInTheColumns)
{
    writeLibrary();
    const auto outside = temporary.getFile().getChildFile ("Elsewhere/Long.zol2preset");
    // A readable preset outside the preset folder: its case expects empty details and no
    // selection.
    PresetFileHelpers::writeFile (outside, PresetFileHelpers::zlib ("<Preset PresetData=\"\"/>"));
    struct Case
    {
        juce::String preset; // below the preset folder unless absolute
        const char* details;
        const char *column1, *column2, *column3;
    };
    // "Strings/Solo" selects Strings then Solo.zol2preset, leaving the third column empty. Top and
    // Hidden show their names in the details but select nothing, since no column lists them. A
    // missing file, a non-preset, a file outside the folder and no preset show nothing at all.
    const Case cases[] = {
        {"Strings/Violins/Long.zol2preset", "Long", "Strings", "Violins", "Long.zol2preset"},
        {"Strings/Solo.zol2preset", "Solo", "Strings", "Solo.zol2preset", ""},
        {"Top.zol2preset", "Top", "", "", ""},
        {"Strings/Violins/Deeper/Hidden.zol2preset", "Hidden", "", "", ""},
        {"Strings/Violins/Gone.zol2preset", "", "", "", ""},
        {"Strings/notes.txt", "", "", "", ""},
        {outside.getFullPathName(), "", "", "", ""},
        {"", "", "", "", ""},
    };
    // Opened with messages flowing, then again with the folders listed and a timer due before any
    // message arrives: the columns must end up the same in either order.
    for (const bool busy : {false, true})
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.preset + (busy ? " (busy message thread)" : ""));
            auto& processor = addProcessor();
            auto& editor = openEditor (processor);
            // Relative cases are resolved under Presets; empty and absolute paths are stored as
            // they are.
            const auto path = c.preset.isEmpty() || juce::File::isAbsolutePath (c.preset)
                                  ? c.preset
                                  : presets.getChildFile (c.preset).getFullPathName();
            processor.getInstanceParameters().setValue (ZOL::PluginInstance::Preset, path,
                                                        juce::sendNotification);
            // A new menu each case, so it opens on this case's preset instead of toggling the last
            // one.
            menu.reset();
            std::optional<BusyMessageThread> hold;
            if (busy)
                hold.emplace();
            auto& m = open (processor, editor);
            if (busy)
                ASSERT_TRUE (hold->whileListing (m));
            // The details are filled at once on opening, before the columns are listed.
            EXPECT_EQ (m.getDetails().getNameLabel().getText(), c.details);

            // Settle, wait for the expected selection, then settle again, so a late listing cannot
            // change the columns after they first matched.
            ASSERT_TRUE (settle (m));
            EXPECT_TRUE (dispatchMessagesUntil (
                [&]
                {
                    return selectedIn (m, 1) == c.column1 && selectedIn (m, 2) == c.column2
                           && selectedIn (m, 3) == c.column3;
                }));
            ASSERT_TRUE (settle (m));
            EXPECT_EQ (selectedIn (m, 1), c.column1);
            EXPECT_EQ (selectedIn (m, 2), c.column2);
            EXPECT_EQ (selectedIn (m, 3), c.column3);
            EXPECT_EQ (m.getDetails().getNameLabel().getText(), c.details);
            if (juce::String (c.details) == "Long")
                EXPECT_EQ (m.getDetails().getInstrumentLabel().getText(), "Violins");
        }
}

TEST_F (ZolPresetMenuTest, ChoosingAFolderListsItInTheNextColumnAndAPresetShowsItsDetails)
{
    writeLibrary();
    auto& processor = addProcessor();
    auto& m = open (processor, openEditor (processor));
    ASSERT_TRUE (settle (m));
    // Top.zol2preset is at the root, yet the first column lists only Brass and Strings.
    EXPECT_EQ (namesIn (m.getList (1)), juce::StringArray ({"Brass", "Strings"})) << "folders only";

    const auto choose = [&] (int column, const juce::String& path)
    {
        m.getColumn (column).setSelectedFile (presets.getChildFile (path));
        return settle (m);
    };
    ASSERT_TRUE (choose (1, "Strings"));
    // The second column lists folders and presets but not notes.txt; the third stays empty until a
    // folder is chosen.
    EXPECT_EQ (namesIn (m.getList (2)), juce::StringArray ({"Solo.zol2preset", "Violas", "Violins"}));
    EXPECT_EQ (m.getList (3).getNumFiles(), 0);

    ASSERT_TRUE (choose (2, "Strings/Violins"));
    // The third column lists presets only: neither Deeper nor Long.wav appears.
    EXPECT_EQ (namesIn (m.getList (3)), juce::StringArray ({"Long.zol2preset", "Short.zol2preset"}))
        << "presets only";
    ASSERT_TRUE (choose (3, "Strings/Violins/Short.zol2preset"));
    EXPECT_EQ (m.getDetails().getNameLabel().getText(), "Short");

    // Choosing a preset in the second column empties the third.
    ASSERT_TRUE (choose (2, "Strings/Solo.zol2preset"));
    EXPECT_EQ (m.getList (3).getNumFiles(), 0);
    EXPECT_EQ (m.getDetails().getNameLabel().getText(), "Solo");

    ASSERT_TRUE (choose (2, "Strings/Violas"));
    EXPECT_EQ (namesIn (m.getList (3)), juce::StringArray ({"Long.zol2preset"}));
    ASSERT_TRUE (choose (1, "Brass"));
    EXPECT_EQ (namesIn (m.getList (2)), juce::StringArray ({"Horns.zol2preset"}));
    // Choosing Brass replaces the second column and clears the third, which still held Violas.
    EXPECT_EQ (m.getList (3).getNumFiles(), 0) << "a new family empties the last column";
}

TEST_F (ZolPresetMenuTest, ADoubleClickOnAPresetLoadsItAndHidesOnAFolderDoesNothing)
{
    const auto quiet = writePreset ("Strings/Quiet.zol2preset", "Violins", "Sketches", "Tree",
                                    PresetFileHelpers::block ({{ZOL::PluginInstance::OutputGain.id, -20.0}}));
    auto& processor = addProcessor();
    auto& m = open (processor, openEditor (processor));
    auto& parameters = processor.getInstanceParameters();

    // A folder double-click keeps the browser shown and leaves the Preset parameter empty.
    m.fileDoubleClicked (presets.getChildFile ("Strings"));
    EXPECT_TRUE (m.isVisible());
    EXPECT_EQ (presetOf (processor), "");

    // A preset double-click stores its path, applies its -20 dB output gain and hides the browser.
    m.fileDoubleClicked (quiet);
    EXPECT_FALSE (m.isVisible());
    EXPECT_EQ (presetOf (processor), quiet.getFullPathName());
    EXPECT_DOUBLE_EQ (parameters.getValue<double> (ZOL::PluginInstance::OutputGain), -20.0);
}

TEST_F (ZolPresetMenuTest, AnEditedTextIsWrittenIntoThePresetFileWithEverythingElseAsItWas)
{
    const auto block = PresetFileHelpers::block ({{ZOL::PluginInstance::OutputGain.id, -6.0}});
    const auto file = writePreset ("Strings/Violins/Long.zol2preset", "Violins", "Sketches", "Tree", block);
    auto& processor = addProcessor();
    auto& editor = openEditor (processor);
    // The preset is loaded before opening, so the details show a preset (asserted) and edits go to
    // its file.
    ASSERT_TRUE (instanceOf (processor).getPresetManager().loadPreset (file).wasOk());
    menu.reset();
    auto& m = open (processor, editor);
    auto& details = m.getDetails();
    ASSERT_EQ (details.getShown(), ZolPresetComponent::Shown::preset);
    const auto before = readContents (file);

    // Each commit rewrites the file at once, changing only the edited attribute; the instance's
    // current preset takes the new text too.
    type (details.getLibraryLabel(), "Concert Sketches");
    auto expected = before;
    expected.library = "Concert Sketches";
    EXPECT_EQ (readContents (file), expected);
    EXPECT_EQ (instanceOf (processor).getPresetManager().getCurrentPreset().library, "Concert Sketches")
        << "the instance's next save keeps the new text";

    type (details.getMicrophonePositionLabel(), "Spots");
    expected.microphonePosition = "Spots";
    EXPECT_EQ (readContents (file), expected);
    // One file in the folder: the rewrite leaves nothing else behind.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1)
        << "no temporary file left behind";
}

// A field takes at most Preset::maxFieldCharacters, pasted or typed, and the file its text is saved into
// reads back with the text the field shows: here of the character written longest ("&#1114111;").
TEST_F (ZolPresetMenuTest, APastedTextIsCutToTheFieldsLongestAndItsFileReadsBackEqual)
{
    const auto file = writePreset ("Strings/Violins/Long.zol2preset", "Violins", "Sketches", "Tree",
                                   PresetFileHelpers::block ({}));
    auto& processor = addProcessor();
    auto& editor = openEditor (processor);
    ASSERT_TRUE (instanceOf (processor).getPresetManager().loadPreset (file).wasOk());
    menu.reset();
    auto& m = open (processor, editor);
    auto& label = m.getDetails().getInstrumentLabel();
    const auto longestChar = juce::String::charToString (0x10ffff);

    auto* field = openField (label);
    ASSERT_NE (field, nullptr);
    // 100 characters over the limit are inserted; the field must keep exactly maxFieldCharacters
    // of them.
    field->insertTextAtCaret (juce::String::repeatedString (longestChar, Preset::maxFieldCharacters + 100));
    label.hideEditor (false);

    const auto expected = juce::String::repeatedString (longestChar, Preset::maxFieldCharacters);
    EXPECT_TRUE (label.getText() == expected) << label.getText().length() << " characters";
    // The file is read back through Preset, so the stored text must survive writing and loading
    // unchanged.
    Preset read;
    read.setFileExtension (PresetManager::fileExtension);
    ASSERT_TRUE (read.loadFromFile (file).wasOk());
    EXPECT_TRUE (read.instrument == expected) << read.instrument.length() << " characters";
}

TEST_F (ZolPresetMenuTest, WithNoPresetShownAnEditWritesNothing)
{
    writeLibrary();
    auto& processor = addProcessor();
    auto& m = open (processor, openEditor (processor));
    ASSERT_TRUE (settle (m));
    const auto long_ = presets.getChildFile ("Strings/Violins/Long.zol2preset");
    const auto before = readContents (long_);
    const auto filesBefore = presets.findChildFiles (juce::File::findFiles, true);

    // Nothing is shown, so the typed text stays in the field while no file is written or created.
    type (m.getDetails().getLibraryLabel(), "Typed");
    EXPECT_EQ (readContents (long_), before);
    EXPECT_EQ (presets.findChildFiles (juce::File::findFiles, true), filesBefore);
    EXPECT_EQ (m.getDetails().getLibraryLabel().getText(), "Typed") << "the field keeps what was typed";
    EXPECT_EQ (m.getDetails().getShown(), ZolPresetComponent::Shown::nothing);
}

TEST_F (ZolPresetMenuTest, AFileThatIsNotAPresetShowsAsSuchTakesNoEditAndLoadsNothing)
{
    const auto good = writePreset ("Strings/Good.zol2preset", "Violins", "Sketches", "Tree");
    juce::MemoryBlock goodBytes;
    good.loadFileAsData (goodBytes);
    const auto fifo = presets.getChildFile ("Strings/Pipe.zol2preset");
    // A named pipe with a preset's extension; its case expects Shown::unreadable.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes; // written unless empty
        ZolPresetComponent::Shown shown;
    };
    // Plain text and a compressed file cut in half both show as not a preset; the pipe shows as
    // unreadable.
    const Case cases[] = {
        {"Text.zol2preset", juce::MemoryBlock ("not a preset", 12), ZolPresetComponent::Shown::notAPreset},
        {"Cut.zol2preset", juce::MemoryBlock (goodBytes.getData(), goodBytes.getSize() / 2),
         ZolPresetComponent::Shown::notAPreset},
        {"Pipe.zol2preset", {}, ZolPresetComponent::Shown::unreadable},
    };

    auto& processor = addProcessor();
    auto& m = open (processor, openEditor (processor));
    auto& parameters = processor.getInstanceParameters();
    auto& details = m.getDetails();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bad = presets.getChildFile ("Strings").getChildFile (c.name);
        // The pipe case has no bytes and uses the fifo made above.
        if (!c.bytes.isEmpty())
            PresetFileHelpers::writeFile (bad, c.bytes);

        // Each case first shows the good preset, so the switch to the bad file's state is checked
        // from a known start.
        clickOn (m, good);
        m.setVisible (true);
        ASSERT_EQ (details.getShown(), ZolPresetComponent::Shown::preset);
        clickOn (m, bad);
        EXPECT_EQ (details.getShown(), c.shown);
        EXPECT_TRUE (details.getNotice().isNotEmpty());
        EXPECT_EQ (details.getNameLabel().getText(), bad.getFileNameWithoutExtension());
        EXPECT_FALSE (details.getLibraryLabel().isVisible());

        // Whatever reaches the pane now, neither this file nor the one shown before is written.
        details.getLibraryLabel().setText ("Typed", juce::sendNotification);
        juce::MemoryBlock goodNow;
        good.loadFileAsData (goodNow);
        EXPECT_EQ (goodNow, goodBytes);

        const auto gainBefore = parameters.getValue<double> (ZOL::PluginInstance::OutputGain);
        // A double-click on a file that is not a preset leaves the Preset parameter and the gain
        // as they were.
        m.fileDoubleClicked (bad);
        EXPECT_EQ (presetOf (processor), "");
        EXPECT_EQ (parameters.getValue<double> (ZOL::PluginInstance::OutputGain), gainBefore);
    }
}

namespace
{
/** The loudest output sample within half a second of an impulse into the instance. */
float impulsePeak (ZolAudioProcessor& processor)
{
    // The larger of the two channels' peak magnitudes over the whole response.
    const auto response = impulseResponse (processor);
    return juce::jmax (response.getMagnitude (0, 0, response.getNumSamples()),
                       response.getMagnitude (1, 0, response.getNumSamples()));
}
} // namespace

TEST_F (ZolPresetMenuTest, APresetLoadedFromTheBrowserIsWhatTheInstanceThenPlays)
{
    constexpr double presetGainDb = -20.0;
    const auto quiet =
        writePreset ("Strings/Quiet.zol2preset", "Violins", "Sketches", "Tree",
                     PresetFileHelpers::block ({{ZOL::PluginInstance::OutputGain.id, presetGainDb}}));
    auto& processor = addProcessor();
    processor.prepareToPlay (48000.0, 256);
    auto& editor = openEditor (processor);

    // The room's first frame arrives by message; the response is steady once two probes agree.
    float before = 0.0f, last = -1.0f;
    ASSERT_TRUE (dispatchMessagesUntil (
        [&]
        {
            before = impulsePeak (processor);
            // A probe counts only when positive and equal to the previous one.
            const bool steady = before > 0.0f && before == last;
            last = before;
            return steady;
        }));

    auto& m = open (processor, editor);
    m.fileDoubleClicked (quiet);
    // -20 dB is a factor of 10^(-20/20) = 0.1, so a steady peak of 0.5 must become 0.05, within
    // 1%.
    const auto expected = before * (float) std::pow (10.0, presetGainDb / 20.0);
    float after = 0.0f;
    EXPECT_TRUE (dispatchMessagesUntil (
        [&]
        {
            after = impulsePeak (processor);
            return std::abs (after - expected) < expected * 0.01f;
        }))
        << "before " << before << ", after " << after << ", expected " << expected;
}
