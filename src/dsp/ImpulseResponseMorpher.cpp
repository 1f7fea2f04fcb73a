/*
 * Keeps the convolver's spectrum in preallocated buffers and moves it toward a newly transformed
 * one. setNewSpectrum copies the new spectrum into pending under the lock and sets a per-step
 * increment; step() adds it once per block, then copies pending in exactly. jumpToPending skips
 * the morph, leaving it to step() through a flag when the lock is busy. Until prepare sizes the
 * buffers, setNewSpectrum does nothing.
 */
#include "dsp/ImpulseResponseMorpher.h"

#include <juce_audio_basics/juce_audio_basics.h>

void ImpulseResponseMorpher::prepare (int fftSize, int numMorphSteps)
{
    const juce::SpinLock::ScopedLockType sl (lock);

    numSteps = numMorphSteps;
    // setSize below zeroes every buffer, so a waiting spectrum of the same size is saved in a
    // local copy and restored afterwards.
    const bool keepPending = pendingValid && pending.getSize() == fftSize;
    FloatBuffer kept;
    if (keepPending)
    {
        kept.setSize (fftSize);
        juce::FloatVectorOperations::copy (kept.getData(), pending.getData(), fftSize);
    }

    fft.init (fftSize);
    buildBuffer.setSize (fftSize);
    for (auto* b : {&current, &stepSpectrum, &pending, &incoming})
        b->setSize (fftSize);

    pendingValid = keepPending;
    if (keepPending)
        juce::FloatVectorOperations::copy (pending.getData(), kept.getData(), fftSize);
    stepsLeft = -1;
    jumpRequested = false;
}

void ImpulseResponseMorpher::setNewSpectrum()
{
    const int n = current.getSize();
    if (n == 0)
        return;

    // The transform runs outside the lock, so the lock is held only for the copy; stepsLeft = -1
    // makes step() return early meanwhile.
    fft.forward (buildBuffer.getData(), incoming.getData());
    stepsLeft = -1;

    const juce::SpinLock::ScopedLockType sl (lock);
    // A spectrum still waiting is simply replaced: the morph restarts from the spectrum reached so far.
    juce::FloatVectorOperations::copy (pending.getData(), incoming.getData(), n);
    pendingValid = true;

    if (numSteps < 1)
    {
        stepsLeft = 0; // the next transform block installs it exactly
        return;
    }

    // With numSteps 4, current 0 and pending 8 in a bin, each step adds 2; at stepsLeft 0 the
    // pending spectrum is copied in, ending exactly on it despite rounding.
    juce::FloatVectorOperations::subtract (stepSpectrum.getData(), pending.getData(), current.getData(), n);
    juce::FloatVectorOperations::multiply (stepSpectrum.getData(), 1.0f / (float) numSteps, n);
    stepsLeft = numSteps;
}

void ImpulseResponseMorpher::step() noexcept
{
    // When idle with no jump waiting, this returns without touching the lock.
    if (stepsLeft.load (std::memory_order_relaxed) == -1 && !jumpRequested.load (std::memory_order_relaxed))
        return;

    const juce::SpinLock::ScopedTryLockType sl (lock);
    if (!sl.isLocked())
        return;

    // A jump deferred by jumpToPending takes precedence over a morph step.
    if (jumpRequested.exchange (false))
    {
        installPending();
        return;
    }

    const int left = stepsLeft.load();
    if (left > 0)
    {
        juce::FloatVectorOperations::add (current.getData(), stepSpectrum.getData(), current.getSize());
        stepsLeft = left - 1;
    }
    else if (left == 0)
    {
        installPending();
    }
}

void ImpulseResponseMorpher::jumpToPending() noexcept
{
    const juce::SpinLock::ScopedTryLockType sl (lock);
    if (!sl.isLocked())
    {
        jumpRequested = true;
        return;
    }
    installPending();
}

void ImpulseResponseMorpher::installPending() noexcept
{
    if (pendingValid)
        juce::FloatVectorOperations::copy (current.getData(), pending.getData(), current.getSize());
    pendingValid = false;
    stepsLeft = -1;
}
