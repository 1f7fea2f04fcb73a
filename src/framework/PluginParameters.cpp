/*
 * Keeps one set's values in a hash map under a read-write lock, and mirrors the automatable ones
 * into host parameters. Every write goes through storeLocked under the write lock, and each host
 * notification is sent after that lock is let go. The set owns its host parameters until
 * addAutomatableParameters hands them to the processor and starts the timer. From then on, that
 * timer pulls host writes made on other threads into the map. Blocks go out and come in as a count
 * followed by identifier and value pairs.
 */
#include "framework/PluginParameters.h"
#include "framework/AutomatableParameter.h"
#include "framework/HostController.h"
#include "framework/ParameterBlockReader.h"
#include "parameters/ZolPluginParameters.h"

#include <algorithm>

// numSlots only sizes the value map's hash table at the start; the map may hold more values than
// that.
PluginParameters::PluginParameters (HostController* controller, int numSlots)
    : values (numSlots), hostController (controller)
{
}

PluginParameters::~PluginParameters()
{
    // Stopped first, so that no timer callback pulls host writes into a set that is being torn
    // down.
    stopTimer();
    // The processor deletes the published host parameters after this set is gone.
    for (juce::HashMap<int, AutomatableParameter*>::Iterator i (automatableParameters); i.next();)
        i.getValue()->detachFromSet();

    changeBroadcaster.detachAll();
    // Drops only the map's raw pointers: published parameters belong to the processor, and
    // unpublished ones to the vector member destroyed after this body.
    automatableParameters.clear();
}

void PluginParameters::registerParameter (const Parameter& descriptor)
{
    // Only the first registration of an automatable id creates its host parameter. A repeat keeps
    // the existing parameter but still stores the default again below.
    if (descriptor.automatable && automatableParameters[descriptor.id] == nullptr)
    {
        // The vector owns the parameter until it is published; the map keeps a raw pointer that
        // stays usable after publishing.
        auto parameter = std::make_unique<AutomatableParameter> (descriptor, *this);
        automatableParameters.set (descriptor.id, parameter.get());
        unpublishedParameters.push_back (std::move (parameter));
    }

    AutomatableParameter* hostToTell = nullptr;
    {
        const juce::ScopedWriteLock sl (lock);
        hostToTell = storeLocked (descriptor.id, descriptor.defaultValue);
    }
    if (hostToTell != nullptr)
        hostToTell->sendValueChangedMessageToListeners (hostToTell->getValue());
}

AutomatableParameter* PluginParameters::storeLocked (int id, const juce::var& value)
{
    if (auto* parameter = automatableParameters[id])
    {
        // A host parameter's value is converted by toPlain before it is stored, so the map and the
        // mirror hold the same plain value.
        const auto plain = parameter->toPlain (value);
        values.set (id, plain);
        return parameter->mirrorStoredValue (plain) ? parameter : nullptr;
    }

    // Any other id is stored as given. An id never registered joins the set this way.
    values.set (id, value);
    return nullptr;
}

void PluginParameters::setValue (const Parameter& descriptor, const juce::var& value,
                                 juce::NotificationType notification)
{
    AutomatableParameter* hostToTell = nullptr;
    {
        const juce::ScopedWriteLock sl (lock);
        hostToTell = storeLocked (descriptor.id, value);
    }

    // The flag only gates the set's own listeners; the host hears of a changed mirror whatever the
    // flag says.
    if (notification != juce::dontSendNotification)
        changeBroadcaster.notify (descriptor.id);

    if (hostToTell != nullptr)
        hostToTell->sendValueChangedMessageToListeners (hostToTell->getValue());
}

void PluginParameters::storeHostWrite (AutomatableParameter& parameter)
{
    const auto id = parameter.getDescriptor().id;
    {
        const juce::ScopedWriteLock sl (lock);
        // Only read: a host write may land meanwhile (it raises the flag again), and writing back what was
        // read here would undo it.
        const auto plain = parameter.getPlainValue();
        reachParameterStorePoint (ParameterStorePoint::hostWriteRead);
        values.set (id, plain);
    }
    // Notified after the write lock is let go, and always: a host write has no silent form.
    changeBroadcaster.notify (id);
}

void PluginParameters::applyPendingHostWrites()
{
    // Every automatable parameter is visited, published or not; only those whose pending flag was
    // raised since the last pass are stored and notified.
    for (juce::HashMap<int, AutomatableParameter*>::Iterator i (automatableParameters); i.next();)
        if (i.getValue()->takePendingHostWrite())
            storeHostWrite (*i.getValue());
}

void PluginParameters::timerCallback()
{
    applyPendingHostWrites();
}

void PluginParameters::setValueFromEditor (const Parameter& descriptor, const juce::var& value)
{
    if (auto* parameter = automatableParameters[descriptor.id])
    {
        // Returns before marking the project, because the host sees this as a parameter move.
        parameter->setValueUnnormalizedNotifyingHost (parameter->toPlain (value));
        return;
    }

    setValue (descriptor, value, juce::sendNotification);
    markHostProjectChanged();
}

void PluginParameters::markHostProjectChanged()
{
    // A set built without a host controller (a group set) tells no one.
    if (hostController != nullptr)
        hostController->updateHostDisplay (
            juce::AudioProcessorListener::ChangeDetails{}.withNonParameterStateChanged (true));
}

juce::var PluginParameters::getVar (int id) const
{
    const juce::ScopedReadLock sl (lock);
    // An id never stored gives a void var.
    return values[id];
}

juce::Array<int> PluginParameters::getIdentifiers() const
{
    const juce::ScopedReadLock sl (lock);
    juce::Array<int> ids;
    // Identifiers come out in hash-map order, not in the order they were registered.
    for (juce::HashMap<int, juce::var>::Iterator i (values); i.next();)
        ids.add (i.getKey());
    return ids;
}

void PluginParameters::addListener (ParameterListener* listener)
{
    changeBroadcaster.addListener (listener);
}

void PluginParameters::removeListener (ParameterListener* listener)
{
    changeBroadcaster.removeListener (listener);
}

AutomatableParameter* PluginParameters::getAutomatableParameter (const Parameter& descriptor) const
{
    return automatableParameters[descriptor.id];
}

void PluginParameters::addAutomatableParameters (juce::AudioProcessor& processor)
{
    // These five descriptors, in this order, become the processor's host parameters.
    for (auto* descriptor : {&ZOL::InputOffset::GainOffsetLR, &ZOL::InputOffset::DelayOffsetLR,
                             &ZOL::RoomSimulator::DirectSignalLevel,
                             &ZOL::RoomSimulator::EarlyReflectionsLevel, &ZOL::PluginInstance::OutputGain})
    {
        auto* parameter = automatableParameters[descriptor->id];
        const auto owned = std::find_if (unpublishedParameters.begin(), unpublishedParameters.end(),
                                         [parameter] (const auto& p) { return p.get() == parameter; });
        // Each one must be registered and still unpublished. A second call trips the assertion and
        // skips every entry, so nothing is published twice.
        jassert (parameter != nullptr && owned != unpublishedParameters.end());
        if (parameter == nullptr || owned == unpublishedParameters.end())
            continue;

        // release() hands ownership to the processor before erase() drops the now-empty pointer,
        // so the parameter is not deleted.
        processor.addParameter (owned->release());
        unpublishedParameters.erase (owned);
    }

    // The timer starts only once parameters are published, since only then can the host write to
    // them.
    startTimer (hostWritePeriodMs);
}

void PluginParameters::beginChangeGesture (const Parameter& descriptor)
{
    // Before the processor takes a parameter in, its JUCE index is still -1, so gestures on an
    // unpublished parameter are dropped.
    if (auto* parameter = automatableParameters[descriptor.id];
        parameter != nullptr && parameter->getParameterIndex() >= 0)
        parameter->beginChangeGesture();
}

void PluginParameters::endChangeGesture (const Parameter& descriptor)
{
    if (auto* parameter = automatableParameters[descriptor.id];
        parameter != nullptr && parameter->getParameterIndex() >= 0)
        parameter->endChangeGesture();
}

void PluginParameters::writeValuesToStream (juce::OutputStream& stream) const
{
    const juce::ScopedReadLock sl (lock);
    // The count and the pairs are taken under one read lock, so the count matches the pairs that
    // follow.
    stream.writeInt (values.size());
    for (juce::HashMap<int, juce::var>::Iterator i (values); i.next();)
    {
        stream.writeInt (i.getKey());
        i.getValue().writeToStream (stream);
    }
}

void PluginParameters::writeValuesToStream (juce::OutputStream& stream,
                                            const juce::Array<int>& identifiers) const
{
    const juce::ScopedReadLock sl (lock);
    // A first pass counts, because the count comes before the pairs. A repeated identifier is
    // counted and written each time: for {A, B, A} with only A held, the count is 2 and A is
    // written twice.
    int count = 0;
    for (const int id : identifiers)
        if (values.contains (id))
            ++count;

    stream.writeInt (count);
    for (const int id : identifiers)
    {
        if (!values.contains (id))
            continue;
        stream.writeInt (id);
        values[id].writeToStream (stream);
    }
}

bool PluginParameters::readValuesFromStream (juce::InputStream& stream,
                                             ParameterSaver::NotificationHandling handling)
{
    juce::Array<AutomatableParameter*> hostsToTell;
    bool whole = true;
    {
        // Held through the notifications: listeners see the block applied as a whole, and the lock
        // admits them again when they read or write this set.
        const juce::ScopedWriteLock sl (lock);

        // A stream the saver reports as unchanged counts as a whole read, and nothing is stored or
        // notified.
        if (saver.isUnchangedSinceLastRead (stream))
            return true;

        ParameterBlockReader reader (stream);
        int count = 0;
        whole = reader.readCount (count);

        // The first failed read of the count or of an entry ends the loop.
        for (int i = 0; whole && i < count; ++i)
        {
            int id = 0;
            juce::var value;
            whole = reader.readEntry (id, value);
            // An entry whose id the set does not hold is still read past, so the entries after it
            // line up. With entries X, Y, Z and a set holding X and Z, Y is consumed and dropped.
            if (!whole || !values.contains (id))
                continue;

            if (auto* host = storeLocked (id, value))
                hostsToTell.addIfNotAlreadyThere (host);

            if (handling == ParameterSaver::notifyEach)
                changeBroadcaster.notify (id);
        }

        // Fires once after the loop, even when the block broke off part way.
        if (handling == ParameterSaver::notifyAll)
            changeBroadcaster.notifyEveryListener();
    }

    for (auto* host : hostsToTell)
        host->sendValueChangedMessageToListeners (host->getValue());

    return whole;
}

void PluginParameters::addSignalListener (MeteringSignalListener* listener)
{
    // A null listener or one already listed is ignored.
    if (listener != nullptr)
        signalListeners.addIfNotAlreadyThere (listener);
}

void PluginParameters::removeSignalListener (MeteringSignalListener* listener)
{
    // Removing an absent listener changes nothing.
    signalListeners.removeFirstMatchingValue (listener);
}

void PluginParameters::sendSignal (int signalId)
{
    // The list is walked by index and every listener whose signal id matches is called; when none
    // matches, nothing happens.
    for (int i = 0; i < signalListeners.size(); ++i)
        if (auto* listener = signalListeners.getUnchecked (i); listener->getSignalId() == signalId)
            listener->signalReceived();
}
