#include "framework/HostController.h"

#include "framework/ScopedMessageThreadLock.h"

void HostController::setLatencyInSamples (int samples)
{
    // Host threads wait for this lock in a wrapper's release: the wrapper's calls into the host come
    // after it.
    const HostCallDeferral::Scope deferral;
    const juce::ScopedLock sl (displayLock);
    if (processor.getLatencySamples() != samples)
        processor.setLatencySamples (samples); // notifies the listeners itself
    updateHostDisplay();
}

void HostController::updateHostDisplay (const juce::AudioProcessorListener::ChangeDetails& details)
{
    const HostCallDeferral::Scope deferral; // as in setLatencyInSamples()
    const juce::ScopedLock sl (displayLock);
    processor.updateHostDisplay (details);
}
