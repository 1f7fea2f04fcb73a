#include "framework/PluginInstanceSelection.h"
#include "framework/AudioPluginServer.h"

PluginInstanceSelection::PluginInstanceSelection (PluginInstance& own)
    : ownInstance (own), selectedInstance (&own)
{
    AudioPluginServer::createServerInstanceIfNeeded();
    if (auto* server = AudioPluginServer::getInstance())
        database = &server->getDatabase();

    if (database != nullptr)
        database->addListener (this);
}

PluginInstanceSelection::~PluginInstanceSelection()
{
    if (database != nullptr)
        database->removeListener (this);
}

void PluginInstanceSelection::setSelectedInstance (PluginInstance* instance)
{
    const bool connected =
        instance != nullptr && database != nullptr && database->getSortedList().contains (instance);
    if (connected)
    {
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
    if (&instance != selectedInstance)
        return;
    selectedInstance = &ownInstance;
    notifyListeners();
}

void PluginInstanceSelection::notifyListeners()
{
    listeners.call ([] (Listener& l) { l.selectionChanged(); });
}
