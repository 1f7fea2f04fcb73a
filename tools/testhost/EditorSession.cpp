// A host process holding several instances whose editor a script drives with the real pointer: it opens
// and closes the first instance's editor and saves every instance's state when told on its standard
// input, and says on its standard output when each is done.
//
//   lumaris_testhost --vst3 <bundle> --lv2 <folder> --uri <uri> --session 1,1,3
//
// Commands, one a line: "open" (answers "opened x y width height", the editor's place on the screen),
// "close" ("closed"), "save <folder>" (writes instance-N.state, the plug-in's chunk of instance N
// counted from 1, and answers "saved N"), "gestures" (what the first instance told the host of its
// parameters since the last "gestures", in order: "gestures begin:Output_Gain value:Output_Gain:0.53
// end:Output_Gain ...", names with '_' for ' ', and "changed:project" where it said its project changed
// otherwise), "quit".
#include "DispatchMessages.h"
#include "PluginChunk.h"
#include "SceneState.h"
#include "TestHost.h"

#include <atomic>
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace testhost
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
// Hosts show a plug-in's window at this size until the plug-in tells its own.
constexpr int hostPlaceholderSize = 10;

/** The host's window: the whole screen, as the window manager would make it anyway, with the editor at
    its top left at the editor's own size, as hosts keep it. */
class HostWindow : public juce::Component
{
public:
    HostWindow()
    {
        setOpaque (true);
        setBounds (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea);
        addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff505a64)); }
};

/** Lines from standard input, read on a thread of their own so that the message thread keeps serving
    the editor meanwhile. */
class CommandReader
{
public:
    CommandReader()
        : reader (
            [this]
            {
                std::string line;
                while (std::getline (std::cin, line))
                    push (line);
                push ("quit");
            })
    {
        reader.detach(); // blocked in a read until the script closes the pipe; the process ends first
    }

    bool next (juce::String& command)
    {
        std::lock_guard<std::mutex> lock (mutex);
        if (lines.empty())
            return false;
        command = juce::String (lines.front()).trim();
        lines.pop_front();
        return true;
    }

private:
    void push (const std::string& line)
    {
        std::lock_guard<std::mutex> lock (mutex);
        lines.push_back (line);
    }

    std::mutex mutex;
    std::deque<std::string> lines;
    std::thread reader;
};

/** What an instance tells its host of its parameters, kept until asked for. The plug-in may call from
    any thread. */
class GestureLog : public juce::AudioProcessorListener
{
public:
    explicit GestureLog (juce::AudioPluginInstance& watched) : instance (watched)
    {
        instance.addListener (this);
    }
    ~GestureLog() override { instance.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        add ("value:" + nameOf (index) + ":" + juce::String (value, 4));
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        add ("begin:" + nameOf (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        add ("end:" + nameOf (index));
    }
    // What a host's "save changes?" goes by: a change of the state beyond the parameters.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            add ("changed:project");
    }

    /** Everything logged since the last call, oldest first. */
    juce::String take()
    {
        std::lock_guard<std::mutex> lock (mutex);
        const auto text = events.joinIntoString (" ");
        events.clear();
        return text;
    }

private:
    juce::String nameOf (int index) const
    {
        const auto& parameters = instance.getParameters();
        const auto name = juce::isPositiveAndBelow (index, parameters.size())
                              ? parameters[index]->getName (64)
                              : juce::String (index);
        return name.replaceCharacter (' ', '_').replaceCharacter (':', '_');
    }

    void add (const juce::String& event)
    {
        std::lock_guard<std::mutex> lock (mutex);
        events.add (event);
    }

    juce::AudioPluginInstance& instance;
    std::mutex mutex;
    juce::StringArray events;
};

bool setGroup (juce::AudioPluginInstance& instance, int group)
{
    return applyValues (instance, {{fourCC ("ZGrp"), group}});
}
} // namespace

int runEditorSession (const Options& options)
{
    Host host;
    const auto found = host.find ("VST3", options);
    if (found.isEmpty())
    {
        std::cout << "error: no VST3 found in " << options.vst3Bundle << std::endl;
        return 1;
    }
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    for (const auto& token : juce::StringArray::fromTokens (options.sessionGroups, ",", ""))
    {
        auto instance = host.create (*found[0], rate, blockSize);
        if (instance == nullptr || !setGroup (*instance, token.getIntValue()))
        {
            std::cout << "error: cannot create an instance in group " << token << std::endl;
            return 1;
        }
        instance->prepareToPlay (rate, blockSize);
        instances.push_back (std::move (instance));
    }
    if (instances.empty())
        return 1;

    // Goes before the instances it listens to.
    auto gestures = std::make_unique<GestureLog> (*instances[0]);
    HostWindow window;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    CommandReader commands;
    std::cout << "ready " << instances.size() << std::endl;

    // A day: the script ends the session long before; only a lost script leaves it running.
    constexpr int sessionLimitMs = 24 * 3600 * 1000;
    bool quit = false;
    dispatchMessagesUntil (
        [&]
        {
            juce::String command;
            if (!commands.next (command))
                return false;
            if (command == "open" && editor == nullptr)
            {
                editor.reset (instances[0]->createEditorIfNeeded());
                if (editor == nullptr)
                {
                    std::cout << "error: no editor" << std::endl;
                    return quit = true;
                }
                window.addAndMakeVisible (*editor);
                editor->setTopLeftPosition (0, 0);
                const bool open = dispatchMessagesUntil (
                    [&]
                    {
                        return editor->isShowing() && editor->getWidth() > hostPlaceholderSize
                               && editor->getHeight() > hostPlaceholderSize;
                    });
                const auto r = editor->getScreenBounds();
                std::cout << (open ? "opened " : "error: not shown ") << r.getX() << " " << r.getY() << " "
                          << r.getWidth() << " " << r.getHeight() << std::endl;
            }
            else if (command == "close" && editor != nullptr)
            {
                // JUCE's embedding answers some window events with messages that do not check the
                // component still lives: those, and the events that would post more, run first.
                dispatchUntilIdle();
                editor.reset();
                dispatchMessagesPostedSoFar();
                std::cout << "closed" << std::endl;
            }
            else if (command.startsWith ("save "))
            {
                const juce::File folder (command.fromFirstOccurrenceOf (" ", false, false).trim());
                folder.createDirectory();
                int saved = 0;
                for (size_t i = 0; i < instances.size(); ++i)
                {
                    const auto chunk = pluginChunk (getState (*instances[i]));
                    if (!chunk.isEmpty()
                        && folder.getChildFile ("instance-" + juce::String ((int) i + 1) + ".state")
                               .replaceWithData (chunk.getData(), chunk.getSize()))
                        ++saved;
                }
                std::cout << "saved " << saved << std::endl;
            }
            else if (command == "gestures")
                std::cout << "gestures " << gestures->take() << std::endl;
            else if (command == "quit")
                return quit = true;
            else
                std::cout << "error: cannot " << command << std::endl;
            return false;
        },
        sessionLimitMs);

    if (editor != nullptr)
    {
        dispatchUntilIdle();
        editor.reset();
        dispatchMessagesPostedSoFar();
    }
    gestures.reset();
    for (auto& instance : instances)
        instance->releaseResources();
    instances.clear();
    std::cout << "done" << std::endl;
    return quit ? 0 : 1;
}
} // namespace testhost
