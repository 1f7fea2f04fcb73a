#pragma once

#include "framework/PluginInstanceDatabase.h"

/** The instance one editor shows: its own instance until another connected instance is selected, and
    its own instance again whenever the selected one leaves. Message thread, apart from the fall-back
    when the selected instance leaves, which runs on the leaving host thread under the message thread
    lock. */
class PluginInstanceSelection : public PluginInstanceDatabase::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void selectionChanged() = 0;
    };

    /** Registers with the database of the connected instances (the server's). */
    PluginInstanceSelection (PluginInstanceDatabase& database, PluginInstance& ownInstance);
    ~PluginInstanceSelection() override;

    PluginInstance& getOwnInstance() const noexcept { return ownInstance; }
    PluginInstance* getSelectedInstance() const noexcept { return selectedInstance; }

    /** A connected instance becomes the selection, and the listeners hear of it only if that moved the
        selection. Anything else (null, an instance not connected) selects the own instance, and the
        listeners always hear of it. */
    void setSelectedInstance (PluginInstance* instance);

    /** Adds a listener once; removing an absent one does nothing. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    void pluginWasDeleted (PluginInstance& instance) override;

private:
    void notifyListeners();

    PluginInstanceDatabase& database;
    PluginInstance& ownInstance;
    PluginInstance* selectedInstance;
    OrderedListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (PluginInstanceSelection)
};
