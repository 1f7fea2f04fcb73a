/*
 * Lays new instances out on group 1's stage. Watching the room id keeps a locked copy of that
 * room's stage dimensions. Each join copies the previous joiner's sound-source set-up, steps it
 * one metre along the current row and writes it to the new instance. The walk's only state is the
 * last joiner and the direction, and removing that joiner resets both.
 */
#include "processor/UninitializedInstanceManager.h"
#include "framework/PluginInstance.h"
#include "parameters/ZolPluginParameters.h"
#include "rooms/ZolRooms.h"
#include "scene/SoundSourceArray.h"

UninitializedInstanceManager::UninitializedInstanceManager (PluginInstanceDatabase& instanceDatabase,
                                                            PluginParameters& groupOneParameters)
    : database (instanceDatabase), groupParameters (groupOneParameters)
{
    database.addListener (this);
    watch (ZOL::Room::RoomID.id);
    groupParameters.addListener (this);
    // Fills the stage at once, so an instance joining before the first timer callback still gets
    // real limits.
    handleParameterChange();
}

UninitializedInstanceManager::~UninitializedInstanceManager()
{
    database.removeListener (this);
}

void UninitializedInstanceManager::handleParameterChange()
{
    const auto dimensions =
        ZolRooms::getRoomForID (groupParameters.getValue<int> (ZOL::Room::RoomID)).getStageDimensions();
    const juce::SpinLock::ScopedLockType sl (stageLock);
    stage = dimensions;
}

StageDimensions UninitializedInstanceManager::getStageDimensions() const
{
    const juce::SpinLock::ScopedLockType sl (stageLock);
    return stage;
}

void UninitializedInstanceManager::pluginWasAdded (PluginInstance& instance)
{
    // The first joiner, or the first after the last joiner left, keeps its own set-up and only
    // starts the walk.
    if (lastAdded != nullptr)
    {
        const auto limits = getStageDimensions();
        SoundSourceArray array;
        array.loadFromVar (lastAdded->getParameters().getValue<juce::var> (ZOL::SoundSource::Setup));

        const auto pos = array.getPosition (limits);
        const auto half = (float) limits.width * 0.5f;
        const auto back = (float) (limits.depth - limits.depthOffset);
        // A full row turns back one row deeper, or one row nearer when that would pass the back.
        const auto nextRow = pos.y + step > back ? pos.y - step : pos.y + step;

        float x = pos.x + (direction == rightwards ? step : -step);
        float y = pos.y;
        // Example: width 10 gives half 5; x 4.5 moving right gives 5.5, past 5, so x stays 4.5, y
        // moves to the next row and the walk turns left.
        if (direction == rightwards ? x > half : x < -half)
        {
            x = pos.x;
            y = nextRow;
            direction = direction == rightwards ? leftwards : rightwards;
        }

        array.position = {x, y, pos.z};
        array.position = array.getPosition (limits);
        instance.getParameters().setValue (ZOL::SoundSource::Setup, array.toVar(), juce::sendNotification);
    }

    lastAdded = &instance;
}

void UninitializedInstanceManager::pluginWasDeleted (PluginInstance& instance)
{
    if (&instance != lastAdded)
        return;

    lastAdded = nullptr;
    direction = rightwards;
}
