#pragma once

#include "framework/AudioProcessingComponent.h"

/** Owns a row of like components, each given this component's configuration. */
template <typename Element>
class MultiChannelAudioProcessingComponent : public AudioProcessingComponent
{
public:
    MultiChannelAudioProcessingComponent() = default;
    ~MultiChannelAudioProcessingComponent() override
    {
        while (elements.size() > 0)
            elements.removeLast();
    }

    void initialize() override
    {
        for (auto* e : elements)
        {
            e->configuration = configuration;
            e->initialize();
        }
    }

    void releaseResources() override
    {
        for (auto* e : elements)
            e->releaseResources();
    }

    /** Not on the audio thread: appends configured, initialised elements or deletes them from count on. */
    void resize (int count)
    {
        while (elements.size() > juce::jmax (0, count))
            elements.removeLast();
        while (elements.size() < count)
        {
            auto* e = elements.add (new Element());
            e->configuration = configuration;
            e->initialize();
        }
    }

    int size() const noexcept { return elements.size(); }
    Element& operator[] (int i) const noexcept { return *elements.getUnchecked (i); }

private:
    juce::OwnedArray<Element> elements;

    JUCE_DECLARE_NON_COPYABLE (MultiChannelAudioProcessingComponent)
};
