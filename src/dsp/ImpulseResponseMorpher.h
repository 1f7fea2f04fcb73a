#pragma once

#include "dsp/ZolFFT.h"

#include <atomic>

/** Hands a new impulse response to a running convolver and morphs its spectrum toward it, one step per
    transform block, ending on the exact new spectrum.

    Every spectrum lives in a buffer allocated by prepare(), so the audio thread never allocates or
    frees: installing a spectrum is a copy. The message thread enters the spin lock for a hand-over; the
    audio thread only ever tries it and skips the step when it is taken. */
class ImpulseResponseMorpher
{
public:
    /** Not on the audio thread, processing suspended: sizes everything for N floats and silences the
        current spectrum. A waiting spectrum of the same size stays waiting. */
    void prepare (int fftSize, int numMorphSteps);

    /** Where the owner writes a new impulse response (at most N/2 taps, zero-padded to N). */
    float* getBuildBuffer() noexcept { return buildBuffer.getData(); }

    /** Message thread: transforms the build buffer and starts a morph toward it from the spectrum
        reached so far. */
    void setNewSpectrum();

    /** Audio thread, once per transform block: one morph step when the lock is free. */
    void step() noexcept;

    /** Installs a waiting spectrum at once. Real-time safe: when the message thread holds the lock,
        the next step() installs it instead. */
    void jumpToPending() noexcept;

    /** The spectrum the convolver multiplies with (audio thread). */
    const float* getCurrentSpectrum() const noexcept { return current.getData(); }

    int getStepsLeft() const noexcept { return stepsLeft.load(); }
    bool hasPendingSpectrum() const noexcept { return pendingValid; }

private:
    void installPending() noexcept; // under the lock

    juce::SpinLock lock;
    ZolFFT fft;
    FloatBuffer current, stepSpectrum, pending, incoming;
    bool pendingValid = false;
    FloatBuffer buildBuffer;
    int numSteps = 0;
    std::atomic<int> stepsLeft{-1}; // -1: idle
    std::atomic<bool> jumpRequested{false};
};
