#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** What a host hears of one processor's parameters: "begin N", "value N", "end N" by host index, and
    how often the project changed otherwise. */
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
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++projectChanges;
    }

    /** Everything heard since the last call. */
    juce::String take()
    {
        const auto text = heard.joinIntoString (", ");
        heard.clear();
        return text;
    }

    /** The same, without repeats of one value in a row (a drag's many small moves). */
    juce::String takeCompact()
    {
        juce::StringArray compact;
        for (const auto& s : heard)
            if (compact.isEmpty() || compact[compact.size() - 1] != s || !s.startsWith ("value"))
                compact.add (s);
        heard.clear();
        return compact.joinIntoString (", ");
    }

    juce::AudioProcessor& processor;
    juce::StringArray heard;
    /** How often the processor told its host that its project changed beyond the parameters. */
    int projectChanges = 0;
};
