#pragma once

#include "framework/MeteringManager.h"
#include "framework/MeteringSignalListener.h"
#include "framework/Parameter.h"
#include "framework/ParameterChangeBroadcaster.h"
#include "framework/ParameterSaver.h"

#include <juce_events/juce_events.h>

class HostController;
class AutomatableParameter;
namespace juce
{
class AudioProcessor;
}

/** One parameter set: the values of one instance (with its host controller) or of one instance group.

    Values are juce::vars keyed by four-character identifiers and guarded by a read-write lock; a
    notifying write calls the listeners of that identifier synchronously on the writer's thread. */
class PluginParameters
{
public:
    static constexpr int defaultSlots = 40;

    PluginParameters (HostController* hostController, int numSlots);
    ~PluginParameters();

    /** Stores the descriptor's default; called while the owner is being built. */
    void registerParameter (const Parameter& descriptor);

    void setValue (const Parameter& descriptor, const juce::var& value, juce::NotificationType notification);

    template <typename T>
    T getValue (const Parameter& descriptor) const
    {
        return convert<T> (getVar (descriptor.id));
    }

    void addListener (ParameterListener* listener);
    ParameterChangeBroadcaster& getChangeBroadcaster() noexcept { return changeBroadcaster; }

    /** Host automation: publishes the set's automatable parameters to the processor, which owns them. */
    void addAutomatableParameters (juce::AudioProcessor& processor);
    void beginChangeGesture (const Parameter& descriptor);
    void endChangeGesture (const Parameter& descriptor);

    void writeValuesToStream (juce::OutputStream& stream) const;
    void readValuesFromStream (juce::InputStream& stream, ParameterSaver::NotificationHandling handling);

    HostController* getHostController() const noexcept { return hostController; }
    juce::Array<int> getIdentifiers() const;

    /** The set's meters (see MeteringManager). */
    MeteringManager& getMeteringManager() noexcept { return meteringManager; }

    /** Signals: the chain registers its receivers while it is built and removes them when it goes;
        the editor sends on the message thread. A receiver is listed once. */
    void addSignalListener (MeteringSignalListener* listener);
    void removeSignalListener (MeteringSignalListener* listener);
    const juce::Array<MeteringSignalListener*>& getSignalListeners() const noexcept { return signalListeners; }

    /** Calls signalReceived() on every signal listener answering to the code, in list order. */
    void sendSignal (int signalId);

private:
    juce::var getVar (int id) const;

    template <typename T>
    static T convert (const juce::var& v)
    {
        if constexpr (std::is_same_v<T, juce::var>)
            return v;
        else if constexpr (std::is_same_v<T, juce::String>)
            return v.toString();
        else
            return static_cast<T> (v);
    }

    juce::HashMap<int, juce::var> values;
    juce::HashMap<int, AutomatableParameter*> automatableParameters { 10 };
    ParameterChangeBroadcaster changeBroadcaster;
    mutable juce::ReadWriteLock lock;
    HostController* const hostController;
    MeteringManager meteringManager;
    juce::Array<MeteringSignalListener*> signalListeners;

    JUCE_DECLARE_NON_COPYABLE (PluginParameters)
};
