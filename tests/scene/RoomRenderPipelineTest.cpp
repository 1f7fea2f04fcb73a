/*
 * Exercises RoomRenderPipeline the way one group's message thread drives it, with time advanced by
 * hand. GroupFixture registers the room, microphone setup and mixer parameters on a
 * PluginParameters set and builds a pipeline over that set and a ZolGlobalSettings. Tests write
 * parameters, call runOnePeriod, which ticks the room and microphone managers and then renders,
 * and then inspect two things: the pipeline's buffer (room, image rooms, virtual microphones per
 * capsule) and the mixer pans stored back into the set. Frames reach a CountingListener only when
 * a test calls its timerCallback, so every frame count is exact.
 */
#include "parameters/FourCC.h"
#include "DispatchMessages.h"
#include "framework/PluginParameters.h"
#include "processor/ZolGlobalSettings.h"
#include "parameters/ZolPluginParameters.h"
#include "rooms/ZolConcertHallA.h"
#include "rooms/ZolFreeField.h"
#include "scene/RoomRenderPipeline.h"
#include "scene/techniques/DeccaTree.h"
#include "scene/techniques/ORTF.h"

#include <gtest/gtest.h>

namespace
{
// Stopping the timer in the constructor leaves every tick to the test, so frames changes only at
// explicit timerCallback calls.
struct CountingListener : RoomSetupRenderListener
{
    CountingListener() { stopTimer(); } // ticks are driven by hand
    void handleNewRenderFrame() override { ++frames; }
    int frames = 0;
};

struct GroupFixture : ::testing::Test
{
    // Defaults are set up before the three parameters are registered and before the pipeline is
    // built. This is why the first test finds Concert Hall A and pans {0, 1} without writing
    // anything.
    GroupFixture()
    {
        ZOL::setupDefaultParameters();
        for (auto* p : {&ZOL::Room::RoomID, &ZOL::Microphone::Setup, &ZOL::MicrophoneMixer::Parameters})
            set.registerParameter (*p);
        pipeline = std::make_unique<RoomRenderPipeline> (set, settings);
    }

    // Reads the mixer from the parameter set on each call, so tests see whatever the pipeline or
    // the fixture last wrote there.
    MicrophoneMixerParameters storedMixer()
    {
        MicrophoneMixerParameters m;
        m.readFromPluginParameters (set);
        return m;
    }

    std::vector<float> storedPans()
    {
        std::vector<float> pans;
        for (const auto& c : storedMixer().channels)
            pans.push_back (c.pan);
        return pans;
    }

    /** What the group's message thread does within one period: the managers' ticks, then the render. */
    void runOnePeriod()
    {
        pipeline->getRoomManager().timerCallback();
        pipeline->getMicrophoneManager().timerCallback();
        pipeline->renderNextFrame();
    }

    void writeArray (const MicrophoneArray& a)
    {
        set.setValue (ZOL::Microphone::Setup, a.toVar(), juce::sendNotification);
    }

    // Writes exactly pans.size() channels, so a list shorter than the array's capsules leaves the
    // extra capsules without a saved pan; the third Decca case relies on this.
    void writePans (std::vector<float> pans)
    {
        MicrophoneMixerParameters m;
        m.setNumChannels ((int) pans.size());
        for (size_t i = 0; i < pans.size(); ++i)
            m.channels.getReference ((int) i).pan = pans[i];
        m.writeToPluginParameters (set, juce::sendNotification);
    }

    /** The editor's technique choice: the mixer is reset when the capsule count changes, then both are
        written, the mixer first. */
    void chooseTechnique (const MicrophoneSetup& technique)
    {
        auto mixer = storedMixer();
        MicrophoneArray a;
        a.loadFromVar (set.getValue<juce::var> (ZOL::Microphone::Setup));
        technique.setup (a);
        // Only a change of capsule count lets the technique set up the mixer. With equal counts,
        // the stored pans are written back as they were.
        if (mixer.channels.size() != a.microphones.size())
            technique.setupMixer (mixer);
        mixer.writeToPluginParameters (set, juce::sendNotification);
        writeArray (a);
    }

    // An image matches only when its reflectionCount equals the path length and its surfaceIds
    // start with the same ids in the same order. Returns nullptr when no image of that path is in
    // the buffer.
    const VirtualMicrophone* find (int capsule, std::vector<int> path)
    {
        for (const auto& v : pipeline->getBuffer().virtualMicrophones->getReference (capsule))
            if (v.reflectionCount == (int) path.size() && std::equal (path.begin(), path.end(), v.surfaceIds))
                return &v;
        return nullptr;
    }

    // The pipeline is declared last, so it is destroyed before the set and settings it was built
    // from.
    PluginParameters set{nullptr, PluginParameters::defaultSlots};
    ZolGlobalSettings settings;
    std::unique_ptr<RoomRenderPipeline> pipeline;
};
} // namespace

TEST_F (GroupFixture, NewGroupRendersConcertHallAWithTheDefaultArray)
{
    // No period is run here; the buffer is already filled once the pipeline is constructed.
    const auto& b = pipeline->getBuffer();
    EXPECT_EQ (b.room, &ZolConcertHallA::instance);
    EXPECT_EQ (b.maxOrder, 2);
    // Six surfaces: more than the first-order images, at most every pair.
    EXPECT_GE (b.numImageRooms, 1 + 6);
    EXPECT_LE (b.numImageRooms, 1 + 6 + 36);
    ASSERT_NE (b.virtualMicrophones, nullptr);
    // There is one list per capsule of the default array. Each list holds every image room's
    // virtual microphone, direct image first, sorted by reflection count.
    ASSERT_EQ (b.virtualMicrophones->size(), 2);
    for (const auto& list : *b.virtualMicrophones)
    {
        ASSERT_EQ (list.size(), b.numImageRooms);
        EXPECT_EQ (list[0].reflectionCount, 0);
        for (int i = 1; i < list.size(); ++i)
            EXPECT_LE (list[i - 1].reflectionCount, list[i].reflectionCount);
    }
    EXPECT_EQ (b.virtualMicrophones->getReference (0)[0].position, (Point3d{-0.125f, -3.0f, 2.5f}));
    EXPECT_EQ (storedPans(), (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ (b.erMorphing, settings.getERMorphing());
}

TEST_F (GroupFixture, ConcertHallAMirrorsTheLeftCapsule)
{
    // Images of the default left capsule at (-0.125, -3, 2.5), axis (-0.70710677, 0.70710677, 0), worked
    // out by hand from the room's surfaces; the two second-order paths tell the product order apart.
    struct Case
    {
        std::vector<int> path;
        Point3d position;
        Vector3d direction;
    };
    // The first-order images give the planes: surface 5 at z = (2.5 − 5.996) / 2 = −1.748 and
    // surface 4 at z = (2.5 + 22.38) / 2 = 12.44. {4, 5} is the {5} image mirrored in surface 4 (2
    // · 12.44 + 5.996 = 30.876), and {5, 4} is the {4} image mirrored in surface 5 (2 · (−1.748) −
    // 22.38 = −25.876).
    const Case cases[] = {
        {{5}, {-0.125f, -3.0f, -5.996f}, {-0.70710677f, 0.70710677f, 0.0f}},
        {{4}, {-0.125f, -3.0f, 22.38f}, {-0.70710677f, 0.70710677f, 0.0f}},
        {{4, 5}, {-0.125f, -3.0f, 30.876f}, {-0.70710677f, 0.70710677f, 0.0f}},
        {{5, 4}, {-0.125f, -3.0f, -25.876f}, {-0.70710677f, 0.70710677f, 0.0f}},
        {{0}, {0.31741f, -40.50877f, 2.5f}, {-0.690232f, -0.723588f, 0.0f}},
        {{3}, {-27.19785f, -2.47979f, 2.5f}, {0.733749f, 0.679420f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        const auto* v = find (0, c.path);
        ASSERT_NE (v, nullptr) << "path starting " << c.path[0];
        EXPECT_NEAR (v->position.x, c.position.x, 2e-3);
        EXPECT_NEAR (v->position.y, c.position.y, 2e-3);
        EXPECT_NEAR (v->position.z, c.position.z, 2e-3);
        EXPECT_NEAR (v->direction.x, c.direction.x, 1e-4);
        // Only x and y of the direction are compared. Surfaces 4 and 5 leave the axis as it is in
        // these cases, while surfaces 0 and 3 turn it.
        EXPECT_NEAR (v->direction.y, c.direction.y, 1e-4);
    }
}

TEST_F (GroupFixture, RoomCodesAndFreeField)
{
    CountingListener listener;
    pipeline->addListener (&listener);

    // Each code leaves Concert Hall A in place: its own code, zero, a code that differs from the
    // free field's only in letter case, and an arbitrary number.
    for (int code : {fourCC ("CoHA"), 0, fourCC ("FrFI"), 12345})
    {
        set.setValue (ZOL::Room::RoomID, code, juce::sendNotification);
        runOnePeriod();
        EXPECT_EQ (pipeline->getBuffer().room, &ZolConcertHallA::instance) << code;
        EXPECT_EQ (listener.newFrame.load(), 0) << "the same room again renders nothing";
    }

    // Only the exact code selects the free field. It has just the direct image, so there is one
    // image room, one virtual microphone per capsule and one pending frame.
    set.setValue (ZOL::Room::RoomID, fourCC ("FrFi"), juce::sendNotification);
    runOnePeriod();
    const auto& b = pipeline->getBuffer();
    EXPECT_EQ (b.room, &ZolFreeField::instance);
    EXPECT_EQ (b.numImageRooms, 1);
    for (const auto& list : *b.virtualMicrophones)
        EXPECT_EQ (list.size(), 1);
    EXPECT_EQ (listener.newFrame.load(), 1);
}

TEST_F (GroupFixture, MovingTheArrayRendersOnlyTheMicrophones)
{
    // The tree pointer and the image room count are kept so the test can show that moving only the
    // array reuses them instead of rebuilding them.
    const auto* tree = pipeline->getBuffer().tree.get();
    const int numImageRooms = pipeline->getBuffer().numImageRooms;

    auto a = MicrophoneArray::createDefault();
    a.position = {2.0f, -1.0f, 3.0f};
    writeArray (a);
    runOnePeriod();

    const auto& b = pipeline->getBuffer();
    EXPECT_EQ (b.tree.get(), tree);
    EXPECT_EQ (b.numImageRooms, numImageRooms);
    // Capsule 1 sits 0.125 right of the array position, so at x = 2 its direct image lies at
    // 2.125.
    EXPECT_EQ (b.virtualMicrophones->getReference (1)[0].position, (Point3d{2.125f, -1.0f, 3.0f}));
    EXPECT_EQ (b.microphoneArray->position, a.position);
}

TEST_F (GroupFixture, PansFollowChangedCapsulesButNotRestoredMixers)
{
    struct Case
    {
        const char* name;
        std::function<void (GroupFixture&)> act;
        std::vector<float> expectedPans;
    };
    const Case cases[] = {
        {"EBS to Decca in the editor: the re-tagged and the new capsule get their tag's pan",
         [] (GroupFixture& f) { f.chooseTechnique (DeccaTree::instance); },
         {0.0f, 0.5f, 1.0f}},
        {"a user's pan on an unchanged capsule survives the technique change",
         [] (GroupFixture& f)
         {
             f.writePans ({0.2f, 0.7f});
             f.runOnePeriod();
             f.chooseTechnique (DeccaTree::instance);
         },
         {0.2f, 0.5f, 1.0f}},
        {"a restored Decca Tree keeps its saved pans",
         [] (GroupFixture& f)
         {
             auto a = MicrophoneArray::createDefault();
             DeccaTree::instance.setup (a);
             f.writePans ({0.1f, 0.45f, 0.9f});
             f.writeArray (a);
         },
         {0.1f, 0.45f, 0.9f}},
        {"a restored two-capsule array keeps its saved pans",
         [] (GroupFixture& f)
         {
             auto a = MicrophoneArray::createDefault();
             ORTF::instance.setup (a);
             f.writePans ({0.3f, 0.6f});
             f.writeArray (a);
         },
         {0.3f, 0.6f}},
        {"a restored Decca Tree without a saved third channel pans that one by its tag",
         [] (GroupFixture& f)
         {
             auto a = MicrophoneArray::createDefault();
             DeccaTree::instance.setup (a);
             f.writePans ({0.1f, 0.45f});
             f.writeArray (a);
         },
         {0.1f, 0.45f, 1.0f}},
        {"Decca back to AB 60 in the editor: the right capsule is right again",
         [] (GroupFixture& f)
         {
             f.chooseTechnique (DeccaTree::instance);
             f.runOnePeriod();
             f.chooseTechnique (MicrophoneSetup::forId (2));
         },
         {0.0f, 1.0f}},
    };
    for (const auto& c : cases)
    {
        // Each case starts with the old pipeline destroyed and the setup and mixer values cleared
        // without notification. The new pipeline then starts from those empty values, which is why
        // the first case goes from the default two capsules to {0, 0.5, 1}.
        pipeline.reset();
        set.setValue (ZOL::Microphone::Setup, {}, juce::dontSendNotification);
        set.setValue (ZOL::MicrophoneMixer::Parameters, {}, juce::dontSendNotification);
        pipeline = std::make_unique<RoomRenderPipeline> (set, settings);

        c.act (*this);
        // One period lets the managers take up what act wrote before the pans are compared.
        runOnePeriod();
        EXPECT_EQ (storedPans(), c.expectedPans) << c.name;
        // A second period with nothing new changes nothing.
        runOnePeriod();
        EXPECT_EQ (storedPans(), c.expectedPans) << c.name;
    }
}

TEST_F (GroupFixture, ChangesWithinOnePeriodGiveOneRenderAndOneFrame)
{
    CountingListener listener;
    pipeline->addListener (&listener);

    auto a = MicrophoneArray::createDefault();
    a.position.x = 1.0f;
    // Two array writes and a room change before one period must give a single render carrying the
    // last position, x = 2.
    writeArray (a);
    a.position.x = 2.0f;
    writeArray (a);
    set.setValue (ZOL::Room::RoomID, fourCC ("Chur"), juce::sendNotification);
    runOnePeriod();

    EXPECT_EQ (pipeline->getBuffer().microphoneArray->position.x, 2.0f);
    listener.timerCallback();
    // The second tick finds no pending frame, so frames stays at 1.
    listener.timerCallback();
    EXPECT_EQ (listener.frames, 1);

    runOnePeriod(); // nothing changed
    listener.timerCallback();
    EXPECT_EQ (listener.frames, 1);

    // Toggling ER morphing alone must produce a new render and a second frame.
    settings.setERMorphing (!settings.getERMorphing());
    ASSERT_TRUE (dispatchMessagesPostedSoFar()); // the change message is asynchronous
    runOnePeriod();
    EXPECT_EQ (pipeline->getBuffer().erMorphing, settings.getERMorphing());
    listener.timerCallback();
    EXPECT_EQ (listener.frames, 2);
}

TEST_F (GroupFixture, BusyListenerTakesThePendingFrameLater)
{
    CountingListener listener;
    pipeline->addListener (&listener);
    // Marks a frame as pending while the listener is busy. The tick must then skip the frame and
    // keep the flag set, and the next tick after busy is cleared takes the frame and clears the
    // flag.
    listener.newFrame = 1;
    listener.busy = 1;
    listener.timerCallback();
    EXPECT_EQ (listener.frames, 0);
    EXPECT_EQ (listener.newFrame.load(), 1);
    listener.busy = 0;
    listener.timerCallback();
    EXPECT_EQ (listener.frames, 1);
    EXPECT_EQ (listener.newFrame.load(), 0);
}

TEST_F (GroupFixture, ListenerListAndItsBuffer)
{
    CountingListener other;
    // A listener that was never added has no buffer, and removing it leaves the list empty.
    EXPECT_EQ (other.getBuffer(), nullptr);
    pipeline->removeListener (&other);
    EXPECT_EQ (pipeline->getNumListeners(), 0);

    {
        CountingListener l;
        pipeline->addListener (&l);
        // Adding the same listener twice keeps a single entry, and adding it gives it the
        // pipeline's buffer.
        pipeline->addListener (&l);
        EXPECT_EQ (pipeline->getNumListeners(), 1);
        EXPECT_EQ (l.getBuffer(), &pipeline->getBuffer());
    }
    EXPECT_EQ (pipeline->getNumListeners(), 0) << "a destroyed listener leaves the list";

    // A listener moved to another group's pipeline leaves the first one's list.
    PluginParameters otherSet{nullptr, PluginParameters::defaultSlots};
    // The second group gets its own set with the same three parameters but shares the global
    // settings with the first.
    for (auto* p : {&ZOL::Room::RoomID, &ZOL::Microphone::Setup, &ZOL::MicrophoneMixer::Parameters})
        otherSet.registerParameter (*p);
    auto otherPipeline = std::make_unique<RoomRenderPipeline> (otherSet, settings);
    pipeline->addListener (&other);
    otherPipeline->addListener (&other);
    EXPECT_EQ (pipeline->getNumListeners(), 0);
    EXPECT_EQ (other.getBuffer(), &otherPipeline->getBuffer());

    // A listener that outlives its pipeline does not keep the buffer.
    otherPipeline.reset();
    EXPECT_EQ (other.getBuffer(), nullptr);
}
