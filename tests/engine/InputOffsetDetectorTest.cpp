/*
 * Tests InputOffsetDetector, which measures the level and time difference between the left and
 * right inputs. It first runs the static analyse on synthetic pairs, then a full detection: a
 * signal on the parameter set starts it, blocks are captured, the analysis runs off the audio
 * thread and its result is written back as the two offset parameters, which InputOffset then
 * applies. The last test covers re-initialising during a capture and the detector's listener
 * registration over its lifetime.
 */
#include "parameters/FourCC.h"
#include "DispatchMessages.h"
#include "engine/InputOffset.h"
#include "engine/InputOffsetDetector.h"
#include "framework/PluginParameters.h"
#include "parameters/ZolPluginParameters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace
{
constexpr int rate = 48000;
constexpr int captureLength = 2 * rate;

// A stereo signal whose right channel is the left one delayed by `delay` samples (negative: early)
// and scaled by `gain`.
juce::AudioBuffer<float> offsetPair (int length, int delay, float gain, int seed = 1,
                                     bool uncorrelated = false)
{
    // 2000 samples of padding on each side keep pad + i − delay inside x for delays of up to 2000
    // samples either way, and the cases use at most 384.
    const int pad = 2000;
    juce::Random random (seed);
    std::vector<float> x ((size_t) (length + 2 * pad));
    for (auto& v : x)
        v = random.nextFloat() * 2.0f - 1.0f;
    // A second generator with its own seed feeds the right channel in the uncorrelated case, so it
    // shares no samples with the left.
    juce::Random other (seed + 1000);

    juce::AudioBuffer<float> pair (2, length);
    for (int i = 0; i < length; ++i)
    {
        pair.setSample (0, i, x[(size_t) (pad + i)]);
        pair.setSample (
            1, i, gain * (uncorrelated ? other.nextFloat() * 2.0f - 1.0f : x[(size_t) (pad + i - delay)]));
    }
    return pair;
}

// A single counter shared by every WriteLog, so sequence numbers from two logs show which
// parameter was notified first.
std::atomic<int> writeSequence{0};

struct WriteLog : ParameterListener
{
    explicit WriteLog (int id) { watch (id); }
    // Records the notifying thread and a sequence number under the lock, since notifications can
    // arrive on a thread other than the test's.
    void parameterChanged() override
    {
        const juce::ScopedLock sl (lock);
        threads.add (juce::Thread::getCurrentThreadId());
        order.add (++writeSequence);
    }
    int count() const
    {
        const juce::ScopedLock sl (lock);
        return threads.size();
    }
    juce::CriticalSection lock;
    juce::Array<juce::Thread::ThreadID> threads;
    juce::Array<int> order;
};
} // namespace

TEST (InputOffsetDetector, MeasuresLevelAndTimeDifferenceOfTheTwoChannels)
{
    struct Case
    {
        const char* what;
        int delay;
        float gain;
        float gainDb, delayMs, gainTolerance;
        bool uncorrelated = false;
    };
    const float tenth = 0.1f;
    // Gain offsets are left over right in dB, so a right channel at half level is 20·log10(2) =
    // 6.0206 dB. Delays are right behind left, so at 48 kHz 96 samples are 2 ms and −48 are −1 ms.
    // An 8 ms lag is expected to read 0, a 30 dB difference to read exactly ±20, and a silent
    // right channel 0 for both.
    const Case cases[] = {
        {"right at half level", 0, 0.5f, 6.0206f, 0.0f, 0.01f},
        {"right 96 samples late", 96, 1.0f, 0.0f, 2.0f, 0.05f},
        {"right 2.5 ms late and 4 dB down", 120, std::pow (10.0f, -0.2f), 4.0f, 2.5f, 0.05f},
        {"right 1 ms early", -48, 1.0f, 0.0f, -1.0f, 0.05f},
        {"right 8 ms late: beyond 6 ms", 384, 1.0f, 0.0f, 0.0f, 0.05f},
        {"left 30 dB louder", 0, std::pow (10.0f, -1.5f), 20.0f, 0.0f, 0.0f},
        {"left 30 dB quieter", 0, std::pow (10.0f, 1.5f), -20.0f, 0.0f, 0.0f},
        {"silent right", 0, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = InputOffsetDetector::analyse (offsetPair (captureLength, c.delay, c.gain), rate);
        EXPECT_NEAR (result.gainOffset, c.gainDb, c.gainTolerance);
        // Every expected delay is a multiple of 0.1 ms, so a tolerance of 1e-5 calls for the exact
        // grid value.
        EXPECT_NEAR (result.delayOffset, c.delayMs, 1e-5f);
    }

    // Uncorrelated noise of equal level: no level difference, and whatever lag wins is within ±6 ms
    // and on the 0.1 ms grid.
    for (int seed : {3, 4, 5})
    {
        const auto result =
            InputOffsetDetector::analyse (offsetPair (captureLength, 0, 1.0f, seed, true), rate);
        EXPECT_NEAR (result.gainOffset, 0.0f, 0.2f);
        EXPECT_LE (std::abs (result.delayOffset), 6.0f);
        EXPECT_NEAR (result.delayOffset / tenth, std::round (result.delayOffset / tenth), 1e-3f);
    }
}

TEST (InputOffsetDetector, DetectionCapturesTwoSecondsWritesBothOffsetsAndTheCorrectionAlignsTheChannels)
{
    ZOL::setupDefaultParameters();
    PluginParameters set (nullptr, PluginParameters::defaultSlots);
    for (auto* p :
         {&ZOL::InputOffset::GainOffsetLR, &ZOL::InputOffset::DelayOffsetLR, &ZOL::InputOffset::Bypass})
        set.registerParameter (*p);
    // Each log watches a single id, so its count shows how often that one parameter was written.
    WriteLog gainWrites (ZOL::InputOffset::GainOffsetLR.id), delayWrites (ZOL::InputOffset::DelayOffsetLR.id);
    set.addListener (&gainWrites);
    set.addListener (&delayWrites);

    const int blockSize = 512;
    const PlaybackConfiguration configuration (rate, 2, 2, blockSize);
    InputOffsetDetector detector (set);
    detector.initialize (configuration);
    // Two seconds at 48 kHz, 96000 samples.
    ASSERT_EQ (detector.getCaptureLength(), captureLength);
    EXPECT_FALSE (detector.holdsCapture()); // held only while a detection needs it

    // Right: the left delayed by 2.5 ms and 4 dB quieter.
    const int delay = 120;
    const float gain = std::pow (10.0f, -0.2f);
    // The signal runs 20 blocks past the capture length, so the feeding loop cannot run out before
    // the capture ends.
    const auto signal = offsetPair (captureLength + 20 * blockSize, delay, gain, 9);
    juce::AudioBuffer<float> block (2, blockSize);

    set.sendSignal (fourCC ("IODe"));
    ASSERT_TRUE (detector.isCapturing());
    EXPECT_TRUE (detector.holdsCapture());

    // Silence, and a block whose left channel is loud only in the negative direction: still waiting.
    block.clear();
    detector.captureInput (block, blockSize);
    block.setSample (0, 10, -0.9f);
    block.setSample (1, 10, 0.9f);
    detector.captureInput (block, blockSize);
    EXPECT_EQ (detector.getCapturePosition(), 0);

    int fed = 0;
    while (detector.isCapturing() && fed + blockSize <= signal.getNumSamples())
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, signal, c, fed, blockSize);
        detector.captureInput (block, blockSize);
        fed += blockSize;
        if (fed == 10 * blockSize)
            set.sendSignal (fourCC ("IODe")); // a second request during the detection is dropped
    }
    // 96000 / 512 = 187.5, so the capture fills in 188 blocks and a 189th hands it over, making
    // 96768 samples fed.
    EXPECT_FALSE (detector.isCapturing());
    // Full after ceil(length / block) blocks; the next block hands it over.
    EXPECT_EQ (fed, ((captureLength + blockSize - 1) / blockSize + 1) * blockSize);

    // The analysis does not run on this thread; pumping messages until the detector is no longer
    // busy lets its parameter writes land before the checks.
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return !detector.isBusy(); }));
    EXPECT_FALSE (detector.holdsCapture());

    EXPECT_NEAR (set.getValue<double> (ZOL::InputOffset::GainOffsetLR), 4.0, 0.05);
    EXPECT_NEAR (set.getValue<double> (ZOL::InputOffset::DelayOffsetLR), 2.5, 1e-5);
    // One write each shows that the second request sent during the capture started no other
    // detection, and the sequence numbers show the gain offset was written before the delay
    // offset.
    ASSERT_EQ (gainWrites.count(), 1);
    ASSERT_EQ (delayWrites.count(), 1);
    EXPECT_LT (gainWrites.order[0], delayWrites.order[0]);
    EXPECT_NE (gainWrites.threads[0], juce::Thread::getCurrentThreadId()); // written on the analysis thread

    // The input offset picks the values up and lines the two channels up: left delayed by 120 samples
    // and lowered by the measured level difference.
    InputOffset offset (set);
    offset.configuration = configuration;
    offset.initialize();
    // The measured dB value turned back into the linear factor by which the left channel is
    // lowered.
    const float measured =
        std::pow (10.0f, -(float) set.getValue<double> (ZOL::InputOffset::GainOffsetLR) / 20.0f);
    for (int start = 0; start + blockSize <= signal.getNumSamples(); start += blockSize)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, signal, c, start, blockSize);
        offset.process (block, block, blockSize);
        // With left delayed by 120 samples and scaled by measured, left is x[i − 120]·measured and
        // right is gain·x[i − 120], so left equals right·measured/gain. The first 120 samples hold
        // what the delay line started with rather than the signal, so they are skipped.
        for (int i = 0; i < blockSize; ++i)
            if (start + i >= delay)
                ASSERT_NEAR (block.getSample (0, i), block.getSample (1, i) * measured / gain, 1e-5f)
                    << start + i;
    }
}

TEST (InputOffsetDetector, ReinitialisingAbandonsADetectionThatIsStillCapturing)
{
    ZOL::setupDefaultParameters();
    PluginParameters set (nullptr, PluginParameters::defaultSlots);
    set.registerParameter (ZOL::InputOffset::GainOffsetLR);
    set.registerParameter (ZOL::InputOffset::DelayOffsetLR);
    auto detector = std::make_unique<InputOffsetDetector> (set);
    // Constructing the detector registers it as a signal listener on the set, and destroying it at
    // the end removes it again.
    EXPECT_EQ (set.getSignalListeners().size(), 1);
    detector->initialize (PlaybackConfiguration (rate, 2, 2, 256));

    // Calling signalReceived directly starts a capture as the signal does, and one block of noise
    // fills 256 samples of it.
    detector->signalReceived();
    const auto signal = offsetPair (256, 0, 0.5f);
    detector->captureInput (signal, 256);
    EXPECT_EQ (detector->getCapturePosition(), 256);

    // A new sample rate during the capture drops the capture and its buffer and sets the length to
    // two seconds at 44.1 kHz, 88200 samples.
    detector->initialize (PlaybackConfiguration (44100, 2, 2, 256));
    EXPECT_FALSE (detector->isBusy());
    EXPECT_FALSE (detector->isCapturing());
    EXPECT_EQ (detector->getCapturePosition(), 0);
    EXPECT_EQ (detector->getCaptureLength(), 88200);
    EXPECT_FALSE (detector->holdsCapture());

    // A new request is accepted again.
    detector->signalReceived();
    EXPECT_TRUE (detector->isCapturing());

    detector.reset();
    EXPECT_TRUE (set.getSignalListeners().isEmpty());
}
