#pragma once

#include "framework/AsyncParameterListener.h"
#include "framework/PluginInstanceDatabase.h"
#include "geometry/StageDimensions.h"

class PluginParameters;

/** Places each newly connected instance beside the one added before it: a copy of that instance's
    sound sources, one metre further along the stage, walking in rows (right, then one row back and
    left, and so on) over the stage of group 1's room, where every new instance starts. */
class UninitializedInstanceManager : public PluginInstanceDatabase::Listener, public AsyncParameterListener
{
public:
    /** Distance between neighbouring new instances, in metres. */
    static constexpr float step = 1.0f;

    /** Host thread, server lock held (while the global processor is built). */
    UninitializedInstanceManager (PluginInstanceDatabase& database, PluginParameters& groupOneParameters);
    ~UninitializedInstanceManager() override;

    /** The joining host thread, server lock held: writes the instance's sound-source set-up. */
    void pluginWasAdded (PluginInstance& instance) override;
    void pluginWasDeleted (PluginInstance& instance) override;

    /** Message thread (timer), and once when built: takes the stage of group 1's room. */
    void handleParameterChange() override;

    StageDimensions getStageDimensions() const;

private:
    enum Direction
    {
        rightwards = 0,
        leftwards = 1
    };

    PluginInstanceDatabase& database;
    PluginInstance* lastAdded = nullptr;
    PluginParameters& groupParameters;
    // Written on the message thread, read on the joining host thread.
    StageDimensions stage;
    mutable juce::SpinLock stageLock;
    int direction = rightwards;

    JUCE_DECLARE_NON_COPYABLE (UninitializedInstanceManager)
};
