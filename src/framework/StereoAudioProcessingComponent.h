#pragma once

#include "framework/AudioProcessingComponent.h"

/** A left and a right copy of one component, configured and initialised together; their owner runs
    the block operations of each. */
template <typename Component>
class StereoAudioProcessingComponent : public AudioProcessingComponent
{
public:
    ~StereoAudioProcessingComponent() override = default;

    void initialize() override
    {
        left.configuration = configuration;
        right.configuration = configuration;
        left.initialize();
        right.initialize();
    }

    void releaseResources() override
    {
        left.releaseResources();
        right.releaseResources();
    }

    Component& operator[] (int channel) noexcept { return channel == 0 ? left : right; }

    Component left;
    Component right;
};
