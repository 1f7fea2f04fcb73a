#pragma once

#include "framework/PluginInstance.h"

class PluginInstanceDatabase;

/** The connected instances in the order of their position indices, which strictly increase along the
    list and are never negative. Not owned. Changed only on the message thread or under the message
    thread lock (see ScopedMessageThreadLock), which is where the editor reads it. */
class SortedPluginInstanceList : public PluginInstance::Listener
{
public:
    explicit SortedPluginInstanceList (PluginInstanceDatabase& database);

    /** Inserts by the instance's stored position index: positionFirst puts it first with index 0;
        positionLast (or any other negative value) puts it last with the last index + 1; an index k
        puts it after the last instance whose index is at most k, and an instance that then shares its
        index with the one before it moves up by one, as do the ones behind it while they collide.
        Every index changed here is stored and written to that instance's parameter silently. */
    void addSorted (PluginInstance* instance);

    /** Removes the instance when listed. */
    void remove (PluginInstance* instance);

    /** Re-sorts the instance, then tells every database listener that the order changed. Runs on the
        thread that wrote the position index. */
    void positionIndexChanged (PluginInstance* instance) override;

    int size() const noexcept { return instances.size(); }
    PluginInstance* operator[] (int index) const { return instances[index]; }
    bool contains (const PluginInstance* instance) const
    {
        return instances.contains (const_cast<PluginInstance*> (instance));
    }

private:
    /** From entry `from` on: while an entry has the index of the one before it, it moves up by one. */
    void resolveCollisionsFrom (int from);

    PluginInstanceDatabase& database;
    juce::Array<PluginInstance*> instances;

    JUCE_DECLARE_NON_COPYABLE (SortedPluginInstanceList)
};
