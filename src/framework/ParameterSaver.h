#pragma once

/** How a parameter-block read tells the set's listeners about the values it stored. */
struct ParameterSaver
{
    enum NotificationHandling
    {
        notifyAll,  ///< every listener once after the block (state restore)
        notifyEach, ///< each value's listeners right after it is stored (preset loading)
        notifyNone  ///< nobody
    };
};
