/*
 * Detaches a listener from its manager on destruction, when it was connected.
 */
#include "framework/MeteringListener.h"
#include "framework/MeteringManager.h"

MeteringListener::~MeteringListener()
{
    if (manager != nullptr)
        manager->disconnectListener (this);
}
