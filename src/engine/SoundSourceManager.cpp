/*
 * Builds an instance's render frame on the message thread. It reads the playback configuration
 * under its lock and brings the group's pipeline up to date when this thread may. It then
 * snapshots air absorption, setup, sources and routing from the parameters. Under the scene's read
 * lock it copies each active routing's source and microphone and keeps the direct and reflected
 * paths that pass the wall test. The finished frame replaces any frame in the pending slot until
 * takePendingFrame hands it on. newFrame is raised by parameter changes and cleared by builds, so
 * buildFrameNow can skip frames that would not change.
 */
#include "engine/SoundSourceManager.h"

#include "framework/ScopedMessageThreadLock.h"
#include "parameters/ZolPluginParameters.h"
#include "rooms/ZolRoom.h"
#include "scene/ArrayRotation.h"
#include "scene/RoomRenderPipeline.h"
#include "scene/RoomSetupRenderBuffer.h"
#include "scene/VirtualMicrophone.h"
#include "scene/VirtualRoomTree.h"

#include <cmath>

namespace
{
// With early reflections on, virtual microphones up to this order are kept; with them off the
// limit is 0, so only direct paths remain. buildFrame stops at the first virtual microphone above
// the limit, so none after it is considered.
constexpr int maximumOrderWithReflections = 2;

// Square root of the dot product; a zero vector gives 0, which callers test before dividing by it.
float lengthOf (const Vector3d& v)
{
    return std::sqrt (v.dot (v));
}

} // namespace

SoundSourceManager::SoundSourceManager (PluginParameters& instanceParameters, GroupEnvironment* groups)
    : parameters (instanceParameters), environment (groups)
{
    // Sources are loaded here so the manager holds them before its first build.
    soundSources.loadFromVar (parameters.getValue<juce::var> (ZOL::SoundSource::Setup));

    // The watched ids are exactly the parameters a frame snapshot reads, plus the group the
    // manager must follow.
    for (auto* p :
         {&ZOL::RoomSimulator::Routing, &ZOL::SoundSource::Setup, &ZOL::RoomSimulator::AirAbsorption,
          &ZOL::RoomSimulator::Setup, &ZOL::RoomSimulator::RemoveTransients, &ZOL::PluginInstance::Group})
        watch (p->id);
    parameters.addListener (this);

    attachToGroup (1);
}

SoundSourceManager::~SoundSourceManager()
{
    // The base detaches from a pipeline that still lists this manager; after the last instance has
    // left, the groups and their pipelines are gone and have already let go of it.
    const juce::ScopedLock sl (pendingLock);
    // The waiting frame is deleted under the same lock that storePendingFrame and takePendingFrame
    // take.
    pending.reset();
}

void SoundSourceManager::attachToGroup (int group)
{
    // The number changes even when the environment has no pipeline for the group, so later
    // comparisons use the new number and do not retry attaching.
    groupNumber = group;
    if (auto* groupPipeline = GroupEnvironment::renderPipelineOf (environment, group))
        groupPipeline->addListener (this); // leaves the previous group's pipeline
}

void SoundSourceManager::handleParameterChange()
{
    const int group =
        ZOL::PluginInstance::validGroupNumber (parameters.getValue<int> (ZOL::PluginInstance::Group));
    if (group != groupNumber)
        attachToGroup (group);

    // Any watched change marks a frame as due, whether or not the group moved.
    newFrame.store (1);
}

bool SoundSourceManager::buildFrameNow (bool always)
{
    // Pending parameter changes are delivered first and the group's scene is rendered next, so the
    // flag tested below reflects both.
    AsyncParameterListener::timerCallback();
    if (auto* pipeline = GroupEnvironment::renderPipelineOf (environment, groupNumber))
        pipeline->bringUpToDate();

    // An unchanged frame is not built again: handing one over restarts the glides for nothing.
    juce::int32 expected = 1;
    // The flag is cleared only when it was set. Flag 1 becomes 0 and a frame is built. Flag 0 with
    // always false returns false. Flag 0 with always true still builds.
    if (!newFrame.compare_exchange_strong (expected, 0) && !always)
        return false;

    handleNewRenderFrame();
    return true;
}

void SoundSourceManager::setPlaybackConfiguration (const PlaybackConfiguration& newConfiguration,
                                                   int expectedInputs)
{
    const juce::ScopedLock sl (configurationLock);
    configuration = newConfiguration;
    expectedInputChannels = expectedInputs;
}

std::unique_ptr<SoundSourceRenderBuffer> SoundSourceManager::takePendingFrame()
{
    const juce::ScopedLock sl (pendingLock);
    return std::move (pending);
}

void SoundSourceManager::storePendingFrame (std::unique_ptr<SoundSourceRenderBuffer> frame)
{
    const juce::ScopedLock sl (pendingLock);
    pending = std::move (frame);
}

void SoundSourceManager::resetRouting (RoomSimulatorRouting& r, const MicrophoneArray& microphones,
                                       int numSources)
{
    // A reset routing always describes two input channels; each level pair below holds one gain
    // per input channel.
    r.numInputChannels = 2;

    r.microphoneLevels.clearQuick();
    for (const auto& m : microphones.microphones)
    {
        switch (m.channelTag)
        {
        case Microphone::left:
            r.microphoneLevels.add ({1.0f, 0.0f});
            break;
        case Microphone::right:
            r.microphoneLevels.add ({0.0f, 1.0f});
            break;
        case Microphone::centre:
            r.microphoneLevels.add ({0.5f, 0.5f});
            break;
        default:
            r.microphoneLevels.add ({0.0f, 0.0f});
            break;
        }
    }

    r.sourceLevels.clearQuick();
    // Two sources get {1,0} and {0,1}. One or three sources each get {1,1}. Zero sources add
    // nothing.
    for (int s = 0; s < numSources; ++s)
        r.sourceLevels.add (numSources == 2 ? (s == 0 ? RoutingLevels{1.0f, 0.0f} : RoutingLevels{0.0f, 1.0f})
                                            : RoutingLevels{1.0f, 1.0f});

    // Called only after both level arrays are refilled.
    r.updateActiveRoutings();
}

void SoundSourceManager::handleNewRenderFrame()
{
    int expectedInputs = 0;
    {
        const juce::ScopedLock sl (configurationLock);
        // Without a complete configuration no frame is built, and the pending slot keeps whatever
        // it held.
        if (!configuration.isComplete())
            return;
        expectedInputs = expectedInputChannels;
    }

    // The group is read once, and the scene comes from that group's pipeline: a group change whose
    // parameter tick has not run yet must not build from the group left behind.
    const int group =
        ZOL::PluginInstance::validGroupNumber (parameters.getValue<int> (ZOL::PluginInstance::Group));
    if (group != groupNumber)
        attachToGroup (group);

    // The pipeline is rendered here only when this thread holds the message thread; otherwise the
    // scene is used as it stands.
    if (auto* pipeline = GroupEnvironment::renderPipelineOf (environment, group);
        pipeline != nullptr && holdsMessageThread())
    {
        pipeline->bringUpToDate();
        // The render above raised this manager's flag too; this build already sees it.
        newFrame.store (0);
    }

    auto* scene = getBuffer();
    if (scene == nullptr)
        return;

    // busy stays 1 from here until the frame is stored, since no return lies between.
    busy.store (1);

    auto frame = std::make_unique<SoundSourceRenderBuffer>();
    frame->airAbsorption =
        AirAbsorptionParameters::fromVar (parameters.getValue<juce::var> (ZOL::RoomSimulator::AirAbsorption));
    frame->setup.readFromPluginParameters (parameters);
    frame->removeTransients = parameters.getValue<bool> (ZOL::RoomSimulator::RemoveTransients);
    frame->group = group;

    {
        // buildLock covers the rewrites of soundSources and routing and the routing write-back
        // below.
        const juce::ScopedLock bl (buildLock);

        // A fresh array each time: an empty value means the default place, not wherever the previous
        // value had put the array.
        soundSources = SoundSourceArray();
        soundSources.loadFromVar (parameters.getValue<juce::var> (ZOL::SoundSource::Setup));
        routing.loadFromVar (parameters.getValue<juce::var> (ZOL::RoomSimulator::Routing));

        bool routingWasReset = false;
        {
            const juce::ScopedReadLock rl (scene->lock);
            frame->erMorphing = scene->erMorphing;

            const MicrophoneArray noMicrophones;
            const auto& microphones =
                scene->microphoneArray != nullptr ? *scene->microphoneArray : noMicrophones;
            // For example, a routing stored for four microphones meets a scene with five, and the
            // routing is reset to fit the scene.
            if (routing.microphoneLevels.size() != microphones.microphones.size()
                || routing.sourceLevels.size() != soundSources.sources.size()
                || routing.numInputChannels != expectedInputs)
            {
                resetRouting (routing, microphones, soundSources.sources.size());
                routingWasReset = true;
            }

            frame->routing = routing;
            // This runs inside the read lock because buildFrame reads the scene's microphone
            // array, virtual microphones and room tree.
            buildFrame (*frame, *scene);
        }

        // The notification brings one more build, which finds the counts matching.
        if (routingWasReset)
            parameters.setValue (ZOL::RoomSimulator::Routing, routing.toVar(), juce::sendNotification);
    }

    // Any frame still waiting in the slot is deleted and replaced by this one.
    storePendingFrame (std::move (frame));
    busy.store (0);
}

void SoundSourceManager::buildFrame (SoundSourceRenderBuffer& frame, RoomSetupRenderBuffer& scene)
{
    frame.room = scene.room;
    frame.sourceArrayFlag = soundSources.sourceFlag;

    const Point3d arrayPosition = scene.room != nullptr
                                      ? soundSources.getPosition (scene.room->getStageDimensions())
                                      : soundSources.position;
    const ArrayRotation rotation (soundSources.direction);
    // The limit is taken from the frame's own setup, so a frame's paths always agree with its
    // reflections switch.
    const int maxOrder = frame.setup.earlyReflectionsOn ? maximumOrderWithReflections : 0;

    for (const auto& entry : frame.routing.activeRoutings)
    {
        auto set = std::make_unique<ReflectionRenderSet>();

        // An index out of range leaves the set's default source or microphone in place, yet the
        // set is still pushed, keeping one set per active routing.
        if (juce::isPositiveAndBelow (entry.sourceIndex, soundSources.sources.size()))
            set->source = soundSources.sources.getReference (entry.sourceIndex);
        if (scene.microphoneArray != nullptr
            && juce::isPositiveAndBelow (entry.microphoneIndex, scene.microphoneArray->microphones.size()))
            set->microphone = scene.microphoneArray->microphones.getReference (entry.microphoneIndex);

        const Point3d sourcePosition = rotation.toStage (arrayPosition, set->source.offset);
        Vector3d sourceDirection = rotation.rotate (set->source.direction);
        // Unit length is needed for the cosines; a zero direction stays zero, which makes
        // sourceCos 0.
        if (const float l = lengthOf (sourceDirection); l > 0.0f)
            sourceDirection = sourceDirection * (1.0f / l);

        if (scene.virtualMicrophones != nullptr
            && juce::isPositiveAndBelow (entry.microphoneIndex, scene.virtualMicrophones->size()))
        {
            for (const auto& vm : scene.virtualMicrophones->getReference (entry.microphoneIndex))
            {
                if (vm.reflectionCount > maxOrder)
                    break;

                const Vector3d v = vm.position - sourcePosition;
                const float distance = lengthOf (v);
                // A source exactly at the virtual microphone gets a zero unit vector, so both
                // cosines come out 0.
                const Vector3d u = distance > 0.0f ? v * (1.0f / distance) : Vector3d{};

                // Order-0 paths are always kept; reflected paths need a room tree and a passed
                // wall test.
                if (vm.reflectionCount > 0
                    && (scene.tree == nullptr || !isValidPath (*scene.tree, sourcePosition, u, distance, vm)))
                    continue;

                ReflectionPath path;
                path.distance = distance;
                path.sourceCos = sourceDirection.dot (u);
                // u points from source to microphone, so a microphone facing the source (direction
                // -u) gets a cosine of 1.
                path.micCos = -vm.direction.dot (u);
                path.order = vm.reflectionCount;
                // Only the first maxWalls surface ids are stored for an order above that count;
                // order stays the true count.
                for (int k = 0; k < juce::jmin ((int) vm.reflectionCount, ReflectionPath::maxWalls); ++k)
                    path.walls[k] = vm.surfaceIds[k];
                set->paths.push_back (path);
            }
        }

        frame.renderSets.push_back (std::move (set));
    }
}

bool SoundSourceManager::isValidPath (const VirtualRoomTree& root, const Point3d& source,
                                      const Vector3d& direction, float distance,
                                      const VirtualMicrophone& microphone)
{
    const Ray ray{source, direction};
    const VirtualRoomTree* node = &root;
    // Starting at 0 means the first wall must lie at least minimumWallSpacing from the source.
    double previousHit = 0.0;

    for (int i = 0; i < microphone.reflectionCount; ++i)
    {
        if (node == nullptr)
            return false;

        const int wall = microphone.surfaceIds[i];
        const auto& geometry = node->getGeometry();
        if (!juce::isPositiveAndBelow (wall, geometry.getNumSurfaces()))
            return false;

        float t = 0.0f;
        if (!geometry.getSurface (wall).hit (ray, t))
            return false;
        // For example, walls hit at t = 2.0 and then t = 2.005 fail, because 2.005 is below 2.0 +
        // 0.01.
        if (t > distance || (double) t < previousHit + minimumWallSpacing)
            return false;

        previousHit = t;
        // A null child matters only when another reflection follows; the loop tests it at the top.
        node = node->getChild (wall);
    }
    return true;
}
