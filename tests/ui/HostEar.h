#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** What the host hears of one processor's parameters: "begin N", "value N", "end N" by host index. */
struct HostEar : juce::AudioProcessorListener
{
    explicit HostEar (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostEar() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        heard.add ("value " + juce::String (index));
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        heard.add ("begin " + juce::String (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        heard.add ("end " + juce::String (index));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::String take()
    {
        const auto text = heard.joinIntoString (", ");
        heard.clear();
        return text;
    }

    juce::AudioProcessor& processor;
    juce::StringArray heard;
};
