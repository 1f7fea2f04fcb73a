#include "framework/AsyncParameterListener.h"

AsyncParameterListener::AsyncParameterListener()
{
    startTimer (periodMs);
}

AsyncParameterListener::~AsyncParameterListener()
{
    stopTimer();
}

void AsyncParameterListener::parameterChanged()
{
    changed.set (1);
}

void AsyncParameterListener::timerCallback()
{
    if (changed.compareAndSetBool (0, 1))
        handleParameterChange();
}
