#include "DamagedSceneRecipes.h"
#include "DispatchMessages.h"
#include "PluginChunk.h"
#include "TestHost.h"
#include "XWindows.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <unistd.h>

namespace testhost
{
namespace
{
using Instances = std::vector<std::unique_ptr<juce::AudioPluginInstance>>;
using Editor = std::unique_ptr<juce::AudioProcessorEditor>;

constexpr int numInstances = 4;
constexpr int blockSize = 256;
// Instances the other thread makes and deletes per round while editors open and close, and the rounds.
constexpr int churnPerRound = 4, churnRounds = 3;
// Hosts show a plug-in's window at this size until the plug-in tells its own.
constexpr int hostPlaceholderSize = 10;

/** What the host asks of each of the four editors, one size each, all within the editor's limits. */
struct SizeCase
{
    int width, height;
};
constexpr SizeCase resizes[numInstances] = {{1000, 700}, {1200, 750}, {1600, 1000}, {1450, 850}};

/** Collects what the process writes to stderr meanwhile, where the plug-in's JUCE reports its
    assertions; hands it on to stderr when done. */
class StderrCapture
{
public:
    StderrCapture() : file (std::tmpfile())
    {
        std::cerr.flush();
        std::fflush (stderr);
        saved = ::dup (STDERR_FILENO);
        if (file != nullptr)
            ::dup2 (::fileno (file), STDERR_FILENO);
    }

    ~StderrCapture()
    {
        finish();
        if (file != nullptr)
            std::fclose (file);
    }

    juce::String finish()
    {
        if (saved < 0)
            return text;
        std::cerr.flush();
        std::fflush (stderr);
        ::dup2 (saved, STDERR_FILENO);
        ::close (saved);
        saved = -1;
        if (file != nullptr)
        {
            juce::MemoryOutputStream written;
            std::rewind (file);
            char buffer[4096];
            for (size_t n; (n = std::fread (buffer, 1, sizeof (buffer), file)) > 0;)
                written.write (buffer, n);
            text = written.toString();
            std::cerr << text;
        }
        return text;
    }

private:
    std::FILE* file;
    int saved = -1;
    juce::String text;
};

/** Opens the instance's editor as a window of its own, out of the window manager's hands (it would size
    the window itself). */
Editor openEditor (juce::AudioPluginInstance& instance, int place)
{
    Editor editor (instance.createEditorIfNeeded());
    if (editor != nullptr)
    {
        editor->setTopLeftPosition (40 * place, 40 * place);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
    }
    return editor;
}

/** Closes editors as a host does, with one precaution for JUCE's side of the embedding: its embedding
    component answers each resize of the plug-in's window with a message that does not check the
    component still lives. The editors are deleted only once no message and no window event is pending,
    so that none of those messages outlives them. */
void closeEditors (std::vector<Editor>& editors)
{
    dispatchUntilIdle();
    editors.clear();
}

void closeEditor (Editor& editor)
{
    std::vector<Editor> one;
    one.push_back (std::move (editor));
    closeEditors (one);
}

/** The plug-in's own window inside the host's editor window. */
XWindows::Window pluginWindow (const XWindows& x, juce::AudioProcessorEditor& editor)
{
    auto* peer = editor.getPeer();
    return peer != nullptr
               ? x.innermostBelow ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle())
               : XWindows::Window{};
}

/** The host's window and the plug-in's inside it both have that size. */
bool showsAt (const XWindows& x, juce::AudioProcessorEditor& editor, int width, int height)
{
    const auto inner = pluginWindow (x, editor);
    return editor.getWidth() == width && editor.getHeight() == height && inner.width == width
           && inner.height == height;
}

/** Open at the plug-in's own size: larger than the host's placeholder and filled by the plug-in's window. */
bool isOpen (const XWindows& x, juce::AudioProcessorEditor& editor)
{
    return editor.getWidth() > hostPlaceholderSize && editor.getHeight() > hostPlaceholderSize
           && showsAt (x, editor, editor.getWidth(), editor.getHeight());
}

/** Opens and closes editors on the message thread while another thread creates and deletes instances;
    one editor stays open throughout and is resized at the end. */
void checkEditorsWhileInstancesComeAndGo (Host& host, const juce::PluginDescription& description,
                                          const juce::String& tag, const XWindows& x, Instances& instances)
{
    auto staying = openEditor (*instances[0], 0);
    std::atomic<int> cyclesSeen{0}, created{0};
    std::atomic<bool> churnDone{false};
    std::thread churn (
        [&]
        {
            for (int round = 0; round < churnRounds; ++round)
            {
                // Each round starts only once the message thread has opened one more editor, so both
                // overlap however fast either side runs.
                while (cyclesSeen.load() <= round)
                    std::this_thread::yield();
                Instances made;
                for (int i = 0; i < churnPerRound; ++i)
                    if (auto instance = host.create (description, 48000.0, blockSize))
                    {
                        made.push_back (std::move (instance));
                        ++created;
                    }
                // From the middle and the ends, so open editors lose instances they show in any place.
                for (int i : {1, 3, 0, 2})
                    if ((size_t) i < made.size())
                        made[(size_t) i].reset();
            }
            churnDone = true;
        });

    Editor flicker;
    int cycles = 0;
    bool allOpened = true;
    const bool finished = dispatchMessagesUntil (
        [&]
        {
            if (flicker != nullptr)
            {
                // Open means the plug-in's window is in place; then it closes.
                if (!isOpen (x, *flicker))
                    return false;
                closeEditor (flicker);
                return churnDone.load();
            }
            flicker = openEditor (*instances[(size_t) (1 + cycles % (numInstances - 1))], 1);
            allOpened = allOpened && flicker != nullptr && flicker->getWidth() > hostPlaceholderSize
                        && flicker->getHeight() > hostPlaceholderSize;
            cyclesSeen = ++cycles;
            return false;
        });
    if (!finished)
    {
        check (false, tag
                          + " opening and closing editors while instances come and go on another thread "
                            "ends (hung)");
        std::_Exit (1); // the other thread cannot be joined
    }
    churn.join();
    check (created.load() == churnPerRound * churnRounds && allOpened && cycles > 1,
           tag + " " + juce::String (cycles) + " editors opened, each at a non-zero size, and closed while "
               + juce::String (created.load()) + " instances were created and deleted on another thread");

    const auto last = staying->getWidth() == resizes[0].width ? resizes[1] : resizes[0];
    staying->setSize (last.width, last.height);
    check (dispatchMessagesUntil ([&] { return showsAt (x, *staying, last.width, last.height); }),
           tag + " the editor that stayed open meanwhile still takes a resize");
    closeEditor (staying);
}

/** A damaged project's editor size (23400 x 23400, or int's largest) once crashed the host as the window
    opened: the editor opens at its largest size instead. The state is the recipes' (the group block's
    'UiSz' alone), restored as the host restores a project. */
void checkEditorOnDamagedSizes (Host& host, const juce::PluginDescription& description,
                                const juce::String& tag, const XWindows& x)
{
    for (const auto& recipe : DamagedSceneRecipes::all())
    {
        if (!juce::String (recipe.name).startsWith ("editor-size"))
            continue;
        auto instance = host.create (description, 48000.0, blockSize);
        if (instance == nullptr)
        {
            check (false, tag + " an instance for " + recipe.name);
            continue;
        }
        const auto state = withPluginChunk (getState (*instance), recipe.damaged);
        instance->setStateInformation (state.getData(), (int) state.getSize());
        auto editor = openEditor (*instance, 0);
        check (editor != nullptr && dispatchMessagesUntil ([&] { return showsAt (x, *editor, 1600, 1000); }),
               tag + " the editor of a project stored at " + recipe.name + " opens at 1600 x 1000");
        if (editor != nullptr)
            closeEditor (editor);
    }
}

/** Four instances in one process open their editors, take a resize each and close them; then editors
    open and close while instances come and go on another thread. */
void runEditorChecks (Host& host, const juce::PluginDescription& description, const juce::String& formatName,
                      const Options&)
{
    const juce::String tag = "[" + formatName + "] editors:";
    XWindows x;
    check (x.isOpen(), tag + " an X display to open editors on (DISPLAY="
                           + juce::SystemStats::getEnvironmentVariable ("DISPLAY", "unset")
                           + "; run under tests/host/under_xvfb.sh)");
    if (!x.isOpen())
        return;

    StderrCapture stderrOutput;
    Instances instances;
    for (int i = 0; i < numInstances; ++i)
        if (auto instance = host.create (description, 48000.0, blockSize))
            instances.push_back (std::move (instance));
    check ((int) instances.size() == numInstances, tag + " " + juce::String (numInstances) + " instances");
    if ((int) instances.size() != numInstances)
        return;

    std::vector<Editor> editors;
    for (int i = 0; i < numInstances; ++i)
        editors.push_back (openEditor (*instances[(size_t) i], i));
    const bool allCreated =
        std::all_of (editors.begin(), editors.end(), [] (auto& e) { return e != nullptr; });
    check (allCreated
               && dispatchMessagesUntil (
                   [&] {
                       return std::all_of (editors.begin(), editors.end(),
                                           [&] (auto& e) { return isOpen (x, *e); });
                   }),
           tag + " " + juce::String (numInstances)
               + " editors open at once, each at a non-zero size that the plug-in's window fills");
    if (!allCreated)
        return;

    for (size_t i = 0; i < editors.size(); ++i)
        editors[i]->setSize (resizes[i].width, resizes[i].height);
    std::vector<unsigned long> pluginWindows;
    const bool resized = dispatchMessagesUntil (
        [&]
        {
            for (size_t i = 0; i < editors.size(); ++i)
                if (!showsAt (x, *editors[i], resizes[i].width, resizes[i].height))
                    return false;
            return true;
        });
    for (auto& editor : editors)
        pluginWindows.push_back (pluginWindow (x, *editor).id);
    check (resized, tag
                        + " each editor resized by the host to a size of its own: the plug-in's window "
                          "follows, the others keep theirs");

    closeEditors (editors);
    check (dispatchMessagesUntil (
               [&]
               {
                   return std::none_of (pluginWindows.begin(), pluginWindows.end(),
                                        [&] (unsigned long w) { return w == 0 || x.exists (w); });
               }),
           tag + " closing the editors removes the plug-in's windows");

    checkEditorsWhileInstancesComeAndGo (host, description, tag, x, instances);

    // The instances still work after all that.
    bool processed = true;
    for (auto& instance : instances)
    {
        instance->prepareToPlay (48000.0, blockSize);
        auto rendered = render (*instance, makeTestSignal (4 * blockSize, 7), 2, blockSize);
        processed = processed && rendered.getMagnitude (0, rendered.getNumSamples()) > 0.0f;
        instance->releaseResources();
    }
    check (processed, tag + " the instances render after their editors came and went");
    instances.clear();

    checkEditorOnDamagedSizes (host, description, tag, x);

    const auto written = stderrOutput.finish();
    check (!written.contains ("JUCE Assertion failure"),
           tag + " no JUCE assertion reported by the plug-in (in builds that report them)");
}
} // namespace

static const CheckRegistration registration (90, "editors", runEditorChecks, true);
} // namespace testhost
