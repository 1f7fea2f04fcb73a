#include "engine/ReverbProcessor.h"
#include "engine/SoundSourceRenderBuffer.h"
#include "rooms/ZolConcertHallA.h"
#include "rooms/ZolFreeField.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int rate = 48000, block = 256;

std::unique_ptr<ReflectionRenderSet> setWithReflection (float distance, int wall)
{
    auto set = std::make_unique<ReflectionRenderSet>();
    ReflectionPath direct, reflection;
    direct.distance = 3.0f;
    reflection.distance = distance;
    reflection.sourceCos = reflection.micCos = 1.0f;
    reflection.order = 1;
    reflection.walls[0] = wall;
    set->paths = {direct, reflection};
    return set;
}

std::unique_ptr<SoundSourceRenderBuffer> frameOf (const ZolRoom& room, int numSets, float distance = 10.0f,
                                                  int wall = 1)
{
    auto frame = std::make_unique<SoundSourceRenderBuffer>();
    frame->room = &room;
    frame->erMorphing = true;
    for (int i = 0; i < numSets; ++i)
        frame->renderSets.push_back (setWithReflection (distance, wall));
    return frame;
}

/** Runs an impulse (at sample `at`) through channel 0 and returns the output. */
std::vector<float> impulseThrough (ReverbProcessor& processor, int length, int at = 0)
{
    std::vector<float> in ((size_t) length, 0.0f), out ((size_t) length, 0.0f);
    in[(size_t) at] = 1.0f;
    for (int start = 0; start < length; start += block)
        processor.process (0, in.data() + start, out.data() + start, block);
    return out;
}

int peakIndex (const std::vector<float>& s)
{
    int best = 0;
    for (int i = 1; i < (int) s.size(); ++i)
        if (std::abs (s[(size_t) i]) > std::abs (s[(size_t) best]))
            best = i;
    return best;
}
} // namespace

TEST (ReverbProcessorChannel, TapsComeEarlyByTheWallFiltersLatencyInMultiplesOfFour)
{
    struct Case
    {
        float delayMs;
        int sampleRate, expected;
    };
    const Case cases[] = {
        {20.0f, 48000, 448},        // 960 samples less 512
        {27.114519f, 48000, 788},   // 1301 - 512 = 789, down to 788
        {27.114519f, 44100, 684},   // 1196 - 512
        {27.114519f, 96000, 1576},  // 2603 - 1024 = 1579
        {27.114519f, 192000, 3148}, // 5206 - 2056 = 3150
        {5.0f, 48000, 0},           // shorter than the latency: as early as possible
        {0.0f, 96000, 0},
    };
    for (const auto& c : cases)
    {
        const int tap = ReverbProcessorChannel::tapDelayForReflection (
            c.delayMs, c.sampleRate, WallFilter::getFFTSizeForSampleRate (c.sampleRate));
        EXPECT_EQ (tap, c.expected) << c.delayMs << " ms at " << c.sampleRate;
        EXPECT_EQ (tap % 4, 0);
    }
}

TEST (ReverbProcessor, AReflectionArrivesAtItsGeometricDelayWithTheWallsSign)
{
    for (int wall : {1, 0})
    {
        SCOPED_TRACE (wall);
        ReverbProcessor processor;
        processor.initialize ({rate, 2, 2, block});
        processor.initializeRenderSetup (*frameOf (ZolConcertHallA::instance, 1, 10.0f, wall));
        ASSERT_EQ (processor.getNumChannels(), 1);
        auto* channel = processor.getChannel (0);
        EXPECT_EQ (channel->getReflector (0)->getMultiDelay().getMaximumDelay(), 14880); // 310 ms
        EXPECT_EQ (channel->getReflector (0)->getMultiDelay().getFadeLength(), 19200);   // morphing on

        // 10 m at 343 m/s; the tap and the wall filter's latency and peak land within a few samples of
        // it (the tap is rounded down to a multiple of 4).
        const auto out = impulseThrough (processor, 4096);
        const double geometric = 10.0 / 343.0 * rate;
        const int peak = peakIndex (out);
        EXPECT_GE (peak, geometric - 5.0);
        EXPECT_LE (peak, geometric + 2.0);
        const float sign = wall == 0 ? -1.0f : 1.0f;
        // Gain 0.353 times the wall response's main peak (between 0.4 and 0.6).
        EXPECT_GT (sign * out[(size_t) peak], 0.353f * 0.4f);
        EXPECT_LT (sign * out[(size_t) peak], 0.353f * 0.6f);
        for (int i = 0; i < juce::roundToInt (geometric) - 30; ++i)
            ASSERT_LT (std::abs (out[(size_t) i]), 1e-6f) << i;
    }
}

TEST (ReverbProcessor, RenderSetupsBuildKeepAndDropChannelsAndDiffusors)
{
    ReverbProcessor processor;
    processor.initialize ({rate, 2, 2, block});

    auto frame = frameOf (ZolConcertHallA::instance, 2);
    frame->removeTransients = true;
    processor.initializeRenderSetup (*frame);
    ASSERT_EQ (processor.getNumChannels(), 2);
    auto* first = processor.getChannel (0);
    auto* diffusor = first->getDiffusor();
    ASSERT_NE (diffusor, nullptr);
    EXPECT_NE (processor.getChannel (1)->getDiffusor(), nullptr);

    // Same number of sets: channels and diffusors kept; the diffusor delays every reflection by its
    // own latency too.
    processor.initializeRenderSetup (*frame);
    EXPECT_EQ (processor.getChannel (0), first);
    EXPECT_EQ (first->getDiffusor(), diffusor);
    const auto diffused = impulseThrough (processor, 4096);
    EXPECT_GT (peakIndex (diffused), 10.0 / 343.0 * rate + 512 - 8);

    frame->removeTransients = false;
    processor.initializeRenderSetup (*frame);
    EXPECT_EQ (first->getDiffusor(), nullptr);

    // Another number of sets rebuilds; a channel beyond the frame's sets gets no taps.
    processor.initializeRenderSetup (*frameOf (ZolConcertHallA::instance, 3));
    ASSERT_EQ (processor.getNumChannels(), 3);
    auto twoSets = frameOf (ZolConcertHallA::instance, 2);
    processor.getChannel (2)->handleNewRenderFrame (*twoSets, 2);
    processor.releaseResources();
    EXPECT_TRUE (
        processor.getChannel (2)->getReflector (0)->getMultiDelay().getCurrentDelayMatrix().taps.empty());
    EXPECT_EQ (
        processor.getChannel (1)->getReflector (0)->getMultiDelay().getCurrentDelayMatrix().taps.size(), 1u);

    // A larger block from the host: channels sized for the old one are dropped, not overrun.
    processor.initialize ({rate, 2, 2, 2 * block});
    EXPECT_EQ (processor.getNumChannels(), 0);
    processor.initializeRenderSetup (*frame);
    EXPECT_EQ (processor.getNumChannels(), 2);

    // Early reflections off: no channels, nothing added.
    frame->setup.earlyReflectionsOn = false;
    processor.initializeRenderSetup (*frame);
    EXPECT_EQ (processor.getNumChannels(), 0);
    for (auto v : impulseThrough (processor, 2048))
        ASSERT_EQ (v, 0.0f);
}

TEST (ReverbProcessor, FreeFieldHasChannelsWithoutReflectors)
{
    ReverbProcessor processor;
    processor.initialize ({rate, 2, 2, block});
    processor.initializeRenderSetup (*frameOf (ZolFreeField::instance, 2));
    ASSERT_EQ (processor.getNumChannels(), 2);
    EXPECT_EQ (processor.getChannel (0)->getNumReflectors(), 0);
    EXPECT_EQ (processor.getChannel (0)->getRouting(), ReverbProcessorChannel::noReflector);
    for (auto v : impulseThrough (processor, 2048))
        ASSERT_EQ (v, 0.0f);
}

TEST (ReverbProcessor, MovedSourcesCrossFadeToTheNewTapsAtEqualPower)
{
    ReverbProcessor processor;
    processor.initialize ({rate, 2, 2, block});
    processor.initializeRenderSetup (*frameOf (ZolConcertHallA::instance, 1, 10.0f, 1));

    // A new frame with the reflection off the inverting wall. Half way through the 0.4 s fade both taps
    // weigh sqrt (1/2), so an impulse read by them at that moment cancels; a quarter of the way in it
    // does not.
    processor.handleNewRenderFrame (*frameOf (ZolConcertHallA::instance, 1, 10.0f, 0));
    const int tap = 788, halfWay = 9600;
    std::vector<float> silence (block, 0.0f), out (block);
    const int blocksBefore = (halfWay - tap) / block;
    for (int b = 0; b < blocksBefore; ++b)
        processor.process (0, silence.data(), out.data(), block);
    const auto mid = impulseThrough (processor, 4096, halfWay - tap - blocksBefore * block);
    for (auto v : mid)
        ASSERT_LT (std::abs (v), 1e-4f);

    ReverbProcessor early;
    early.initialize ({rate, 2, 2, block});
    early.initializeRenderSetup (*frameOf (ZolConcertHallA::instance, 1, 10.0f, 1));
    early.handleNewRenderFrame (*frameOf (ZolConcertHallA::instance, 1, 10.0f, 0));
    const auto quarter = impulseThrough (early, 8192, 4800 - tap);
    const double expected = 0.35308456 * (std::sqrt (0.75) - std::sqrt (0.25)); // before the wall response
    EXPECT_NEAR (std::abs (quarter[(size_t) peakIndex (quarter)]), expected * 0.5, expected * 0.15);
}
