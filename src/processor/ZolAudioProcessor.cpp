/*
 * Builds one plug-in instance. createInstance takes the message-thread lock, then the process-wide
 * initialisation lock, and sets up default parameters. The constructor registers the instance
 * parameters, exposes the automatable ones, connects to the server, installs the signal path on
 * the global processor and reports the fixed latency.
 */
#include "processor/ZolAudioProcessor.h"
#include "processor/ZolGlobalProcessor.h"
#include "parameters/ZolPluginParameters.h"
#include "engine/ZolAudioSignalPath.h"
#include "framework/ScopedMessageThreadLock.h"

// The README, the real hosts' tests and the test host state the reported latency.
static_assert (ZolAudioSignalPath::latency == 192, "the reported latency changed: update what states it");

// One lock for the whole process, so instances built from different host threads are created one
// at a time.
juce::CriticalSection ZolAudioProcessor::initializationLock;

ZolAudioProcessor::ZolAudioProcessor (EditorFactory makeEditor)
    : ServerBasedAudioProcessor (std::move (makeEditor), &ZolGlobalProcessor::create)
{
    auto& p = getInstanceParameters();
    for (auto* descriptor : {&ZOL::PluginInstance::Name,
                             &ZOL::PluginInstance::Renamed,
                             &ZOL::PluginInstance::Colour,
                             &ZOL::PluginInstance::ChangedColour,
                             &ZOL::PluginInstance::Bypass,
                             &ZOL::PluginInstance::Solo,
                             &ZOL::PluginInstance::Mute,
                             &ZOL::PluginInstance::OutputGain,
                             &ZOL::PluginInstance::Preset,
                             &ZOL::PluginInstance::Group,
                             &ZOL::InputOffset::GainOffsetLR,
                             &ZOL::InputOffset::DelayOffsetLR,
                             &ZOL::InputOffset::Bypass,
                             &ZOL::InputOffset::Prelisten,
                             &ZOL::RoomSimulator::Setup,
                             &ZOL::RoomSimulator::Routing,
                             &ZOL::RoomSimulator::DirectSignalLevel,
                             &ZOL::RoomSimulator::AirAbsorption,
                             &ZOL::RoomSimulator::EarlyReflectionsLevel,
                             &ZOL::RoomSimulator::RemoveTransients,
                             &ZOL::SoundSource::Setup})
        p.registerParameter (*descriptor);

    p.addAutomatableParameters (*this);
    connectToServer();
    // The chain gets the global processor through the server, and getInstance gives null without
    // one, so this comes after connecting.
    getSignalPath().setSignalPath (new ZolAudioSignalPath (p, ZolGlobalProcessor::getInstance()));
    getHostController().setLatencyInSamples (ZolAudioSignalPath::latency);
}

ZolAudioProcessor::~ZolAudioProcessor() = default;

ZolAudioProcessor* ZolAudioProcessor::createInstance (EditorFactory makeEditor)
{
    // The message thread first: the server's listeners and the timers started here run on it.
    const ScopedMessageThreadLock messageThreadLock;
    // Always taken inside the message-thread lock, the same order for every creation.
    const juce::ScopedLock sl (initializationLock);
    // Defaults are set up under both locks, before the instance that reads them is built.
    ZOL::setupDefaultParameters();
    return new ZolAudioProcessor (std::move (makeEditor));
}
