#include "framework/PluginParameters.h"

PluginParameters::PluginParameters (HostController* controller, int numSlots)
    : values (numSlots), hostController (controller)
{
}

PluginParameters::~PluginParameters()
{
    changeBroadcaster.detachAll();
    automatableParameters.clear();
}

void PluginParameters::registerParameter (const Parameter& descriptor)
{
    values.set (descriptor.id, descriptor.defaultValue);
    // Host-automatable parameters are created here once they exist; until then the value alone is kept.
}

void PluginParameters::setValue (const Parameter& descriptor, const juce::var& value,
                                 juce::NotificationType notification)
{
    {
        const juce::ScopedWriteLock sl (lock);
        values.set (descriptor.id, value);
    }

    if (notification != juce::dontSendNotification)
        changeBroadcaster.notify (descriptor.id);
}

juce::var PluginParameters::getVar (int id) const
{
    const juce::ScopedReadLock sl (lock);
    return values[id];
}

juce::Array<int> PluginParameters::getIdentifiers() const
{
    const juce::ScopedReadLock sl (lock);
    juce::Array<int> ids;
    for (juce::HashMap<int, juce::var>::Iterator i (values); i.next();)
        ids.add (i.getKey());
    return ids;
}

void PluginParameters::addListener (ParameterListener* listener)
{
    changeBroadcaster.addListener (listener);
}

void PluginParameters::addAutomatableParameters (juce::AudioProcessor&) {}
void PluginParameters::beginChangeGesture (const Parameter&) {}
void PluginParameters::endChangeGesture (const Parameter&) {}

void PluginParameters::writeValuesToStream (juce::OutputStream& stream) const
{
    const juce::ScopedReadLock sl (lock);
    stream.writeInt (values.size());
    for (juce::HashMap<int, juce::var>::Iterator i (values); i.next();)
    {
        stream.writeInt (i.getKey());
        i.getValue().writeToStream (stream);
    }
}

void PluginParameters::readValuesFromStream (juce::InputStream& stream, ParameterSaver::NotificationHandling handling)
{
    // Placeholder reader until the bounded block reader exists: trusts the stream.
    juce::Array<int> ids;
    {
        const juce::ScopedWriteLock sl (lock);
        const int count = stream.readInt();
        for (int i = 0; i < count && ! stream.isExhausted(); ++i)
        {
            const int id = stream.readInt();
            values.set (id, juce::var::readFromStream (stream));
            ids.add (id);
        }
    }
    if (handling != ParameterSaver::notifyNone)
        for (auto id : ids)
            changeBroadcaster.notify (id);
}

void PluginParameters::addSignalListener (MeteringSignalListener* listener)
{
    if (listener != nullptr)
        signalListeners.addIfNotAlreadyThere (listener);
}

void PluginParameters::removeSignalListener (MeteringSignalListener* listener)
{
    signalListeners.removeFirstMatchingValue (listener);
}

void PluginParameters::sendSignal (int signalId)
{
    for (int i = 0; i < signalListeners.size(); ++i)
        if (auto* listener = signalListeners.getUnchecked (i); listener->getSignalId() == signalId)
            listener->signalReceived();
}
