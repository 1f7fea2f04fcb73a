#include "framework/ParameterListener.h"
#include "framework/ParameterChangeBroadcaster.h"

ParameterListener::~ParameterListener()
{
    for (int i = 0; i < broadcasters.size(); ++i)
        if (auto* b = broadcasters[i])
            b->removeListener (this);
}

void ParameterListener::detachBroadcaster (ParameterChangeBroadcaster* broadcaster)
{
    const int index = broadcasters.indexOf (broadcaster);
    if (index >= 0)
        broadcasters.set (index, nullptr);
}
