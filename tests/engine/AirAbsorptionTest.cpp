/*
 * Tests the air-absorption stage: the nine-byte form of its parameters, how it turns the amount
 * and the direct-path offset into a distance in metres, and how closely the FIR filter it designs
 * for that distance follows the loss of air. Expected losses come from the standard pure-tone
 * attenuation formula. Measured responses come from sending an impulse through an AirFilter and
 * evaluating the taps read back at chosen frequencies. The stage tests run noise through
 * ZolAirAbsorption in blocks, with optional parameter switches between blocks, and check the
 * 192-sample delay, the dry and filtered modes, and the cross-fade between them.
 */
#include "dsp/AirFilter.h"
#include "engine/AirAbsorptionParameters.h"
#include "engine/ZolAirAbsorption.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <vector>

namespace
{
// Builds a var that holds a MemoryBlock with one byte per value, each value cut to its low 8 bits.
juce::var block (std::initializer_list<int> bytes)
{
    juce::MemoryBlock b;
    for (int v : bytes)
    {
        const auto byte = (juce::uint8) v;
        b.append (&byte, 1);
    }
    return juce::var (b);
}

// Reads a var's binary data back as byte values 0..255; a var that holds no block gives an empty
// vector.
std::vector<int> bytesOf (const juce::var& v)
{
    std::vector<int> out;
    if (auto* b = v.getBinaryData())
        for (size_t i = 0; i < b->getSize(); ++i)
            out.push_back ((int) (juce::uint8) (*b)[i]);
    return out;
}

// Pure-tone attenuation of air in dB per metre, from the standard's formula at 20 °C, reference
// pressure and a water-vapour molar concentration of 1.1471895 % (about 50 % relative humidity).
double airAttenuationDbPerMetre (double f)
{
    // T equals T0, so every temperature ratio below is 1 and only the humidity h, given in
    // percent, shapes the result.
    const double T = 293.15, T0 = 293.15, h = 1.1471895;
    // Relaxation frequency of oxygen in Hz for humidity h; the next line gives that of nitrogen.
    const double frO = 24.0 + 4.04e4 * h * (0.02 + h) / (0.391 + h);
    const double frN = std::pow (T / T0, -0.5)
                       * (9.0 + 280.0 * h * std::exp (-4.170 * (std::pow (T / T0, -1.0 / 3.0) - 1.0)));
    const double f2 = f * f;
    // 8.686 is 20·log10(e), which turns the formula's nepers into decibels.
    return 8.686 * f2
           * (1.84e-11 * std::sqrt (T / T0)
              + std::pow (T / T0, -2.5)
                    * (0.01275 * std::exp (-2239.1 / T) / (frO + f2 / frO)
                       + 0.1068 * std::exp (-3352.0 / T) / (frN + f2 / frN)));
}

// Magnitude of the taps' discrete-time Fourier transform at frequency f: taps {1, 1} give 2 at 0
// Hz and 0 at half the sample rate.
double magnitudeAt (const std::vector<float>& taps, double f, double sampleRate)
{
    std::complex<double> sum = 0.0;
    for (size_t n = 0; n < taps.size(); ++n)
        sum += (double) taps[n]
               * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * f * (double) n / sampleRate);
    return std::abs (sum);
}

// The 128 taps the filter actually runs, read back as its response to an impulse: they start at the
// convolver's latency of 128 samples.
std::vector<float> measuredTaps (AirFilter& filter)
{
    // 512 samples cover the convolver's 128-sample latency plus the 128 taps and more.
    std::vector<float> x (512, 0.0f);
    x[0] = 1.0f;
    // Processing is in place, so the impulse is overwritten by the filter's response.
    filter.process (x.data(), x.data(), (int) x.size());
    return std::vector<float> (x.begin() + 128, x.begin() + 256);
}

float hammingCentre()
{
    // The value of a 128-point Hamming window (N − 1 = 127) at index 64, about 0.99986: the centre
    // tap of a flat, windowed design.
    return (float) (0.54 - 0.46 * std::cos (2.0 * juce::MathConstants<double>::pi * 64.0 / 127.0));
}

std::vector<float> noise (int n, int seed)
{
    // Seeded, so every run gets the same uniform noise in [0, 1) mapped to [-1, 1).
    juce::Random random (seed);
    std::vector<float> x ((size_t) n);
    for (auto& v : x)
        v = random.nextFloat() * 2.0f - 1.0f;
    return x;
}

// Runs a two-channel signal (left x, right -x) through the stage in blocks; calls between(start)
// before each block so that a test can switch the stage at a chosen sample.
template <typename Between>
std::vector<float> runStage (ZolAirAbsorption& stage, const std::vector<float>& x, int blockSize,
                             Between between)
{
    std::vector<float> out (x.size());
    // The buffer is one block long; the last block may be shorter, and only its first n samples
    // are used.
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int start = 0; start < (int) x.size(); start += blockSize)
    {
        // Called before the block's samples are copied in, so a switch made here applies to the
        // whole block that begins at start.
        between (start);
        const int n = juce::jmin (blockSize, (int) x.size() - start);
        for (int i = 0; i < n; ++i)
        {
            buffer.setSample (0, i, x[(size_t) (start + i)]);
            buffer.setSample (1, i, -x[(size_t) (start + i)]);
        }
        stage.process (buffer, n);
        for (int i = 0; i < n; ++i)
        {
            out[(size_t) (start + i)] = buffer.getSample (0, i);
            // The right input is the negated left, so an exactly negated output shows that both
            // channels get the same treatment.
            EXPECT_EQ (buffer.getSample (1, i), -buffer.getSample (0, i));
        }
    }
    return out;
}

void prepare (ZolAirAbsorption& stage, int rate, int blockSize)
{
    // The configuration is assigned first and initialize comes after it, the order every stage
    // test here uses.
    stage.configuration = PlaybackConfiguration (rate, 2, 2, blockSize);
    stage.initialize();
}
} // namespace

TEST (AirAbsorptionParameters, NineByteBlockWrittenAndReadLeniently)
{
    struct Case
    {
        const char* what;
        double amount;
        bool off;
        std::vector<int> bytes;
    };
    // Bytes 0..7 hold the amount as a little-endian double and the ninth byte holds the off flag,
    // 1 for off and 0 for on.
    const Case written[] = {
        {"minus 25.5, off", -25.5, true, {0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x39, 0xC0, 0x01}},
        {"zero, on", 0.0, false, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"one, on", 1.0, false, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F, 0x00}},
    };
    for (const auto& c : written)
    {
        SCOPED_TRACE (c.what);
        const AirAbsorptionParameters p{c.amount, c.off};
        EXPECT_EQ (bytesOf (p.toVar()), c.bytes);
        // Reading back the written block must give an equal parameter set.
        EXPECT_EQ (AirAbsorptionParameters::fromVar (p.toVar()), p);
    }

    struct Read
    {
        const char* what;
        juce::var value;
        double amount;
        bool off;
    };
    // Reading is lenient: anything that is not a block gives the defaults 0 and on; the amount
    // needs all eight bytes or stays 0; the off byte may be missing, and any non-zero value means
    // off; a NaN amount reads as 0 while its off byte still counts.
    const Read read[] = {
        {"void", juce::var(), 0.0, false},
        {"empty block", block ({}), 0.0, false},
        {"no off byte", block ({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}), 1.0, false},
        {"amount cut short", block ({0, 0, 0, 0, 0, 0xF0}), 0.0, false},
        {"any non-zero off byte", block ({0, 0, 0, 0, 0, 0, 0xF0, 0xBF, 7}), -1.0, true},
        {"NaN amount", block ({0, 0, 0, 0, 0, 0, 0xF8, 0x7F, 1}), 0.0, true},
        {"not a block", juce::var ("AirA"), 0.0, false},
    };
    for (const auto& c : read)
    {
        SCOPED_TRACE (c.what);
        const auto p = AirAbsorptionParameters::fromVar (c.value);
        EXPECT_EQ (p.amount, c.amount);
        EXPECT_EQ (p.off, c.off);
    }
}

TEST (ZolAirAbsorption, DistanceFromTheDirectPathAndTheAmount)
{
    struct Case
    {
        double amount;
        int offset, rate;
        double metres;
    };
    // Expected metres = offset / rate × 330 − 6, plus 0.8 per positive percent or 0.4 per negative
    // percent, with the amount limited to ±100 and NaN read as 0; e.g. 4410 at 44100 is 0.1 s or
    // 33 m, and 33 − 6 − 20 for −50 % gives 7.
    const Case cases[] = {
        {0.0, 840, 48000, 840.0 / 48000.0 * 330.0 - 6.0}, // a 6 m path: about -0.225 m
        {0.0, 0, 48000, -6.0},                            // not yet placed
        {50.0, 0, 48000, -6.0 + 50 * 0.8},
        {-50.0, 4410, 44100, 33.0 - 6.0 - 50 * 0.4},
        {250.0, 0, 48000, -6.0 + 100 * 0.8}, // limited to 100 %
        {-1.0e300, 0, 48000, -6.0 - 100 * 0.4},
        {std::numeric_limits<double>::quiet_NaN(), 0, 48000, -6.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.amount << " % at offset " << c.offset);
        EXPECT_NEAR (ZolAirAbsorption::absorptionDistance ({c.amount, false}, c.offset, c.rate), c.metres,
                     1e-9);
    }
}

TEST (AirFilter, DesignedMagnitudesFollowTheAttenuationOfAir)
{
    struct Case
    {
        int rate;
        double distance;
    };
    // The negative distance asks for a boost; 44100 and 96000 give other bin spacings than 48000.
    const Case cases[] = {{48000, 10.0}, {48000, 40.0}, {44100, 25.0}, {96000, 20.0}, {48000, -20.0}};
    const double frequencies[] = {500.0, 1000.0, 2000.0, 4000.0, 8000.0, 12000.0, 16000.0, 19000.0};

    for (const auto& c : cases)
    {
        AirFilter filter;
        filter.initialize (PlaybackConfiguration (c.rate, 2, 2, 256));
        filter.setAbsorption (c.distance);
        filter.releaseResources(); // installs the design at once
        const auto taps = measuredTaps (filter);

        for (double f : frequencies)
        {
            SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.distance << " m, at " << f << " Hz");
            // The expected level is 1.2 times the air's loss over the distance, so at −20 m it is
            // a gain.
            const double expectedDb = -1.2 * airAttenuationDbPerMetre (f) * c.distance;
            if (expectedDb < -40.0)
                continue; // far below the window's side lobes
            const double measuredDb = 20.0 * std::log10 (magnitudeAt (taps, f, c.rate));
            // The tolerance grows with the level: 0.05 dB at 0 dB and 0.25 dB at −40 dB.
            EXPECT_NEAR (measuredDb, expectedDb, 0.05 + 0.005 * std::abs (expectedDb));
        }
    }
}

TEST (AirFilter, PositiveDistancesFollowTheLossAboveTheAudibleBand)
{
    // At 96 kHz the design's bins run to 48 kHz, where the loss keeps growing; the filter's peak tap is
    // the windowed mean of the whole band's magnitudes, so it shows any bin that strays from the loss.
    struct Case
    {
        int rate;
        double distance;
    };
    const Case cases[] = {{96000, 2.0}, {96000, 10.0}, {192000, 4.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.distance << " m");
        AirFilter filter;
        filter.initialize (PlaybackConfiguration (c.rate, 2, 2, 256));
        filter.setAbsorption (c.distance);
        filter.releaseResources();
        const auto taps = measuredTaps (filter);

        // These frequencies lie above 20 kHz and below the 48 kHz Nyquist of 96000, where each bin
        // must still follow the loss.
        for (double f : {24000.0, 30000.0, 36000.0, 42000.0})
        {
            const double expectedDb = -1.2 * airAttenuationDbPerMetre (f) * c.distance;
            const double measuredDb = 20.0 * std::log10 (magnitudeAt (taps, f, c.rate));
            EXPECT_NEAR (measuredDb, expectedDb, 0.05 + 0.005 * std::abs (expectedDb)) << f << " Hz";
        }

        // 65 bins from 0 Hz to half the rate: 750 Hz apart at 96000 and 1500 Hz apart at 192000.
        const double binSpacing = c.rate / 2.0 / 64.0;
        double sum = 0.0;
        for (int i = 0; i <= 64; ++i)
        {
            const double lossDb = -1.2 * airAttenuationDbPerMetre (i * binSpacing) * c.distance;
            // Losses below −100 dB count as zero magnitude.
            const double magnitude = lossDb > -100.0 ? std::pow (10.0, lossDb / 20.0) : 0.0;
            // The end bins count once and the inner bins twice: this sums a 128-point real,
            // zero-phase spectrum whose bins 65..127 mirror bins 63..1.
            sum += (i == 0 || i == 64 ? 1.0 : 2.0) * magnitude;
        }
        // The inverse transform at time zero is that sum over 128; the centre tap is that times
        // the window's centre value.
        EXPECT_NEAR (taps[64], hammingCentre() * sum / 128.0, 1e-4);
    }
}

TEST (AirFilter, NegativeDistancesHoldTheirBoostAbove20kHz)
{
    for (double distance : {-46.0, -15.0})
    {
        SCOPED_TRACE (distance);
        AirFilter filter;
        // At 192 kHz the band runs to 96 kHz, so the boost can be probed far above 20 kHz.
        filter.initialize (PlaybackConfiguration (192000, 2, 2, 256));
        filter.setAbsorption (distance);
        filter.releaseResources();
        const auto taps = measuredTaps (filter);

        // The boost at 20 kHz must follow the loss formula within 1 dB; every higher frequency
        // below must stay finite and within 1 dB of it.
        const double at20k = magnitudeAt (taps, 20000.0, 192000.0);
        const double expected20k =
            std::pow (10.0, -1.2 * airAttenuationDbPerMetre (20000.0) * distance / 20.0);
        EXPECT_NEAR (20.0 * std::log10 (at20k), 20.0 * std::log10 (expected20k), 1.0);

        for (double f : {30000.0, 50000.0, 80000.0, 95000.0})
        {
            const double m = magnitudeAt (taps, f, 192000.0);
            ASSERT_TRUE (std::isfinite (m));
            EXPECT_NEAR (20.0 * std::log10 (m), 20.0 * std::log10 (at20k), 1.0) << f << " Hz";
        }
    }
}

TEST (ZolAirAbsorption, DryModeIsTheInputDelayedBy192AndZeroDistanceIsFlat)
{
    struct Case
    {
        const char* what;
        AirAbsorptionParameters parameters;
        ZolAirAbsorption::Mode mode;
        float gain;
    };
    // 7.5 % adds exactly the 6 m the distance starts below zero: a flat design, a windowed unit impulse.
    const Case cases[] = {
        {"off", {0.0, true}, ZolAirAbsorption::Mode::dry, 1.0f},
        {"zero distance", {7.5, false}, ZolAirAbsorption::Mode::filtered, hammingCentre()},
    };
    // 3000 samples cover the 192-sample delay plus several blocks of each size.
    const auto x = noise (3000, 3);

    for (const auto& c : cases)
    {
        // 1 and 37 do not divide the configured 512, so uneven blocks and a short last block are
        // covered.
        for (int blockSize : {1, 37, 128, 512})
        {
            SCOPED_TRACE (testing::Message() << c.what << ", blocks of " << blockSize);
            ZolAirAbsorption stage;
            prepare (stage, 48000, 512);
            // Starts from the case's parameters at offset 0; nothing is switched during the run.
            stage.initializeRenderSetup (c.parameters, 0);
            const auto out = runStage (stage, x, blockSize, [] (int) {});
            EXPECT_EQ (stage.getMode (0), c.mode);
            EXPECT_EQ (stage.getMode (1), c.mode);

            for (int i = 0; i < (int) x.size(); ++i)
            {
                // Nothing comes out for the first 192 samples; after that the output is the input
                // from 192 samples earlier, times 1 in dry mode and times the window's centre
                // value for the flat design.
                const float expected = i < 192 ? 0.0f : c.gain * x[(size_t) (i - 192)];
                // Dry output must be bit-exact; the filtered path may differ by 2e-5 through
                // rounding.
                if (c.mode == ZolAirAbsorption::Mode::dry)
                    ASSERT_EQ (out[(size_t) i], expected) << "sample " << i;
                else
                    ASSERT_NEAR (out[(size_t) i], expected, 2e-5f) << "sample " << i;
            }
        }
    }
}

TEST (ZolAirAbsorption, SwitchingOffAndOnCrossFadesWithoutAGap)
{
    // With a flat design both paths carry the input delayed by 192, so every output sample must be that
    // (within the window's centre value) through both fades: a path cleared while it was running would
    // leave up to 192 samples near silence.
    const int rate = 48000, fade = 9600;
    // Four fade lengths, 38400 samples, leave room for the off fade, a stretch at rest dry and the
    // on fade.
    const auto x = noise (4 * fade, 11);
    // At 7.5 % the design is flat; the two sets differ only in the off flag.
    const AirAbsorptionParameters on{7.5, false}, off{7.5, true};

    for (int blockSize : {100, 128, 512})
    {
        SCOPED_TRACE (testing::Message() << "blocks of " << blockSize);
        ZolAirAbsorption stage;
        prepare (stage, rate, 512);
        stage.initializeRenderSetup (on, 0);

        std::vector<float> designedBeforeOff;
        std::vector<ZolAirAbsorption::Mode> modes;
        // Both switches fall on block starts: blocks of 128 switch off at 1280 and back on 150
        // blocks later, at 20480.
        const int offAt = 10 * blockSize, onAt = offAt + (2 * fade / blockSize) * blockSize;
        const auto out = runStage (stage, x, blockSize,
                                   [&] (int start)
                                   {
                                       // Recorded before any switch in this call, so each entry is
                                       // the mode the previous block left behind.
                                       modes.push_back (stage.getMode (0));
                                       if (start == offAt)
                                       {
                                           // Keeps a copy of the design in use before the off
                                           // switch, to compare after the run.
                                           const float* d = stage.getFilter (0).getDesignedResponse();
                                           designedBeforeOff.assign (d, d + AirFilter::numTaps);
                                           stage.handleNewRenderFrame (off, 0);
                                       }
                                       // While off, a new frame designs nothing.
                                       if (start == onAt - 3 * blockSize)
                                           stage.handleNewRenderFrame ({-80.0, true}, 5000);
                                       // Switched back on with the same parameters used before the
                                       // off switch.
                                       if (start == onAt)
                                           stage.handleNewRenderFrame (on, 0);
                                   });

        const float* d = stage.getFilter (0).getDesignedResponse();
        // The −80 % frame sent while off left no trace: after switching back on, the design equals
        // the one from before.
        EXPECT_EQ (std::vector<float> (d, d + AirFilter::numTaps), designedBeforeOff);

        // Each output is in·(wet·w + dry) with wet + dry = 1, except that the path taken back into use
        // starts from silence: for its first 192 samples it is missing at a weight of at most 192/9600.
        const float w = hammingCentre();
        // 192 / 9600 = 0.02 of extra tolerance for the path that restarts from silence.
        const float idleShare = 192.0f / (float) fade;
        for (int i = 192; i < (int) x.size(); ++i)
        {
            const float in = x[(size_t) (i - 192)];
            // The allowed error is |in| times the sum of what the window's centre value takes off
            // the wet part and the idle share, plus rounding.
            ASSERT_NEAR (out[(size_t) i], in, std::abs (in) * (1.0f - w + idleShare) + 2e-5f)
                << "sample " << i;
        }

        // The stage went filtered → fading → dry → fading → filtered.
        std::vector<ZolAirAbsorption::Mode> distinct;
        for (auto m : modes)
            if (distinct.empty() || distinct.back() != m)
                distinct.push_back (m);
        using M = ZolAirAbsorption::Mode;
        EXPECT_EQ (distinct, (std::vector<M>{M::filtered, M::fading, M::dry, M::fading, M::filtered}));
    }
}
