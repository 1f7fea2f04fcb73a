#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

/** What the VST3 and LV2 wrappers (patches/juce_audio_plugin_client) make their instances with. A host
    makes and releases instances on any of its threads, several at once, its UI thread among them, which
    on Linux is JUCE's message thread once an editor is open; the plug-in's processor waits for the
    message thread while it is made. Nothing here holds a lock across a wait for another thread. */

/** JUCE's initialiser for an object of a wrapper, made and freed under one lock of the library.

    JUCE counts its initialisers in a plain int and sets itself up at the first and tears itself down
    at the last; a host making or releasing instances on several threads at once could set it up twice
    or tear it down under a live instance. The lock is held across JUCE's own set-up and tear-down alone.
    The set-up waits for no thread. The tear-down runs when no instance, and so no plug-in message
    thread, is left (each holder declares its message thread after its initialiser); it stops JUCE's
    timer thread, which takes no lock of the plug-in's and waits for nothing but a timeout. */
class LockedJuceInitialiser
{
public:
    LockedJuceInitialiser();
    ~LockedJuceInitialiser();

private:
    std::optional<juce::ScopedJuceInitialiser_GUI> initialiser;

    JUCE_DECLARE_NON_COPYABLE (LockedJuceInitialiser)
    JUCE_DECLARE_NON_MOVEABLE (LockedJuceInitialiser)
};

/** Makes the processor of a wrapper of the given type with `create` (the plug-in's createPluginFilter),
    as JUCE's createPluginFilterOfType() does, on any thread and with no lock.

    JUCE's version writes the type into PluginHostType's plain static before every processor, which
    raced when processors were made on several threads at once. A library is loaded as one format for
    its whole life: the static is written once, before the first processor, and only read after. The
    type the processor's constructor reads is JUCE's own per thread. */
std::unique_ptr<juce::AudioProcessor> createProcessorOfType (juce::AudioProcessor::WrapperType type,
                                                             juce::AudioProcessor* (*create)());
