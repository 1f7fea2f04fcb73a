/*
 * Runs the room simulator's signal chain and keeps its gains current. The constructor puts router,
 * mixer and direct signal into one list for frames and one for configuration calls. Air absorption
 * and early reflections take other arguments, so they are driven by hand beside them. Frames
 * arrive on the message thread under the set-up lock. process() runs each block and first calls
 * followGains(), which the message thread feeds through the atomic dry/wet and its changed flag.
 */
#include "engine/RoomSimulatorSignalPath.h"

#include "engine/SoundSourceRenderBuffer.h"
#include "framework/FiniteParameterValue.h"
#include "parameters/ZolPluginParameters.h"

#include <cmath>

RoomSimulatorSignalPath::RoomSimulatorSignalPath (PluginParameters& instance, juce::CriticalSection& lock,
                                                  GroupEnvironment* groups)
    : instanceParameters (instance), environment (groups), setupLock (lock), mixer (lock, groups),
      directLevel (instance, ZOL::RoomSimulator::DirectSignalLevel),
      earlyReflectionsLevel (instance, ZOL::RoomSimulator::EarlyReflectionsLevel)
{
    // Frames reach the router, the mixer and the direct signal in this order.
    for (auto* c : std::initializer_list<RoomRenderComponent*>{&router, &mixer, &directSignal})
        renderComponents.add (c);
    for (auto* c : {(AudioProcessingComponent*) &router, (AudioProcessingComponent*) &mixer,
                    (AudioProcessingComponent*) &directSignal})
        processingComponents.add (c);

    // Changes to the global dry/wet or the instance's group call handleParameterChange(); the
    // levels are not listed here because the audio thread polls them through the host-value
    // watches.
    for (auto* p : {&ZOL::Global::DryWet, &ZOL::PluginInstance::Group})
        watch (p->id);

    instanceParameters.addListener (this);
    // Group and dry/wet are read before the first gains are computed, so the forced followGains()
    // starts from the real values.
    handleParameterChange();
    followGains (true);
}

RoomSimulatorSignalPath::~RoomSimulatorSignalPath() = default;

void RoomSimulatorSignalPath::setGroup (int group)
{
    GroupEnvironment::followGroup (environment, *this, groupNumber, group);
}

void RoomSimulatorSignalPath::initialize()
{
    const juce::ScopedLock sl (setupLock);
    processingComponents.initializeAll (configuration);
    // Air absorption takes its configuration as a field, so it must be set before its
    // initialize().
    airAbsorption.configuration = configuration;
    airAbsorption.initialize();
    earlyReflections.initialize (configuration);
    directLevel.attach();
    earlyReflectionsLevel.attach();
    // The watches are attached first, so the forced gain update reads the levels now in force and
    // hands them to components that may be new.
    handleParameterChange();
    followGains (true);
}

void RoomSimulatorSignalPath::releaseResources()
{
    const juce::ScopedLock sl (setupLock);
    followGains (true);
    processingComponents.releaseAll();
    airAbsorption.releaseResources();
    earlyReflections.releaseResources();
}

void RoomSimulatorSignalPath::initializeRenderSetup (const SoundSourceRenderBuffer& frame)
{
    const juce::ScopedLock sl (setupLock);
    for (auto* c : renderComponents)
        c->initializeRenderSetup (frame);
    airAbsorption.initializeRenderSetup (
        frame.airAbsorption, DirectSignalProcessor::directOffsetOf (frame, configuration.getSampleRate()));
    earlyReflections.initializeRenderSetup (frame);
    handleParameterChange();
    // Ends by returning every component to rest and, through the forced followGains() in
    // releaseResources(), pushing the current gains to generators the frame may have replaced. The
    // set-up lock is re-entrant, so the nested lock there does not block.
    releaseResources();
}

void RoomSimulatorSignalPath::handleNewRenderFrame (const SoundSourceRenderBuffer& frame)
{
    const juce::ScopedLock sl (setupLock);
    for (auto* c : renderComponents)
        c->handleNewRenderFrame (frame);
    airAbsorption.handleNewRenderFrame (
        frame.airAbsorption, DirectSignalProcessor::directOffsetOf (frame, configuration.getSampleRate()));
    earlyReflections.handleNewRenderFrame (frame);
}

void RoomSimulatorSignalPath::calculateGains (double directLevelDb, double earlyReflectionsLevelDb,
                                              double dryWet, float& d, float& e)
{
    // 0.05 · dB is dB / 20: −6 dB gives about 0.501; levels at or below −100 dB give exactly 0.
    d = directLevelDb > silenceDb ? (float) std::pow (10.0, 0.05 * directLevelDb) : 0.0f;
    e = earlyReflectionsLevelDb > silenceDb ? (float) std::pow (10.0, 0.05 * earlyReflectionsLevelDb) : 0.0f;

    // Beyond ±100 % the faded gain would turn negative: a polarity flip nobody asked for.
    const double w = std::isnan (dryWet) ? 0.0 : juce::jlimit (-dryWetLimit, dryWetLimit, dryWet);
    float k = 0.0f;
    if (w > 0.0)
    {
        // Worked through: w = 50 halves d; then x = 0.03 · 50 = 1.5, so e rises by 1.5 dB
        // (×1.189). At w = 100, d becomes 0 and e gains 3 dB (×1.413).
        d = (float) ((double) d * 0.01 * (100.0 - w));
        k = 0.03f;
    }
    else if (w < 0.0)
    {
        // At w = −50, e is first halved; k = −0.03 makes x = 1.5 again, so e ends at about 0.594
        // of its level. At w = −100, e is 0.
        e = (float) ((double) e * 0.01 * (100.0 + w));
        k = -0.03f;
    }
    else
    {
        // A dry/wet of exactly 0, or NaN, leaves both gains at their level values.
        return;
    }

    const float x = k * (float) w;
    e = e * std::pow (10.0f, 0.05f * x);
}

void RoomSimulatorSignalPath::handleParameterChange()
{
    const juce::ScopedLock sl (setupLock);

    setGroup (ZOL::PluginInstance::validGroupNumber (
        instanceParameters.getValue<int> (ZOL::PluginInstance::Group)));

    const auto* groupSet = GroupEnvironment::parametersOf (environment, groupNumber);
    // Without a group environment, or without parameters for this group, the dry/wet is 0 and no
    // fade applies.
    dryWet.store (groupSet != nullptr ? readFiniteInRange (*groupSet, ZOL::Global::DryWet) : 0.0,
                  std::memory_order_relaxed);
    // The release store pairs with the acquire exchange in followGains(), so the block that clears
    // the flag also sees the dry/wet stored just before it.
    dryWetChanged.store (true, std::memory_order_release);
}

void RoomSimulatorSignalPath::followGains (bool force) noexcept
{
    // Every source is looked at each time, so that each remembers the value now in force.
    const bool directMoved = directLevel.changed();
    const bool earlyReflectionsMoved = earlyReflectionsLevel.changed();
    // The relaxed load comes first, so a block without a change does no read-modify-write.
    const bool dryWetMoved = dryWetChanged.load (std::memory_order_relaxed)
                             && dryWetChanged.exchange (false, std::memory_order_acquire);
    if (!(force || directMoved || earlyReflectionsMoved || dryWetMoved))
        return;

    calculateGains (directLevel.value(), earlyReflectionsLevel.value(),
                    dryWet.load (std::memory_order_relaxed), directGain, earlyReflectionsGain);

    if (auto* generator = directSignal.getGenerator())
        generator->setGain (directGain);
    earlyReflections.setGain (earlyReflectionsGain);
}

void RoomSimulatorSignalPath::process (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                                       int numSamples)
{
    // With fewer than two channels on either side the block returns early and the output is left
    // as it was.
    if (input.getNumChannels() < 2 || output.getNumChannels() < 2)
        return;

    followGains (false);
    // Direct signal and reflections are added into the microphone buffers, so these start each
    // block at zero.
    mixer.clearMicrophoneBuffers();
    airAbsorption.process (input, numSamples);
    router.routeInput (input, numSamples);

    // Channel c serves active routing c; all of them read the input before the direct signal clears
    // the output, which may be the same buffer.
    if (earlyReflections.isEnabled())
    {
        // Only channels that both the reverb and the routing have are processed: 4 reverb channels
        // and 3 routings give 3.
        const int count = juce::jmin (earlyReflections.getNumChannels(), router.getNumRoutings());
        for (int c = 0; c < count; ++c)
        {
            const float* in = router.getRoomInput (c);
            float* out = mixer.getBufferForWriting (router.getMicrophoneIndex (c));
            // A routing without input (mono input) or whose microphone has no buffer is skipped.
            if (in != nullptr && out != nullptr)
                earlyReflections.process (c, in, out, numSamples);
        }
    }

    if (auto* generator = directSignal.getGenerator())
        generator->process (input, router, mixer, output, numSamples);
    else
        output.clear();

    // The microphone mix comes last, after the generator has written or cleared the output.
    mixer.mixInto (output, numSamples);
}
