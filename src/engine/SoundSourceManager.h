#pragma once

#include "engine/GroupEnvironment.h"
#include "engine/SoundSourceRenderBuffer.h"
#include "framework/AsyncParameterListener.h"
#include "framework/PlaybackConfiguration.h"
#include "framework/PluginParameters.h"
#include "scene/MicrophoneArray.h"
#include "scene/RoomSetupRenderListener.h"
#include "scene/SoundSourceArray.h"

#include <memory>

class VirtualRoomTree;
struct VirtualMicrophone;

/** Builds an instance's render frames on the message thread: a snapshot of its sources, routing and
    room-simulator settings and of its group's scene, with the valid sound paths between every active
    source and microphone. The newest finished frame waits in a pending slot for the frame hand-over.

    Listens to its group's render pipeline (new scenes) and to the instance's parameters. */
class SoundSourceManager : public RoomSetupRenderListener, public AsyncParameterListener
{
public:
    /** Message thread, as a member of the room simulator: attaches to group 1's pipeline; a parameter
        tick or the next frame build moves it to the instance's group. */
    SoundSourceManager (PluginParameters& instanceParameters, GroupEnvironment* environment);
    ~SoundSourceManager() override;

    /** Message thread: follows a group change, then asks for a new frame. */
    void handleParameterChange() override;

    /** Message thread: builds one frame into the pending slot (nothing before playback is configured),
        always from the scene of the group the instance belongs to at that moment. */
    void handleNewRenderFrame() override;

    /** Message thread, or a host thread holding it: takes a pending parameter change and the group's
        pending scene change, then builds a frame at once when anything changed since the last build or
        when always is set. Returns whether it built one. */
    bool buildFrameNow (bool always);

    /** Message thread: the pending frame, which then belongs to the caller; null when none waits. */
    std::unique_ptr<SoundSourceRenderBuffer> takePendingFrame();

    /** Message thread: puts a finished frame into the pending slot, deleting one still waiting there. */
    void storePendingFrame (std::unique_ptr<SoundSourceRenderBuffer> frame);

    /** Initialisation of the room simulator (host or initialisation thread): the configuration frames
        are built for, and the input channel count a routing must have. */
    void setPlaybackConfiguration (const PlaybackConfiguration& newConfiguration, int expectedInputChannels);

    int getGroupNumber() const noexcept { return groupNumber; }
    const RoomSimulatorRouting& getRouting() const noexcept { return routing; }

    /** The routing a scene gets when the stored one does not fit it: each microphone by its channel tag,
        two sources hard left and right, any other number of sources from both channels. */
    static void resetRouting (RoomSimulatorRouting& routing, const MicrophoneArray& microphones,
                              int numSources);

    /** Whether the path to a virtual microphone of order 1 or more meets its walls in order, each at
        least 1 cm beyond the last and none beyond the microphone. The ray starts at source and runs
        along the unit vector direction. */
    static bool isValidPath (const VirtualRoomTree& root, const Point3d& source, const Vector3d& direction,
                             float distance, const VirtualMicrophone& microphone);

    static constexpr double minimumWallSpacing = 0.01;

private:
    void buildFrame (SoundSourceRenderBuffer& frame, RoomSetupRenderBuffer& scene);
    void attachToGroup (int group);

    PluginParameters& parameters;
    GroupEnvironment* const environment;
    SoundSourceArray soundSources;
    PlaybackConfiguration configuration;
    RoomSimulatorRouting routing;
    int expectedInputChannels = 0;

    std::unique_ptr<SoundSourceRenderBuffer> pending;
    int groupNumber = 1;

    juce::CriticalSection configurationLock;
    juce::CriticalSection buildLock;
    juce::CriticalSection pendingLock;

    JUCE_DECLARE_NON_COPYABLE (SoundSourceManager)
};
