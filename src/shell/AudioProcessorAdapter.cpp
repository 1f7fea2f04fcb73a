#include "shell/AudioProcessorAdapter.h"
#include "framework/ScopedMessageThreadLock.h"

AudioProcessorAdapter::AudioProcessorAdapter (EditorFactory editorFactory)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      makeEditor (std::move (editorFactory)), hostController (*this),
      parameters (&hostController, PluginParameters::defaultSlots), signalPath (hostController),
      stateHandler (parameters),
      pluginInstance (parameters, hostController, playbackConfiguration, presetManager),
      presetManager (parameters)
{
}

AudioProcessorAdapter::~AudioProcessorAdapter() = default;

const juce::String AudioProcessorAdapter::getName() const
{
    return JucePlugin_Name;
}

bool AudioProcessorAdapter::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The chain always works on two channels: a mono or missing output would be written out of range.
    const auto in = layouts.getMainInputChannelSet();
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
           && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

double AudioProcessorAdapter::getTailLengthSeconds() const
{
    return hostController.getTailLengthSeconds();
}

juce::AudioProcessorEditor* AudioProcessorAdapter::createEditor()
{
    return makeEditor != nullptr ? makeEditor (*this) : nullptr;
}

juce::String AudioProcessorAdapter::getChannelName (int index)
{
    return "Channel " + juce::String (index + 1);
}

void AudioProcessorAdapter::updateChannelCounts()
{
    playbackConfiguration.updateNumInputChannels (getTotalNumInputChannels());
    playbackConfiguration.updateNumOutputChannels (getTotalNumOutputChannels());
}

void AudioProcessorAdapter::resetChain()
{
    // Held so that a reset never runs while a render call is inside the chain.
    const juce::ScopedLock sl (getCallbackLock());
    if (auto* chain = signalPath.getSignalPath())
        chain->releaseResources();
    hostBypass.reset();
}

void AudioProcessorAdapter::prepareToPlay (double sampleRate, int estimatedBlockSize)
{
    playbackConfiguration.updateSampleRate ((int) sampleRate);
    updateChannelCounts();
    playbackConfiguration.growMaximumBlockSize (estimatedBlockSize);

    {
        // A background initialisation still queued (a channel change just before this prepare) must
        // not bring back the older configuration afterwards.
        const juce::ScopedLock sl (signalPath.getLock());
        signalPath.getInitializationThread().setPendingConfiguration (playbackConfiguration);
        if (playbackConfiguration.isComplete()
            && playbackConfiguration.needsReinitialisationFrom (signalPath.getConfiguration()))
            signalPath.initialize (playbackConfiguration);
    }

    bringChainUpToDate();

    {
        const juce::ScopedLock sl (getCallbackLock());
        hostBypass.prepare (playbackConfiguration.getSampleRate(),
                            playbackConfiguration.getMaximumBlockSize(), getLatencySamples());
    }
    resetChain();
}

void AudioProcessorAdapter::bringChainUpToDate()
{
    // Before the reset that follows a preparation, so that the ramps of restored values snap to them.
    const ScopedMessageThreadLock messageThreadLock;
    if (auto* chain = signalPath.getSignalPath();
        chain != nullptr && signalPath.getConfiguration().isComplete())
        chain->bringUpToDate();
}

void AudioProcessorAdapter::releaseResources()
{
    resetChain();
}

void AudioProcessorAdapter::numChannelsChanged()
{
    updateChannelCounts();

    const juce::ScopedLock sl (signalPath.getLock()); // the pending values are written whole
    if (playbackConfiguration.isComplete()
        && playbackConfiguration.needsReinitialisationFrom (signalPath.getConfiguration()))
        signalPath.initializeInBackground (playbackConfiguration);
}

void AudioProcessorAdapter::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();

    if (numSamples > signalPath.getConfiguration().getMaximumBlockSize())
    {
        // Too long for the chain: pass it unprocessed and re-initialise in the background.
        playbackConfiguration.setMaximumBlockSize (numSamples);
        if (playbackConfiguration.isComplete())
            signalPath.initializeInBackground (playbackConfiguration);
        return;
    }

    hostBypass.process (buffer, getTotalNumInputChannels(), false, signalPath.getSignalPath());
}

void AudioProcessorAdapter::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The chain only takes blocks it was initialised for; the bypass passes longer ones dry.
    auto* chain = buffer.getNumSamples() <= signalPath.getConfiguration().getMaximumBlockSize()
                      ? signalPath.getSignalPath()
                      : nullptr;
    hostBypass.process (buffer, getTotalNumInputChannels(), true, chain);
}

void AudioProcessorAdapter::getStateInformation (juce::MemoryBlock& destData)
{
    juce::MemoryOutputStream stream (destData, false);
    stateHandler.writeState (stream);
}

void AudioProcessorAdapter::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 4)
        return;
    const ScopedMessageThreadLock messageThreadLock;
    juce::MemoryInputStream stream (data, (size_t) sizeInBytes, true);
    // Stored counts are bounded before anything is sized by them, so only a machine out of memory
    // throws here; the host must not be taken down by it. What was read before stays.
    try
    {
        stateHandler.readState (stream);
        bringChainUpToDate();
    }
    catch (const std::bad_alloc&)
    {
    }
}
