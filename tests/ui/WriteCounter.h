#pragma once

#include "framework/CallbackListener.h"
#include "framework/PluginParameters.h"

#include <initializer_list>

/** Counts the writes of some identifiers of one set as they happen (`calls`), for as long as it lives. */
struct WriteCounter : CallbackListener
{
    WriteCounter (PluginParameters& p, std::initializer_list<int> ids)
        : CallbackListener (ids), parameters (p)
    {
        parameters.addListener (this);
    }
    ~WriteCounter() override { parameters.removeListener (this); }
    PluginParameters& parameters;
};
