#pragma once

#include "framework/ParameterListener.h"
#include "framework/PluginParameters.h"
#include "parameters/ZolPluginParameters.h"

#include <juce_events/juce_events.h>

#include <atomic>

class RoomRenderPipeline;

/** The engine's one view of the process-wide instance groups, handed to every stage that needs them:
    the solo mode with its change messages, the groups' parameter sets and their scene renderers. The
    global processor is the real one; engine tests use a small fake. */
class GroupEnvironment
{
public:
    GroupEnvironment() { current().store (this); }
    virtual ~GroupEnvironment()
    {
        auto* self = this;
        current().compare_exchange_strong (self, nullptr);
    }

    /** The last instance's chain goes after the process-wide processor: a stage may only reach an
        environment that still exists. */
    static bool isAlive (const GroupEnvironment* environment) noexcept
    {
        return environment != nullptr && current().load() == environment;
    }

    /** True while any instance of the process is soloed. */
    virtual bool isSoloActive() const = 0;

    /** Sends a change message (message thread) after every change of the solo mode. */
    virtual juce::ChangeBroadcaster& getSoloBroadcaster() = 0;

    /** Message thread, or a thread holding it: takes a pending solo change now and tells every listener
        of the solo mode before returning (after a state restore, a render may start at once). */
    virtual void bringSoloModeUpToDate() = 0;

    /** The parameter set of group 1 to 8; null for any other number. */
    virtual PluginParameters* getGroupParameters (int group) = 0;

    /** The scene renderer of group 1 to 8; null for any other number, and in an environment without
        scenes. */
    virtual RoomRenderPipeline* getRenderPipeline (int group) { return nullptr; }

    /** The set of the group an instance stores (outside 1 to 8: group 1); null once the environment is
        gone. */
    static PluginParameters* parametersOf (GroupEnvironment* environment, int group)
    {
        return isAlive (environment)
                   ? environment->getGroupParameters (ZOL::PluginInstance::validGroupNumber (group))
                   : nullptr;
    }

    /** The scene renderer of the group an instance stores (outside 1 to 8: group 1); null once the
        environment is gone. */
    static RoomRenderPipeline* renderPipelineOf (GroupEnvironment* environment, int group)
    {
        return isAlive (environment)
                   ? environment->getRenderPipeline (ZOL::PluginInstance::validGroupNumber (group))
                   : nullptr;
    }

    /** Moves a listener from the parameter set of group `current` to that of `group` and stores the new
        number; nothing happens when the number is unchanged. A `current` of 0 or less means not attached. */
    static void followGroup (GroupEnvironment* environment, ParameterListener& listener, int& currentGroup,
                             int group)
    {
        if (group == currentGroup)
            return;

        if (auto* previous = parametersOf (environment, currentGroup);
            previous != nullptr && currentGroup > 0)
            previous->getChangeBroadcaster().removeListener (&listener);

        currentGroup = group;
        if (auto* set = parametersOf (environment, currentGroup))
            set->addListener (&listener);
    }

private:
    static std::atomic<GroupEnvironment*>& current() noexcept
    {
        static std::atomic<GroupEnvironment*> instance{nullptr};
        return instance;
    }
};
