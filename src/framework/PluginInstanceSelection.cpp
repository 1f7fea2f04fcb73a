/*
 * Tracks the instance one editor shows and falls back to the editor's own instance. It registers
 * with the database for the whole of its life so that it hears when an instance leaves, and it
 * tells its own listeners of each change.
 */
#include "framework/PluginInstanceSelection.h"

PluginInstanceSelection::PluginInstanceSelection (PluginInstanceDatabase& d, PluginInstance& own)
    : database (d), ownInstance (own), selectedInstance (&own)
{
    database.addListener (this);
}

PluginInstanceSelection::~PluginInstanceSelection()
{
    database.removeListener (this);
}

void PluginInstanceSelection::setSelectedInstance (PluginInstance* instance)
{
    // Membership is checked in the sorted list, so an instance that has already left counts as not
    // connected.
    const bool connected = instance != nullptr && database.getSortedList().contains (instance);
    if (connected)
    {
        // Reselecting the current instance is silent. A fall-back always notifies, even when the
        // own instance was already selected.
        if (instance == selectedInstance)
            return;
        selectedInstance = instance;
    }
    else
    {
        selectedInstance = &ownInstance;
    }
    notifyListeners();
}

void PluginInstanceSelection::addListener (Listener* listener)
{
    listeners.add (listener);
}

void PluginInstanceSelection::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void PluginInstanceSelection::pluginWasDeleted (PluginInstance& instance)
{
    // Another instance leaving leaves the selection as it is.
    if (&instance != selectedInstance)
        return;
    selectedInstance = &ownInstance;
    notifyListeners();
}

void PluginInstanceSelection::notifyListeners()
{
    listeners.call ([] (Listener& l) { l.selectionChanged(); });
}
