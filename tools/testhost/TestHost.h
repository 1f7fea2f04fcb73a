#pragma once

#include "Check.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace testhost
{
struct Options
{
    juce::String vst3Bundle, lv2Folder, lv2Uri, only;
    juce::String checks;              ///< --checks NAME: only the group of checks registered under that name
    bool list = false;                ///< --list: print the groups' names and run nothing
    juce::String jalvStateFolder;     ///< write a state folder for `jalv -l` instead of running checks
    juce::String renderStateFile;     ///< render a saved state's direct arrivals instead of running checks
    juce::String impulseResponseFile; ///< write a new instance's impulse response (text) instead of checks
    juce::String sessionGroups;       ///< --session 1,1,3: hold instances in those groups for a driven editor
    juce::String damagedScene;        ///< --damaged-scene NAME: play one damaged scene and print its figures
    int numInstances = 4;
    /** --long: the validation and real-time checks run many times longer. */
    bool longRun = false;

    static Options parse (int argc, char** argv);
};

class Host
{
public:
    Host();

    juce::OwnedArray<juce::PluginDescription> find (const juce::String& formatName, const Options& options);
    std::unique_ptr<juce::AudioPluginInstance> create (const juce::PluginDescription& description,
                                                       double rate, int blockSize);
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
                           const juce::AudioBuffer<float>& output, int outputChannel, int delay,
                           float gain = 1.0f);

juce::MemoryBlock getState (juce::AudioPluginInstance& instance);

/** The host's parameters that are the plug-in's own (hosts may add a bypass of their own). */
juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& instance);

/** The host's parameter of that name, or null. */
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name);

/** One group of checks, run once per format on the found plug-in. */
using CheckFunction = void (*) (Host& host, const juce::PluginDescription& description,
                                const juce::String& formatName, const Options& options);

/** A file of checks registers itself with a static object; groups run in ascending order, then by name.
    A group that needs what a plain run lacks (a display) runs only when --checks names it. */
struct CheckRegistration
{
    CheckRegistration (int order, const char* name, CheckFunction function, bool onlyWhenNamed = false);
};

/** Prints the registered groups, one a line; a group that runs only when named is marked so. */
void listChecks (std::ostream& out);

/** Whether --checks and --only name a registered group and a known format (or are empty). */
bool optionsNameKnownChecks (const Options& options, std::ostream& errors);

int runAll (const Options& options);

/** Writes <folder>/state.ttl: the LV2 instance's state with the room simulator made transparent (direct
    signal unpositioned, no early reflections, no air absorption), for `jalv -l <folder>`. */
int writeTransparentLv2State (const Options& options);
/** Renders the direct arrivals of the state in a file (a Standalone's settings file or a chunk) in the
    VST3 and checks them against the saved positions' geometry; the exit code is non-zero on a fault. */
int renderSavedState (const Options& options);
/** Writes the impulse response of a new VST3 instance (its default scene) to a text file (time in ms, left,
    right; 48 kHz), 0.25 s from the impulse on (the reported latency removed); the impulse is fed to both
    inputs. The exit code is non-zero when the instance does not load or stays silent. */
int writeImpulseResponse (const Options& options);

/** Plays the damaged scene --damaged-scene names (NAME.undamaged: its twin) in each format (or --only's)
    and prints its figures: restore and render time, finiteness, peak and level, peak memory. "list" names
    the scenes. The exit code is non-zero when an instance does not load. */
int playDamagedScene (const Options& options);

/** Holds instances in the groups given by --session and opens, closes and saves on commands from standard
    input, for a script that drives the editor with the real pointer (EditorSession.cpp). */
int runEditorSession (const Options& options);
} // namespace testhost
