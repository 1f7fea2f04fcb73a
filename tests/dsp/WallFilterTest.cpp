/*
 * Checks how reflection responses stored as 48 kHz WAV data are resampled, and how the wall
 * filter's convolver walks between two such responses. Helpers build WAV data in memory and
 * band-limited pulses whose peaks can still be found after resampling, so timing and level can be
 * checked at several rates. The WallFilter tests follow one order: initialize with a
 * configuration, setup with a ReflectionIR, then feed the convolver one impulse per block and
 * inspect each output block. The last test counts the process-wide tables that filters of one pair
 * and rate share.
 */
#include "dsp/WallFilter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** A 48 kHz mono float WAV file, as the built-in responses are stored. */
juce::MemoryBlock makeWav (const std::vector<float>& samples)
{
    // The inner scope destroys the writer, and with it the stream it owns, before the block is
    // returned, so the finished WAV data is in the block by then.
    juce::MemoryBlock block;
    {
        juce::WavAudioFormat wav;
        // One channel of 32-bit samples at 48 kHz, as the stored responses are written.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (block, false), 48000.0, 1, 32, {}, 0));
        const float* channels[] = {samples.data()};
        writer->writeFromFloatArrays (channels, 1, (int) samples.size());
    }
    return block;
}

/** A band-limited pulse (Hann-windowed sinc at 0.4 of the rate) centred on sample `at`. */
std::vector<float> pulseAt (int at, float gain = 1.0f)
{
    // Always 512 samples, so `at` must lie within 16..495 for all 33 written taps to stay in
    // range.
    std::vector<float> s (512, 0.0f);
    for (int n = -16; n <= 16; ++n)
    {
        // A sinc of 0.8 n has its zeros every 1.25 samples, which is a band limit at 0.4 of the
        // rate.
        const double x = 0.8 * n;
        const double sinc =
            n == 0 ? 1.0
                   : std::sin (juce::MathConstants<double>::pi * x) / (juce::MathConstants<double>::pi * x);
        // This Hann window reaches zero at n = ±17, just outside the 33 taps, so the pulse has no
        // hard edges.
        const double window = 0.5 + 0.5 * std::cos (juce::MathConstants<double>::pi * n / 17.0);
        s[(size_t) (at + n)] = gain * (float) (sinc * window);
    }
    return s;
}

// Returns the index of the largest magnitude in s[0..n); a tie keeps the earliest index, and n
// must be at least 1.
int peakIndex (const float* s, int n)
{
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (std::abs (s[i]) > std::abs (s[best]))
            best = i;
    return best;
}

// The sample rate comes first and the block size last; the two middle fields are 2 in every test
// here.
PlaybackConfiguration configAt (int rate, int block)
{
    return {rate, 2, 2, block};
}
} // namespace

TEST (ReflectionIR, ResamplesToTheLengthOfTheResponseAtTheNewRateAndZeroesTheRest)
{
    struct Case
    {
        int rate, length, resampled;
    };
    // 512 samples at 48 kHz last 10.67 ms; that many samples at the new rate, within the band's length.
    const Case cases[] = {{44100, 512, 470},   {48000, 512, 512},    {88200, 1024, 940},  {96000, 1024, 1024},
                          {96001, 2056, 1024}, {192000, 2056, 2048}, {384000, 2056, 2056}};

    // The left response is a constant 0.5, so the inside of its resampled form must stay 0.5; the
    // right one is a pulse at sample 98, used for timing.
    const std::vector<float> constant (512, 0.5f);
    const auto first = makeWav (constant);
    const auto second = makeWav (pulseAt (98));
    const ReflectionIR ir (first.getData(), (int) first.getSize(), second.getData(), (int) second.getSize(),
                           100);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        // Lengths grow by rate band and cap at 2056: 44100 and 48000 give 512, 88200 and 96000
        // give 1024, and 96001 already lands in the 2056 band.
        ASSERT_EQ (ReflectionIR::getLengthForSampleRate (c.rate), c.length);
        // Buffers of length + 8 are prefilled with 7, so any write at or past the length shows.
        std::vector<float> left ((size_t) c.length + 8, 7.0f), right ((size_t) c.length + 8, 7.0f);
        ir.getIRs (left.data(), right.data(), c.rate);

        // From the resampled length to the band's length the output must be zero; 512 × 44100 /
        // 48000 = 470.4 gives 470, and at 384000 the 4096 samples are capped at 2056.
        for (int i = c.resampled; i < c.length; ++i)
            ASSERT_EQ (left[(size_t) i], 0.0f) << i;
        EXPECT_EQ (left[(size_t) c.length], 7.0f); // nothing written past the length
        // For example 5 samples at 48000 and 33 at 384000 are left unchecked at each end.
        const int edge = 4 * c.rate / 48000 + 1; // the interpolator rings where the response starts and ends
        for (int i = edge; i < c.resampled - edge; ++i)
            ASSERT_NEAR (left[(size_t) i], 0.5f, 1e-4f) << i;

        // The pulse keeps its time, so a reflection's main peak stays where the room expects it.
        const double expectedPeak = 98.0 * c.rate / 48000.0;
        // At 44100 the peak belongs at 98 × 44100 / 48000 ≈ 90.0, and may be off by one sample.
        EXPECT_NEAR (peakIndex (right.data(), c.length), expectedPeak, 1.0);
    }
}

TEST (WallFilter, WalksOneTableRowPerBlockBetweenTheTwoResponses)
{
    // Rows interpolate linearly from a to b; with one impulse per transform block, each output block is
    // the time response of the row used: a + (b - a) r / 99.
    std::vector<float> a = pulseAt (40), b = pulseAt (41, 0.5f);
    // Past sample 100, where a is zero, b gets a decaying sine, so the difference b − a used below
    // also weighs this tail.
    for (int i = 100; i < 300; ++i)
        b[(size_t) i] = 0.1f * std::sin (0.3f * (float) i) * std::exp (-0.01f * (float) (i - 100));
    const auto wavA = makeWav (a), wavB = makeWav (b);

    WallFilter filter;
    filter.initialize (configAt (48000, 512)); // whole half blocks: the convolver starts at 0
    filter.setup (
        ReflectionIR (wavA.getData(), (int) wavA.getSize(), wavB.getData(), (int) wavB.getSize(), 100));
    auto& convolver = filter.getConvolver();
    // The 48 kHz band uses 1024-point transforms, so 512-sample blocks are half transform blocks.
    ASSERT_EQ (convolver.getFFTSize(), 1024);
    ASSERT_EQ (convolver.getNumRows(), 100);

    // Squared norm of b − a over the first 512 samples: the divisor that turns a projection into a
    // fraction of the row range.
    double norm = 0.0;
    for (int i = 0; i < 512; ++i)
        norm += (double) (b[(size_t) i] - a[(size_t) i]) * (b[(size_t) i] - a[(size_t) i]);

    std::vector<float> in (512, 0.0f), out (512);
    // The input is never changed again, so every block starts with one unit impulse.
    in[0] = 1.0f;
    int previous = -1;
    bool movedAway = false;
    for (int block = 0; block < 300; ++block)
    {
        // processAdd adds into out, so out is zeroed first to see this block's response alone.
        std::fill (out.begin(), out.end(), 0.0f);
        convolver.processAdd (in.data(), out.data(), 512);
        if (block == 0)
        {
            for (auto v : out)
                ASSERT_EQ (v, 0.0f); // latency of half the FFT size
            continue;
        }

        double projection = 0.0;
        for (int i = 0; i < 512; ++i)
            projection += (double) (out[(size_t) i] - a[(size_t) i]) * (b[(size_t) i] - a[(size_t) i]);
        // Output equal to a gives 0, output equal to b gives 99; halfway between gives 49.5.
        const double position = 99.0 * projection / norm;
        const int row = juce::roundToInt (position);
        // The fraction must lie within 0.002 of a whole row: each block uses one row, not a blend
        // of two.
        ASSERT_NEAR (position, row, 2e-3) << "block " << block;
        for (int i = 0; i < 512; ++i)
        {
            const float expected = a[(size_t) i] + (b[(size_t) i] - a[(size_t) i]) * (float) row / 99.0f;
            ASSERT_NEAR (out[(size_t) i], expected, 2e-5f) << "block " << block << " sample " << i;
        }

        // The first checked block may use row 0 or 1; after that, consecutive blocks use rows at
        // most one apart.
        if (previous < 0)
            EXPECT_LE (row, 1); // the walk starts at row 0
        else
            ASSERT_LE (std::abs (row - previous), 1);
        // The walk must pass row 10 within the 299 checked blocks, so a walk that stays near row 0
        // fails.
        movedAway = movedAway || row > 10;
        previous = row;
    }
    EXPECT_TRUE (movedAway);
}

TEST (WallFilter, IdenticalResponsesGiveATimeInvariantFilterInEveryBand)
{
    const auto wav = makeWav (pulseAt (60));
    // 96000 and 96001 lie on either side of a band edge, so both of their transform sizes are run.
    for (int rate : {44100, 48000, 96000, 96001})
    {
        SCOPED_TRACE (rate);
        const int fftSize = WallFilter::getFFTSizeForSampleRate (rate);
        const int half = fftSize / 2;
        WallFilter filter;
        // The block is half the FFT size, so each call is one transform block and the impulse
        // repeats every block.
        filter.initialize (configAt (rate, half));
        filter.setup (
            ReflectionIR (wav.getData(), (int) wav.getSize(), wav.getData(), (int) wav.getSize(), 100));
        ASSERT_EQ (filter.getConvolver().getFFTSize(), fftSize);

        std::vector<float> in ((size_t) half, 0.0f), out ((size_t) half), first;
        in[0] = 1.0f;
        for (int block = 0; block < 40; ++block)
        {
            std::fill (out.begin(), out.end(), 0.0f);
            filter.getConvolver().processAdd (in.data(), out.data(), half);
            // Block 0 holds only latency and is skipped; block 1 is the reference that every later
            // block must match within 1e-6.
            if (block == 1)
                first = out;
            else if (block > 1)
                for (int i = 0; i < half; ++i)
                    ASSERT_NEAR (out[(size_t) i], first[(size_t) i], 1e-6f);
        }
        // The pulse at 60 at 48 kHz must land at 60 × rate / 48000, e.g. 120 at 96000.
        EXPECT_NEAR (peakIndex (first.data(), half), 60.0 * rate / 48000.0, 1.0);
    }
}

TEST (WallFilter, FiltersOfOnePairAndRateShareOneTable)
{
    const auto wavA = makeWav (pulseAt (30)), wavB = makeWav (pulseAt (31));
    const ReflectionIR ir (wavA.getData(), (int) wavA.getSize(), wavB.getData(), (int) wavB.getSize(), 100);
    // The count is process-wide, so every check is made against its value on entry.
    const int before = WallFilter::getNumSharedTables();
    {
        WallFilter one, two, other;
        one.initialize (configAt (48000, 256));
        two.initialize (configAt (48000, 128));
        other.initialize (configAt (96000, 256));
        one.setup (ir);
        two.setup (ir);
        // one and two differ only in block size and share one table; other at 96000 needs a second
        // one.
        EXPECT_EQ (WallFilter::getNumSharedTables(), before + 1);
        other.setup (ir);
        EXPECT_EQ (WallFilter::getNumSharedTables(), before + 2);

        // A new band drops the old table; the filter takes the one of its new rate at the next setup.
        two.initialize (configAt (96000, 128));
        // After initialize at the new rate, and before setup, the convolver has no rows.
        EXPECT_EQ (two.getConvolver().getNumRows(), 0);
        two.setup (ir);
        // two now uses the 96000 table that other already holds, and one still holds the 48000
        // table, so the count is unchanged.
        EXPECT_EQ (WallFilter::getNumSharedTables(), before + 2);
        EXPECT_EQ (two.getConvolver().getNumRows(), 100);
    }
    // Once the three filters are destroyed, the count is back to its value on entry.
    EXPECT_EQ (WallFilter::getNumSharedTables(), before);
}
