#include "engine/InputOffsetDetector.h"

#include "framework/PluginParameters.h"
#include "framework/ScopedMessageThreadLock.h"
#include "parameters/ZolPluginParameters.h"

#include <cmath>

namespace
{
constexpr double lagBeforeSeconds = 0.015; // the search window: 15 ms early ...
constexpr double lagWindowSeconds = 0.04;  // ... to 25 ms late
constexpr float largestDelayMs = 6.0f;     // a lag beyond this is not taken as a delay
constexpr float gainLimitDb = 20.0f;
constexpr float silenceDb = -100.0f;
constexpr int pollIntervalMs = 20;

struct Level
{
    double rms = 0.0;
    float peak = 0.0f;
};

Level measure (const float* x, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) x[i] * (double) x[i];
    const auto range = juce::FloatVectorOperations::findMinAndMax (x, n);
    Level level;
    const double mean = n > 0 ? sum / n : 0.0;
    level.rms = mean > 0.0 ? std::sqrt (mean) : 0.0;
    level.peak = juce::jmax (std::abs (range.getStart()), std::abs (range.getEnd()));
    return level;
}

double dot (const float* a, const float* b, int n)
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        s0 += (double) a[i] * b[i];
        s1 += (double) a[i + 1] * b[i + 1];
        s2 += (double) a[i + 2] * b[i + 2];
        s3 += (double) a[i + 3] * b[i + 3];
    }
    for (; i < n; ++i)
        s0 += (double) a[i] * b[i];
    return (s0 + s1) + (s2 + s3);
}
} // namespace

InputOffsetDetector::AnalyzingThread::AnalyzingThread (InputOffsetDetector& owner)
    : juce::Thread ("InputOffsetDetection"), detector (owner)
{
}

InputOffsetDetector::AnalyzingThread::~AnalyzingThread()
{
    signalThreadShouldExit();
    MessageThreadLock::get().wakeWaiters();
    stopThread (-1);
}

void InputOffsetDetector::AnalyzingThread::run()
{
    const auto result = analyse (samples, sampleRate, this);
    samples.setSize (0, 0);

    // The writes hold MessageThreadLock, as every other notifying write does: a state restore on a
    // host thread (set lock, then listener walk) cannot then meet this thread's walk in the other order.
    // A destructor waiting for this thread makes the lock give up instead of deadlocking.
    const ScopedMessageThreadLock messageThread ([this] { return threadShouldExit(); });
    if (messageThread.isHeld() && !threadShouldExit())
    {
        auto& set = detector.parameters;
        set.setValue (ZOL::InputOffset::GainOffsetLR, (double) result.gainOffset, juce::sendNotification);
        set.setValue (ZOL::InputOffset::DelayOffsetLR, (double) result.delayOffset, juce::sendNotification);
    }
    detector.analysisFinished();
}

InputOffsetDetector::InputOffsetDetector (PluginParameters& instanceParameters)
    : parameters (instanceParameters), analyzingThread (*this)
{
    addChangeListener (this);
    parameters.addSignalListener (this);
}

InputOffsetDetector::~InputOffsetDetector()
{
    parameters.removeSignalListener (this);
    stopTimer();
    removeAllChangeListeners();
    analyzingThread.signalThreadShouldExit();
    MessageThreadLock::get().wakeWaiters();
    analyzingThread.stopThread (-1);
}

bool InputOffsetDetector::isBusy() const
{
    const juce::ScopedLock sl (lock);
    return busy;
}

void InputOffsetDetector::signalReceived()
{
    {
        const juce::ScopedLock sl (lock);
        if (busy)
            return;
        busy = true;
        analysisStarted = false;
        captureComplete = false;
        // Two seconds of stereo are megabytes at high rates; an instance holds them only while it
        // detects. No capture runs here, so the render thread does not look at the buffer.
        capture.setSize (2, captureLength, false, true, false);
        capture.clear();
        capturePosition = 0;
        // Set after busy, so that the render thread never captures for a detection not yet accepted.
        capturing.store (true, std::memory_order_release);
    }
    startTimer (pollIntervalMs);
}

void InputOffsetDetector::initialize (const PlaybackConfiguration& newConfiguration)
{
    configuration = newConfiguration;
    const juce::ScopedLock sl (lock);
    if (busy && !analysisStarted)
    {
        busy = false;
        capturing = false;
        captureComplete = false;
    }
    capturePosition = 0;
    captureLength = juce::jmax (0, juce::roundToInt (captureSeconds * configuration.getSampleRate()));
    capture.setSize (2, 0);
}

void InputOffsetDetector::captureInput (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (!capturing.load (std::memory_order_acquire))
        return;

    const int m = juce::jmin (numSamples, capture.getNumSamples() - capturePosition);
    if (m < 1)
    {
        // The capture was filled by an earlier block; the message thread picks this up.
        capturing.store (false, std::memory_order_release);
        capturePosition = 0;
        captureComplete.store (true, std::memory_order_release);
        return;
    }
    if (buffer.getNumChannels() < 2)
        return;

    const float* left = buffer.getReadPointer (0);
    capture.copyFrom (0, capturePosition, left, m);
    capture.copyFrom (1, capturePosition, buffer.getReadPointer (1), m);

    // Nothing is kept until a block carries an audible left sample; a negative one does not count.
    if (capturePosition > 0 || juce::FloatVectorOperations::findMaximum (left, m) >= audibleThreshold)
        capturePosition += m;
}

void InputOffsetDetector::timerCallback()
{
    // The render thread only raises a flag: posting a message could wait on the message queue's lock.
    if (captureComplete.exchange (false, std::memory_order_acquire))
        sendChangeMessage();
}

void InputOffsetDetector::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const juce::ScopedLock sl (lock);
    if (!busy || analysisStarted || capturing.load())
        return;

    stopTimer();
    analysisStarted = true;

    // The analysis takes the capture over, so a re-initialisation cannot touch its samples meanwhile.
    analyzingThread.waitForThreadToExit (-1);
    analyzingThread.samples = std::move (capture);
    capture.setSize (2, 0);
    analyzingThread.sampleRate = configuration.getSampleRate();
    analyzingThread.startThread (juce::Thread::Priority::high);
}

void InputOffsetDetector::analysisFinished()
{
    const juce::ScopedLock sl (lock);
    busy = false;
    analysisStarted = false;
}

InputOffsetDetector::Result InputOffsetDetector::analyse (const juce::AudioBuffer<float>& capture,
                                                          int sampleRate, const juce::Thread* cancelCheck)
{
    Result result;
    const int n = capture.getNumSamples();
    if (n < 1 || sampleRate <= 0 || capture.getNumChannels() < 2)
        return result;

    const float* left = capture.getReadPointer (0);
    const float* right = capture.getReadPointer (1);

    // Level: the mean of the peak ratio and the RMS ratio.
    const auto l = measure (left, n);
    const auto r = measure (right, n);
    float levelDb = 0.0f; // a silent right channel gives no measurable ratio: no correction
    if (r.peak > 0.0f && r.rms > 0.0)
    {
        const double ratio = 0.5 * ((double) l.peak / r.peak + l.rms / r.rms);
        levelDb = ratio > 0.0 ? juce::jmax (silenceDb, (float) (20.0 * std::log10 (ratio))) : silenceDb;
    }
    result.gainOffset = juce::jlimit (-gainLimitDb, gainLimitDb, levelDb);

    // Delay: the lag of the largest cross-correlation of the two channels, from 15 ms early to 25 ms
    // late, over the capture after its first 15 ms; right-channel samples outside that stretch count
    // as 0. Of equal maxima the lowest lag wins.
    const int lag0 = juce::roundToInt (sampleRate * lagBeforeSeconds);
    const int count = juce::roundToInt (sampleRate * lagWindowSeconds);
    const int len = n - lag0;
    if (len < 1)
        return result;

    int bestLag = -lag0;
    double best = 0.0;
    for (int j = 0; j < count; ++j)
    {
        if (cancelCheck != nullptr && (j & 63) == 0 && cancelCheck->threadShouldExit())
            return result;

        const int k = j - lag0;
        const int first = juce::jmax (0, -k);
        const int last = juce::jmin (len, len - k); // exclusive
        const double c =
            last > first ? dot (left + lag0 + first, right + lag0 + first + k, last - first) : 0.0;
        if (j == 0 || c > best)
        {
            best = c;
            bestLag = k;
        }
    }

    float delayMs = (float) bestLag * 1000.0f / (float) sampleRate;
    if (std::abs (delayMs) > largestDelayMs)
        delayMs = 0.0f;
    result.delayOffset = std::floor (delayMs * 10.0f + 0.5f) * 0.1f;
    return result;
}
