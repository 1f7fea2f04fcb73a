#include "geometry/ReflectionRenderSet.h"
#include "engine/ReverbProcessorChannel.h"
#include "rooms/EarlyReflectionRule.h"
#include "rooms/ZolFreeField.h"
#include "rooms/ZolRooms.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double msPerMetre = 1000.0 / 343.0;

ReflectionPath path (float distance, int order, std::initializer_list<int> walls, float sourceCos = 1.0f,
                     float micCos = 1.0f)
{
    ReflectionPath p;
    p.distance = distance;
    p.sourceCos = sourceCos;
    p.micCos = micCos;
    p.order = order;
    int k = 0;
    for (int w : walls)
        p.walls[k++] = w;
    return p;
}

/** A set whose first path is the direct one, followed by the given reflections. */
ReflectionRenderSet setOf (std::vector<ReflectionPath> reflections, float sd = 0.0f, float md = 0.0f)
{
    ReflectionRenderSet set;
    set.source.directivity = sd;
    set.microphone.directivity = md;
    set.paths.push_back (path (3.0f, 0, {}));
    for (auto& r : reflections)
        set.paths.push_back (r);
    return set;
}

std::vector<ReflectionParameters> tapsOf (const ZolRoom& room, const ReflectionRenderSet& set)
{
    const auto lists = room.getDelays (&set, 0.0, 0);
    EXPECT_EQ (lists.size(), 1u);
    return lists.empty() ? std::vector<ReflectionParameters>{} : lists.front();
}

const ZolRoom& room (const char* name)
{
    juce::Array<const ZolRoom*> rooms;
    ZolRooms::getRooms (rooms);
    for (auto* r : rooms)
        if (juce::String (r->getName()) == name)
            return *r;
    ADD_FAILURE() << "no room " << name;
    return *rooms.getFirst();
}

/** Distance at which a path's delay lands on the given time in a room (before float rounding). */
float distanceFor (double delayMs, float offsetMs)
{
    return (float) ((delayMs - offsetMs) / msPerMetre);
}
} // namespace

TEST (EarlyReflectionRule, ConcertHallAOrderOnePathsKeepTheirGeometricDelayAndTheWallSign)
{
    const auto& hall = room ("Concert Hall A");
    const auto taps = tapsOf (hall, setOf ({path (10.0f, 1, {1}), path (10.0f, 1, {0})}));
    ASSERT_EQ (taps.size(), 2u);
    // 10 m at 343 m/s, less the 2.04 ms by which the wall responses peak late.
    EXPECT_FLOAT_EQ (taps[0].delay, 27.114519f);
    EXPECT_FLOAT_EQ (taps[0].gain, 0.35308456f); // (4 / 10) / 1.2 at +0.5 dB, no fade
    EXPECT_FLOAT_EQ (taps[1].delay, 27.114519f);
    EXPECT_FLOAT_EQ (taps[1].gain, -0.35308456f); // surface 0 inverts
}

TEST (EarlyReflectionRule, GainsFollowOrderWallsDirectivityAndFade)
{
    struct Case
    {
        const char* room;
        float offsetMs, roomGain, fadeMs;
        ReflectionPath p;
        float sd, md;
        double wallFactor; // the walls' coefficients (and the order-2 factor) multiplied
    };
    const double dBm4 = std::pow (10.0, -4.0 / 20.0), dBm3 = std::pow (10.0, -3.0 / 20.0);
    const Case cases[] = {
        // Cathedral, order 2: factor -2 times both walls' signs.
        {"Cathedral", -1.67f, 1.0592537f, 30.0f, path (50.0f, 2, {0, 4}), 0.0f, 0.0f, -2.0},
        {"Cathedral", -1.67f, 1.0592537f, 30.0f, path (50.0f, 2, {1, 2}), 0.0f, 0.0f, -2.0},
        {"Cathedral", -1.67f, 1.0592537f, 30.0f, path (50.0f, 2, {0, 1}), 0.0f, 0.0f, 2.0},
        // Concert Hall A: -4 dB floor; a surface id beyond the table counts 1.
        {"Concert Hall A", -2.04f, 1.0592537f, 20.0f, path (20.0f, 1, {5}), 0.0f, 0.0f, dBm4},
        {"Concert Hall A", -2.04f, 1.0592537f, 20.0f, path (20.0f, 2, {5, 17}), 0.0f, 0.0f, -1.5 * dBm4},
        {"Concert Hall A", -2.04f, 1.0592537f, 20.0f, path (20.0f, 1, {-3}), 0.0f, 0.0f, 1.0},
        // Directivities: (1 - b) + b cos for the source and the microphone.
        {"Studio", -1.67f, 1.0592537f, 20.0f, path (30.0f, 1, {1}, 0.2f, -0.5f), 0.5f, 0.25f, dBm3},
        {"Chamber", -1.69f, 1.4962357f, 20.0f, path (30.0f, 1, {4}), 0.0f, 0.0f, -1.0},
        // Scoring Stage A folds its room gain into the two branches; the result is the same.
        {"Scoring Stage A", -1.69f, 1.0592537f, 20.0f, path (40.0f, 2, {5, 7}), 0.0f, 0.0f,
         -1.0 * std::pow (10.0, 1.0 / 20.0) * -std::pow (10.0, -4.0 / 20.0)},
        // Early taps fade in by r^3: 10 ms in a 20 ms room gives 1/8, in the 30 ms Cathedral 1/27.
        {"Concert Hall A", -2.04f, 1.0592537f, 20.0f, path (distanceFor (10.0, -2.04f), 1, {2}), 0.0f, 0.0f,
         1.0},
        {"Cathedral", -1.67f, 1.0592537f, 30.0f, path (distanceFor (10.0, -1.67f), 1, {2}), 0.0f, 0.0f, 1.0},
        {"Opera", -1.58f, 1.1885022f, 20.0f, path (distanceFor (3.0, -1.58f), 2, {3, 9}), 0.0f, 0.0f,
         -1.5 * -std::pow (10.0, -1.0 / 20.0) * std::pow (10.0, -6.0 / 20.0)},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.room << " " << c.p.distance << " m order " << c.p.order);
        const auto taps = tapsOf (room (c.room), setOf ({c.p}, c.sd, c.md));
        ASSERT_EQ (taps.size(), 1u);

        const double delay = c.p.distance * msPerMetre + c.offsetMs;
        EXPECT_NEAR (taps[0].delay, delay, 1e-4);
        const double directivity = ((1 - c.sd) + c.sd * c.p.sourceCos) * ((1 - c.md) + c.md * c.p.micCos);
        const double r = std::min (1.0, delay / c.fadeMs);
        const double gain = 4.0 / c.p.distance / (1.0 + 0.2 * c.p.order) * directivity * c.wallFactor
                            * c.roomGain * r * r * r;
        EXPECT_NEAR (taps[0].gain, gain, 2e-6 * std::abs (gain) + 1e-9);
    }

    // The two fade examples, by their factors.
    const auto unfaded = 4.0 / distanceFor (10.0, -2.04f) / 1.2 * 1.0592537;
    EXPECT_NEAR (tapsOf (room ("Concert Hall A"), setOf ({path (distanceFor (10.0, -2.04f), 1, {2})}))[0].gain
                     / unfaded,
                 0.125, 1e-5);
    const auto unfadedCathedral = 4.0 / distanceFor (10.0, -1.67f) / 1.2 * 1.0592537;
    EXPECT_NEAR (tapsOf (room ("Cathedral"), setOf ({path (distanceFor (10.0, -1.67f), 1, {2})}))[0].gain
                     / unfadedCathedral,
                 0.037037041, 1e-5);
}

TEST (EarlyReflectionRule, PathsAreDroppedBeyondTheMaximumDelayAndBelowMinus70dBAndTheWalkStopsAtOrderThree)
{
    const auto& hall = room ("Concert Hall A");
    const float offset = -2.04f;
    const auto delayOf = [offset] (float d) { return (double) d * 2.9154518950437316 + (double) offset; };

    // The longest float distance whose delay is still within 300 ms, and the next one.
    float within = distanceFor (300.0, offset);
    while (delayOf (within) > 300.0)
        within = std::nextafter (within, 0.0f);
    while (delayOf (std::nextafter (within, 1000.0f)) <= 300.0)
        within = std::nextafter (within, 1000.0f);
    const float beyond = std::nextafter (within, 1000.0f);

    auto taps = tapsOf (hall, setOf ({path (beyond, 1, {1}), path (within, 1, {1}), path (12.0f, 1, {2})}));
    ASSERT_EQ (taps.size(), 2u);
    EXPECT_FLOAT_EQ (taps[0].delay, (float) delayOf (within));
    EXPECT_FLOAT_EQ (taps[1].delay, (float) delayOf (12.0f)); // order kept, not sorted

    // A figure-eight source turned sideways radiates nothing towards the wall: below -70 dB, dropped.
    taps = tapsOf (hall, setOf ({path (12.0f, 1, {1}, 0.0f), path (12.0f, 1, {1}, 0.001f)}, 1.0f));
    EXPECT_TRUE (taps.empty());

    // Order 3 ends the walk, whatever follows.
    taps = tapsOf (hall, setOf ({path (12.0f, 3, {1, 2, 3}), path (12.0f, 1, {1})}));
    EXPECT_TRUE (taps.empty());

    // No set, or only the direct path: one empty list.
    const auto none = hall.getDelays (nullptr, 0.0, 7);
    ASSERT_EQ (none.size(), 1u);
    EXPECT_TRUE (none.front().empty());
    EXPECT_TRUE (tapsOf (hall, setOf ({})).empty());
}

TEST (EarlyReflectionRule, WallTablesMatchTheRoomsSurfacesAndFreeFieldHasNoReflections)
{
    struct Case
    {
        const char* room;
        const char* table; // dB per surface, i = inverted
    };
    const Case cases[] = {
        {"Concert Hall A", "i0 0 0 0 i0 -4"},
        {"Concert Hall B", "-3 i0 i0 0 0 i0 0 i0 0 i0"},
        {"Scoring Stage A", "i-1 -2 0 -2 i-1 +1 +1 i-4 i+1"},
        {"Scoring Stage B", "i-4 -5 0 i-4 -5 i+3 -6"},
        {"Studio", "i0 -3 0 -3 i-3 i0 -5"},
        {"Chamber", "i0 -2 0 -2 i0 -4"},
        {"Opera", "i-3 -2 +1 i-1 -2 i-3 i-3 i-1 0 -6"},
        {"Church", "i0 -1 0 0 -1 -1 i0 0 -1 0 -1 -1 0 0 0 0 +2 -3"},
        {"Cathedral", "i0 0 0 0 i0 0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.room);
        const auto& r = room (c.room);
        const auto* rule = r.getEarlyReflectionRule();
        ASSERT_NE (rule, nullptr);
        const auto entries = juce::StringArray::fromTokens (c.table, false);
        EXPECT_EQ ((int) rule->wallTable.size(), entries.size());
        EXPECT_EQ (r.getRoomGeometry().getNumSurfaces(), entries.size());
        for (int k = 0; k < entries.size(); ++k)
        {
            const bool inverted = entries[k].startsWith ("i");
            const double dB = entries[k].trimCharactersAtStart ("i+").getDoubleValue();
            EXPECT_NEAR (rule->getWallCoefficient (k), (inverted ? -1 : 1) * std::pow (10.0, dB / 20.0), 1e-6)
                << "surface " << k;
        }
        EXPECT_EQ (rule->getWallCoefficient (entries.size()), 1.0f);
        EXPECT_EQ (rule->getWallCoefficient (-1), 1.0f);
    }

    const auto& freeField = ZolFreeField::instance;
    EXPECT_EQ (freeField.getEarlyReflectionRule(), nullptr);
    EXPECT_TRUE (freeField.getDelays (nullptr, 0.0, 0).empty());
    auto set = setOf ({path (10.0f, 1, {1}), path (12.0f, 2, {1, 2})});
    EXPECT_TRUE (freeField.getDelays (&set, 0.0, 0).empty());

    ReverbProcessorChannel channel ({48000, 2, 2, 256});
    room ("Church").setupReverb (channel, 0.0, 0, false);
    ASSERT_EQ (channel.getNumReflectors(), 1);
    EXPECT_EQ (channel.getRouting(), ReverbProcessorChannel::singleReflector);
    EXPECT_EQ (channel.getReflector (0)->getMultiDelay().getMaximumDelay(), 19680); // 410 ms
    EXPECT_EQ (channel.getReflector (0)->getWallFilter().getConvolver().getNumRows(), 100);
    freeField.setupReverb (channel, 0.0, 0, false);
    EXPECT_EQ (channel.getNumReflectors(), 0);
    EXPECT_EQ (channel.getRouting(), ReverbProcessorChannel::noReflector);
}
