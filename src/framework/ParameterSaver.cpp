/*
 * Decides whether a block can be skipped by comparing an MD5 of the rest of the stream with the
 * last one.
 */
#include "framework/ParameterSaver.h"

bool ParameterSaver::isUnchangedSinceLastRead (juce::InputStream& stream)
{
    if (!skipIfUnchanged)
        return false;

    const auto start = stream.getPosition();
    const juce::MD5 digest (stream);
    stream.setPosition (start);

    if (digest == lastDigest)
        return true;

    lastDigest = digest;
    return false;
}
