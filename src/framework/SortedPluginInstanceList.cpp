/*
 * Keeps the database's connected instances ordered by position index. addSorted places an instance
 * by the index it stores and renumbers any neighbours it collides with. remove drops an instance.
 * positionIndexChanged does both in turn and then notifies the database's listeners. Renumbering
 * only ever raises indices, one step at a time along the list.
 */
#include "framework/SortedPluginInstanceList.h"
#include "framework/PluginInstanceDatabase.h"

SortedPluginInstanceList::SortedPluginInstanceList (PluginInstanceDatabase& owner) : database (owner) {}

void SortedPluginInstanceList::resolveCollisionsFrom (int from)
{
    // Example: with indices 0, 1, 2, 3, a newcomer asking for 1 is inserted at entry 2, giving 0,
    // 1, 1, 2, 3. The walk then raises entry 2 to 2, entry 3 to 3 and entry 4 to 4, and runs off
    // the end.
    for (int i = juce::jmax (1, from); i < instances.size(); ++i)
    {
        const int previous = instances.getUnchecked (i - 1)->getPositionIndex();
        auto* entry = instances.getUnchecked (i);
        if (entry->getPositionIndex() != previous)
            break;
        entry->setPositionIndex (previous + 1, juce::dontSendNotification);
    }
}

void SortedPluginInstanceList::addSorted (PluginInstance* instance)
{
    if (instance == nullptr)
        return;

    const int requested = instance->getPositionIndex();

    if (requested == PluginInstance::positionFirst)
    {
        instance->setPositionIndex (0, juce::dontSendNotification);
        instances.insert (0, instance);
        resolveCollisionsFrom (1);
        return;
    }

    if (requested < 0)
    {
        const int last = instances.isEmpty() ? -1 : instances.getLast()->getPositionIndex();
        instance->setPositionIndex (last + 1, juce::dontSendNotification);
        instances.add (instance);
        return;
    }

    // Scans from the back for the last entry whose index is at most the requested one, so the
    // newcomer lands behind any entry with an equal index and is then bumped.
    int after = instances.size() - 1;
    while (after >= 0 && instances.getUnchecked (after)->getPositionIndex() > requested)
        --after;

    // With every index greater, the instance goes first and keeps its index.
    instances.insert (after + 1, instance);
    if (after >= 0)
        resolveCollisionsFrom (after + 1);
}

void SortedPluginInstanceList::remove (PluginInstance* instance)
{
    instances.removeFirstMatchingValue (instance);
}

void SortedPluginInstanceList::positionIndexChanged (PluginInstance* instance)
{
    // Removing first lets addSorted place it anew from the index just written, even if it was not
    // yet listed.
    remove (instance);
    addSorted (instance);
    database.callListeners ([] (PluginInstanceDatabase::Listener& l) { l.pluginOrderChanged(); });
}
