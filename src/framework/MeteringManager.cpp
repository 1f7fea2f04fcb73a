/*
 * Pairs metering listeners with broadcasters by meter identifier, and keeps a broadcaster active
 * only while some listener is linked to it. connectListener drops any earlier link and then
 * records both the manager and the broadcaster in the listener. disconnectListener and
 * removeBroadcaster undo that, and the destructor clears those records in every listener.
 */
#include "framework/MeteringManager.h"

MeteringManager::~MeteringManager()
{
    for (auto* listener : listeners)
    {
        listener->manager = nullptr;
        listener->broadcaster = nullptr;
    }
}

void MeteringManager::addBroadcaster (MeteringBroadcaster* broadcaster)
{
    if (broadcaster != nullptr)
        broadcasters.add (broadcaster);
}

void MeteringManager::removeBroadcaster (MeteringBroadcaster* broadcaster)
{
    broadcasters.removeFirstMatchingValue (broadcaster);

    // The listener stays in the list with no broadcaster, and the removed broadcaster is not
    // deactivated here.
    for (auto* listener : listeners)
        if (listener->broadcaster == broadcaster)
            listener->broadcaster = nullptr;
}

void MeteringManager::connectListener (MeteringListener* listener)
{
    if (listener == nullptr)
        return;

    MeteringBroadcaster* match = nullptr;
    for (auto* broadcaster : broadcasters)
    {
        if (broadcaster->getMeterId() == listener->getMeterId())
        {
            match = broadcaster;
            break;
        }
    }
    // With no broadcaster of this identifier nothing changes, not even an existing link to another
    // manager.
    if (match == nullptr)
        return;

    // This also runs when the manager is this one, so the listener is never listed twice.
    if (listener->manager != nullptr)
        listener->manager->disconnectListener (listener);

    match->setActive (true);
    listener->manager = this;
    listener->broadcaster = match;
    listeners.add (listener);
}

void MeteringManager::disconnectListener (MeteringListener* listener)
{
    if (listener == nullptr || !listeners.contains (listener))
        return;

    listeners.removeFirstMatchingValue (listener);
    auto* broadcaster = listener->broadcaster;
    listener->manager = nullptr;
    listener->broadcaster = nullptr;

    if (broadcaster == nullptr)
        return;

    for (auto* other : listeners)
        if (other->broadcaster == broadcaster)
            return;

    broadcaster->setActive (false);
}
