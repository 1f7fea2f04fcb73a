/*
 * Defines the process-wide parameter descriptors that the header declares and fills them in one
 * pass. Until setupDefaultParameters() runs, each descriptor is a default-constructed Parameter
 * with id 0 and an empty name, so it must run before any of them is read. Three local builders set
 * the range, label, automatable flag and skew for each kind of descriptor. Each assignment then
 * gives only the identifier, the default, the name and, for the ranged kinds, the range and skew.
 */
#include "parameters/ZolPluginParameters.h"

#include "parameters/FourCC.h"

namespace ZOL
{
namespace PluginInstance
{
Parameter Name, Renamed, Colour, ChangedColour, Bypass, Solo, Mute, OutputGain, Preset, PositionIndex, Group;
}
namespace InputOffset
{
Parameter GainOffsetLR, DelayOffsetLR, Bypass, Prelisten;
}
namespace RoomSimulator
{
Parameter Setup, Routing, DirectSignalLevel, AirAbsorption, EarlyReflectionsLevel, RemoveTransients;
}
namespace SoundSource
{
Parameter Setup;
}
namespace Microphone
{
Parameter Setup;
}
namespace MicrophoneMixer
{
Parameter Parameters;
}
namespace Room
{
Parameter RoomID, SeatingPlan;
}
namespace Global
{
Parameter OutputGain, DryWet;
}
namespace UserInterface
{
Parameter Size, Zoom, ViewPosition;
}
namespace Metering
{
// Unlike the descriptors, this string is built during static initialisation, so it holds its value
// before the fill runs.
const juce::String OutputLevel ("OLev");
}

namespace
{
// A value with no range (0, 0), not published to the host, with skew 1; its type is whatever
// defaultValue holds (text, bool, int or void).
Parameter plain (int id, const juce::var& defaultValue, const char* name)
{
    return {id, defaultValue, 0.0, 0.0, name, {}, false, 1.0f};
}

/** A plain number with a range: not published to the host, and read by the engine through
    readFiniteInRange(). */
Parameter ranged (int id, double defaultValue, double minimum, double maximum, const char* name,
                  float skew = 1.0f)
{
    return {id, defaultValue, minimum, maximum, name, {}, false, skew};
}

// The default is always 0.0, which lies inside every range passed below (-100 to 12, -20 to 20,
// -15 to 15); label carries the unit.
Parameter host (int id, const char* name, double minimum, double maximum, const char* label, float skew)
{
    return {id, 0.0, minimum, maximum, name, label, true, skew};
}

// A void var: descriptors built with it have no default of any concrete type.
const juce::var voidValue;
} // namespace

void setupDefaultParameters()
{
    // A non-empty name means an earlier call filled the table; a second call returns here and
    // changes nothing.
    if (PluginInstance::Name.name.isNotEmpty())
        return;

    // Name goes first: once it is assigned, the guard above holds.
    PluginInstance::Name = plain (fourCC ("PiNa"), "Unnamed", "PluginInstanceName");
    PluginInstance::Renamed = plain (fourCC ("PiRe"), false, "Renamed");
    // White, as juce::Colour writes it.
    PluginInstance::Colour = plain (fourCC ("PiCo"), juce::String ("ffffffff"), "PluginInstanceColor");
    PluginInstance::ChangedColour = plain (fourCC ("PCCo"), false, "ChangedColour");
    PluginInstance::Bypass = plain (fourCC ("PiBy"), false, "Bypass");
    PluginInstance::Solo = plain (fourCC ("PiSo"), false, "Solo");
    PluginInstance::Mute = plain (fourCC ("PiMu"), false, "Mute");
    PluginInstance::OutputGain = host (fourCC ("PiOG"), "Output Gain", -100.0, 12.0, "db", 2.2f);
    PluginInstance::Preset = plain (fourCC ("PreN"), juce::String(), "Preset");
    PluginInstance::PositionIndex = plain (fourCC ("PoSi"), -1, "PositionIndex");
    // 1 lies within validGroupNumber's 1 to numGroups, so a fresh instance's group number is kept
    // as stored, not remapped.
    PluginInstance::Group = plain (fourCC ("ZGrp"), 1, "Group ID");
    InputOffset::GainOffsetLR = host (fourCC ("GoLR"), "GainOffset LR", -20.0, 20.0, "db", 1.0f);
    InputOffset::DelayOffsetLR = host (fourCC ("DoLR"), "DelayOffset LR", -15.0, 15.0, "ms", 1.0f);
    InputOffset::Bypass = plain (fourCC ("IOBy"), false, "Input Offset Bypass");
    InputOffset::Prelisten = plain (fourCC ("IOPr"), false, "Input Offset Prelisten");
    RoomSimulator::Setup = plain (fourCC ("RoSS"), voidValue, "RoomSimulator Setup");
    RoomSimulator::Routing = plain (fourCC ("RSRo"), voidValue, "RoomSimulator Routing");
    RoomSimulator::DirectSignalLevel = host (fourCC ("DSLe"), "DirectSignal Level", -100.0, 12.0, "db", 2.2f);
    RoomSimulator::AirAbsorption = plain (fourCC ("AirA"), voidValue, "AirAbsorption");
    RoomSimulator::EarlyReflectionsLevel =
        host (fourCC ("ERLe"), "Early Reflections Level", -100.0, 12.0, "db", 2.2f);
    RoomSimulator::RemoveTransients = plain (fourCC ("ReTr"), false, "Remove Transients");
    SoundSource::Setup = plain (fourCC ("SSSe"), voidValue, "Sound Source Setup");
    Microphone::Setup = plain (fourCC ("MiSe"), voidValue, "Microphone Setup");
    MicrophoneMixer::Parameters = plain (fourCC ("MMPa"), voidValue, "Microphone Mixer Parameters");
    Room::RoomID = plain (fourCC ("RoID"), 0, "Room ID");
    Room::SeatingPlan = plain (fourCC ("Seat"), 0, "Seating Plan");
    // The group's output level has the range of the instance's own (dB), its knob most of its turn for
    // the levels near unity; dry/wet is in percent.
    Global::OutputGain = ranged (fourCC ("GOLv"), 0.0, -100.0, 12.0, "Global Output Gain", 3.5f);
    // The skew is left at 1, so the knob maps linearly over -100 to 100, with the 0 default at
    // mid-turn.
    Global::DryWet = ranged (fourCC ("DrWe"), 0.0, -100.0, 100.0, "Global Dry Wet");
    // "x y width height", as juce::Rectangle writes it: no place yet, the editor's default size.
    UserInterface::Size = plain (fourCC ("UiSz"), juce::String ("-1 -1 1350 800"), "UI Size");
    UserInterface::Zoom = plain (fourCC ("UiZo"), 20, "UI Zoom Pixel Per M");
    UserInterface::ViewPosition = plain (fourCC ("UiVP"), voidValue, "UI View Position");
}
} // namespace ZOL
