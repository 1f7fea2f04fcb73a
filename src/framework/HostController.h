#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The instance's handle on the host: its processor, the reported latency and the tail length. */
class HostController
{
public:
    explicit HostController (juce::AudioProcessor& processorToServe) : processor (processorToServe) {}

    juce::AudioProcessor& getProcessor() const noexcept { return processor; }
    double getTailLengthSeconds() const noexcept { return tailLengthSeconds; }

    /** Host thread, not the audio thread: stores the latency when it differs and refreshes the host
        display. */
    void setLatencyInSamples (int samples);

    /** Message thread or a host thread, not the audio thread: tells every processor listener (the host
        wrapper among them) that the processor changed, last listener first, under getDisplayLock(). */
    void updateHostDisplay (const juce::AudioProcessorListener::ChangeDetails& details =
                                juce::AudioProcessorListener::ChangeDetails::getDefaultFlags());

    /** Held across every change for the host display, so that a wrapper's listener that leaves the
        processor under it knows none is still on its way to it (JUCE calls each listener without the
        list's lock). */
    juce::CriticalSection& getDisplayLock() noexcept { return displayLock; }

private:
    juce::AudioProcessor& processor;
    juce::CriticalSection displayLock;
    const double tailLengthSeconds = 0.0;
};
