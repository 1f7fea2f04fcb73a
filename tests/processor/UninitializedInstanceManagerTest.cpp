#include "parameters/FourCC.h"
#include "framework/InstanceRecordFixture.h"
#include "processor/UninitializedInstanceManager.h"
#include "processor/ZolAudioProcessor.h"
#include "scene/SoundSourceArray.h"
#include "TemporaryHome.h"

#include <gtest/gtest.h>

#include <deque>

namespace
{
/** A database and group 1's set, with instance records joining and leaving by hand. */
struct PlacementFixture
{
    PlacementFixture() { groupOne.registerParameter (ZOL::Room::RoomID); }

    /** Sets group 1's room and lets the manager take it, as its timer would. */
    void setRoom (const char (&code)[5])
    {
        groupOne.setValue (ZOL::Room::RoomID, fourCC (code), juce::sendNotification);
        manager.timerCallback();
    }

    /** A new instance joins; `restored` stands for a set-up the host restores afterwards. */
    InstanceRecordFixture& add (const SoundSourceArray* restored = nullptr)
    {
        auto& r = records.emplace_back();
        r.parameters.registerParameter (ZOL::SoundSource::Setup);
        manager.pluginWasAdded (r.instance);
        if (restored != nullptr)
            r.parameters.setValue (ZOL::SoundSource::Setup, restored->toVar(), juce::dontSendNotification);
        return r;
    }

    static SoundSourceArray arrayOf (const InstanceRecordFixture& r)
    {
        SoundSourceArray a;
        a.loadFromVar (r.parameters.getValue<juce::var> (ZOL::SoundSource::Setup));
        return a;
    }

    bool descriptorsFilled = (ZOL::setupDefaultParameters(), true);
    PluginInstanceDatabase database;
    PluginParameters groupOne{nullptr, PluginParameters::defaultSlots};
    UninitializedInstanceManager manager{database, groupOne};
    std::deque<InstanceRecordFixture> records;
};

SoundSourceArray arrayAt (float x, float y, float z)
{
    SoundSourceArray a;
    a.makeSingleSoundSource (0.5f);
    a.sources.add ({{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, Directivity (0.75f)}); // a second, identical spot
    a.position = {x, y, z};
    a.direction = {0.0f, -1.0f, 0.0f};
    a.sourceFlag = true;
    return a;
}
} // namespace

TEST (UninitializedInstanceManager, NewInstancesWalkTheStageInRows)
{
    PlacementFixture f;
    // The Chamber's stage: 15 m wide (x within ±7.5), 15.5 m deep from 7 m in front of the line, so
    // the back limit is y = 8.5.
    f.setRoom ("Cham");

    const auto first = arrayAt (5.5f, 8.0f, 1.2f);
    f.add (&first);
    EXPECT_TRUE (PlacementFixture::arrayOf (f.records[0]) == first)
        << "the first instance keeps its own set-up";

    struct Step
    {
        float x, y;
    };
    const Step walk[] = {
        {6.5f, 8.0f},  {7.5f, 8.0f}, // x = 7.5 is on the edge and still taken
        {7.5f, 7.0f}, // 8.5 would pass the edge; a row back would pass y = 8.5: one row forward
        {6.5f, 7.0f},  {5.5f, 7.0f},  {4.5f, 7.0f},  {3.5f, 7.0f},  {2.5f, 7.0f},
        {1.5f, 7.0f},  {0.5f, 7.0f},  {-0.5f, 7.0f}, {-1.5f, 7.0f}, {-2.5f, 7.0f},
        {-3.5f, 7.0f}, {-4.5f, 7.0f}, {-5.5f, 7.0f}, {-6.5f, 7.0f}, {-7.5f, 7.0f}, // on the left edge
        {-7.5f, 8.0f}, // the left row is full: one row back, now rightwards
        {-6.5f, 8.0f},
    };
    for (size_t i = 0; i < std::size (walk); ++i)
    {
        SCOPED_TRACE ("instance " + std::to_string (i + 2));
        const auto placed = PlacementFixture::arrayOf (f.add());
        EXPECT_EQ (placed.position, (Point3d{walk[i].x, walk[i].y, 1.2f}));
        // Everything but the position is the first instance's.
        EXPECT_EQ (placed.sources, first.sources);
        EXPECT_EQ (placed.direction, first.direction);
        EXPECT_EQ (placed.sourceFlag, first.sourceFlag);
    }
}

TEST (UninitializedInstanceManager, FollowsGroupOnesRoomAndStartsOverAfterTheLastOneGoes)
{
    PlacementFixture f;
    // Group 1 starts in Concert Hall A (20 m wide). An empty set-up reads as the default single source
    // at (0, 3, 1.5).
    auto& first = f.add();
    EXPECT_TRUE (first.parameters.getValue<juce::var> (ZOL::SoundSource::Setup).isVoid()) << "not moved";
    auto& second = f.add();
    EXPECT_EQ (PlacementFixture::arrayOf (second).position, (Point3d{1.0f, 3.0f, 1.5f}));
    EXPECT_EQ (PlacementFixture::arrayOf (second).sources.size(), 1);

    // At x = 9.5 the next step (10.5) fits Concert Hall A (edge 10) but not the Studio (16 m wide,
    // edge 8): there the instance is first brought onto the stage (x = 8) and then starts a new row.
    const auto nearEdge = arrayAt (9.5f, 3.0f, 1.5f);
    f.add (&nearEdge);
    f.setRoom ("Stdi");
    EXPECT_EQ (PlacementFixture::arrayOf (f.add()).position, (Point3d{8.0f, 4.0f, 1.5f}));
    EXPECT_EQ (PlacementFixture::arrayOf (f.add()).position, (Point3d{7.0f, 4.0f, 1.5f})) << "now leftwards";

    // Deleting an instance that is not the last added changes nothing.
    f.manager.pluginWasDeleted (second.instance);
    EXPECT_EQ (PlacementFixture::arrayOf (f.add()).position, (Point3d{6.0f, 4.0f, 1.5f}));

    // Deleting the last added one: the next is not moved, becomes the reference, and the walk goes
    // rightwards again.
    f.manager.pluginWasDeleted (f.records.back().instance);
    auto& fresh = f.add();
    EXPECT_TRUE (fresh.parameters.getValue<juce::var> (ZOL::SoundSource::Setup).isVoid()) << "not moved";
    const auto own = arrayAt (-2.0f, 5.0f, 1.5f);
    fresh.parameters.setValue (ZOL::SoundSource::Setup, own.toVar(), juce::dontSendNotification);
    EXPECT_EQ (PlacementFixture::arrayOf (f.add()).position, (Point3d{-1.0f, 5.0f, 1.5f}));
}

TEST (UninitializedInstanceManager, PlacesTheInstancesOfTheRunningServer)
{
    TemporaryHome home;
    const auto setupOf = [] (ZolAudioProcessor& p)
    { return p.getInstanceParameters().getValue<juce::var> (ZOL::SoundSource::Setup); };

    std::unique_ptr<ZolAudioProcessor> first (ZolAudioProcessor::createInstance());
    std::unique_ptr<ZolAudioProcessor> second (ZolAudioProcessor::createInstance());
    EXPECT_TRUE (setupOf (*first).isVoid()) << "the server's first instance is not moved";
    SoundSourceArray placed;
    placed.loadFromVar (setupOf (*second));
    EXPECT_EQ (placed.position, (Point3d{1.0f, 3.0f, 1.5f}));

    second = nullptr;
    std::unique_ptr<ZolAudioProcessor> third (ZolAudioProcessor::createInstance());
    EXPECT_TRUE (setupOf (*third).isVoid()) << "the reference left with the last added instance";
}
