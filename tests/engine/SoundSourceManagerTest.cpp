/*
 * Tests the sound source manager in two ways. First come its static parts: resetting the routing
 * from microphone channel tags and a source count, and checking that a reflected path meets its
 * walls in order inside a box room. Then come frame builds through the fixture. A build is driven
 * by calling the two timer callbacks in order: AsyncParameterListener picks up parameter changes,
 * including a change of group, and RoomSetupRenderListener builds a frame. takePendingFrame then
 * hands that frame over and leaves the slot empty.
 */
#include "RoomSimulatorFixture.h"

#include "engine/SoundSourceManager.h"
#include "geometry/RoomGeometry.h"
#include "scene/VirtualMicrophone.h"
#include "scene/VirtualRoomTree.h"

namespace
{
// A microphone with only its channel tag set.
Microphone tagged (int tag)
{
    Microphone m;
    m.channelTag = tag;
    return m;
}

// The box x 0..4, y 0..3, z 0..2, normals inwards; ids 0 floor, 1 ceiling, 2 x = 0, 3 x = 4, 4 y = 0,
// 5 y = 3.
RoomGeometry makeBox()
{
    juce::Array<Rectangle3d> r;
    r.add (Rectangle3d ({0, 0, 0}, {4, 0, 0}, {0, 3, 0}));
    r.add (Rectangle3d ({0, 0, 2}, {0, 3, 2}, {4, 0, 2}));
    r.add (Rectangle3d ({0, 0, 0}, {0, 3, 0}, {0, 0, 2}));
    r.add (Rectangle3d ({4, 0, 0}, {4, 0, 2}, {4, 3, 0}));
    r.add (Rectangle3d ({0, 0, 0}, {0, 0, 2}, {4, 0, 0}));
    r.add (Rectangle3d ({0, 3, 0}, {4, 3, 0}, {0, 3, 2}));
    RoomGeometry g;
    g.setup (&r, nullptr);
    return g;
}

// A virtual microphone at p whose reflection walls are recorded in the given order, with
// reflectionCount counting them.
VirtualMicrophone imageAt (Point3d p, std::initializer_list<int> walls)
{
    VirtualMicrophone v;
    v.position = p;
    for (int w : walls)
        v.surfaceIds[v.reflectionCount++] = w;
    return v;
}
} // namespace

// Expected entries read as source, microphone, left and right weights. Tag 1 gets left, tag 2 gets
// right, tag 3 gets half of each source's own side, and tag 0 gets no entry. With three sources,
// each one reaches its tag-3 microphone at 0.5 on both sides.
TEST (SoundSourceManager, RoutingResetByChannelTagsAndSourceCount)
{
    struct Case
    {
        const char* what;
        std::vector<int> tags;
        int sources;
        std::vector<ActiveRouting> expected;
    };
    const Case cases[] = {
        {"two sources, left and right microphones", {1, 2}, 2, {{0, 0, 1.0f, 0.0f}, {1, 1, 0.0f, 1.0f}}},
        {"and a centre microphone",
         {1, 2, 3},
         2,
         {{0, 0, 1.0f, 0.0f}, {0, 2, 0.5f, 0.0f}, {1, 1, 0.0f, 1.0f}, {1, 2, 0.0f, 0.5f}}},
        {"one source, an undescribed microphone gets nothing",
         {1, 0, 2},
         1,
         {{0, 0, 1.0f, 0.0f}, {0, 2, 0.0f, 1.0f}}},
        {"three sources take both channels",
         {3},
         3,
         {{0, 0, 0.5f, 0.5f}, {1, 0, 0.5f, 0.5f}, {2, 0, 0.5f, 0.5f}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MicrophoneArray a;
        for (int t : c.tags)
            a.microphones.add (tagged (t));
        RoomSimulatorRouting r;
        // Preset to 7 so the check below shows that the reset sets it to 2.
        r.numInputChannels = 7;
        SoundSourceManager::resetRouting (r, a, c.sources);
        EXPECT_EQ (r.numInputChannels, 2);
        ASSERT_EQ (r.activeRoutings.size(), (int) c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_TRUE (r.activeRoutings[(int) i] == c.expected[i]) << "entry " << i;
    }
}

TEST (SoundSourceManager, ReflectedPathsMeetTheirWallsInOrderWithinTheDistance)
{
    int count = 0;
    const auto box = makeBox();
    // A virtual room tree of depth 2 over the box; count is filled in by build.
    const auto root = VirtualRoomTree::build (box, 2, count);
    const Point3d source{1.0f, 1.0f, 1.0f};

    auto check = [&] (const VirtualMicrophone& v)
    {
        const Vector3d d = v.position - source;
        const float distance = std::sqrt (d.dot (d));
        // The path is described by its start, the unit direction towards the image, the length to
        // the image, and the image itself.
        return SoundSourceManager::isValidPath (*root, source, d * (1.0f / distance), distance, v);
    };

    struct Case
    {
        const char* what;
        VirtualMicrophone v;
        bool valid;
    };
    // Worked case: the ray from (1, 1, 1) to the floor image (3, 2, -1) crosses z = 0 halfway, at
    // (2, 1.5, 0), inside the floor. The image at (2.5, 2, 1) lies short of x = 4, so that wall is
    // never reached within the distance.
    const Case cases[] = {
        {"floor image", imageAt ({3, 2, -1}, {0}), true},
        {"wall x = 4 image", imageAt ({5, 2, 1}, {3}), true},
        {"floor then ceiling", imageAt ({3, 2, 3}, {0, 1}), false},  // the ray meets the ceiling first
        {"ceiling then floor", imageAt ({3, 2, -3}, {1, 0}), false}, // it meets the floor first
        {"floor, then wall y = 3", imageAt ({3, 4, -1}, {0, 5}), true},
        {"the wall lies beyond the microphone", imageAt ({2.5f, 2, 1}, {3}), false},
        {"a wall the ray never meets", imageAt ({3, 2, -1}, {1}), false},
        {"a surface id the room does not have", imageAt ({3, 2, -1}, {9}), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (check (c.v), c.valid);
    }

    // A source 2 mm above the floor: its floor reflection starts about 5 mm away, too close to the source.
    const Point3d low{1.0f, 1.0f, 0.002f};
    const auto v = imageAt ({3, 2, -1}, {0});
    const Vector3d d = v.position - low;
    const float distance = std::sqrt (d.dot (d));
    EXPECT_FALSE (SoundSourceManager::isValidPath (*root, low, d * (1.0f / distance), distance, v));
    const Point3d higher{1.0f, 1.0f, 0.05f};
    const Vector3d e = v.position - higher;
    EXPECT_TRUE (SoundSourceManager::isValidPath (*root, higher, e * (1.0f / std::sqrt (e.dot (e))),
                                                  std::sqrt (e.dot (e)), v));
}

TEST_F (RoomSimulatorFixture, FramesCarryTheSceneAndARoutingThatFitsIt)
{
    auto sim = makeSimulator();
    auto& manager = sim->getSoundSourceManager();

    // The first build finds no stored routing: it resets it for the default array and writes it back.
    manager.AsyncParameterListener::timerCallback();
    manager.RoomSetupRenderListener::timerCallback();
    auto frame = manager.takePendingFrame();
    ASSERT_NE (frame, nullptr);
    RoomSimulatorRouting stored;
    stored.loadFromVar (instance.getValue<juce::var> (ZOL::RoomSimulator::Routing));
    EXPECT_EQ (stored.microphoneLevels.size(), 2);
    EXPECT_EQ (stored.sourceLevels.size(), 1);
    // One render set for each of the two active routings.
    ASSERT_EQ (frame->renderSets.size(), 2u);
    EXPECT_EQ (frame->routing.activeRoutings.size(), 2);

    // Early reflections on: direct path first, then reflections of order 1 and 2 in ascending order.
    for (const auto& set : frame->renderSets)
    {
        ASSERT_GT (set->paths.size(), 1u);
        EXPECT_EQ (set->paths.front().order, 0);
        for (size_t i = 1; i < set->paths.size(); ++i)
        {
            EXPECT_GE (set->paths[i].order, set->paths[i - 1].order);
            EXPECT_LE (set->paths[i].order, 2);
            EXPECT_GT (set->paths[i].distance, set->paths.front().distance);
        }
    }

    // An edited weight with unchanged counts survives the next build.
    stored.microphoneLevels.getReference (0) = {0.25f, 0.0f};
    instance.setValue (ZOL::RoomSimulator::Routing, stored.toVar(), juce::sendNotification);
    RoomSimulatorSetup directOnly;
    directOnly.earlyReflectionsOn = false;
    directOnly.writeToPluginParameters (instance);
    manager.AsyncParameterListener::timerCallback();
    manager.RoomSetupRenderListener::timerCallback();
    frame = manager.takePendingFrame();
    ASSERT_NE (frame, nullptr);
    EXPECT_EQ (frame->routing.activeRoutings.getReference (0).left, 0.25f);
    for (const auto& set : frame->renderSets)
        EXPECT_EQ (set->paths.size(), 1u);

    // A second source resets the routing: hard left and right.
    SoundSourceArray two;
    two.sources.add ({{-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, Directivity (0.0f)});
    two.sources.add ({{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, Directivity (0.0f)});
    instance.setValue (ZOL::SoundSource::Setup, two.toVar(), juce::sendNotification);
    manager.AsyncParameterListener::timerCallback();
    manager.RoomSetupRenderListener::timerCallback();
    frame = manager.takePendingFrame();
    ASSERT_NE (frame, nullptr);
    ASSERT_EQ (frame->routing.activeRoutings.size(), 2);
    EXPECT_TRUE (frame->routing.activeRoutings[0] == (ActiveRouting{0, 0, 1.0f, 0.0f}));
    EXPECT_TRUE (frame->routing.activeRoutings[1] == (ActiveRouting{1, 1, 0.0f, 1.0f}));

    // Two builds before a hand-over leave the newer one; a move to group 5 re-attaches first.
    instance.setValue (ZOL::PluginInstance::Group, 5, juce::sendNotification);
    manager.AsyncParameterListener::timerCallback();
    EXPECT_EQ (manager.getGroupNumber(), 5);
    EXPECT_EQ (manager.getBuffer(), &group (5).getRenderPipeline().getBuffer());
    manager.RoomSetupRenderListener::timerCallback();
    manager.newFrame.store (1);
    manager.RoomSetupRenderListener::timerCallback();
    frame = manager.takePendingFrame();
    ASSERT_NE (frame, nullptr);
    EXPECT_EQ (frame->group, 5);
    EXPECT_EQ (manager.takePendingFrame(), nullptr);
}

// Without a playback configuration, a requested build produces no frame and still clears the
// request flag.
TEST_F (RoomSimulatorFixture, NothingIsBuiltBeforePlaybackIsConfigured)
{
    RoomSimulator sim (instance, &environment);
    sim.getFrameManager().stopTimer();
    sim.getSoundSourceManager().newFrame.store (1);
    sim.getSoundSourceManager().RoomSetupRenderListener::timerCallback();
    EXPECT_EQ (sim.getSoundSourceManager().takePendingFrame(), nullptr);
    EXPECT_EQ (sim.getSoundSourceManager().newFrame.load(), 0);
}

TEST_F (RoomSimulatorFixture, AnEmptySourceValuePlaysTheDefaultPlaceNotThePreviousOne)
{
    // A project saved before the source was ever moved stores an empty value; restored into an
    // instance that was placed elsewhere meanwhile, it must sound where it was saved.
    auto sim = makeSimulator();
    auto& manager = sim->getSoundSourceManager();
    // Forces a build with newFrame and returns the direct-path distance of each render set. The
    // list is empty if no frame was built.
    const auto directDistances = [&]
    {
        manager.AsyncParameterListener::timerCallback();
        manager.newFrame.store (1);
        manager.RoomSetupRenderListener::timerCallback();
        std::vector<float> distances;
        if (auto frame = manager.takePendingFrame())
            for (const auto& set : frame->renderSets)
                distances.push_back (set->paths.front().distance);
        return distances;
    };

    const auto atDefault = directDistances();
    ASSERT_EQ (atDefault.size(), 2u);

    SoundSourceArray moved;
    moved.position = {2.0f, 3.0f, 1.5f};
    moved.sources.add ({{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, Directivity (0.25f)});
    instance.setValue (ZOL::SoundSource::Setup, moved.toVar(), juce::sendNotification);
    EXPECT_NE (directDistances(), atDefault);

    // An empty value is expected to give the default place again rather than the one set just
    // before.
    instance.setValue (ZOL::SoundSource::Setup, juce::var(), juce::sendNotification);
    EXPECT_EQ (directDistances(), atDefault);
}
