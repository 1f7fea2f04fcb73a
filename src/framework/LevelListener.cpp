/*
 * Polls the linked broadcaster on each timer tick, noting whether a block was published since the
 * last tick before levelChanged() runs, and reports levels either linear or in decibels clamped to
 * the floor.
 */
#include "framework/LevelListener.h"

LevelListener::~LevelListener()
{
    stopTimer();
}

void LevelListener::timerCallback()
{
    auto* linked = getBroadcaster();
    noNewData = linked == nullptr || linked->newData.load() != 1;

    levelChanged();

    // levelChanged() may have disconnected the listener.
    if ((linked = getBroadcaster()) != nullptr)
        linked->newData.store (0);
}

float LevelListener::getLevel (int channel) const noexcept
{
    if (auto* levels = dynamic_cast<LevelBroadcaster*> (getBroadcaster()))
        return levels->getLevel (channel);
    return 0.0f;
}

float LevelListener::getLevelInDecibels (int channel) const noexcept
{
    // Without new data the meter reads the floor, whatever level is still stored.
    if (noNewData)
        return floorDecibels;
    return juce::Decibels::gainToDecibels (getLevel (channel), floorDecibels);
}
