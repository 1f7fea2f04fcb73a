#include "dsp/MultiDelay.h"
#include "dsp/WideRegisters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

// Counts allocations made by the thread that asks for it, so that a test can show that the audio-thread
// side of the multi-tap delay never allocates.
namespace
{
thread_local bool countingAllocations = false;
std::atomic<int> allocationsCounted{0};
} // namespace

#if LUMARIS_SANITIZED
// The sanitizer's runtime brings its own operator new, which a second one would clash with; its
// allocator reports every allocation to a hook instead.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));
namespace
{
void countAllocation (const volatile void*, std::size_t)
{
    if (countingAllocations)
        ++allocationsCounted;
}
void ignoreFree (const volatile void*) {}
const int allocationHookInstalled = __sanitizer_install_malloc_and_free_hooks (countAllocation, ignoreFree);
} // namespace
#else
void* operator new (std::size_t size)
{
    if (countingAllocations)
        ++allocationsCounted;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
#endif

namespace
{
DelayMatrix taps (std::initializer_list<DelayMatrix::Tap> list)
{
    DelayMatrix m;
    for (const auto& t : list)
        m.add (t.delay, t.gain);
    return m;
}

struct Rig
{
    Rig (int rate, int block, int maxDelay, bool equalPower)
    {
        delay.initialize ({rate, 2, 2, block});
        delay.setMaximumDelay (maxDelay);
        delay.setFadeMode (equalPower);
    }

    /** Runs `length` samples of in through the delay in blocks of `block` samples. */
    std::vector<float> run (const std::vector<float>& in, int block)
    {
        std::vector<float> out (in.size(), 0.0f);
        for (size_t start = 0; start < in.size(); start += (size_t) block)
            delay.process (in.data() + start, out.data() + start,
                           juce::jmin (block, (int) (in.size() - start)));
        return out;
    }

    MultiDelay delay;
};
} // namespace

TEST (MultiDelay, TapsPlaceEachImpulseAtItsDelayAcrossTheRingsEnd)
{
    struct Case
    {
        int configuredBlock, block;
    };
    const Case cases[] = {{64, 64}, {64, 17}, {512, 512}, {128, 100}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.block << " of " << c.configuredBlock);
        Rig rig (48000, c.configuredBlock, 1000, false);
        EXPECT_EQ (rig.delay.getRingLength(), (1000 / c.configuredBlock + 2) * c.configuredBlock);
        rig.delay.setDelayMatrix (taps ({{0, 1.0f}, {300, -0.5f}, {1000, 0.25f}}));
        rig.delay.reset(); // installs at once

        // Impulses late enough that the ring has wrapped several times; the same maximum again keeps it.
        std::vector<float> in (6000, 0.0f);
        in[2500] = 1.0f;
        in[4321] = 2.0f;
        rig.delay.setMaximumDelay (1000);
        const auto out = rig.run (in, c.block);
        for (int i = 0; i < (int) out.size(); ++i)
        {
            float expected = 0.0f;
            for (auto [at, amp] : {std::pair{2500, 1.0f}, std::pair{4321, 2.0f}})
            {
                expected += i == at ? amp : 0.0f;
                expected += i == at + 300 ? -0.5f * amp : 0.0f;
                expected += i == at + 1000 ? 0.25f * amp : 0.0f;
            }
            ASSERT_EQ (out[(size_t) i], expected) << "sample " << i;
        }
    }
}

TEST (MultiDelay, ManyTapsOnNoiseSumToTheDelayedSignals)
{
    // More taps than are summed in one go, with delays of every alignment, on blocks that do not divide
    // the ring.
    std::vector<std::pair<int, float>> list;
    for (int k = 0; k < 45; ++k)
        list.push_back ({k * 53 % 1000, 0.01f * (float) (k + 1) * (k % 2 == 0 ? 1.0f : -1.0f)});

    Rig rig (48000, 128, 1000, false);
    DelayMatrix matrix;
    for (const auto& [d, g] : list)
        matrix.add (d, g);
    rig.delay.setDelayMatrix (matrix);
    rig.delay.reset();

    juce::Random random (7);
    std::vector<float> in (5000);
    for (auto& x : in)
        x = random.nextFloat() * 2.0f - 1.0f;
    const auto out = rig.run (in, 100);

    for (int i = 0; i < (int) out.size(); ++i)
    {
        double expected = 0.0;
        for (const auto& [d, g] : list)
            expected += i >= d ? (double) g * in[(size_t) (i - d)] : 0.0;
        ASSERT_NEAR (out[(size_t) i], expected, 1.0e-5) << "sample " << i;
    }
}

TEST (MultiDelay, EqualPowerCrossFadeLastsPointFourSeconds)
{
    for (auto [rate, length] : {std::pair{48000, 19200}, std::pair{44100, 17640}})
    {
        SCOPED_TRACE (rate);
        Rig rig (rate, 256, 100, true);
        EXPECT_EQ (rig.delay.getFadeLength(), length);
        rig.delay.setDelayMatrix (taps ({{0, 1.0f}}));
        rig.delay.reset();

        // Old set: gain 1; new set: gain 0 on the same signal, so the output is the fade-out curve itself.
        rig.delay.setDelayMatrix (taps ({{0, 0.0f}}));
        const auto out = rig.run (std::vector<float> ((size_t) length + 1024, 1.0f), 256);
        for (int i = 0; i < length; ++i)
            ASSERT_NEAR (out[(size_t) i], std::sqrt (1.0 - (double) i / length), 1e-5) << i;
        for (size_t i = (size_t) length; i < out.size(); ++i)
            ASSERT_EQ (out[i], 0.0f) << i;

        // And in: the new set rises as sqrt (t); powers of the two add to one at every sample.
        rig.delay.setDelayMatrix (taps ({{0, 1.0f}}));
        const auto in = rig.run (std::vector<float> ((size_t) length + 1024, 1.0f), 256);
        for (int i = 0; i < length; ++i)
        {
            const double fadeOut = std::sqrt (1.0 - (double) i / length);
            ASSERT_NEAR ((double) in[(size_t) i] * in[(size_t) i] + fadeOut * fadeOut, 1.0, 1e-5) << i;
        }
        EXPECT_EQ (in.back(), 1.0f);
    }
}

TEST (MultiDelay, WithoutMorphingTheOldSetFadesOutInOneBlockAndTheNewInTheNext)
{
    const int block = 64;
    Rig rig (48000, block, 100, false);
    EXPECT_EQ (rig.delay.getFadeLength(), 2 * block);
    rig.delay.setDelayMatrix (taps ({{0, 1.0f}}));
    rig.delay.reset();
    rig.delay.setDelayMatrix (taps ({{0, 2.0f}}));

    const auto out = rig.run (std::vector<float> (4 * block, 1.0f), block);
    for (int i = 0; i < block; ++i)
    {
        ASSERT_NEAR (out[(size_t) i], std::sqrt (1.0 - (double) i / block), 1e-6) << i;
        ASSERT_NEAR (out[(size_t) (block + i)], 2.0 * std::sqrt ((double) i / block), 1e-6) << i;
        ASSERT_EQ (out[(size_t) (2 * block + i)], 2.0f);
    }
    EXPECT_EQ (rig.delay.getFadeSamplesLeft(), -1);
    EXPECT_EQ (rig.delay.getCurrentDelayMatrix().taps.front().gain, 2.0f);
}

TEST (MultiDelay, ASetHandedOverDuringAFadeWaitsAndTheLatestOneWins)
{
    const int block = 64;
    Rig rig (48000, block, 100, false);
    rig.delay.setDelayMatrix (taps ({{0, 1.0f}}));
    rig.delay.reset();

    std::vector<float> ones ((size_t) block, 1.0f);
    rig.delay.setDelayMatrix (taps ({{0, 2.0f}}));
    rig.run (ones, block); // fading out the old set
    rig.delay.setDelayMatrix (taps ({{0, 3.0f}}));
    rig.delay.setDelayMatrix (taps ({{0, 4.0f}}));

    std::vector<float> gains;
    for (int b = 0; b < 8; ++b)
        gains.push_back (rig.run (ones, block).back());
    // Second half of the first fade (into 2), installed; then a fade out of 2 and into 4 - never 3.
    EXPECT_NEAR (gains[0], 2.0f * std::sqrt (63.0f / 64.0f), 1e-5f);
    EXPECT_NEAR (gains[1], 2.0f * std::sqrt (1.0f / 64.0f), 1e-5f);
    EXPECT_NEAR (gains[2], 4.0f * std::sqrt (63.0f / 64.0f), 1e-5f);
    for (size_t b = 3; b < gains.size(); ++b)
        EXPECT_EQ (gains[b], 4.0f);
}

TEST (MultiDelay, CrossFadesToLargerTapSetsWithoutAllocating)
{
    // The counter itself sees an allocation.
    countingAllocations = true;
    allocationsCounted = 0;
    void* volatile probe = ::operator new (64);
    countingAllocations = false;
    ::operator delete (probe);
    ASSERT_EQ (allocationsCounted.load(), 1);

    Rig rig (48000, 128, 14880, true);
    std::vector<float> in (128), out (128);
    for (int i = 0; i < 128; ++i)
        in[(size_t) i] = std::sin (0.1f * (float) i);

    int expectedTaps = 0;
    for (int round = 1; round <= 6; ++round)
    {
        // Each set larger than any before: 40, 80, ... taps (the storage starts with room for 10).
        DelayMatrix set;
        for (int t = 0; t < 40 * round; ++t)
            set.add ((t * 97) % 14000, 0.01f);
        rig.delay.setDelayMatrix (set); // message thread: may grow its own slot
        expectedTaps = 40 * round;

        countingAllocations = true;
        allocationsCounted = 0;
        for (int b = 0; b < 200; ++b) // 25600 samples: the whole 19200-sample fade and its installation
            rig.delay.process (in.data(), out.data(), 128);
        countingAllocations = false;
        EXPECT_EQ (allocationsCounted.load(), 0) << "round " << round;
    }
    EXPECT_EQ ((int) rig.delay.getCurrentDelayMatrix().taps.size(), expectedTaps);
}

TEST (MultiDelay, AnEmptySetAddsNothing)
{
    Rig rig (48000, 64, 100, true);
    std::vector<float> in (64, 1.0f), out (64, 0.5f);
    rig.delay.process (in.data(), out.data(), 64);
    for (auto v : out)
        ASSERT_EQ (v, 0.5f);
}

TEST (MultiDelay, DelaysOfOneModeRateAndBlockSizeShareOneFadeTable)
{
    const int before = MultiDelay::getNumSharedFadeTables();
    {
        Rig a (96000, 512, 1000, true), b (96000, 512, 50, true);
        ASSERT_NE (a.delay.getFadeInTable(), nullptr);
        EXPECT_EQ (a.delay.getFadeInTable(), b.delay.getFadeInTable());
        EXPECT_EQ (MultiDelay::getNumSharedFadeTables(), before + 1);

        // Another rate, block size or mode gets a table of its own, with its own fade length.
        struct Case
        {
            int rate, block;
            bool equalPower;
            int fadeLength;
        };
        const Case others[] = {
            {48000, 512, true, 19200}, {96000, 128, true, 38400}, {96000, 512, false, 1024}};
        for (const auto& c : others)
        {
            SCOPED_TRACE (testing::Message() << c.rate << " " << c.block << " " << c.equalPower);
            Rig other (c.rate, c.block, 1000, c.equalPower);
            EXPECT_NE (other.delay.getFadeInTable(), a.delay.getFadeInTable());
            EXPECT_EQ (other.delay.getFadeLength(), c.fadeLength);
            EXPECT_EQ (MultiDelay::getNumSharedFadeTables(), before + 2);
        }
        EXPECT_EQ (MultiDelay::getNumSharedFadeTables(), before + 1); // freed with its last delay

        // Switching one delay's mode leaves the other on the shared table, with its fade unchanged.
        b.delay.setFadeMode (false);
        EXPECT_NE (b.delay.getFadeInTable(), a.delay.getFadeInTable());
        EXPECT_EQ (b.delay.getFadeLength(), 1024);
        EXPECT_EQ (a.delay.getFadeLength(), 38400);
        EXPECT_EQ (MultiDelay::getNumSharedFadeTables(), before + 2);
    }
    EXPECT_EQ (MultiDelay::getNumSharedFadeTables(), before);
}
