#include "framework/HostController.h"

void HostController::setLatencyInSamples (int samples)
{
    const juce::ScopedLock sl (displayLock);
    if (processor.getLatencySamples() != samples)
        processor.setLatencySamples (samples); // notifies the listeners itself
    updateHostDisplay();
}

void HostController::updateHostDisplay (const juce::AudioProcessorListener::ChangeDetails& details)
{
    const juce::ScopedLock sl (displayLock);
    processor.updateHostDisplay (details);
}
