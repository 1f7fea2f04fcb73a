#pragma once

#include "framework/AudioProcessingComponent.h"

#include <atomic>

/** Fades one stage's signal out to silence and back in, 200 ms each way, so that the stage can be
    rebuilt while it is silent. Built silent.

    The audio thread alone moves the state and position. Requests from the message thread go through
    an atomic that processInPlace() consumes at its next block, so none is lost to a fade that ends at
    the same moment. */
class SilenceCrossFadeBypasser : public AudioProcessingComponent
{
public:
    enum State
    {
        passing = 0,
        silent = 1,
        fadingOut = 2,
        fadingIn = 3
    };

    static constexpr double fadeSeconds = 0.2;

    SilenceCrossFadeBypasser() = default;
    ~SilenceCrossFadeBypasser() override = default;

    /** Processing suspended: the fade length for the configuration's rate; the state is kept. */
    void initialize() override;

    /** A running fade completes at once (a waiting request is applied first). */
    void releaseResources() override;

    /** Message thread: asks for a fade to silence (true) or back (false), applied at the next block. */
    void setBypassed (bool shouldBeSilent) noexcept;

    /** Silences at once. Only while the audio thread is not inside processInPlace() (under the owner's
        lock that the audio thread holds for each block, or with processing suspended); it supersedes a
        request still waiting. */
    void forceSilence() noexcept;

    /** Passes at full level at once, under the same conditions as forceSilence(): for a stage that has
        not been heard since it was silenced, where a fade in would only hide the first samples. */
    void forcePassing() noexcept;

    /** Applies a waiting request and returns the state it leaves. Audio thread, or under the owner's lock
        that the audio thread holds for each block. */
    int takeRequest() noexcept
    {
        applyRequest();
        return getState();
    }

    /** Audio thread: applies the running fade to the configured output channels of buffer. */
    void processInPlace (juce::AudioBuffer<float>& buffer, int numSamples);

    /** Any thread: true exactly in the silent state (as of the last block). */
    bool isSilent() const noexcept { return state.load (std::memory_order_acquire) == silent; }

    int getState() const noexcept { return state.load (std::memory_order_acquire); }
    int getPosition() const noexcept { return position.load (std::memory_order_relaxed); }
    int getFadeLength() const noexcept { return fadeLength; }

private:
    enum Request
    {
        none = 0,
        requestSilence = 1,
        requestPassing = 2
    };

    void applyRequest() noexcept;

    std::atomic<int> state{silent};
    std::atomic<int> position{0}; // samples of the current fade still to go
    int fadeLength = 0;
    std::atomic<int> request{none};
};
