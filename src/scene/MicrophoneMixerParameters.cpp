#include "scene/MicrophoneMixerParameters.h"

#include "scene/SceneLimits.h"

juce::var MicrophoneMixerParameters::toVar() const
{
    juce::Array<juce::var> blocks;
    blocks.ensureStorageAllocated (channels.size());
    for (const auto& c : channels)
        blocks.add (c.toVar());
    return juce::var (blocks);
}

void MicrophoneMixerParameters::loadFromVar (const juce::var& value)
{
    channels.clearQuick();

    // A value that is not an array has no elements, and one with more channels than an array can have
    // capsules is damaged: either reads as no channels.
    if (auto* elements = value.getArray();
        elements != nullptr && elements->size() <= SceneLimits::maxMixerChannels)
    {
        channels.ensureStorageAllocated (elements->size());
        for (const auto& element : *elements)
            channels.add (MixerChannelParameters::fromVar (element));
    }

    updateAnySoloed();
}

void MicrophoneMixerParameters::setNumChannels (int numChannels)
{
    numChannels = juce::jmax (0, numChannels);
    while (channels.size() > numChannels)
        channels.removeLast();
    while (channels.size() < numChannels)
        channels.add (MixerChannelParameters::Default);
    updateAnySoloed();
}

void MicrophoneMixerParameters::updateAnySoloed()
{
    anySoloed = std::any_of (channels.begin(), channels.end(), [] (const auto& c) { return c.solo; });
    for (auto& c : channels)
        c.anySoloed = anySoloed;
}
