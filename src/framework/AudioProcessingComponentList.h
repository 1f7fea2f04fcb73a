#pragma once

#include "framework/AudioProcessingComponent.h"

/** The stages of a composite stage, in insertion order, each at most once; not owned. */
class AudioProcessingComponentList
{
public:
    void add (AudioProcessingComponent* component) { stages.addIfNotAlreadyThere (component); }
    int size() const noexcept { return stages.size(); }
    AudioProcessingComponent* operator[] (int index) const noexcept { return stages[index]; }

    /** Copies the parent's configuration into every stage, then initialises them in order. */
    void initializeAll (const PlaybackConfiguration& parentConfiguration)
    {
        for (auto* stage : stages)
        {
            stage->configuration = parentConfiguration;
            stage->initialize();
        }
    }

    void releaseAll()
    {
        for (auto* stage : stages)
            stage->releaseResources();
    }

    AudioProcessingComponent* const* begin() const noexcept { return stages.begin(); }
    AudioProcessingComponent* const* end() const noexcept { return stages.end(); }

private:
    juce::Array<AudioProcessingComponent*> stages;
};
