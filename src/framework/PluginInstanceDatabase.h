#pragma once

#include "framework/OrderedListenerList.h"
#include "framework/SortedPluginInstanceList.h"

/** The server's record of every connected instance, in position order, and of the objects that follow
    the instances coming and going (the solo manager, the auto-placement manager, the open editors).
    Used on the message thread or under the message thread lock (see ScopedMessageThreadLock). */
class PluginInstanceDatabase
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** After the instance has joined the sorted list; the joining host thread, server lock held. */
        virtual void pluginWasAdded (PluginInstance&) {}

        /** After the instance has left the sorted list, while it and its parameter set still exist;
            the leaving host thread, server lock held. */
        virtual void pluginWasDeleted (PluginInstance&) {}

        /** After an instance whose position index changed has been re-sorted; the thread that wrote
            the index. */
        virtual void pluginOrderChanged() {}
    };

    PluginInstanceDatabase();

    /** Appends a listener; a listener already registered is not added twice. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    int getNumListeners() const noexcept { return listeners.size(); }

    /** The connected instances in list order; an index outside the list gives null. */
    int getNumInstances() const noexcept { return sortedList.size(); }
    PluginInstance* getInstance (int index) const { return sortedList[index]; }

    SortedPluginInstanceList& getSortedList() noexcept { return sortedList; }

    /** Calls every listener in registration order; a listener may remove itself meanwhile. */
    template <typename Callback>
    void callListeners (Callback&& callback)
    {
        listeners.call (std::forward<Callback> (callback));
    }

private:
    SortedPluginInstanceList sortedList;
    OrderedListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (PluginInstanceDatabase)
};
