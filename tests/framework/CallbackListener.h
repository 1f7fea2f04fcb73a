#pragma once

#include "framework/ParameterListener.h"

#include <functional>
#include <initializer_list>

/** A parameter listener for tests: counts its notifications and runs an optional callback on each.
    Listens to the given parameters, or to every one when none is given. */
struct CallbackListener : ParameterListener
{
    explicit CallbackListener (std::initializer_list<int> ids = {}, std::function<void()> onChange = {})
        : callback (std::move (onChange))
    {
        for (int id : ids)
            watch (id);
    }

    // Tests that build the listener before they know its identifiers name them later.
    using ParameterListener::watch;

    void parameterChanged() override
    {
        ++calls;
        if (callback)
            callback();
    }

    int calls = 0;
    std::function<void()> callback;
};
