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
    if (stream.getNumBytesRemaining() < 4 || stream.readInt() != magicNumber)
        return false;

    parameters->readValuesFromStream (stream, ParameterSaver::notifyAll);
    return true;
}
