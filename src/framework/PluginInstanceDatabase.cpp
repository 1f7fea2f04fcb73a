/*
 * Builds the sorted instance list around this database, and adds or removes listeners in
 * registration order.
 */
#include "framework/PluginInstanceDatabase.h"

PluginInstanceDatabase::PluginInstanceDatabase() : sortedList (*this) {}

void PluginInstanceDatabase::addListener (Listener* listener)
{
    listeners.add (listener);
}

void PluginInstanceDatabase::removeListener (Listener* listener)
{
    listeners.remove (listener);
}
