/*
 * Pins the ZOL parameter descriptors, once setupDefaultParameters has filled them, to a table of
 * expected identifiers, names, default types, ranges, labels and skews. Further tests check how
 * fourCC packs the four-character identifiers, that a second fill keeps a value already set, and
 * the output level's metering identifier.
 */
#include "parameters/FourCC.h"
#include "parameters/ZolPluginParameters.h"

#include <gtest/gtest.h>

namespace
{
// Which juce::var type a descriptor's default must hold; Void marks rows whose default is empty.
enum class Kind
{
    String,
    Bool,
    Int,
    Double,
    Void
};

struct Row
{
    // Points at the live descriptor, so the test reads the values setupDefaultParameters left
    // there.
    const Parameter* descriptor;
    juce::uint32 id;
    const char* name;
    Kind kind;
    juce::var defaultValue;
    // Both are 0 for parameters without a range.
    double minimum, maximum;
    const char* label;
    // 1 on most rows; some gain rows use 2.2, and Global::OutputGain uses 3.5.
    float skew;
};

// The identifiers are given as hexadecimal here so that a slip in the four-character helper shows up.
const std::vector<Row>& table()
{
    using namespace ZOL;
    // Built once, on the first call. juce::var takes each literal's type, so "Unnamed" holds a
    // string, false a bool, -1 an int, 0.0 a double and {} a void.
    static const std::vector<Row> rows{
        {&PluginInstance::Name, 0x50694E61, "PluginInstanceName", Kind::String, "Unnamed", 0, 0, "", 1.0f},
        {&PluginInstance::Renamed, 0x50695265, "Renamed", Kind::Bool, false, 0, 0, "", 1.0f},
        {&PluginInstance::Colour, 0x5069436F, "PluginInstanceColor", Kind::String, "ffffffff", 0, 0, "",
         1.0f},
        {&PluginInstance::ChangedColour, 0x5043436F, "ChangedColour", Kind::Bool, false, 0, 0, "", 1.0f},
        {&PluginInstance::Bypass, 0x50694279, "Bypass", Kind::Bool, false, 0, 0, "", 1.0f},
        {&PluginInstance::Solo, 0x5069536F, "Solo", Kind::Bool, false, 0, 0, "", 1.0f},
        {&PluginInstance::Mute, 0x50694D75, "Mute", Kind::Bool, false, 0, 0, "", 1.0f},
        {&PluginInstance::OutputGain, 0x50694F47, "Output Gain", Kind::Double, 0.0, -100, 12, "db", 2.2f},
        {&PluginInstance::Preset, 0x5072654E, "Preset", Kind::String, "", 0, 0, "", 1.0f},
        {&PluginInstance::PositionIndex, 0x506F5369, "PositionIndex", Kind::Int, -1, 0, 0, "", 1.0f},
        {&PluginInstance::Group, 0x5A477270, "Group ID", Kind::Int, 1, 0, 0, "", 1.0f},
        {&InputOffset::GainOffsetLR, 0x476F4C52, "GainOffset LR", Kind::Double, 0.0, -20, 20, "db", 1.0f},
        {&InputOffset::DelayOffsetLR, 0x446F4C52, "DelayOffset LR", Kind::Double, 0.0, -15, 15, "ms", 1.0f},
        {&InputOffset::Bypass, 0x494F4279, "Input Offset Bypass", Kind::Bool, false, 0, 0, "", 1.0f},
        {&InputOffset::Prelisten, 0x494F5072, "Input Offset Prelisten", Kind::Bool, false, 0, 0, "", 1.0f},
        {&RoomSimulator::Setup, 0x526F5353, "RoomSimulator Setup", Kind::Void, {}, 0, 0, "", 1.0f},
        {&RoomSimulator::Routing, 0x5253526F, "RoomSimulator Routing", Kind::Void, {}, 0, 0, "", 1.0f},
        {&RoomSimulator::DirectSignalLevel, 0x44534C65, "DirectSignal Level", Kind::Double, 0.0, -100, 12,
         "db", 2.2f},
        {&RoomSimulator::AirAbsorption, 0x41697241, "AirAbsorption", Kind::Void, {}, 0, 0, "", 1.0f},
        {&RoomSimulator::EarlyReflectionsLevel, 0x45524C65, "Early Reflections Level", Kind::Double, 0.0,
         -100, 12, "db", 2.2f},
        {&RoomSimulator::RemoveTransients, 0x52655472, "Remove Transients", Kind::Bool, false, 0, 0, "",
         1.0f},
        {&SoundSource::Setup, 0x53535365, "Sound Source Setup", Kind::Void, {}, 0, 0, "", 1.0f},
        {&Microphone::Setup, 0x4D695365, "Microphone Setup", Kind::Void, {}, 0, 0, "", 1.0f},
        {&MicrophoneMixer::Parameters,
         0x4D4D5061,
         "Microphone Mixer Parameters",
         Kind::Void,
         {},
         0,
         0,
         "",
         1.0f},
        {&Room::RoomID, 0x526F4944, "Room ID", Kind::Int, 0, 0, 0, "", 1.0f},
        {&Room::SeatingPlan, 0x53656174, "Seating Plan", Kind::Int, 0, 0, 0, "", 1.0f},
        {&Global::OutputGain, 0x474F4C76, "Global Output Gain", Kind::Double, 0.0, -100, 12, "", 3.5f},
        {&Global::DryWet, 0x44725765, "Global Dry Wet", Kind::Double, 0.0, -100, 100, "", 1.0f},
        {&UserInterface::Size, 0x5569537A, "UI Size", Kind::String, "-1 -1 1350 800", 0, 0, "", 1.0f},
        {&UserInterface::Zoom, 0x55695A6F, "UI Zoom Pixel Per M", Kind::Int, 20, 0, 0, "", 1.0f},
        {&UserInterface::ViewPosition, 0x55695650, "UI View Position", Kind::Void, {}, 0, 0, "", 1.0f},
    };
    return rows;
}

bool hasKind (const juce::var& v, Kind kind)
{
    switch (kind)
    {
    case Kind::String:
        return v.isString();
    case Kind::Bool:
        return v.isBool();
    case Kind::Int:
        return v.isInt();
    case Kind::Double:
        return v.isDouble();
    case Kind::Void:
        return v.isVoid();
    }
    // Reached only for a value outside the enumerators.
    return false;
}
} // namespace

TEST (ParameterTable, EveryRowHoldsItsIdentifierNameDefaultAndRange)
{
    // Fills the descriptors before they are read.
    ZOL::setupDefaultParameters();
    // Guards the distinct-id count below: with 31 rows, 31 distinct ids means no two rows share
    // one.
    ASSERT_EQ (table().size(), 31u);

    std::set<int> ids;
    for (const auto& row : table())
    {
        const auto& p = *row.descriptor;
        SCOPED_TRACE (row.name);
        EXPECT_EQ ((juce::uint32) p.id, row.id);
        EXPECT_EQ (p.name, row.name);
        EXPECT_TRUE (hasKind (p.defaultValue, row.kind)) << p.defaultValue.toString();
        // Void defaults have no text to compare, so those rows are checked by type only.
        if (row.kind != Kind::Void)
            EXPECT_EQ (p.defaultValue.toString(), row.defaultValue.toString());
        EXPECT_EQ (p.minimum, row.minimum);
        EXPECT_EQ (p.maximum, row.maximum);
        EXPECT_EQ (p.label, row.label);
        EXPECT_EQ (p.skew, row.skew);
        // A descriptor is automatable exactly when its label is non-empty. The Output Gain row,
        // labelled "db", is automatable, and Global Output Gain, labelled "", is not.
        EXPECT_EQ (p.automatable, std::string (row.label).size() > 0);
        ids.insert (p.id);
    }
    EXPECT_EQ (ids.size(), 31u);
    // No descriptor may keep 0 as its identifier.
    EXPECT_EQ (ids.count (0), 0u);
}

TEST (ParameterTable, IdentifiersAreWrittenFirstCharacterMostSignificant)
{
    // 1349078625 is 0x50694E61, the identifier the table gives PluginInstance::Name, so the first
    // character lands in the top byte.
    EXPECT_EQ (fourCC ("PiNa"), 1349078625);
    EXPECT_EQ (fourCC ("ZGrp"), 0x5A477270);
}

TEST (ParameterTable, SecondFillChangesNothing)
{
    ZOL::setupDefaultParameters();
    // A full copy of the descriptor, restored at the end so later tests see the original default.
    const auto saved = ZOL::Room::RoomID;
    ZOL::Room::RoomID.defaultValue = 1234;
    // The second call must leave a default that is already set alone, so 1234 survives.
    ZOL::setupDefaultParameters();
    EXPECT_EQ ((int) ZOL::Room::RoomID.defaultValue, 1234);
    ZOL::Room::RoomID = saved;
}

TEST (ParameterTable, OutputLevelMeterIdIsOLev)
{
    EXPECT_EQ (ZOL::Metering::OutputLevel, "OLev");
}
