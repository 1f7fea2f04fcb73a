#include "dsp/Convolver.h"
#include "dsp/FFTConvolver.h"
#include "dsp/ImpulseResponseModulator.h"

#include <gtest/gtest.h>

#include <fftw3.h>
#include <limits>

namespace
{
std::vector<float> randomSignal (juce::Random& random, int length)
{
    std::vector<float> s ((size_t) length);
    for (auto& x : s)
        x = random.nextFloat() * 2.0f - 1.0f;
    return s;
}

/** Hands a response over and installs it at once, as after a reset. */
void installResponse (FFTConvolver& convolver, const std::vector<float>& response)
{
    auto* build = convolver.getMorpher().getBuildBuffer();
    juce::FloatVectorOperations::clear (build, convolver.getFFTSize());
    std::copy (response.begin(), response.end(), build);
    convolver.getMorpher().setNewSpectrum();
    convolver.releaseResources();
}

/** Runs the signal through in place, in blocks of the given size. */
void runInBlocks (FFTConvolver& convolver, std::vector<float>& signal, int blockSize)
{
    for (size_t start = 0; start < signal.size(); start += (size_t) blockSize)
    {
        const int n = juce::jmin (blockSize, (int) (signal.size() - start));
        convolver.process (signal.data() + start, signal.data() + start, n);
    }
}
} // namespace

TEST (FFTConvolver, MatchesDirectConvolutionDelayedByHalfTheFFTSize)
{
    struct Case
    {
        int fftSize, hostBlock, taps;
    };
    const Case cases[] = {{256, 1, 128},  {256, 37, 100},  {256, 128, 128},
                          {256, 200, 64}, {1024, 64, 512}, {1024, 96, 300}};
    juce::Random random (1234);

    for (const auto& c : cases)
    {
        FFTConvolver convolver;
        convolver.prepare (c.fftSize, 50, c.hostBlock);
        const auto response = randomSignal (random, c.taps);
        installResponse (convolver, response);

        // Several resets, so that several random start positions are met.
        for (int round = 0; round < 4; ++round)
        {
            SCOPED_TRACE (testing::Message()
                          << "N " << c.fftSize << " block " << c.hostBlock << " round " << round);
            convolver.releaseResources();
            const auto input = randomSignal (random, 4 * c.fftSize);
            auto output = input;
            runInBlocks (convolver, output, c.hostBlock);

            const int latency = c.fftSize / 2;
            for (int n = 0; n < (int) input.size(); ++n)
            {
                double expected = 0.0;
                for (int k = 0; k < c.taps; ++k)
                    if (n - latency - k >= 0)
                        expected += (double) response[(size_t) k] * input[(size_t) (n - latency - k)];
                ASSERT_NEAR (output[(size_t) n], expected, 2e-4) << "at sample " << n;
            }
        }
    }
}

TEST (FFTConvolver, UnitResponseDelaysByExactlyHalfTheFFTSizeFromAnyStart)
{
    struct Case
    {
        int fftSize, hostBlock;
    };
    const Case cases[] = {{256, 1},   {256, 7},    {256, 64},   {256, 128},  {256, 192},
                          {2048, 37}, {2048, 128}, {4112, 256}, {4112, 2056}};
    juce::Random random (99);
    for (const auto& c : cases)
    {
        FFTConvolver convolver;
        convolver.prepare (c.fftSize, 50, c.hostBlock);
        installResponse (convolver, {1.0f});

        std::set<int> starts;
        for (int round = 0; round < 6; ++round)
        {
            SCOPED_TRACE (testing::Message() << "N " << c.fftSize << " block " << c.hostBlock);
            convolver.releaseResources();
            starts.insert (convolver.getPosition());
            EXPECT_EQ (convolver.getPosition() % c.hostBlock, 0);
            if (c.hostBlock >= c.fftSize / 2)
                EXPECT_EQ (convolver.getPosition(), 0);

            const auto input = randomSignal (random, 3 * c.fftSize);
            auto output = input;
            runInBlocks (convolver, output, c.hostBlock);
            for (int n = 0; n < (int) input.size(); ++n)
                ASSERT_NEAR (output[(size_t) n],
                             n >= c.fftSize / 2 ? input[(size_t) (n - c.fftSize / 2)] : 0.0f, 2e-6f)
                    << "at sample " << n;
        }
        if (c.hostBlock <= 64 && c.fftSize == 2048)
            EXPECT_GT (starts.size(), 1u); // the start is random
    }
}

TEST (FFTConvolver, MorphsStepwiseAndRestartsFromTheSpectrumReached)
{
    // N = 256 with host blocks of 128: one transform block per host block, starting at 0. With unit
    // responses the gain each block applies shows the spectrum in use.
    FFTConvolver convolver;
    convolver.prepare (256, 4, 128);

    std::vector<float> block (128);
    auto blockGain = [&]
    {
        std::fill (block.begin(), block.end(), 1.0f);
        convolver.process (block.data(), block.data(), 128);
        return block[5];
    };

    EXPECT_EQ (blockGain(), 0.0f); // silent until a response is handed over
    juce::FloatVectorOperations::clear (convolver.getMorpher().getBuildBuffer(), 256);
    convolver.getMorpher().getBuildBuffer()[0] = 1.0f;
    convolver.getMorpher().setNewSpectrum();

    // Block k's input leaves in block k + 1 with the spectrum after the k-th step.
    blockGain();
    EXPECT_NEAR (blockGain(), 0.25f, 1e-6f);
    EXPECT_NEAR (blockGain(), 0.5f, 1e-6f);

    // Three steps are done (the block just read out used 0.5; the spectrum is at 0.75 now). A new target
    // restarts the morph from there: 0.75 toward 2 in steps of 0.3125.
    convolver.getMorpher().getBuildBuffer()[0] = 2.0f;
    convolver.getMorpher().setNewSpectrum();
    const float expected[] = {0.75f, 1.0625f, 1.375f, 1.6875f, 2.0f, 2.0f};
    for (float e : expected)
        EXPECT_NEAR (blockGain(), e, 1e-5f);
    EXPECT_EQ (convolver.getMorpher().getStepsLeft(), -1);
    EXPECT_FALSE (convolver.getMorpher().hasPendingSpectrum());

    // Reset with a spectrum waiting: the next block uses it exactly, without a morph.
    convolver.getMorpher().getBuildBuffer()[0] = 0.5f;
    convolver.getMorpher().setNewSpectrum();
    convolver.releaseResources();
    blockGain();
    EXPECT_NEAR (blockGain(), 0.5f, 1e-6f);

    // No samples: nothing changes.
    convolver.process (block.data(), block.data(), 0);
    EXPECT_NEAR (blockGain(), 0.5f, 1e-6f);
}

TEST (Convolver, AddsIntoItsOutputAndWalksAtMostOneRowPerTransformBlock)
{
    constexpr int n = 256, rows = 5, half = n / 2;
    Convolver<ImpulseResponseModulator> convolver;
    convolver.prepare (n, rows, half);

    // Row r is a unit impulse scaled by r + 1, so the gain of each output block names the row used.
    std::vector<float> response ((size_t) n, 0.0f);
    for (int r = 0; r < rows; ++r)
    {
        response[0] = float (r + 1);
        convolver.getFFT().forward (response.data(), convolver.getRow (r));
    }
    convolver.releaseResources();

    std::vector<float> in ((size_t) half, 1.0f), out ((size_t) half);
    int previousRow = -1;
    std::set<int> seen;
    for (int block = 0; block < 400; ++block)
    {
        std::fill (out.begin(), out.end(), 10.0f);
        convolver.processAdd (in.data(), out.data(), half);
        if (block == 0)
        {
            EXPECT_EQ (out[0], 10.0f); // latency N/2: nothing yet, but out kept
            continue;
        }
        const float gain = out[3] - 10.0f;
        const int row = juce::roundToInt (gain) - 1;
        ASSERT_NEAR (gain, float (row + 1), 1e-4f);
        ASSERT_GE (row, 0);
        ASSERT_LT (row, rows);
        if (previousRow >= 0)
            ASSERT_LE (std::abs (row - previousRow), 1);
        previousRow = row;
        seen.insert (row);
    }
    EXPECT_EQ ((int) seen.size(), rows);
}

TEST (FFTConvolver, SilentStretchesRenderAsTheDirectConvolutionAndEndInExactSilence)
{
    // Silent stretches shorter and longer than a half block, on and off its grid, between bursts: a half
    // block that is silent is not transformed, and what it would have played must still come out.
    struct Case
    {
        int fftSize, hostBlock;
    };
    const Case cases[] = {{256, 128}, {256, 37}, {1024, 128}, {1024, 512}};
    const int gaps[] = {1, 60, 128, 200, 512, 1500};
    juce::Random random (777);

    for (const auto& c : cases)
    {
        FFTConvolver convolver;
        convolver.prepare (c.fftSize, 50, c.hostBlock);
        const auto response = randomSignal (random, c.fftSize / 2);
        installResponse (convolver, response);

        std::vector<float> input;
        for (int gap : gaps)
        {
            const auto burst = randomSignal (random, 100 + random.nextInt (300));
            input.insert (input.end(), burst.begin(), burst.end());
            input.insert (input.end(), (size_t) gap, 0.0f);
        }
        const int latency = c.fftSize / 2;
        input.insert (input.end(), (size_t) (3 * c.fftSize), 0.0f); // long enough to ring out fully

        SCOPED_TRACE (testing::Message() << "N " << c.fftSize << " block " << c.hostBlock);
        auto output = input;
        runInBlocks (convolver, output, c.hostBlock);

        int lastSound = 0;
        for (int n = 0; n < (int) input.size(); ++n)
            if (input[(size_t) n] != 0.0f)
                lastSound = n;
        for (int n = 0; n < (int) input.size(); ++n)
        {
            double expected = 0.0;
            for (int k = 0; k < (int) response.size(); ++k)
                if (n - latency - k >= 0)
                    expected += (double) response[(size_t) k] * input[(size_t) (n - latency - k)];
            ASSERT_NEAR (output[(size_t) n], expected, 2e-4) << "at sample " << n;
            // Once the last sounding half block has played its whole transform, silence is exact, not
            // merely small.
            if (n >= lastSound + latency + c.fftSize)
                ASSERT_EQ (output[(size_t) n], 0.0f) << "at sample " << n;
        }
    }
}

TEST (Convolver, ASilentHalfBlockMovesTheWalkOnAsATransformedOneDoes)
{
    // Two convolvers on the same walk, one fed silence for a while: afterwards both must read the same
    // row, and the one fed silence must put out exactly what its row makes of the new input.
    constexpr int n = 256, rows = 7, half = n / 2;
    Convolver<ImpulseResponseModulator> fed, silent;
    for (auto* c : {&fed, &silent})
    {
        c->prepare (n, rows, half);
        std::vector<float> response ((size_t) n, 0.0f);
        for (int r = 0; r < rows; ++r)
        {
            response[0] = float (r + 1);
            c->getFFT().forward (response.data(), c->getRow (r));
        }
        c->releaseResources();
        c->getModulator().random.setSeed (42);
    }

    std::vector<float> ones ((size_t) half, 1.0f), zeros ((size_t) half, 0.0f), out ((size_t) half);
    for (int block = 0; block < 40; ++block)
    {
        fed.processAdd (ones.data(), out.data(), half);
        silent.processAdd (zeros.data(), out.data(), half);
        ASSERT_EQ (fed.getModulator().currentRow, silent.getModulator().currentRow) << "block " << block;
    }

    // The silent one's output is exactly zero while its input is; then it plays its row's gain.
    std::fill (out.begin(), out.end(), 0.0f);
    silent.processAdd (zeros.data(), out.data(), half);
    EXPECT_EQ (juce::FloatVectorOperations::findMaximum (out.data(), half), 0.0f);
    EXPECT_EQ (juce::FloatVectorOperations::findMinimum (out.data(), half), 0.0f);
    silent.processAdd (ones.data(), out.data(), half);
    const int rowUsed = silent.getModulator().currentRow;
    std::fill (out.begin(), out.end(), 0.0f);
    silent.processAdd (ones.data(), out.data(), half);
    EXPECT_NEAR (out[3], float (rowUsed + 1), 1e-4f);
}

TEST (ZolFFT, ConvolvingInOnePassEqualsTheTransformsInTurn)
{
    // The same arithmetic, so the same floats: forward, product and scaled inverse against the fused
    // pass with its scale applied after it, in place and not, at every size the convolvers use.
    juce::Random random (5);
    for (int size : {256, 1024, 2048, 4112})
    {
        SCOPED_TRACE (testing::Message() << "N " << size);
        ZolFFT fft;
        fft.init (size);
        const int n = fft.getTransformSize();
        FloatBuffer input (size), response (size), spectrum (size), expected (size), fused (size);
        for (int i = 0; i < size / 2; ++i)
        {
            input[i] = random.nextFloat() * 2.0f - 1.0f;
            response[i] = random.nextFloat() * 2.0f - 1.0f;
        }
        fft.forward (response.getData(), spectrum.getData());
        fft.forward (input.getData(), expected.getData());
        ZolFFT::multiplyPacked (expected.getData(), spectrum.getData(), expected.getData(), n);
        fft.inverse (expected.getData(), expected.getData());

        for (bool inPlace : {false, true})
        {
            float* out = fused.getData();
            if (inPlace)
            {
                juce::FloatVectorOperations::copy (out, input.getData(), size);
                fft.convolveUnscaled (out, spectrum.getData(), out);
            }
            else
            {
                fft.convolveUnscaled (input.getData(), spectrum.getData(), out);
            }
            juce::FloatVectorOperations::multiply (out, fft.getInverseScale(), n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (out[i], expected[i]) << "at " << i << (inPlace ? " in place" : "");
        }
    }
}

TEST (ConvolutionBlock, OnlyZerosOfEitherSignCountAsSilence)
{
    // One odd value among zeros, at the start, in the middle and at the very end of an odd length.
    const float odd[] = {
        -0.0f, std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(), 1.0e-30f,
        -1.0f, std::numeric_limits<float>::infinity(),   std::numeric_limits<float>::quiet_NaN()};
    for (int length : {1, 7, 128, 131})
        for (float value : odd)
            for (int at : {0, length / 2, length - 1})
            {
                std::vector<float> samples ((size_t) length, 0.0f);
                samples[(size_t) at] = value;
                const bool silent = value == 0.0f; // true only for -0
                EXPECT_EQ (ConvolutionBlock::isSilent (samples.data(), length), silent)
                    << "value " << value << " at " << at << " of " << length;
            }
}

TEST (ZolFFT, MatchesFFTWsOwnRealTransformWithin120dB)
{
    // The real transform is built from a complex one of half the size; FFTW's real transform, which it
    // replaced, is the reference. Forward, inverse and a whole convolution block, at every power of two
    // from 2 to 8192 and at a size that is not one, stay within -120 dB of the largest value.
    const float tolerance = 1.0e-6f;
    juce::Random random (29);
    std::vector<int> sizes{4112};
    for (int n = 2; n <= 8192; n *= 2)
        sizes.push_back (n);

    for (int size : sizes)
    {
        SCOPED_TRACE (testing::Message() << "N " << size);
        ZolFFT fft;
        fft.init (size);
        const int n = fft.getTransformSize();
        FloatBuffer input (size), response (size), spectrum (size), ours (size), reference (size);
        for (int i = 0; i < n; ++i)
            input[i] = random.nextFloat() * 2.0f - 1.0f;
        for (int i = 0; i < n / 2; ++i)
            response[i] = random.nextFloat() * 2.0f - 1.0f;

        auto* real = fftwf_alloc_real ((size_t) n);
        auto* bins = fftwf_alloc_complex ((size_t) (n / 2 + 1));
        const auto forward = fftwf_plan_dft_r2c_1d (n, real, bins, FFTW_ESTIMATE);
        const auto inverse = fftwf_plan_dft_c2r_1d (n, bins, real, FFTW_ESTIMATE);
        const auto referenceForward = [&] (const float* x, float* packed)
        {
            std::copy (x, x + n, real);
            fftwf_execute (forward);
            packed[0] = bins[0][0];
            packed[1] = bins[n / 2][0];
            for (int k = 1; k < n / 2; ++k)
            {
                packed[2 * k] = bins[k][0];
                packed[2 * k + 1] = bins[k][1];
            }
        };
        const auto referenceInverse = [&] (const float* packed, float* x)
        {
            bins[0][0] = packed[0];
            bins[0][1] = 0.0f;
            bins[n / 2][0] = packed[1];
            bins[n / 2][1] = 0.0f;
            for (int k = 1; k < n / 2; ++k)
            {
                bins[k][0] = packed[2 * k];
                bins[k][1] = packed[2 * k + 1];
            }
            fftwf_execute (inverse);
            for (int i = 0; i < n; ++i)
                x[i] = real[i] / (float) n;
        };
        const auto expectClose = [&] (const FloatBuffer& a, const FloatBuffer& b, const char* what)
        {
            float peak = 0.0f;
            for (int i = 0; i < n; ++i)
                peak = juce::jmax (peak, std::abs (b[i]));
            for (int i = 0; i < n; ++i)
                ASSERT_NEAR (a[i], b[i], tolerance * peak) << what << " at " << i;
        };

        fft.forward (input.getData(), ours.getData());
        referenceForward (input.getData(), reference.getData());
        expectClose (ours, reference, "forward");

        // The inverse of an arbitrary packed spectrum, not only of a real signal's.
        fft.inverse (input.getData(), ours.getData());
        referenceInverse (input.getData(), reference.getData());
        expectClose (ours, reference, "inverse");

        referenceForward (response.getData(), spectrum.getData());
        referenceForward (input.getData(), reference.getData());
        ZolFFT::multiplyPacked (reference.getData(), spectrum.getData(), reference.getData(), n);
        referenceInverse (reference.getData(), reference.getData());
        fft.convolveUnscaled (input.getData(), spectrum.getData(), ours.getData());
        juce::FloatVectorOperations::multiply (ours.getData(), fft.getInverseScale(), n);
        expectClose (ours, reference, "convolution");

        fftwf_destroy_plan (forward);
        fftwf_destroy_plan (inverse);
        fftwf_free (real);
        fftwf_free (bins);
    }
}
