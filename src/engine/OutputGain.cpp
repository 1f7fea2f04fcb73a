/*
 * Combines the instance and group gains into one ramped factor. The message thread multiplies the
 * group level, mute and solo into an atomic and moves the listener between group parameter sets
 * when the group changes. Each block, the audio thread multiplies that atomic by the instance
 * level read from the host watch and sets the product as the ramp target.
 */
#include "engine/OutputGain.h"

#include "dsp/BufferOperations.h"
#include "framework/FiniteParameterValue.h"
#include "parameters/ZolPluginParameters.h"

#include <cmath>

namespace
{
// A level at or below -100 dB counts as silence and gives a gain of 0 instead of a tiny factor.
constexpr double silenceDb = -100.0;

float instanceGainFor (double instanceDb) noexcept
{
    // Example: 0 dB gives 1 × 1.678804, and -6 dB gives about 0.501 × 1.678804 ≈ 0.841.
    return instanceDb > silenceDb ? (float) std::pow (10.0, instanceDb / 20.0) * OutputGain::makeUpGain
                                  : 0.0f;
}
} // namespace

OutputGain::OutputGain (PluginParameters& instanceParameters, GroupEnvironment* env)
    : instanceSet (instanceParameters), environment (env),
      instanceLevel (instanceParameters, ZOL::PluginInstance::OutputGain)
{
    // Starts on group 1's set, matching the default groupNumber of 1.
    groupSet = environment != nullptr ? environment->getGroupParameters (1) : nullptr;

    for (int id : {ZOL::PluginInstance::Mute.id, ZOL::PluginInstance::Solo.id, ZOL::PluginInstance::Group.id,
                   ZOL::Global::OutputGain.id})
        watch (id);

    if (environment != nullptr)
        environment->getSoloBroadcaster().addChangeListener (this);

    // Group binding happens here first, before this listens to any set, so that it attaches to the
    // group set then current exactly once.
    const int g = instanceSet.getValue<int> (ZOL::PluginInstance::Group);
    if (g != groupNumber)
    {
        groupNumber = g;
        groupSet = environment != nullptr ? environment->getGroupParameters (g) : nullptr;
    }
    // Computes the first factor before any listener is added, so the atomic holds the real group,
    // mute and solo value instead of 0.
    handleParameterChange();

    instanceSet.addListener (this);
    if (groupSet != nullptr)
        groupSet->addListener (this);
}

OutputGain::~OutputGain()
{
    // The parameter sets are left by the listener's own destructor.
    if (GroupEnvironment::isAlive (environment))
        environment->getSoloBroadcaster().removeChangeListener (this);
}

void OutputGain::initialize()
{
    gain.proportional = false;
    // A linear 0.2 s ramp, e.g. 8820 samples at 44.1 kHz.
    gain.rate = (float) juce::roundToInt (rampSeconds * configuration.getSampleRate());
    instanceLevel.attach();
}

void OutputGain::releaseResources()
{
    // Takes the latest target before snapping, so the ramp ends on the current combined gain.
    followTarget();
    gain.snapToTarget();
}

void OutputGain::handleParameterChange()
{
    const int g = instanceSet.getValue<int> (ZOL::PluginInstance::Group);
    if (g != groupNumber)
    {
        // The old group set drops this listener before the new one adds it, so only one group set
        // ever notifies it.
        if (groupSet != nullptr)
            groupSet->getChangeBroadcaster().removeListener (this);
        groupNumber = g;
        groupSet = environment != nullptr ? environment->getGroupParameters (g) : nullptr;
        if (groupSet != nullptr)
            groupSet->addListener (this);
    }

    const double groupDb = groupSet != nullptr ? readFiniteInRange (*groupSet, ZOL::Global::OutputGain) : 0.0;
    const bool mute = instanceSet.getValue<bool> (ZOL::PluginInstance::Mute);
    const bool solo = instanceSet.getValue<bool> (ZOL::PluginInstance::Solo);
    const bool soloActive = environment != nullptr && environment->isSoloActive();

    const float groupGain = groupDb > silenceDb ? (float) std::pow (10.0, groupDb / 20.0) : 0.0f;
    const float muteFactor = mute ? 0.0f : 1.0f;
    // Any active solo silences every instance that is not itself soloed.
    const float soloFactor = (!solo && soloActive) ? 0.0f : 1.0f;

    // This single float is the only value crossing to the audio thread, where followTarget reads
    // it relaxed.
    groupMuteSoloGain.store (groupGain * muteFactor * soloFactor, std::memory_order_relaxed);
}

void OutputGain::bringUpToDate()
{
    if (GroupEnvironment::isAlive (environment))
        environment->bringSoloModeUpToDate();
    timerCallback();
}

void OutputGain::followTarget() noexcept
{
    // The dB-to-gain power is computed only when the host value changed, not on every block.
    if (instanceLevel.changed())
        instanceGain = instanceGainFor (instanceLevel.value());
    // E.g. group at 0 dB, unmuted, instance at 0 dB gives a target of 1.678804; muting sets the
    // target to 0 and the ramp fades out over 0.2 s.
    gain.setTarget (groupMuteSoloGain.load (std::memory_order_relaxed) * instanceGain);
}

void OutputGain::applyGain (juce::AudioBuffer<float>& buffer, int numSamples)
{
    followTarget();
    BufferOperations::applyGain (buffer, gain, numSamples);
}
