#pragma once

#include "framework/ScopedMessageThreadLock.h"

/** The first base of a processor: keeps a ScopedMessageThreadLock taken at the start of destruction
    until every member and base of the processor is gone, so that no timer or message callback runs
    while the instance's parts are torn down. */
class DestructionMessageThreadLock
{
protected:
    /** Called first thing in the most derived destructor that does any work. */
    void holdMessageThreadUntilDestroyed() { held = std::make_unique<ScopedMessageThreadLock>(); }

private:
    std::unique_ptr<ScopedMessageThreadLock> held;
};
