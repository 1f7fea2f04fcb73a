#include "shell/StateHandler.h"

void StateHandler::writeState (juce::OutputStream& stream) const
{
    // Hosts ask for the state right after their last write, on whatever thread they like, before the
    // set's timer has stored it.
    parameters->applyPendingHostWrites();
    stream.writeInt (magicNumber);
    parameters->writeValuesToStream (stream);
}

bool StateHandler::readState (juce::InputStream& stream) const
{
    if (!readMagicNumber (stream))
        return false;

    parameters->readValuesFromStream (stream, ParameterSaver::notifyAll);
    return true;
}

bool StateHandler::readMagicNumber (juce::InputStream& stream)
{
    return stream.getNumBytesRemaining() >= 4 && stream.readInt() == magicNumber;
}
