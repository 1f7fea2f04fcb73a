/*
 * Reads the embedded impulse-response WAV resources through JUCE's WAV reader and checks their
 * format and shape. Each room has a pair of wall responses whose main peak sits at the room's
 * offset, with almost nothing before it and a decaying tail that differs between the two. The two
 * diffusors must be dense, of unit energy, spectrally flat and nearly uncorrelated.
 * readThroughJuce asserts the shared format (mono, 48 kHz, 512 samples, 32-bit float) and returns
 * the samples.
 */
#include "BinaryData.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
struct Resource
{
    const char* name;
    const char* data;
    int size;
};

// The reader takes ownership of the stream, and the stream reads the embedded bytes in place
// without copying them.
std::vector<float> readThroughJuce (const Resource& r, juce::StringPairArray* metadata = nullptr)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (r.data, (size_t) r.size, false), true));
    // An unreadable resource yields an empty vector; the callers' size assertions then fail.
    if (reader == nullptr)
        return {};

    EXPECT_EQ (reader->numChannels, 1u) << r.name;
    EXPECT_EQ (reader->sampleRate, 48000.0) << r.name;
    EXPECT_EQ (reader->lengthInSamples, 512) << r.name;
    EXPECT_EQ (reader->bitsPerSample, 32u) << r.name;
    EXPECT_TRUE (reader->usesFloatingPointData) << r.name;
    if (metadata != nullptr)
        *metadata = reader->metadataValues;

    juce::AudioBuffer<float> buffer (1, 512);
    reader->read (&buffer, 0, 512, 0, true, false);
    return {buffer.getReadPointer (0), buffer.getReadPointer (0) + 512};
}

// Returns the first index of the largest magnitude, so ties keep the earlier sample; it returns 0
// for an empty vector.
int largestMagnitudeAt (const std::vector<float>& s)
{
    int best = 0;
    for (int i = 1; i < (int) s.size(); ++i)
        if (std::abs (s[(size_t) i]) > std::abs (s[(size_t) best]))
            best = i;
    return best;
}

// Builds the display name and the BinaryData pointer and size from the same id, so they cannot
// disagree.
#define RESOURCE(id)                                                                                         \
    Resource                                                                                                 \
    {                                                                                                        \
#id, BinaryData::id##_wav, BinaryData::id##_wavSize                                                  \
    }

struct RoomPair
{
    Resource first, second;
    double offsetMs; // the room's rule places every tap this much early
};

// Offsets are in milliseconds; at 48 samples per ms, 2.04 ms is 97.92 samples, which is why hall
// A's peak is pinned below to 97 or 98.
const RoomPair roomPairs[] = {
    {RESOURCE (ConcertHallA_1), RESOURCE (ConcertHallA_2), 2.04},
    {RESOURCE (ConcertHallB_1), RESOURCE (ConcertHallB_2), 0.46},
    {RESOURCE (ScoringStageA_1), RESOURCE (ScoringStageA_2), 1.69},
    {RESOURCE (ScoringStageB_1), RESOURCE (ScoringStageB_2), 1.65},
    {RESOURCE (Studio_1), RESOURCE (Studio_2), 1.67},
    {RESOURCE (Chamber_1), RESOURCE (Chamber_2), 1.69},
    {RESOURCE (Opera_1), RESOURCE (Opera_2), 1.58},
    {RESOURCE (Church_1), RESOURCE (Church_2), 1.58},
    {RESOURCE (Cathedral_1), RESOURCE (Cathedral_2), 1.67},
};

// Sum of squared samples from index from to the end.
double energy (const std::vector<float>& s, int from = 0)
{
    double e = 0.0;
    for (size_t i = (size_t) from; i < s.size(); ++i)
        e += (double) s[i] * s[i];
    return e;
}
} // namespace

TEST (ImpulseResponseFiles, WallPairsPeakWhereTheRoomOffsetTakesTheTapAndDifferInTheirTails)
{
    for (const auto& pair : roomPairs)
    {
        SCOPED_TRACE (pair.first.name);
        juce::StringPairArray metadata;
        const auto a = readThroughJuce (pair.first, &metadata);
        EXPECT_EQ (metadata["fxName"], juce::String (pair.first.name));
        const auto b = readThroughJuce (pair.second);
        ASSERT_EQ (a.size(), 512u);
        ASSERT_EQ (b.size(), 512u);

        for (size_t i = 0; i < 512; ++i)
        {
            ASSERT_TRUE (std::isfinite (a[i]) && std::isfinite (b[i])) << "sample " << i;
            ASSERT_LT (std::abs (a[i]), 1.0f);
            ASSERT_LT (std::abs (b[i]), 1.0f);
        }

        // The main peak, positive, within 0.04 ms of the room's offset; the two at most a sample apart.
        const int peakA = largestMagnitudeAt (a), peakB = largestMagnitudeAt (b);
        // The tolerance is 0.04 ms × 48 = 1.92 samples on either side of the target.
        const double target = pair.offsetMs * 48.0;
        EXPECT_LE (std::abs (peakA - target), 0.04 * 48.0) << peakA;
        EXPECT_LE (std::abs (peakB - target), 0.04 * 48.0) << peakB;
        EXPECT_LE (std::abs (peakA - peakB), 1);
        EXPECT_GT (a[(size_t) peakA], 0.3f);
        EXPECT_GT (b[(size_t) peakB], 0.3f);

        // Nothing much before the band-limited peak; a tail after it that decays and differs between
        // the two, so that the wall filter's walk between them changes the colour.
        EXPECT_LT (energy (std::vector<float> (a.begin(), a.begin() + juce::jmax (0, peakA - 17))), 1e-9);
        // The tail starts 17 samples after the peak, beyond the peak's band-limited spread.
        const double tailA = energy (a, peakA + 17), tailB = energy (b, peakB + 17);
        EXPECT_GT (tailA, 0.01 * energy (a));
        EXPECT_LT (tailA, energy (a));
        // From sample 400, about 8.3 ms, less than 1% of the tail's energy remains.
        EXPECT_LT (energy (a, 400), 0.01 * tailA);
        double difference = 0.0;
        for (size_t i = 0; i < 512; ++i)
            difference += (double) (a[i] - b[i]) * (a[i] - b[i]);
        EXPECT_GT (difference, 0.05 * energy (a));

        // A wall keeps the low frequencies: DC gain 1.
        double dcA = 0.0;
        for (auto v : a)
            dcA += v;
        // The DC gain is the plain sum of the samples.
        EXPECT_NEAR (dcA, 1.0, 1e-3);
    }

    // The two halls that are pinned to the sample.
    const auto hallA = readThroughJuce (roomPairs[0].first), hallA2 = readThroughJuce (roomPairs[0].second);
    const auto hallB = readThroughJuce (roomPairs[1].first), hallB2 = readThroughJuce (roomPairs[1].second);
    for (int p : {largestMagnitudeAt (hallA), largestMagnitudeAt (hallA2)})
        EXPECT_TRUE (p == 97 || p == 98) << p;
    // 0.46 ms × 48 = 22.08 samples, so hall B's peak must be at 21 or 22.
    for (int p : {largestMagnitudeAt (hallB), largestMagnitudeAt (hallB2)})
        EXPECT_TRUE (p == 21 || p == 22) << p;
}

TEST (ImpulseResponseFiles, DiffusorsAreDenseFlatUnitEnergyAndDifferent)
{
    const Resource diffusors[] = {RESOURCE (Diffusor_1), RESOURCE (Diffusor_2)};
    std::vector<float> responses[2];
    for (int d = 0; d < 2; ++d)
    {
        SCOPED_TRACE (diffusors[d].name);
        juce::StringPairArray metadata;
        const auto s = readThroughJuce (diffusors[d], &metadata);
        ASSERT_EQ (s.size(), 512u);
        EXPECT_EQ (metadata["fxName"], juce::String (diffusors[d].name));
        for (auto v : s)
            ASSERT_TRUE (std::isfinite (v));
        EXPECT_NEAR (energy (s), 1.0, 1e-4);
        // 240 samples is 5 ms at 48 kHz.
        EXPECT_GT (energy (std::vector<float> (s.begin(), s.begin() + 240)), 0.95); // within 5 ms

        // Dense: no single sample carries much of the energy.
        for (auto v : s)
            ASSERT_LT ((double) v * v, 0.2);

        // Flat: every third-octave band from 400 Hz to 16 kHz within 3 dB of the average bin power.
        std::vector<double> power (257);
        // A direct 512-point DFT over bins 0..256, with bins 93.75 Hz apart.
        for (int k = 0; k <= 256; ++k)
        {
            std::complex<double> sum;
            for (int n = 0; n < 512; ++n)
                sum += (double) s[(size_t) n]
                       * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * k * n / 512);
            power[(size_t) k] = std::norm (sum);
        }
        double mean = 0.0;
        // Bins 5..170 span 468.75 Hz to 15937.5 Hz, which is 166 bins, hence the divisor.
        for (int k = 5; k <= 170; ++k)
            mean += power[(size_t) k];
        mean /= 166.0;
        // Each third-octave band spans centre × 2^(±1/6); the 400 Hz band covers 356–449 Hz and so
        // holds only bin 4, at 375 Hz.
        for (double centre = 400.0; centre <= 16000.0; centre *= std::pow (2.0, 1.0 / 3.0))
        {
            double bandPower = 0.0;
            int bins = 0;
            for (int k = 1; k <= 256; ++k)
            {
                const double f = k * 48000.0 / 512.0;
                if (f >= centre * std::pow (2.0, -1.0 / 6.0) && f < centre * std::pow (2.0, 1.0 / 6.0))
                {
                    bandPower += power[(size_t) k];
                    ++bins;
                }
            }
            // A band that holds no bin is skipped instead of dividing by zero.
            if (bins > 0)
                EXPECT_NEAR (10.0 * std::log10 (bandPower / bins / mean), 0.0, 3.0) << centre << " Hz";
        }
        responses[d] = s;
    }
    double correlation = 0.0;
    for (size_t i = 0; i < 512; ++i)
        correlation += (double) responses[0][i] * responses[1][i];
    // Both responses have energy ≈ 1, so this lag-zero dot product is close to their correlation
    // coefficient.
    EXPECT_LT (std::abs (correlation), 0.3);
}
