#pragma once

#include "framework/AutomatableParameter.h"
#include "framework/PluginParameters.h"

#include <limits>

/** Follows one host parameter on the audio thread: reads its lock-free plain value at the start of a
    block, so that a host write is in force on the block it was made for, without waiting for the set's
    timer or touching the set. One load and one compare per block; the owner recomputes only on change. */
class HostValueWatch
{
public:
    HostValueWatch (const PluginParameters& instanceSet, const Parameter& watched)
        : set (instanceSet), descriptor (watched)
    {
        attach();
    }

    /** Processing suspended: looks the parameter up again (a set that does not publish it gives the value
        it holds now, until the next call) and forgets the value seen. */
    void attach()
    {
        parameter = set.getAutomatableParameter (descriptor);
        fallback = parameter != nullptr ? 0.0 : set.getValue<double> (descriptor);
        forget();
    }

    /** Audio thread (or with processing suspended): true when the value differs from the one seen last,
        and on the first call after construction or forget(). */
    bool changed() noexcept
    {
        const double now = parameter != nullptr ? parameter->getPlainValue() : fallback;
        if (now == seen)
            return false;
        seen = now;
        return true;
    }

    /** The value seen by the last changed(). */
    double value() const noexcept { return seen; }

    /** The next changed() reports the value whatever it is. */
    void forget() noexcept { seen = std::numeric_limits<double>::quiet_NaN(); }

private:
    const PluginParameters& set;
    const Parameter& descriptor;
    const AutomatableParameter* parameter = nullptr;
    double fallback = 0.0;
    // Plain values are clamped and never NaN, so NaN stands for "nothing seen yet".
    double seen = std::numeric_limits<double>::quiet_NaN();
};
