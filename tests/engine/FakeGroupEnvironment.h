/*
 * Gives engine stages a group environment with no plugin processor: the constructor sets up the
 * default parameter descriptors, then creates one InstanceGroup per group number, all from the
 * same settings object, and lookups take 1-based group numbers.
 */
#pragma once

#include "engine/GroupEnvironment.h"
#include "processor/InstanceGroup.h"
#include "processor/ZolGlobalSettings.h"
#include "parameters/ZolPluginParameters.h"

/** What the engine sees of the process, without a processor: the eight groups with their scenes, and a
    solo mode the test sets. */
struct FakeGroupEnvironment : GroupEnvironment
{
    FakeGroupEnvironment()
    {
        ZOL::setupDefaultParameters();
        for (int g = 1; g <= ZOL::PluginInstance::numGroups; ++g)
            groups.add (new InstanceGroup (settings));
    }

    bool isSoloActive() const override { return soloActive; }
    juce::ChangeBroadcaster& getSoloBroadcaster() override { return solo; }
    void bringSoloModeUpToDate() override { solo.dispatchPendingMessages(); }

    /* A number outside 1 to the group count yields nullptr rather than indexing out of range. */
    PluginParameters* getGroupParameters (int g) override
    {
        return juce::isPositiveAndBelow (g - 1, groups.size()) ? &groups[g - 1]->getParameters() : nullptr;
    }

    RoomRenderPipeline* getRenderPipeline (int g) override
    {
        return juce::isPositiveAndBelow (g - 1, groups.size()) ? &groups[g - 1]->getRenderPipeline()
                                                               : nullptr;
    }

    /* Unchecked, unlike the overrides above: g must lie between 1 and the group count. */
    InstanceGroup& group (int g) { return *groups[g - 1]; }

    bool soloActive = false;
    juce::ChangeBroadcaster solo;
    /* Declared before groups, so the groups are destroyed first and settings outlives every one of
       them. */
    ZolGlobalSettings settings;
    juce::OwnedArray<InstanceGroup> groups;
};
