#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The instance's handle on the host: its processor, the reported latency and the tail length. */
class HostController
{
public:
    explicit HostController (juce::AudioProcessor& processorToServe) : processor (processorToServe) {}

    juce::AudioProcessor& getProcessor() const noexcept { return processor; }
    double getTailLengthSeconds() const noexcept { return tailLengthSeconds; }

    /** Host thread: stores the latency when it differs and refreshes the host display. */
    void setLatencyInSamples (int samples);

    /** Tells every processor listener (the host wrapper among them) that the processor changed,
        last listener first. */
    void updateHostDisplay (const juce::AudioProcessorListener::ChangeDetails& details =
                                juce::AudioProcessorListener::ChangeDetails::getDefaultFlags());

private:
    juce::AudioProcessor& processor;
    const double tailLengthSeconds = 0.0;
};
