#pragma once

#include "framework/MeteringManager.h"
#include "framework/MeteringSignalListener.h"
#include "parameters/Parameter.h"
#include "framework/ParameterChangeBroadcaster.h"
#include "framework/ParameterSaver.h"
#include "framework/StoredNumber.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

class HostController;
class AutomatableParameter;
namespace juce
{
class AudioProcessor;
}

/** One parameter set: the values of one instance (with its host controller) or of one instance group.

    Values are juce::vars keyed by four-character identifiers and guarded by a read-write lock; a
    notifying write calls the listeners of that identifier synchronously on the writer's thread. */
class PluginParameters : private juce::Timer
{
public:
    static constexpr int defaultSlots = 40;

    /** How often host writes made off the message thread are brought into the set. */
    static constexpr int hostWritePeriodMs = 20;

    PluginParameters (HostController* hostController, int numSlots);
    ~PluginParameters() override;

    /** Stores the descriptor's default (and creates its host parameter when the descriptor is
        automatable); called while the owner is being built. */
    void registerParameter (const Parameter& descriptor);

    /** Any thread but the render thread. A write to a host parameter that the host did not make
        (preset, detection, restore) is reported to the host. */
    void setValue (const Parameter& descriptor, const juce::var& value, juce::NotificationType notification);

    /** Message thread: a change the user made in the editor. A host parameter goes through the host,
        which records the move; any other value marks the host's project as changed so that closing
        the project asks to save it. */
    void setValueFromEditor (const Parameter& descriptor, const juce::var& value);

    /** Message thread: tells the host that state it cannot see as parameters changed (an edit of a
        group value made in this instance's editor, for instance). Does nothing for a group set. */
    void markHostProjectChanged();

    template <typename T>
    T getValue (const Parameter& descriptor) const
    {
        return convert<T> (getVar (descriptor.id));
    }

    /** A listener watches this set, or stops watching it (an editor panel that moves from set to set;
        the listener keeps no record of this set afterwards). */
    void addListener (ParameterListener* listener);
    void removeListener (ParameterListener* listener);
    ParameterChangeBroadcaster& getChangeBroadcaster() noexcept { return changeBroadcaster; }
    ParameterSaver& getSaver() noexcept { return saver; }

    /** Host automation: publishes the five host parameters, in host order, to the processor, which
        owns them from then on and must outlive this set. */
    void addAutomatableParameters (juce::AudioProcessor& processor);

    /** Message thread: the editor's slider drag starts or ends. */
    void beginChangeGesture (const Parameter& descriptor);
    void endChangeGesture (const Parameter& descriptor);

    /** The host parameter of an automatable descriptor, or null. */
    AutomatableParameter* getAutomatableParameter (const Parameter& descriptor) const;

    /** Appends the set's block: the number of values, then each identifier with its value. */
    void writeValuesToStream (juce::OutputStream& stream) const;

    /** Appends a block of the listed identifiers that the set holds, in list order. */
    void writeValuesToStream (juce::OutputStream& stream, const juce::Array<int>& identifiers) const;

    /** Reads one block into the set; identifiers the set does not hold are dropped. Returns false when
        the block was damaged: the values read before the fault are kept and the read stops there. */
    bool readValuesFromStream (juce::InputStream& stream, ParameterSaver::NotificationHandling handling);

    /** Any thread but the audio thread: stores the host writes made on other threads since the last
        call, with notification. Runs on the set's timer, and before a state or preset is written so
        that it holds every value the host has set. Takes only the set's own locks. */
    void applyPendingHostWrites();

    HostController* getHostController() const noexcept { return hostController; }
    juce::Array<int> getIdentifiers() const;

    /** The set's meters (see MeteringManager). */
    MeteringManager& getMeteringManager() noexcept { return meteringManager; }

    /** Signals: the chain registers its receivers while it is built and removes them when it goes;
        the editor sends on the message thread. A receiver is listed once. */
    void addSignalListener (MeteringSignalListener* listener);
    void removeSignalListener (MeteringSignalListener* listener);
    const juce::Array<MeteringSignalListener*>& getSignalListeners() const noexcept
    {
        return signalListeners;
    }

    /** Calls signalReceived() on every signal listener answering to the code, in list order. */
    void sendSignal (int signalId);

private:
    friend class AutomatableParameter;

    juce::var getVar (int id) const;
    void timerCallback() override;

    /** Stores the value a host write left in the parameter's mirror. */
    void storeHostWrite (AutomatableParameter& parameter);

    /** Stores a value under the write lock; a host parameter gets the value clamped and its mirror
        updated. Returns the parameter whose host has to be told, or null. */
    AutomatableParameter* storeLocked (int id, const juce::var& value);

    template <typename T>
    static T convert (const juce::var& v)
    {
        if constexpr (std::is_same_v<T, juce::var>)
            return v;
        else if constexpr (std::is_same_v<T, juce::String>)
            return v.toString();
        else if constexpr (std::is_same_v<T, int>)
            return StoredNumber::toInt (v); // a stored double may lie beyond int
        else
            return static_cast<T> (v);
    }

    juce::HashMap<int, juce::var> values;
    juce::HashMap<int, AutomatableParameter*> automatableParameters{10};
    std::vector<std::unique_ptr<AutomatableParameter>> unpublishedParameters;
    ParameterChangeBroadcaster changeBroadcaster;
    ParameterSaver saver;
    mutable juce::ReadWriteLock lock;
    HostController* const hostController;
    MeteringManager meteringManager;
    juce::Array<MeteringSignalListener*> signalListeners;

    JUCE_DECLARE_NON_COPYABLE (PluginParameters)
};
