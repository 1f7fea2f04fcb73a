#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** The parameter values a host sends with its audio blocks, set on the audio thread in the block they
    are for, with no listener told.

    JUCE's setValueNotifyingHost() holds the parameter's listener lock while it calls the listeners, and
    so does every other thread that writes the parameter (a host's UI thread, a state restore) or adds
    or removes a listener: called from the audio thread, that is a wait for another thread's lock. The
    plug-in wrappers apply a host's points through this instead. Every listener a host's write could
    reach (the VST3 controller, the wrappers' bypass listener, the LV2 parameter storage) ignores a
    host's own write, and the plug-in reads its parameters without listening to them, so none is told:
    a notice told later would have to be ordered with the host's release of the instance. */
class HostParameterRelay
{
public:
    /** Host thread, as the instance is created: relays writes to these parameters, by their place in
        the list. */
    explicit HostParameterRelay (juce::Array<juce::AudioProcessorParameter*> parameters);

    /** Audio thread: sets the parameter at `index` to the value when that differs from its own. Takes no
        lock and allocates nothing; an index outside the list is ignored. */
    void apply (int index, float value) noexcept;

private:
    const std::vector<juce::AudioProcessorParameter*> parameters;

    JUCE_DECLARE_NON_COPYABLE (HostParameterRelay)
};
