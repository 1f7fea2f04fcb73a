#include "dsp/ReflectionIR.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
constexpr int builtInRate = 48000;
// 512 samples at 48 kHz last 10.67 ms; this many samples per hertz keeps that length at other rates.
constexpr double builtInSecondsPerSample = 0.010666666666666666;
// The interpolator may look a few samples beyond the last one it consumes; they read as zeros.
constexpr int interpolatorMargin = 8;

void readResponse (const void* data, int numBytes, juce::AudioBuffer<float>& buffer)
{
    buffer.clear();
    if (data == nullptr || numBytes <= 0)
        return;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (data, (size_t) numBytes, false), true));
    if (reader == nullptr)
        return;

    // Samples past the end of the file read as zeros.
    reader->read (&buffer, 0, buffer.getNumSamples() - interpolatorMargin, 0, true, false);
}

void resample (const float* source, float* dest, int length, int sampleRate)
{
    const int count = juce::jmin (length, (int) (sampleRate * builtInSecondsPerSample));
    juce::LagrangeInterpolator interpolator;
    interpolator.reset();

    // The interpolator's output lags its input by a few samples. Its history is filled with the first
    // samples before resampling starts, so that the response keeps its time at every rate: a wall's main
    // peak must stay where the room's offset expects it.
    const int latency = (int) juce::LagrangeInterpolator::getBaseLatency();
    float history[8];
    jassert (latency <= (int) std::size (history));
    interpolator.process (1.0, source, history, latency);
    interpolator.process ((double) builtInRate / sampleRate, source + latency, dest, count);
    juce::FloatVectorOperations::clear (dest + count, length - count);
}
} // namespace

int ReflectionIR::getLengthForSampleRate (int sampleRate) noexcept
{
    if (sampleRate <= 48000)
        return 512;
    if (sampleRate <= 96000)
        return 1024;
    return 2056;
}

void ReflectionIR::getIRs (float* left, float* right, int sampleRate) const
{
    const int length = getLengthForSampleRate (sampleRate);
    juce::AudioBuffer<float> buffer (1, length + interpolatorMargin);

    const void* data[] = {first, second};
    const int sizes[] = {firstBytes, secondBytes};
    float* outputs[] = {left, right};
    for (int i = 0; i < 2; ++i)
    {
        readResponse (data[i], sizes[i], buffer);
        if (sampleRate == builtInRate)
            juce::FloatVectorOperations::copy (outputs[i], buffer.getReadPointer (0), length);
        else if (sampleRate > 0)
            resample (buffer.getReadPointer (0), outputs[i], length, sampleRate);
        else
            juce::FloatVectorOperations::clear (outputs[i], length);
    }
}
