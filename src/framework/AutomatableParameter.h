#pragma once

#include "parameters/Parameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

class PluginParameters;

/** One value of an instance set published to the host: the host sees it normalised to 0..1, the set
    keeps the plain value (dB or ms).

    Hosts call getValue() and setValue() on their render thread, so neither touches the set: getValue()
    reads an atomic mirror of the normalised value, and a host write made on any thread but the
    message thread only updates the mirror and raises a flag; the set's timer then stores the value on
    the message thread and tells the set's listeners. Out-of-range and NaN values never get through:
    normalised values are clamped to 0..1 and plain values to the descriptor's range. */
class AutomatableParameter : public juce::AudioProcessorParameterWithID
{
public:
    /** Builds the parameter for an automatable descriptor; its host id is the four-character code. */
    AutomatableParameter (const Parameter& descriptor, PluginParameters& owner);

    /** Any thread, the render thread included. */
    float getValue() const override;

    /** Any thread, the audio thread included: the plain value of the latest write, whether the host
        made it (in force before the set has stored it) or the set stored it. */
    double getPlainValue() const noexcept { return plain.load (std::memory_order_relaxed); }

    /** Any thread, the render thread included: a host write, or the editor through
        setValueUnnormalizedNotifyingHost(). */
    void setValue (float newValue) override;

    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;

    /** The plain value with exactly one decimal; the length argument is ignored. */
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isAutomatable() const override { return true; }

    /** Message thread (the editor's sliders): sets a plain value and tells the host. */
    void setValueUnnormalizedNotifyingHost (double plainValue);

    /** Plain to normalised; clamped to 0..1, NaN gives the default. */
    float normalise (double plainValue) const noexcept;

    /** Normalised to plain; clamped to the range, NaN gives the default. */
    double denormalise (float normalisedValue) const noexcept;

    /** Any stored value as the plain double the set keeps for this parameter. */
    double toPlain (const juce::var& value) const noexcept;

    const Parameter& getDescriptor() const noexcept { return descriptor; }

private:
    friend class PluginParameters;

    /** The set stored a plain value that the host did not write; returns true when the host has to be
        told because the normalised value moved. */
    bool mirrorStoredValue (double plainValue) noexcept;

    /** True once per batch of host writes made on other threads since the last call. */
    bool takePendingHostWrite() noexcept;

    /** The set is going away before this object (the processor owns it longer). */
    void detachFromSet() noexcept;

    const Parameter descriptor;
    std::atomic<PluginParameters*> parameters;
    const double minimum, maximum, skew, defaultPlain;
    std::atomic<float> mirror;
    // The plain value beside the mirror, so that the audio thread reads the exact value the set stored
    // and denormalises nothing itself.
    std::atomic<double> plain;
    std::atomic<bool> pendingHostWrite{false};
    // Host writes begun and done, so that a stored value can tell whether one overlapped it.
    std::atomic<std::uint32_t> hostWritesStarted{0}, hostWritesFinished{0};

    static_assert (std::atomic<float>::is_always_lock_free, "the render thread reads the mirror");
    static_assert (std::atomic<double>::is_always_lock_free, "the audio thread reads the plain value");
};

/** Where the set and a host write, each having stored or read half of a parameter's value, can be held
    for a test to force an order of the two. */
enum class ParameterStorePoint
{
    /** The set has read the value a host write left and not yet stored it. */
    hostWriteRead,
    /** The set has stored a value's plain half and not yet its normalised half. */
    storedValueHalfway,
    /** A host write has stored its plain half and not yet its normalised half. */
    hostWriteHalfway,
    /** The set waits, before storing a value, for a host write still under way (reached on each look). */
    storeWaitsForHostWrite
};

/** Test builds only: called at each of those points. The test seams (shell/PausePoint.cpp) define it; the
    plug-in's library leaves it undefined, weak and hidden, so that a host write there costs one compare. */
extern void (*parameterStoreHook) (ParameterStorePoint) __attribute__ ((weak, visibility ("hidden")));

inline void reachParameterStorePoint (ParameterStorePoint point) noexcept
{
    if (&parameterStoreHook != nullptr && parameterStoreHook != nullptr)
        parameterStoreHook (point);
}
