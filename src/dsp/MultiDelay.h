#pragma once

#include "dsp/FloatBuffer.h"
#include "framework/PlaybackConfiguration.h"

#include <atomic>
#include <memory>
#include <vector>

/** One set of taps of a multi-tap delay, in the order they were computed. */
struct DelayMatrix
{
    struct Tap
    {
        juce::int32 delay; // samples
        float gain;
    };

    DelayMatrix() { taps.reserve (10); }
    DelayMatrix (const DelayMatrix& other) : DelayMatrix() { *this = other; }

    /** Copies into the existing storage, which grows only for a larger set. */
    DelayMatrix& operator= (const DelayMatrix& other)
    {
        taps.assign (other.taps.begin(), other.taps.end());
        return *this;
    }

    void add (int delay, float gain) { taps.push_back ({(juce::int32) delay, gain}); }

    std::vector<Tap> taps;
};

/** The early reflections of one source-microphone pair: taps read from one ring of the input and
    summed. New tap sets arrive from the message thread and replace the running set without a click,
    by an equal-power cross-fade of 0.4 s or by fading the old set out and the new one in over two
    blocks.

    The audio thread never allocates: the three tap sets change hands by swapping pointers (the pending
    slot under a spin lock the audio thread only tries), so a set is copied only on the message thread,
    into the slot that thread owns. */
class MultiDelay
{
public:
    MultiDelay();
    ~MultiDelay() = default;

    /** With the owner silent: adopts the configuration and sizes the scratch buffer to its block size. */
    void initialize (const PlaybackConfiguration& config);

    /** With the owner silent: a ring for delays up to maxDelay samples; an unchanged value keeps the ring
        and its contents. Settles a waiting or running fade. */
    void setMaximumDelay (int maxDelay);

    /** With the owner silent: equal-power cross-fades of 0.4 s (true) or out-then-in fades over two
        blocks (false). Settles a waiting or running fade. Takes the fade tables from those shared by
        every delay of the same mode, rate and block size, building them if none is alive. */
    void setFadeMode (bool equalPower);

    /** Message thread: hands a new tap set over; it replaces one that still waits. */
    void setDelayMatrix (const DelayMatrix& taps);

    /** With the owner silent: clears the ring and installs a waiting set at once, without a fade. */
    void reset();

    /** Audio thread: adds the taps' output to out (never clears it). Blocks longer than the configured
        block size are run in parts. */
    void process (const float* in, float* out, int numSamples) noexcept;

    int getMaximumDelay() const noexcept { return maximumDelay; }
    int getRingLength() const noexcept { return ringLength; }
    int getFadeLength() const noexcept { return fadeLength; }
    /** The fade-in table in use (null before setFadeMode); delays that share their tables return the
        same pointer. */
    const float* getFadeInTable() const noexcept { return fadeIn; }
    /** Number of fade table pairs alive in the whole process (shared ones count once). */
    static int getNumSharedFadeTables();
    /** -1 idle, 0 finished (the next block installs the new set), otherwise samples still to fade. */
    int getFadeSamplesLeft() const noexcept { return fadeSamplesLeft; }
    /** With the owner silent, or on the audio thread. */
    const DelayMatrix& getCurrentDelayMatrix() const noexcept { return *current; }

    /** A pair of fade curves for one mode, rate and block size, shared read-only between delays. */
    struct FadeTables;

private:
    void settle();
    static std::shared_ptr<const FadeTables> getSharedFadeTables (bool equalPower, int sampleRate,
                                                                  int blockSize);
    void processBlock (const float* in, float* out, int numSamples) noexcept;
    void sumInto (const DelayMatrix& taps, float* dest, int numSamples) const noexcept;

    PlaybackConfiguration configuration;
    int maximumDelay = 0;
    // The ring's first block of samples is repeated after its end, so that every tap reads one
    // contiguous run.
    FloatBuffer ring, scratch;
    int ringLength = 0;
    // Read-only once built and shared between delays; the audio thread reads them through the views.
    std::shared_ptr<const FadeTables> fadeTables;
    const float* fadeIn = nullptr;
    const float* fadeOut = nullptr;
    int writePosition = 0;
    juce::SpinLock pendingLock;
    int fadeSamplesLeft = -1;
    DelayMatrix sets[3];
    DelayMatrix* current = &sets[0];
    DelayMatrix* next = &sets[1];
    DelayMatrix* pending = &sets[2]; // touched only under pendingLock
    std::atomic<bool> hasPending{false};
    int fadeLength = 128;
    bool equalPowerFade = false;

    JUCE_DECLARE_NON_COPYABLE (MultiDelay)
};
