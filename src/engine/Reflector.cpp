/*
 * Runs one early-reflection unit: the multi-tap delay writes the input's taps into a scratch
 * buffer, and the wall filter's convolver adds that buffer into the output.
 */
#include "engine/Reflector.h"

void Reflector::initialize (const PlaybackConfiguration& config)
{
    wallFilter.initialize (config);
    multiDelay.initialize (config);
    output.setSize (config.getMaximumBlockSize());
}

void Reflector::releaseResources()
{
    wallFilter.getConvolver().releaseResources();
    multiDelay.reset();
}

void Reflector::processAdd (const float* in, float* out, int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        // Works in chunks of at most the scratch size; an unsized buffer gives n of zero, and
        // returning then avoids looping forever.
        const int n = juce::jmin (numSamples - done, output.getSize());
        if (n < 1)
            return;
        juce::FloatVectorOperations::clear (output.getData(), n);
        multiDelay.process (in + done, output.getData(), n);
        wallFilter.getConvolver().processAdd (output.getData(), out + done, n);
        done += n;
    }
}
