#pragma once

#include "engine/RenderFrameManager.h"
#include "engine/RenderListener.h"
#include "engine/RoomSimulatorSignalPath.h"
#include "engine/SilenceCrossFadeBypasser.h"
#include "engine/SoundSourceManager.h"
#include "framework/AudioProcessingComponent.h"
#include "framework/AudioProcessingComponentList.h"

#include <atomic>

/** The stage of the instance chain that places the instance in its group's room: its signal path turns
    the stereo input into the mix of the group's microphones. The scene reaches it only as render
    frames; a frame that changes the path's structure is installed behind a fade to silence and back.

    Threads: process() on the audio thread, holding the spin lock for the block (a block that finds it
    held is silent: it never waits); initialize() and
    releaseResources() on a host or initialisation thread with processing suspended; everything else
    on the message thread. The set-up lock serialises the non-audio threads; the audio thread never
    takes it. */
class RoomSimulator : public AudioProcessingComponent, public RenderListener
{
public:
    /** The groups come from environment (see GroupEnvironment); null means none. */
    RoomSimulator (PluginParameters& instanceParameters, GroupEnvironment* environment);
    ~RoomSimulator() override;

    /** Processing suspended: configures the bypasser and the path, drops what belonged to the previous
        configuration by going silent, and has the next frame rebuild the path. */
    void initialize() override;
    void process (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int numSamples) override;
    void releaseResources() override;

    /** Message thread, or a host thread holding it (after a preparation or a state restore): takes the
        pending parameter changes of the path, the mixer and the frame builder, builds the frame of the
        instance's current state and hands it over, so that the next block renders it. */
    void bringUpToDate() override;

    bool needsBypassFor (const SoundSourceRenderBuffer* next,
                         const SoundSourceRenderBuffer* current) override;
    void setBypassed (bool shouldBeSilent) override;
    void tryToForceBypass() override;
    bool isBypassed() override;
    bool silenceNow() override;
    void resumeNow (bool fadeIn) override;
    void initializeRenderSetup (const SoundSourceRenderBuffer& frame) override;
    void handleNewRenderFrame (const SoundSourceRenderBuffer& frame) override;

    /** Whether next differs from current in anything that changes the path's structure: group, source
        flag, the active routings byte for byte, the set-up's switches and value, room, position
        morphing or transient removal. */
    static bool isStructuralChange (const SoundSourceRenderBuffer& next,
                                    const SoundSourceRenderBuffer* current);

    SoundSourceManager& getSoundSourceManager() noexcept { return soundSourceManager; }
    RenderFrameManager& getFrameManager() noexcept { return frameManager; }
    SilenceCrossFadeBypasser& getBypasser() noexcept { return bypasser; }
    RoomSimulatorSignalPath& getSignalPath() noexcept { return signalPath; }
    juce::CriticalSection& getSetupLock() noexcept { return setupLock; }
    /** Held by process() for each block, and by the other threads for a bypass change between blocks. */
    juce::SpinLock& getBlockLock() noexcept { return lock; }

    /** How long silenceNow() waits for the next block before it takes the host as no longer rendering. */
    static constexpr int idleBlocksBeforeForcing = 3;
    static constexpr int minimumIdleMs = 20;

private:
    /** Silences the stage (true) or lets it pass at full level (false) at once, waiting only for a block
        the audio thread is inside. */
    void forceBetweenBlocks (bool silent);

    juce::CriticalSection setupLock;
    AudioProcessingComponentList components;
    SoundSourceManager soundSourceManager;
    SilenceCrossFadeBypasser bypasser;
    RoomSimulatorSignalPath signalPath;
    juce::SpinLock lock;
    // Blocks rendered since the last initialize(): tells a stage that was heard (fade it) from one that
    // never was, and a host that still calls the render from one that has stopped.
    std::atomic<juce::uint32> blocksRendered{0};
    // Set by initialize(): the stages were re-initialised, so the next frame rebuilds them whatever
    // it holds. Guarded by the set-up lock.
    bool rebuildRequired = true;
    // Last, so that it stops handing over frames before anything it hands them to goes.
    RenderFrameManager frameManager;

    JUCE_DECLARE_NON_COPYABLE (RoomSimulator)
};
