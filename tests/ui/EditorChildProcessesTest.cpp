// The editor's child processes, started in the host's process: the documentation button's browser and
// the save dialog (the desktop's zenity). Each must be waited for or handed away, so that none is left a
// zombie of the host's, which a host that reaps nothing keeps until it exits. Stand-ins on PATH note
// that they ran; the zenity one answers when asked to, else stays open until killed (or its parent goes).
#include "EditorFixture.h"
#include "TemporaryHome.h"
#include "ui/ZolInstanceControlsComponent.h"
#include "ui/ZolToolbar.h"
#include "ui/panels/ZolInstanceHeaderComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
/** This process's children, still running or ended and not yet waited for. */
struct Children
{
    int running = 0, unreaped = 0;
};

Children childProcesses()
{
    Children children;
    const auto self = getpid();
    DIR* processes = opendir ("/proc");
    if (processes == nullptr)
        return {-1, -1};
    while (const auto* entry = readdir (processes))
    {
        std::ifstream stat (std::string ("/proc/") + entry->d_name + "/stat");
        std::string line;
        // pid (name) state ppid ...: the name may hold spaces and parentheses.
        const auto nameEnd = std::getline (stat, line) ? line.rfind (')') : std::string::npos;
        if (nameEnd == std::string::npos)
            continue;
        std::istringstream rest (line.substr (nameEnd + 1));
        char state = 0;
        pid_t parent = 0;
        if (rest >> state >> parent && parent == self)
            ++(state == 'Z' ? children.unreaped : children.running);
    }
    closedir (processes);
    return children;
}

class EditorChildProcesses : public EditorFixture
{
public:
    static void SetUpTestSuite()
    {
        standIns = std::make_unique<juce::TemporaryFile>();
        const auto folder = standIns->getFile();
        folder.createDirectory();
        log = folder.getChildFile ("started");
        write (folder.getChildFile ("xdg-open"), "echo xdg-open >> \"$LUMARIS_STAND_IN_LOG\"\n");
        // Stays open as a dialog does until killed, and goes with the process that started it.
        write (folder.getChildFile ("zenity"),
               "echo zenity >> \"$LUMARIS_STAND_IN_LOG\"\n"
               "if [ -n \"$LUMARIS_ZENITY_ANSWER\" ]; then echo \"$LUMARIS_ZENITY_ANSWER\"; exit 0; fi\n"
               "while kill -0 $PPID 2>/dev/null; do sleep 1; done\n");
        savedPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
        setenv ("PATH", (folder.getFullPathName() + ":" + savedPath).toRawUTF8(), 1);
        setenv ("LUMARIS_STAND_IN_LOG", log.getFullPathName().toRawUTF8(), 1);
        // zenity, not kdialog, whatever the desktop the tests run in.
        unsetenv ("KDE_FULL_SESSION");
    }

    static void TearDownTestSuite()
    {
        setenv ("PATH", savedPath.toRawUTF8(), 1);
        unsetenv ("LUMARIS_STAND_IN_LOG");
        standIns->getFile().deleteRecursively();
        standIns.reset();
    }

protected:
    static void write (const juce::File& script, const juce::String& body)
    {
        ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\n" + body, false, false, "\n"));
        ASSERT_TRUE (script.setExecutePermission (true));
    }

    /** How many times the stand-in ran. */
    static int started (const juce::String& name)
    {
        juce::StringArray lines;
        lines.addLines (log.loadFileAsString());
        return (int) std::count (lines.begin(), lines.end(), name);
    }

    /** Clicks the help button and dispatches messages until the click has reached the toolbar. */
    static void clickHelp (ZolUserInterface& editor)
    {
        auto& button = editor.getToolbar().getHelpButton();
        bool clicked = false;
        // Called after the button's listeners, the toolbar among them.
        button.onClick = [&] { clicked = true; };
        button.triggerClick();
        EXPECT_TRUE (dispatchMessagesUntil ([&] { return clicked; }));
        button.onClick = nullptr;
    }

    /** Once every child of the process has ended: how many more are left unreaped than at the start
        of the test. */
    int unreapedOnceAllEnded() const
    {
        EXPECT_TRUE (dispatchMessagesUntil ([] { return childProcesses().running == 0; }))
            << childProcesses().running << " child processes still running";
        return childProcesses().unreaped - unreapedAtStart;
    }

    TemporaryHome home;
    const int unreapedAtStart = childProcesses().unreaped;
    static std::unique_ptr<juce::TemporaryFile> standIns;
    static juce::File log;
    static juce::String savedPath;
};

std::unique_ptr<juce::TemporaryFile> EditorChildProcesses::standIns;
juce::File EditorChildProcesses::log;
juce::String EditorChildProcesses::savedPath;
} // namespace

TEST_F (EditorChildProcesses, TheDocumentationButtonLeavesNoChildProcess)
{
    auto& editor = openEditor (addProcessor());
    for (int click = 1; click <= 2; ++click)
    {
        editor.getToolbar().getHelpButton().triggerClick();
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return started ("xdg-open") == click; }));
        EXPECT_EQ (unreapedOnceAllEnded(), 0) << "after click " << click;
    }
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "the opener reported a failure";
}

// A host's own children are its to wait for, and one that ignores SIGCHLD has ours reaped by the system:
// the opener must take none of the host's and still say it opened.
TEST_F (EditorChildProcesses, TheDocumentationButtonLeavesTheHostsChildrenToIt)
{
    auto& editor = openEditor (addProcessor());
    pid_t hostsChild = 0;
    char* const exitSeven[] = {const_cast<char*> ("sh"), const_cast<char*> ("-c"),
                               const_cast<char*> ("exit 7"), nullptr};
    ASSERT_EQ (posix_spawn (&hostsChild, "/bin/sh", nullptr, nullptr, exitSeven, environ), 0);
    ASSERT_TRUE (dispatchMessagesUntil ([] { return childProcesses().running == 0; }));
    const int opened = started ("xdg-open");
    editor.getToolbar().getHelpButton().triggerClick();
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return started ("xdg-open") > opened; }));
    int status = 0;
    ASSERT_EQ (waitpid (hostsChild, &status, WNOHANG), hostsChild) << "the host's child was taken";
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 7);

    const auto before = signal (SIGCHLD, SIG_IGN);
    editor.getToolbar().getHelpButton().triggerClick();
    const bool ran = dispatchMessagesUntil ([&] { return started ("xdg-open") > opened + 1; });
    signal (SIGCHLD, before);
    EXPECT_TRUE (ran);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "the opener reported a failure";
}

// PATH holds the case's stand-ins alone: the page goes to the first opener found, to the next when that
// one fails, and when none is found the box says where the page is.
TEST_F (EditorChildProcesses, TheDocumentationButtonAsksTheFirstOpenerFoundElseShowsTheBox)
{
    struct StandIn
    {
        const char* name;
        int exitStatus;
    };
    struct Case
    {
        const char* what;
        std::vector<StandIn> onPath;
        const char* browserVariable;    // nullptr: unset
        std::vector<const char*> asked; // in order; none: the box
    };
    const Case cases[]{
        {"nothing on PATH", {}, nullptr, {}},
        {"only a browser on PATH", {{"firefox", 0}}, nullptr, {"firefox"}},
        {"$BROWSER's before the usual ones", {{"chromium", 0}, {"mybrowser", 0}}, "mybrowser", {"mybrowser"}},
        {"xdg-open finding no browser", {{"xdg-open", 3}, {"firefox", 0}}, nullptr, {"xdg-open", "firefox"}},
    };
    const auto address = juce::String (ZolToolbar::documentationAddress);
    const struct SavedVariables
    {
        ~SavedVariables()
        {
            setenv ("PATH", path.c_str(), 1);
            if (hadBrowser)
                setenv ("BROWSER", browser.c_str(), 1);
            else
                unsetenv ("BROWSER");
        }
        std::string path = getenv ("PATH");
        bool hadBrowser = getenv ("BROWSER") != nullptr;
        std::string browser = hadBrowser ? getenv ("BROWSER") : "";
    } saved;
    auto& editor = openEditor (addProcessor());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::TemporaryFile folder;
        ASSERT_TRUE (folder.getFile().createDirectory());
        for (const auto& standIn : c.onPath)
            write (folder.getFile().getChildFile (standIn.name),
                   juce::String ("echo \"") + standIn.name + " $1\" >> \"$LUMARIS_STAND_IN_LOG\"\nexit "
                       + juce::String (standIn.exitStatus) + "\n");
        log.deleteFile();
        setenv ("PATH", folder.getFile().getFullPathName().toRawUTF8(), 1);
        if (c.browserVariable != nullptr)
            setenv ("BROWSER", c.browserVariable, 1);
        else
            unsetenv ("BROWSER");

        clickHelp (editor);
        const auto& opener = editor.getToolbar().getDesktopOpener();
        EXPECT_TRUE (dispatchMessagesUntil ([&] { return !opener.isOpening(); })) << "no outcome";
        juce::StringArray expected;
        for (const auto* name : c.asked)
            expected.add (juce::String (name) + " " + address);
        juce::StringArray asked;
        EXPECT_TRUE (dispatchMessagesUntil (
            [&]
            {
                asked.clearQuick();
                asked.addLines (log.loadFileAsString());
                asked.removeEmptyStrings();
                return asked.size() >= expected.size();
            }));
        EXPECT_EQ (asked.joinIntoString (", "), expected.joinIntoString (", "));

        auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        if (c.asked.empty())
        {
            EXPECT_NE (box, nullptr) << "no message box";
            if (box == nullptr)
                continue;
            EXPECT_TRUE (box->getDescription().endsWith ("The documentation can be found at :\n" + address));
            // Attached to the editor: over its middle, not the screen's.
            EXPECT_LE (
                box->getScreenBounds().getCentre().getDistanceFrom (editor.getScreenBounds().getCentre()), 1);
            box->exitModalState (0);
            EXPECT_TRUE (dispatchMessagesUntil (
                [] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
        }
        else
        {
            EXPECT_EQ (box, nullptr) << "a message box though the page was handed to a browser";
        }
        EXPECT_EQ (unreapedOnceAllEnded(), 0);
    }
}

// The shell is still waited for when the editor that started it is gone before it ended.
TEST_F (EditorChildProcesses, TheDocumentationButtonLeavesNoChildProcessWhenTheEditorCloses)
{
    auto& editor = openEditor (addProcessor());
    const int opened = started ("xdg-open");
    clickHelp (editor);
    ASSERT_TRUE (editor.getToolbar().getDesktopOpener().isOpening());
    editors.clear();
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return started ("xdg-open") > opened; }));
    EXPECT_EQ (unreapedOnceAllEnded(), 0);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (EditorChildProcesses, TheSaveDialogLeavesNoChildProcessHoweverItEnds)
{
    struct Ending
    {
        const char* what;
        bool answered; // else the editor is closed with the dialog open
    };
    for (const auto ending : {Ending{"answered", true}, Ending{"closed with the editor", false}})
    {
        SCOPED_TRACE (ending.what);
        auto& processor = addProcessor();
        auto& editor = openEditor (processor);
        auto& header = editor.getInstanceControls().getControls()->getModules().getHeader();
        const auto answer = home.getFolder().getChildFile ("Answered.zol2preset");
        if (ending.answered)
            setenv ("LUMARIS_ZENITY_ANSWER", answer.getFullPathName().toRawUTF8(), 1);
        else
            unsetenv ("LUMARIS_ZENITY_ANSWER");

        const int dialogs = started ("zenity");
        header.getSaveButton().triggerClick();
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return started ("zenity") > dialogs; }))
            << "no desktop dialog";
        if (ending.answered)
        {
            ASSERT_TRUE (dispatchMessagesUntil ([&] { return header.getSaveDialog() == nullptr; }));
            EXPECT_TRUE (answer.existsAsFile());
        }
        else
        {
            editors.clear();
        }
        EXPECT_EQ (unreapedOnceAllEnded(), 0);

        editors.clear();
        contexts.clear();
        processors.clear();
    }
    unsetenv ("LUMARIS_ZENITY_ANSWER");
}
