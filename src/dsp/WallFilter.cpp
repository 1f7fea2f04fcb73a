/*
 * Builds the spectra that WallFilter convolves with and shares them through one cache for the
 * whole process. getTable hashes the bytes of both responses into a key that also holds their
 * sizes, the step count and the sample rate. It passes the cache a builder that transforms each
 * response into one end row and fills the rows between them. initialize sizes the convolver from
 * the sample rate, and setup calls it again when that size no longer matches before handing the
 * convolver its table.
 */
#include "dsp/WallFilter.h"

#include "dsp/SharedTableCache.h"

#include <tuple>

namespace
{
// Tables are keyed by the responses' bytes, not their addresses, so that data freed and replaced at the
// same address can never pick up a stale table.
struct TableKey
{
    juce::uint64 contentHash;
    int firstBytes, secondBytes, numSteps, sampleRate;

    // The order compares every field in turn, so the same hash with different sizes, steps or rate
    // gives a different key.
    bool operator<(const TableKey& o) const
    {
        return std::tie (contentHash, firstBytes, secondBytes, numSteps, sampleRate)
               < std::tie (o.contentHash, o.firstBytes, o.secondBytes, o.numSteps, o.sampleRate);
    }
};

juce::uint64 hashBytes (juce::uint64 hash, const void* data, int numBytes) noexcept
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    // A null pointer adds nothing and leaves the hash as it came in.
    for (int i = 0; bytes != nullptr && i < numBytes; ++i)
        hash = (hash ^ bytes[i]) * 0x100000001b3ULL; // 64-bit FNV-1a
    return hash;
}

SharedTableCache<TableKey, FloatBuffer>& getCache()
{
    static SharedTableCache<TableKey, FloatBuffer> cache;
    return cache;
}

std::shared_ptr<const FloatBuffer> buildTable (const ReflectionIR& ir, int numSteps, int sampleRate)
{
    // Each row is a packed spectrum of an FFT twice the response length.
    const int length = ReflectionIR::getLengthForSampleRate (sampleRate);
    const int rowLength = 2 * length;

    FloatBuffer a (length), b (length);
    ir.getIRs (a.getData(), b.getData(), sampleRate);

    // The table holds numSteps rows, laid out one after another.
    auto table = std::make_shared<FloatBuffer> (numSteps * rowLength);
    ZolFFT fft;
    fft.init (rowLength);
    FloatBuffer work (rowLength);

    float* const first = table->getData();
    // The last row is transformed from b directly rather than reached by adding steps.
    float* const last = first + (numSteps - 1) * rowLength;
    juce::FloatVectorOperations::copy (work.getData(), a.getData(), length);
    fft.forward (work.getData(), first);
    juce::FloatVectorOperations::copy (work.getData(), b.getData(), length);
    fft.forward (work.getData(), last);

    // Rows in between by linearity of the transform: row k is the spectrum of a + (b - a) k / (n - 1).
    FloatBuffer step (rowLength);
    juce::FloatVectorOperations::subtract (step.getData(), last, first, rowLength);
    // With numSteps 5 the step is a quarter of the difference, and rows 1 to 3 hold the first row
    // plus 1, 2 and 3 steps.
    juce::FloatVectorOperations::multiply (step.getData(), (float) (1.0 / (numSteps - 1)), rowLength);
    for (int k = 1; k < numSteps - 1; ++k)
        juce::FloatVectorOperations::add (first + k * rowLength, first + (k - 1) * rowLength, step.getData(),
                                          rowLength);
    return table;
}

std::shared_ptr<const FloatBuffer> getTable (const ReflectionIR& ir, int numSteps, int sampleRate)
{
    // The second response's bytes continue the hash of the first, so both together pick the key.
    TableKey key{
        hashBytes (hashBytes (0xcbf29ce484222325ULL, ir.first, ir.firstBytes), ir.second, ir.secondBytes),
        ir.firstBytes, ir.secondBytes, numSteps, sampleRate};

    return getCache().get (key, [&] { return buildTable (ir, numSteps, sampleRate); });
}
} // namespace

int WallFilter::getFFTSizeForSampleRate (int sampleRate) noexcept
{
    return 2 * ReflectionIR::getLengthForSampleRate (sampleRate);
}

int WallFilter::getNumSharedTables()
{
    return getCache().getNumAlive();
}

void WallFilter::initialize (const PlaybackConfiguration& config)
{
    configuration = config;
    const int fftSize = getFFTSizeForSampleRate (configuration.getSampleRate());
    // The convolver is prepared again only when the FFT size changes, but it is reset every time.
    if (fftSize != convolver.getFFTSize())
        convolver.prepare (fftSize, 0, configuration.getMaximumBlockSize());
    convolver.releaseResources();
}

void WallFilter::setup (const ReflectionIR& ir)
{
    const int sampleRate = configuration.getSampleRate();
    // A convolver still sized for another rate is re-initialized before any table is taken.
    if (convolver.getFFTSize() != getFFTSizeForSampleRate (sampleRate))
        initialize (configuration);

    // One step would divide by zero between the two ends; the pair needs at least its two ends.
    const int numSteps = juce::jmax (2, ir.numSteps);
    convolver.useSharedTable (getTable (ir, numSteps, sampleRate));

    auto& walk = convolver.getModulator();
    // Both the current and the target row start at the first response's spectrum.
    walk.currentRow = 0;
    walk.targetRow = 0;
}
