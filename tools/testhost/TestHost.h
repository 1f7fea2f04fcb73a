#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace testhost
{
struct Options
{
    juce::String vst3Bundle, lv2Folder, lv2Uri, only;
    int numInstances = 4;

    static Options parse (int argc, char** argv);
};

/** Counts and prints one check. */
void check (bool condition, const juce::String& what);

class Host
{
public:
    Host();

    juce::OwnedArray<juce::PluginDescription> find (const juce::String& formatName, const Options& options);
    std::unique_ptr<juce::AudioPluginInstance> create (const juce::PluginDescription& description, double rate,
                                                       int blockSize);
    juce::AudioPluginFormat* getFormat (const juce::String& name) const;

private:
    juce::AudioPluginFormatManager formats;
};

struct DelayMatch
{
    float maxError = 0.0f;
    int worstIndex = -1;
};

bool setInputChannels (juce::AudioPluginInstance& instance, int numInputs);
juce::AudioBuffer<float> makeTestSignal (int numSamples, int seed);

/** Runs the input through the instance in blocks; the input's first numInputs channels are fed. */
juce::AudioBuffer<float> render (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input,
                                 int numInputs, int blockSize);

/** Largest difference between the output channel and the input channel delayed by `delay` samples and
    multiplied by gain. */
DelayMatch compareDelayed (const juce::AudioBuffer<float>& input, int inputChannel,
                           const juce::AudioBuffer<float>& output, int outputChannel, int delay, float gain = 1.0f);

juce::MemoryBlock getState (juce::AudioPluginInstance& instance);

/** Loading, buses, latency, audio at several rates and block sizes, mono input, state round trip. */
void runBasicChecks (Host& host, const juce::PluginDescription& description, const juce::String& formatName,
                     const Options& options);

/** The five automatable parameters: names, ids, units, defaults, texts, host writes, state round trip. */
void runParameterChecks (Host& host, const juce::PluginDescription& description, const juce::String& formatName);
/** Sixteen instances in one process, some created from two threads at once, destroyed in shuffled
    order from two threads while others process; one shared server built and torn down. */
void runInstanceChecks (Host& host, const juce::PluginDescription& description, const juce::String& formatName);

/** An output gain change through the host's parameter reaches the output as a click-free 200 ms fade. */
void runFadeChecks (Host& host, const juce::PluginDescription& description, const juce::String& formatName);

int runAll (const Options& options);
} // namespace testhost
