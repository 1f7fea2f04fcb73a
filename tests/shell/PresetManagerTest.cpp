/*
 * Tests an instance's preset manager. Saving writes the carried values to a file, and loading
 * applies only those values to another instance, while values belonging to the instance itself,
 * such as group, position and preset path, stay its own. Each fixture builds two instances in a
 * temporary home, and setNonDefaults gives every carried value something other than its default.
 * Comparisons go through the serialised bytes of single values or of the whole instance state.
 * Files are also built by hand with PresetFileHelpers to feed foreign, damaged and unusable inputs
 * to the loader. A restored preset path must bring back only the preset's texts.
 */
#include "parameters/FourCC.h"
#include "engine/AirAbsorptionParameters.h"
#include "framework/AutomatableParameter.h"
#include "shell/PresetFileHelpers.h"
#include "shell/PresetManager.h"
#include "processor/ZolAudioProcessor.h"
#include "parameters/ZolPluginParameters.h"
#include "scene/RoomSimulatorRouting.h"
#include "scene/RoomSimulatorSetup.h"
#include "scene/SoundSourceArray.h"
#include "TemporaryHome.h"

#include <gtest/gtest.h>

using namespace PresetFileHelpers;

namespace
{
using ProcessorPtr = std::unique_ptr<ZolAudioProcessor>;

ProcessorPtr makeInstance()
{
    return ProcessorPtr (ZolAudioProcessor::createInstance());
}

// The values a preset stores and a load applies; the round-trip test compares exactly these, one
// by one.
const Parameter* const carried[] = {
    &ZOL::PluginInstance::Name,
    &ZOL::PluginInstance::Colour,
    &ZOL::PluginInstance::Bypass,
    &ZOL::PluginInstance::Solo,
    &ZOL::PluginInstance::Mute,
    &ZOL::PluginInstance::OutputGain,
    &ZOL::InputOffset::GainOffsetLR,
    &ZOL::InputOffset::DelayOffsetLR,
    &ZOL::InputOffset::Bypass,
    &ZOL::InputOffset::Prelisten,
    &ZOL::RoomSimulator::Setup,
    &ZOL::RoomSimulator::Routing,
    &ZOL::RoomSimulator::DirectSignalLevel,
    &ZOL::RoomSimulator::AirAbsorption,
    &ZOL::RoomSimulator::EarlyReflectionsLevel,
    &ZOL::RoomSimulator::RemoveTransients,
    &ZOL::SoundSource::Setup,
};

// Serialises a value so that values holding objects compare by content.
juce::MemoryBlock bytesOf (const juce::var& v)
{
    juce::MemoryOutputStream out;
    v.writeToStream (out);
    return out.getMemoryBlock();
}

juce::var valueOf (ZolAudioProcessor& p, const Parameter& d)
{
    return p.getInstanceParameters().getValue<juce::var> (d);
}

/** Gives every carried value something other than its default. */
void setNonDefaults (ZolAudioProcessor& p)
{
    auto& s = p.getInstanceParameters();
    SoundSourceArray sources;
    // Structured values changed from their defaults: a single source at a new position, early
    // reflections off, one input channel and an air amount of 40.
    sources.makeSingleSoundSource (0.5f);
    sources.position = {2.0f, 4.0f, 1.0f};
    RoomSimulatorSetup setup;
    setup.earlyReflectionsOn = false;
    RoomSimulatorRouting routing;
    routing.numInputChannels = 1;
    AirAbsorptionParameters air;
    air.amount = 40.0;

    const std::pair<const Parameter*, juce::var> values[] = {
        {&ZOL::PluginInstance::Name, "Violins 1"},
        {&ZOL::PluginInstance::Colour, "ff336699"},
        {&ZOL::PluginInstance::Bypass, true},
        {&ZOL::PluginInstance::Solo, true},
        {&ZOL::PluginInstance::Mute, true},
        {&ZOL::PluginInstance::OutputGain, -6.0},
        {&ZOL::InputOffset::GainOffsetLR, 3.5},
        {&ZOL::InputOffset::DelayOffsetLR, -2.25},
        {&ZOL::InputOffset::Bypass, true},
        {&ZOL::InputOffset::Prelisten, true},
        {&ZOL::RoomSimulator::Setup, setup.toVar()},
        {&ZOL::RoomSimulator::Routing, routing.toVar()},
        {&ZOL::RoomSimulator::DirectSignalLevel, -12.0},
        {&ZOL::RoomSimulator::AirAbsorption, air.toVar()},
        {&ZOL::RoomSimulator::EarlyReflectionsLevel, 4.0},
        {&ZOL::RoomSimulator::RemoveTransients, true},
        {&ZOL::SoundSource::Setup, sources.toVar()},
    };
    // Sent with notification, the way an edit arrives, so any follow-up of the change also runs.
    for (const auto& [descriptor, value] : values)
        s.setValue (*descriptor, value, juce::sendNotification);
}

// The whole instance state as the host would store it; equal bytes mean nothing changed.
juce::MemoryBlock stateOf (ZolAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

struct Instances
{
    // Each fixture gets its own home, so presets saved by one test never reach another.
    TemporaryHome home;
    juce::File folder = home.getFolder().getChildFile ("Presets");
    ProcessorPtr a = makeInstance();
    ProcessorPtr b = makeInstance();
};
} // namespace

TEST (PresetManager, SavedValuesLoadIntoAnotherInstanceAndOnlyThose)
{
    Instances i;
    setNonDefaults (*i.a);
    auto file = i.folder.getChildFile ("Strings");
    // Saved without an extension.
    ASSERT_TRUE (i.a->getPresetManager().savePreset (file).wasOk());

    const auto path = i.folder.getChildFile ("Strings.zol2preset").getFullPathName();
    // savePreset updated the passed file to carry the extension.
    EXPECT_EQ (file.getFullPathName(), path);
    // The save records the written path in the instance's Preset value.
    EXPECT_EQ (valueOf (*i.a, ZOL::PluginInstance::Preset).toString(), path);

    // The first save lists the values in the set's own order.
    const juce::Array<int> expectedOrder{
        fourCC ("DoLR"), fourCC ("SSSe"), fourCC ("AirA"), fourCC ("IOBy"), fourCC ("GoLR"), fourCC ("ERLe"),
        fourCC ("DSLe"), fourCC ("PiOG"), fourCC ("PiBy"), fourCC ("RoSS"), fourCC ("RSRo"), fourCC ("PiCo"),
        fourCC ("PiNa"), fourCC ("ReTr"), fourCC ("IOPr"), fourCC ("PiMu"), fourCC ("PiSo")};
    // The file lists values in the parameter set's own order, which differs from carried[].
    EXPECT_EQ (identifiersIn (file), expectedOrder);

    // B sits elsewhere; loading must not move it.
    auto& b = i.b->getInstanceParameters();
    b.setValue (ZOL::PluginInstance::Group, 3, juce::sendNotification);
    const int positionBefore = b.getValue<int> (ZOL::PluginInstance::PositionIndex);

    ASSERT_TRUE (i.b->getPresetManager().loadPreset (file).wasOk());
    for (const auto* d : carried)
        EXPECT_EQ (bytesOf (valueOf (*i.b, *d)), bytesOf (valueOf (*i.a, *d))) << d->name;
    // Group, position and Preset path are not carried, so b keeps its own after the load.
    EXPECT_EQ (b.getValue<int> (ZOL::PluginInstance::Group), 3);
    EXPECT_EQ (b.getValue<int> (ZOL::PluginInstance::PositionIndex), positionBefore);
    EXPECT_EQ (b.getValue<juce::String> (ZOL::PluginInstance::Preset), path);

    // The host sees the loaded automatable values.
    auto* gain = b.getAutomatableParameter (ZOL::PluginInstance::OutputGain);
    ASSERT_NE (gain, nullptr);
    // The automatable parameter's normalised value follows the loaded value, so the host sees the
    // same gain on both instances.
    EXPECT_NEAR (
        gain->getValue(),
        i.a->getInstanceParameters().getAutomatableParameter (ZOL::PluginInstance::OutputGain)->getValue(),
        1.0e-6f);
}

TEST (PresetManager, HandSetNameAndColourSurviveALoad)
{
    struct Case
    {
        bool renamed, changedColour;
    };
    // All four combinations of the two hand-set flags.
    for (const auto c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}})
    {
        SCOPED_TRACE (juce::String ("renamed ") + (c.renamed ? "yes" : "no") + ", colour set "
                      + (c.changedColour ? "yes" : "no"));
        Instances i;
        setNonDefaults (*i.a);
        auto file = i.folder.getChildFile ("Horns.zol2preset");
        ASSERT_TRUE (i.a->getPresetManager().savePreset (file).wasOk());

        auto& b = i.b->getInstanceParameters();
        b.setValue (ZOL::PluginInstance::Name, "My Horns", juce::sendNotification);
        b.setValue (ZOL::PluginInstance::Colour, "ff00ff00", juce::sendNotification);
        // Marks the name as set by hand; when true, a load leaves the name alone.
        b.setValue (ZOL::PluginInstance::Renamed, c.renamed, juce::sendNotification);
        b.setValue (ZOL::PluginInstance::ChangedColour, c.changedColour, juce::sendNotification);

        ASSERT_TRUE (i.b->getPresetManager().loadPreset (file).wasOk());
        // Trace: renamed keeps "My Horns"; otherwise the preset's "Violins 1" replaces it.
        EXPECT_EQ (b.getValue<juce::String> (ZOL::PluginInstance::Name),
                   c.renamed ? "My Horns" : "Violins 1");
        EXPECT_EQ (b.getValue<juce::String> (ZOL::PluginInstance::Colour),
                   c.changedColour ? "ff00ff00" : "ff336699");
        // The flags themselves are not overwritten by the preset.
        EXPECT_EQ (b.getValue<bool> (ZOL::PluginInstance::Renamed), c.renamed);
        EXPECT_EQ (b.getValue<bool> (ZOL::PluginInstance::ChangedColour), c.changedColour);
        EXPECT_TRUE (b.getValue<bool> (ZOL::PluginInstance::Mute)) << "the rest is the preset's";
    }
}

TEST (PresetManager, ForeignOrBrokenFilesChangeNothingTheyShouldNot)
{
    Instances i;
    auto& b = i.b->getInstanceParameters();
    b.setValue (ZOL::PluginInstance::Group, 2, juce::sendNotification);

    // A well-formed file that also carries what a preset never does: only the name is taken.
    const auto foreign = writeFile (i.folder.getChildFile ("foreign.zol2preset"),
                                    zlib (element (block ({{fourCC ("ZGrp"), 9},
                                                           {fourCC ("PoSi"), 5},
                                                           {fourCC ("PreN"), "/elsewhere.zol2preset"},
                                                           {fourCC ("PiRe"), true},
                                                           {fourCC ("PCCo"), true},
                                                           {fourCC ("PiNa"), "Foreign"},
                                                           {fourCC ("Xxxx"), 1}}))));
    // Of the seven entries only the name is applied; the rest, including one with an unknown
    // identifier, are ignored without failing the load.
    const int positionBefore = b.getValue<int> (ZOL::PluginInstance::PositionIndex);
    ASSERT_TRUE (i.b->getPresetManager().loadPreset (foreign).wasOk());
    EXPECT_EQ (b.getValue<juce::String> (ZOL::PluginInstance::Name), "Foreign");
    EXPECT_EQ (b.getValue<int> (ZOL::PluginInstance::Group), 2);
    EXPECT_EQ (b.getValue<int> (ZOL::PluginInstance::PositionIndex), positionBefore);
    // The Preset path becomes the loaded file's own path, not any path the file carries.
    EXPECT_EQ (b.getValue<juce::String> (ZOL::PluginInstance::Preset), foreign.getFullPathName());
    EXPECT_FALSE (b.getValue<bool> (ZOL::PluginInstance::Renamed));
    EXPECT_FALSE (b.getValue<bool> (ZOL::PluginInstance::ChangedColour));

    // Broken files: the whole instance state stays byte for byte, and the current preset too.
    const auto before = stateOf (*i.b);
    // The manager's current preset data must also survive a failed load.
    const auto presetBefore = i.b->getPresetManager().getCurrentPreset().data;
    // Not compressed at all, compressed but missing the PresetData attribute, and a valid block
    // with two bytes cut.
    const std::pair<const char*, juce::MemoryBlock> broken[] = {
        {"not zlib", juce::MemoryBlock ("garbage", 7)},
        {"no PresetData", zlib ("<Preset Instrument=\"x\"/>")},
        {"block cut short",
         []
         {
             auto damaged = block ({{fourCC ("PiNa"), "Half"}, {fourCC ("PiMu"), true}});
             // Two bytes cut from the end leave the last value incomplete, so reading stops
             // partway through the block.
             damaged.setSize (damaged.getSize() - 2);
             return zlib (element (damaged));
         }()},
    };
    for (const auto& [what, bytes] : broken)
    {
        SCOPED_TRACE (what);
        const auto f = writeFile (i.folder.getChildFile ("broken.zol2preset"), bytes);
        EXPECT_EQ (i.b->getPresetManager().loadPreset (f).getErrorMessage(), "Not a PresetFile");
        // Unchanged bytes show that the first, complete entry of the cut block was not applied
        // either.
        EXPECT_EQ (stateOf (*i.b), before);
        EXPECT_TRUE (i.b->getPresetManager().getCurrentPreset().data == presetBefore);
    }
    // A plain file used as a folder, so nothing can be created inside it.
    auto unwritable = i.home.getFolder().getChildFile ("plain");
    writeFile (unwritable, juce::MemoryBlock ("x", 1));
    auto inside = unwritable.getChildFile ("x.zol2preset");
    EXPECT_EQ (i.b->getPresetManager().savePreset (inside).getErrorMessage(), "No Write Permisson");
    // A failed save leaves the Preset path and the rest of the state as they were.
    EXPECT_EQ (stateOf (*i.b), before) << "no path is recorded after a failed save";
}

TEST (PresetManager, RestoredPathBringsThePresetsTextsButNoValues)
{
    Instances i;
    // A preset written directly through Preset, carrying only a name value plus the three texts.
    Preset texts;
    texts.setFileExtension ("zol2preset");
    texts.data = block ({{fourCC ("PiNa"), "From the file"}});
    texts.instrument = "Oboe";
    texts.library = "Winds";
    texts.microphonePosition = "Decca";
    auto file = i.folder.getChildFile ("Oboe.zol2preset");
    ASSERT_TRUE (texts.saveToFile (file).wasOk());

    // A project names the file: the host restores an instance whose Preset value is its path.
    auto& a = i.a->getInstanceParameters();
    // Set without notification, so a's manager does not act on it; the path simply travels in a's
    // state.
    a.setValue (ZOL::PluginInstance::Preset, file.getFullPathName(), juce::dontSendNotification);
    const auto state = stateOf (*i.a);
    // b is restored from a's state, as a host reopening a project would do.
    i.b->setStateInformation (state.getData(), (int) state.getSize());
    // Snapshot taken before the tick, so the check below shows that the tick changed no value.
    const auto restored = stateOf (*i.b);
    // Driven by hand so the test need not wait for the timer.
    i.b->getPresetManager().timerCallback(); // the follow-up tick

    const auto& current = i.b->getPresetManager().getCurrentPreset();
    EXPECT_EQ (current.file, file);
    EXPECT_EQ (current.instrument, "Oboe");
    EXPECT_EQ (current.library, "Winds");
    EXPECT_EQ (current.microphonePosition, "Decca");
    // The file's name value is not applied: restoring a path brings texts only.
    EXPECT_EQ (i.b->getInstanceParameters().getValue<juce::String> (ZOL::PluginInstance::Name), "Unnamed");
    EXPECT_EQ (stateOf (*i.b), restored) << "no value changed";

    // The next save writes those texts.
    auto copy = i.folder.getChildFile ("Copy.zol2preset");
    // Saving from b writes the texts it picked up from the restored path.
    ASSERT_TRUE (i.b->getPresetManager().savePreset (copy).wasOk());
    Preset reread;
    reread.setFileExtension ("zol2preset");
    ASSERT_TRUE (reread.loadFromFile (copy).wasOk());
    EXPECT_EQ (reread.instrument, "Oboe");

    // Paths a project may hold that name no usable file are ignored.
    for (const juce::String path : {juce::String ("relative/Oboe.zol2preset"), juce::String ("/dev/zero"),
                                    i.folder.getChildFile ("missing.zol2preset").getFullPathName()})
    {
        SCOPED_TRACE (path);
        i.b->getInstanceParameters().setValue (ZOL::PluginInstance::Preset, path, juce::sendNotification);
        i.b->getPresetManager().timerCallback();
        EXPECT_EQ (i.b->getPresetManager().getCurrentPreset().instrument, "Oboe");
    }
}
