#pragma once

#include "dsp/DelayBuffer.h"
#include "dsp/SmoothValue.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The block operations every ramped stage is built from. Audio thread; nothing allocates. */
namespace BufferOperations
{
/** Multiplies every channel in place by the ramp, one ramp step per sample frame. A buffer without
    channels still advances the ramp. */
void applyGain (juce::AudioBuffer<float>& buffer, SmoothValue& gain, int numSamples);

/** The same for one channel. */
void applyGain (float* samples, SmoothValue& gain, int numSamples);

/** Writes the input into the ring and reads the signal delayed by the ramp's value in samples,
    interpolating linearly while the delay glides; in and out may be the same array. The ring must
    hold at least the largest delay plus numSamples samples. */
void applyDelay (float* out, const float* in, DelayBuffer& ring, SmoothValue& delay, int numSamples);
/** dest += source * gain, each product rounded before its sum (never fused), so the floats are those of
    the plain loop; built for wider registers too. */
void addScaled (float* dest, const float* source, float gain, int numSamples) noexcept;

/** dest += source; built for wider registers too. */
void add (float* dest, const float* source, int numSamples) noexcept;
} // namespace BufferOperations
