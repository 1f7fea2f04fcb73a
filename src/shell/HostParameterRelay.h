#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/** The parameter values a host sends with its audio blocks: set on the audio thread in the block they
    are for, their listeners told afterwards on the message thread.

    JUCE's setValueNotifyingHost() holds the parameter's listener lock while it calls the listeners, and
    so does every other thread that writes the parameter (a host's UI thread, a state restore) or adds
    or removes a listener: called from the audio thread, that is a wait for another thread's lock. The
    plug-in wrappers apply a host's points through this instead. The listeners hear of a change one
    timer period later, with the value the parameter holds then. */
class HostParameterRelay : private juce::Timer
{
public:
    /** Tells a parameter's listeners of its value as the wrapper tells them of a host's write (the
        wrapper's own listeners then send nothing back to the host). Message thread. */
    using Tell = std::function<void (juce::AudioProcessorParameter&, float)>;

    /** Host thread, as the instance is created: relays writes to these parameters, by their place in
        the list. */
    HostParameterRelay (juce::Array<juce::AudioProcessorParameter*> parameters, Tell tell);

    /** Any thread: holds the message thread while the timer stops, so that no call of the listeners
        outlives this. */
    ~HostParameterRelay() override;

    /** Audio thread: sets the parameter at `index` to the value when that differs from its own, and has
        its listeners told. Takes no lock and allocates nothing; an index outside the list is ignored. */
    void apply (int index, float value) noexcept;

    /** Message thread: tells the listeners of every parameter applied since the last call. */
    void tellListeners();

private:
    void timerCallback() override;

    static constexpr int periodMs = 20;

    const std::vector<juce::AudioProcessorParameter*> parameters;
    const Tell tell;
    const std::unique_ptr<std::atomic<bool>[]> applied;
    std::atomic<bool> anyApplied{false};

    JUCE_DECLARE_NON_COPYABLE (HostParameterRelay)
};
