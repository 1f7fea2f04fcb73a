#pragma once

#include "shell/AudioSignalPath.h"
#include "shell/DestructionMessageThreadLock.h"
#include "shell/HostDisplayLock.h"
#include "shell/HostBypass.h"
#include "framework/HostController.h"
#include "framework/PlaybackConfiguration.h"
#include "framework/PluginInstance.h"
#include "framework/PluginParameters.h"
#include "shell/PresetManager.h"
#include "shell/StateHandler.h"

#include <functional>

/** The generic host-facing processor: owns one instance's members and turns the host's preparation
    and render calls into calls on the signal path. */
class AudioProcessorAdapter : protected DestructionMessageThreadLock,
                              public juce::AudioProcessor,
                              public HostDisplayLock
{
public:
    /** Builds the program's editor for a processor: handed down by whoever builds the processor (the
        shell knows no editor). Message thread, from createEditor. */
    using EditorFactory = std::function<juce::AudioProcessorEditor*(AudioProcessorAdapter&)>;

    /** Without an editor factory the processor has no editor (a processor that only renders). */
    explicit AudioProcessorAdapter (EditorFactory makeEditor);
    ~AudioProcessorAdapter() override;

    const juce::String getName() const override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Host thread. */
    void prepareToPlay (double sampleRate, int estimatedBlockSize) override;
    void releaseResources() override;
    void numChannelsChanged() override;

    /** Audio thread. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return makeEditor != nullptr; }

    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;

    /** Host thread; holds MessageThreadLock (see ScopedMessageThreadLock) while the values change. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    static juce::String getChannelName (int index);

    /** Host thread: takes the message thread and has the chain put restored values and its first frame
        in force before the next block (see AudioProcessingComponent::bringUpToDate). */
    void bringChainUpToDate();
    bool isInputStereoPair() const { return getTotalNumInputChannels() == 2; }
    bool isOutputStereoPair() const { return getTotalNumOutputChannels() == 2; }

    juce::CriticalSection& getHostDisplayLock() noexcept override { return hostController.getDisplayLock(); }

    HostController& getHostController() noexcept { return hostController; }
    PluginParameters& getInstanceParameters() noexcept { return parameters; }
    AudioSignalPath& getSignalPath() noexcept { return signalPath; }
    StateHandler& getStateHandler() noexcept { return stateHandler; }
    PlaybackConfiguration& getPlaybackConfiguration() noexcept { return playbackConfiguration; }
    PluginInstance& getPluginInstance() noexcept { return pluginInstance; }
    PresetManager& getPresetManager() noexcept { return presetManager; }

private:
    void updateChannelCounts();
    void resetChain();

    const EditorFactory makeEditor;

    HostController hostController;
    PluginParameters parameters;
    AudioSignalPath signalPath;
    StateHandler stateHandler;
    PlaybackConfiguration playbackConfiguration;
    PluginInstance pluginInstance;
    PresetManager presetManager;

    HostBypass hostBypass;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessorAdapter)
};
