#pragma once

#include "parameters/Parameter.h"

/** The program's parameter table: 31 process-wide descriptors, filled once by setupDefaultParameters(). */
namespace ZOL
{
void setupDefaultParameters();

namespace PluginInstance
{
extern Parameter Name, Renamed, Colour, ChangedColour, Bypass, Solo, Mute, OutputGain, Preset, PositionIndex,
    Group;

/** The instance groups a Group value names: 1 to numGroups. */
constexpr int numGroups = 8;

/** A group number as stored in an instance: anything outside 1 to 8 counts as group 1. */
constexpr int validGroupNumber (int group) noexcept
{
    return group >= 1 && group <= numGroups ? group : 1;
}

/** Characters of a name the editor draws (list, strip, stage): a damaged project's name of megabytes
    would otherwise be laid out on every paint. A longer name is shown cut. */
constexpr int maxShownNameLength = 256;
} // namespace PluginInstance
namespace InputOffset
{
extern Parameter GainOffsetLR, DelayOffsetLR, Bypass, Prelisten;
}
namespace RoomSimulator
{
extern Parameter Setup, Routing, DirectSignalLevel, AirAbsorption, EarlyReflectionsLevel, RemoveTransients;
}
namespace SoundSource
{
extern Parameter Setup;
}
namespace Microphone
{
extern Parameter Setup;
}
namespace MicrophoneMixer
{
extern Parameter Parameters;
}
namespace Room
{
extern Parameter RoomID, SeatingPlan;
}
namespace Global
{
extern Parameter OutputGain, DryWet;
}
namespace UserInterface
{
extern Parameter Size, Zoom, ViewPosition;
}
namespace Metering
{
/** The meter identifier of the output level; set at load time, not by the fill. */
extern const juce::String OutputLevel;
} // namespace Metering
} // namespace ZOL
