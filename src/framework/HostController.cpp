#include "framework/HostController.h"

void HostController::setLatencyInSamples (int samples)
{
    if (processor.getLatencySamples() != samples)
        processor.setLatencySamples (samples); // notifies the listeners itself
    updateHostDisplay();
}

void HostController::updateHostDisplay (const juce::AudioProcessorListener::ChangeDetails& details)
{
    processor.updateHostDisplay (details);
}
