#pragma once

#include "engine/DirectSignalProcessor.h"
#include "engine/MicrophoneMixer.h"
#include "engine/ReverbProcessor.h"
#include "engine/RoomRenderComponent.h"
#include "engine/RoomSimulatorInputRouter.h"
#include "engine/ZolAirAbsorption.h"
#include "framework/AsyncParameterListener.h"
#include "framework/AudioProcessingComponent.h"
#include "framework/AudioProcessingComponentList.h"
#include "framework/HostValueWatch.h"
#include "framework/PluginParameters.h"

#include <atomic>

/** The inside of the room simulator: air absorption on the input, one room input per active routing,
    direct signal and early reflections into the microphone buffers, and the microphone mix to stereo.
    Also turns the instance's levels and the group's dry/wet into the direct and early-reflection gains:
    the levels are host parameters read on the audio thread at the start of each block, the dry/wet
    comes from the message thread. */
class RoomSimulatorSignalPath : public AudioProcessingComponent,
                                public RoomRenderComponent,
                                public AsyncParameterListener
{
public:
    static constexpr double silenceDb = -100.0;
    static constexpr double dryWetLimit = 100.0;

    /** Message thread, as a member of the room simulator. setupLock serialises the parameter handlers
        with a re-initialisation. */
    RoomSimulatorSignalPath (PluginParameters& instanceParameters, juce::CriticalSection& setupLock,
                             GroupEnvironment* environment);
    ~RoomSimulatorSignalPath() override;

    /** Processing suspended: every component for the configuration. */
    void initialize() override;

    /** Audio thread, inside the room simulator's lock; input and output may be the same buffer. */
    void process (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int numSamples) override;

    /** Processing suspended, or the room simulator silent: everything back to rest at the current
        gains. */
    void releaseResources() override;

    /** Message thread, room simulator silent. */
    void initializeRenderSetup (const SoundSourceRenderBuffer& frame) override;

    /** Message thread, while audio runs. */
    void handleNewRenderFrame (const SoundSourceRenderBuffer& frame) override;

    /** Message thread: follows the group and hands its dry/wet to the audio thread, which computes the
        gains at the start of its next block. */
    void handleParameterChange() override;

    /** The direct and early-reflection gains for the levels (dB) and the group's dry/wet (percent):
        dry/wet towards +100 fades the direct signal out, towards -100 the early reflections, and
        raises the early reflections by up to 3 dB either way. */
    static void calculateGains (double directLevelDb, double earlyReflectionsLevelDb, double dryWet,
                                float& directGain, float& earlyReflectionsGain);

    /** The gains last computed (audio thread, or with processing suspended). */
    float getDirectGain() const noexcept { return directGain; }
    float getEarlyReflectionsGain() const noexcept { return earlyReflectionsGain; }
    int getGroupNumber() const noexcept { return groupNumber; }
    MicrophoneMixer& getMixer() noexcept { return mixer; }
    DirectSignalProcessor& getDirectSignal() noexcept { return directSignal; }
    ReverbProcessor& getEarlyReflections() noexcept { return earlyReflections; }

private:
    void setGroup (int group);

    /** Audio thread, or with the path not running: new gains to the generators when a level or the
        dry/wet moved (or always, when forced: the generators may be new). */
    void followGains (bool force) noexcept;

    PluginParameters& instanceParameters;
    GroupEnvironment* const environment;
    juce::CriticalSection& setupLock;
    int groupNumber = 0;
    juce::Array<RoomRenderComponent*> renderComponents;
    AudioProcessingComponentList processingComponents;
    ZolAirAbsorption airAbsorption;
    RoomSimulatorInputRouter router;
    MicrophoneMixer mixer;
    DirectSignalProcessor directSignal;
    ReverbProcessor earlyReflections;
    float directGain = 1.0f;
    float earlyReflectionsGain = 1.0f;
    HostValueWatch directLevel, earlyReflectionsLevel;
    std::atomic<double> dryWet{0.0};
    std::atomic<bool> dryWetChanged{false};

    JUCE_DECLARE_NON_COPYABLE (RoomSimulatorSignalPath)
};
