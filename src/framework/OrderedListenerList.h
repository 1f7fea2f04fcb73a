#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Listeners called first to last, each at most once per call, where a listener may remove itself or
    others while it is being called (an editor part deleting a panel that also listens).

    Not thread-safe by itself: it is used only on the message thread or under the message thread lock
    (see ScopedMessageThreadLock). */
template <typename ListenerType>
class OrderedListenerList
{
public:
    OrderedListenerList() = default;

    /** Appends the listener unless it is already in the list. A second entry would survive the
        listener's removal and be called after it is gone. */
    void add (ListenerType* listener)
    {
        if (listener != nullptr)
            listeners.addIfNotAlreadyThere (listener);
    }

    /** Removes the listener when present; a running call() goes on with the next listener. */
    void remove (ListenerType* listener)
    {
        const int index = listeners.indexOf (listener);
        if (index < 0)
            return;

        listeners.remove (index);
        for (auto& position : walkPositions)
            if (position >= index)
                --position;
    }

    bool contains (ListenerType* listener) const { return listeners.contains (listener); }
    int size() const noexcept { return listeners.size(); }
    ListenerType* operator[] (int index) const { return listeners[index]; }

    template <typename Callback>
    void call (Callback&& callback)
    {
        // One position per running walk (calls may nest), kept where remove() can adjust it.
        const int walk = (int) walkPositions.size();
        walkPositions.push_back (0);
        const WalkEnd end{walkPositions};

        for (; walkPositions[(size_t) walk] < listeners.size(); ++walkPositions[(size_t) walk])
            callback (*listeners.getUnchecked (walkPositions[(size_t) walk]));
    }

private:
    struct WalkEnd
    {
        ~WalkEnd() { positions.pop_back(); }
        std::vector<int>& positions;
    };

    juce::Array<ListenerType*> listeners;
    std::vector<int> walkPositions;

    JUCE_DECLARE_NON_COPYABLE (OrderedListenerList)
};
