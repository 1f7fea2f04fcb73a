#include "framework/ParameterListener.h"
#include "framework/ParameterChangeBroadcaster.h"

ParameterListener::~ParameterListener()
{
    // Each removal takes its broadcaster off the list.
    while (!broadcasters.isEmpty())
        broadcasters.getLast()->removeListener (this);
}

void ParameterListener::detachBroadcaster (ParameterChangeBroadcaster* broadcaster)
{
    broadcasters.removeFirstMatchingValue (broadcaster);
}
