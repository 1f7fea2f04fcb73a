/*
 * Copies the parameter list once into a vector, then sets a parameter by its index only when the
 * value differs, ignoring indices outside the list.
 */
#include "shell/HostParameterRelay.h"

HostParameterRelay::HostParameterRelay (juce::Array<juce::AudioProcessorParameter*> list)
    : parameters (list.begin(), list.end())
{
}

void HostParameterRelay::apply (int index, float value) noexcept
{
    if (!juce::isPositiveAndBelow (index, (int) parameters.size()))
        return;

    auto& parameter = *parameters[(size_t) index];
    if (parameter.getValue() != value)
        parameter.setValue (value);
}
