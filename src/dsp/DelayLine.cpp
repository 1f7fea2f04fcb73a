/*
 * Sizes the ring and ramp rates from the playback configuration, and returns to silence at the
 * current targets on release.
 */
#include "dsp/DelayLine.h"

void DelayLine::initialize()
{
    const int sr = configuration.getSampleRate();
    // 48000 Hz with 100 ms gives 4848. The ring is delayLimit plus a block, as applyDelay needs.
    const int m = juce::roundToInt ((float) sr * (maximumDelayMs + 1.0f) * 0.001);
    delayLimit = m + 1;
    blockSize = configuration.getMaximumBlockSize();
    ring.setLength (m + blockSize + 1);

    delay.proportional = true;
    delay.rate = (float) juce::roundToInt (glideMsPerSample * 0.001 * sr);
    gain.proportional = false;
    gain.rate = (float) juce::roundToInt (gainRampMs * 0.001 * sr);
}

void DelayLine::releaseResources()
{
    ring.writePosition = 0;
    if (!ring.storage.hasBeenCleared())
        ring.storage.clear();
    delay.snapToTarget();
    gain.snapToTarget();
}
