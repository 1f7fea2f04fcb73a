// The layer of a host's saved state that JUCE's wrappers read before the plug-in's own reader. A VST3
// component's state ends with the wrapper's private data: a value tree, its size as an int64 and the word
// "JUCEPrivateData". An LV2 state keeps the plug-in's chunk as a string "<byte count>.<base-64 text>".
// Damaged forms of both are built here and handed over as a host restores a project: the VST3's bytes
// straight to IComponent::setState through a stream of the test's own, the LV2's through the state the
// host keeps (lilv reads it and calls the plug-in's restore). Each restore must end within the wall and
// memory limits below, the plug-in's own values must come back byte for byte, and the bypass held in a
// damaged VST3 trailer must be off.
//
// LUMARIS_CONTAINER_CASE=<part of a case's name> runs only the cases whose name holds it (to measure one
// case in a process of its own).
#include "ComponentStateStream.h"
#include "PluginChunk.h"
#include "RealTimeNoise.h"
#include "TestHost.h"

#include <pluginterfaces/vst/ivstcomponent.h>

namespace testhost
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
/** Limits only a fault reaches: a sound restore takes milliseconds and a few megabytes. */
constexpr double wallLimitSeconds = 15.0;
constexpr juce::int64 memoryLimitBytes = (juce::int64) 1 << 30;
const char* const privateDataWord = "JUCEPrivateData";
constexpr int deepNesting = 200000;
constexpr int largestCount = std::numeric_limits<int>::max();

bool caseSelected (const juce::String& name)
{
    const auto only = juce::SystemStats::getEnvironmentVariable ("LUMARIS_CONTAINER_CASE", {});
    return only.isEmpty() || name.contains (only);
}

struct Restored
{
    double seconds = 0.0;
    juce::int64 growthBytes = 0;

    bool withinLimits() const { return seconds < wallLimitSeconds && growthBytes < memoryLimitBytes; }
    juce::String figures() const
    {
        return juce::String (seconds * 1000.0, 1) + " ms, +"
               + juce::String ((double) growthBytes / (1 << 20), 1) + " MB";
    }
};

template <typename Restore>
Restored measure (Restore&& restore)
{
    resetPeakResident();
    const auto residentBefore = residentBytes();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    restore();
    Restored restored;
    restored.seconds = (juce::Time::getMillisecondCounterHiRes() - start) * 0.001;
    restored.growthBytes = peakResidentBytes() - residentBefore;
    return restored;
}

//==============================================================================
Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    instance.getExtensions (visitor);
    return visitor.component;
}

juce::MemoryBlock componentState (juce::AudioPluginInstance& instance)
{
    ComponentStateStream stream;
    if (auto* component = componentOf (instance);
        component == nullptr || component->getState (&stream) != Steinberg::kResultOk)
        return {};
    return stream.getBytes();
}

/** A component state split at the wrapper's trailer: the plug-in's own chunk and the private data. */
struct Trailed
{
    juce::MemoryBlock own, privateData;
    bool found = false;
};

Trailed splitTrailer (const juce::MemoryBlock& state)
{
    Trailed split;
    const auto wordSize = std::strlen (privateDataWord);
    const auto* bytes = static_cast<const char*> (state.getData());
    const auto size = state.getSize();
    if (size < wordSize + 16 || std::memcmp (bytes + size - wordSize, privateDataWord, wordSize) != 0)
        return split;
    const auto privateSize = (size_t) juce::ByteOrder::littleEndianInt64 (bytes + size - wordSize - 8);
    if (privateSize > size - wordSize - 16)
        return split;
    const auto privateStart = size - wordSize - 8 - privateSize;
    split.privateData.replaceAll (bytes + privateStart, privateSize);
    split.own.replaceAll (bytes, privateStart - 8);
    split.found = true;
    return split;
}

/** The plug-in's chunk followed by the wrapper's trailer as it writes it, with the size field given. */
juce::MemoryBlock withTrailer (const juce::MemoryBlock& own, const juce::MemoryBlock& privateData,
                               juce::uint64 declaredSize)
{
    juce::MemoryOutputStream out;
    out << own;
    out.writeInt64 (0);
    out << privateData;
    out.writeInt64 ((juce::int64) declaredSize);
    out << privateDataWord;
    return out.getMemoryBlock();
}

juce::MemoryBlock bypassTree (bool on)
{
    juce::ValueTree tree (privateDataWord);
    tree.setProperty ("Bypass", on, nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

/** A value tree nested `levels` deep, as ValueTree::writeToStream lays it out. */
juce::MemoryBlock deepTree (int levels)
{
    juce::MemoryOutputStream out;
    for (int level = 0; level < levels; ++level)
    {
        out.writeString (level == 0 ? privateDataWord : "t");
        out.writeCompressedInt (0);                          // properties
        out.writeCompressedInt (level + 1 < levels ? 1 : 0); // children
    }
    return out.getMemoryBlock();
}

/** A tree that stores numProperties properties (with none, numChildren children) and holds nothing after
    its counts. */
juce::MemoryBlock treeCounting (int numProperties, int numChildren)
{
    juce::MemoryOutputStream out;
    out.writeString (privateDataWord);
    out.writeCompressedInt (numProperties);
    if (numProperties == 0)
        out.writeCompressedInt (numChildren);
    return out.getMemoryBlock();
}

/** A tree whose one property is an array nested `levels` deep, as var::writeToStream lays it out. */
juce::MemoryBlock deepArrayTree (int levels)
{
    juce::MemoryOutputStream out;
    out.writeString (privateDataWord);
    out.writeCompressedInt (1);
    out.writeString ("Bypass");
    for (int level = 0; level < levels; ++level)
    {
        out.writeCompressedInt (2); // the size var::readFromStream only tests for being positive
        out.writeByte (7);          // an array
        out.writeCompressedInt (level + 1 < levels ? 1 : 0);
    }
    out.writeCompressedInt (0); // children
    return out.getMemoryBlock();
}

struct ContainerCase
{
    juce::String name;
    juce::MemoryBlock privateData;
    juce::uint64 declaredSize;
    bool bypassKept;
};

std::vector<ContainerCase> containerCases()
{
    const auto intact = bypassTree (true);
    const auto exact = [] (const juce::MemoryBlock& data) { return (juce::uint64) data.getSize(); };
    std::vector<ContainerCase> cases;
    cases.push_back ({"intact trailer, bypass on", intact, exact (intact), true});
    cases.push_back (
        {"trailer size 2^63-1", intact, (juce::uint64) std::numeric_limits<juce::int64>::max(), false});
    // size + the word and the size field wrap round to 15: the wrapper took the private data from 15 bytes
    // before the end, 2^64-8 bytes long.
    cases.push_back ({"trailer size that wraps (2^64-8)", intact, ~(juce::uint64) 7, false});
    const auto deep = deepTree (deepNesting);
    cases.push_back ({"value tree nested 200,000 deep", deep, exact (deep), false});
    const auto properties = treeCounting (largestCount, 0);
    cases.push_back ({"value tree of 2^31-1 properties", properties, exact (properties), false});
    const auto children = treeCounting (0, largestCount);
    cases.push_back ({"value tree of 2^31-1 children", children, exact (children), false});
    const auto deepArray = deepArrayTree (deepNesting);
    cases.push_back ({"property array nested 200,000 deep", deepArray, exact (deepArray), false});
    return cases;
}

/** The host's state of a new instance with the plug-in's own name edited, so that the values read back
    differ from a new instance's. */
juce::MemoryBlock withEditedName (juce::AudioPluginInstance& instance)
{
    Block instanceBlock, groupBlock;
    juce::MemoryBlock rest;
    const auto hostState = getState (instance);
    splitChunk (pluginChunk (hostState), instanceBlock, groupBlock, rest);
    setBlockValue (instanceBlock, fourCC ("PiNa"), "Damaged container");
    return withPluginChunk (hostState, joinChunk (instanceBlock, groupBlock, rest));
}

void runVst3ContainerChecks (Host& host, const juce::PluginDescription& description, const juce::String& tag)
{
    // The plug-in's own values, edited away from a new instance's, and the wrapper's trailer as written.
    juce::MemoryBlock savedOwn;
    {
        auto instance = host.create (description, rate, blockSize);
        if (instance == nullptr || componentOf (*instance) == nullptr)
        {
            check (false, tag + " instance with a VST3 component");
            return;
        }
        instance->prepareToPlay (rate, blockSize);
        const auto edited = withEditedName (*instance);
        instance->setStateInformation (edited.getData(), (int) edited.getSize());
        const auto written = splitTrailer (componentState (*instance));
        check (written.found && written.privateData.getSize() > 0,
               tag + " the wrapper writes its private data after the plug-in's chunk");
        savedOwn = written.own;
    }

    for (const auto& c : containerCases())
    {
        if (!caseSelected (c.name))
            continue;
        const juce::String what = tag + " " + c.name;
        auto instance = host.create (description, rate, blockSize);
        if (instance == nullptr)
        {
            check (false, what + ": instance");
            continue;
        }
        instance->prepareToPlay (rate, blockSize);
        ComponentStateStream stream (withTrailer (savedOwn, c.privateData, c.declaredSize));
        Steinberg::tresult result = Steinberg::kResultFalse;
        const auto restored = measure ([&] { result = componentOf (*instance)->setState (&stream); });
        const auto after = splitTrailer (componentState (*instance));
        const bool bypassOn =
            after.found
            && (bool) juce::ValueTree::readFromData (after.privateData.getData(), after.privateData.getSize())
                   .getProperty ("Bypass", false);
        check (result == Steinberg::kResultTrue && restored.withinLimits(),
               what + ": restored within " + juce::String (wallLimitSeconds, 0) + " s and 1 GB ("
                   + restored.figures() + ")");
        check (after.found && after.own == savedOwn,
               what + ": the plug-in's own values come back byte for byte");
        check (bypassOn == c.bypassKept, what + ": bypass " + (c.bypassKept ? "on, as saved" : "off"));
        instance->releaseResources();
    }
}

//==============================================================================
/** The LV2 host state with the byte count in front of the plug-in's base-64 chunk replaced. */
juce::MemoryBlock withStateCount (const juce::MemoryBlock& hostState, const juce::String& count)
{
    auto text = hostState.toString();
    const juce::String open = "StateString> \"";
    const auto start = text.indexOf (open);
    const auto dot = start < 0 ? -1 : text.indexOfChar (start + open.length(), '.');
    if (dot < 0)
        return {};
    text = text.substring (0, start + open.length()) + count + text.substring (dot);
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void runLv2ContainerChecks (Host& host, const juce::PluginDescription& description, const juce::String& tag)
{
    juce::MemoryBlock saved;
    {
        auto instance = host.create (description, rate, blockSize);
        if (instance == nullptr)
        {
            check (false, tag + " instance");
            return;
        }
        instance->prepareToPlay (rate, blockSize);
        saved = withEditedName (*instance);
    }
    const auto savedOwn = pluginChunk (saved);

    // -1 and numbers past an int's range became sizes near 2^64; 2e9 a block of 2 GB.
    for (const juce::String count : {"-1", "4000000000", "9000000000000000000", "2000000000", "x"})
    {
        const juce::String what = tag + " state string counting " + count + " bytes";
        if (!caseSelected (what))
            continue;
        auto instance = host.create (description, rate, blockSize);
        const auto damaged = withStateCount (saved, count);
        if (instance == nullptr || damaged.isEmpty())
        {
            check (false, what + ": instance and state");
            continue;
        }
        instance->prepareToPlay (rate, blockSize);
        const auto restored =
            measure ([&] { instance->setStateInformation (damaged.getData(), (int) damaged.getSize()); });
        check (restored.withinLimits(), what + ": restored within " + juce::String (wallLimitSeconds, 0)
                                            + " s and 1 GB (" + restored.figures() + ")");
        check (pluginChunk (getState (*instance)) == savedOwn,
               what + ": the plug-in's own values come back byte for byte");
        instance->releaseResources();
    }
}
} // namespace

static void runHostContainerChecks (Host& host, const juce::PluginDescription& description,
                                    const juce::String& formatName, const Options&)
{
    const juce::String tag = "[" + formatName + "] host container:";
    if (formatName == "VST3")
        runVst3ContainerChecks (host, description, tag);
    else
        runLv2ContainerChecks (host, description, tag);
}

static const CheckRegistration registration (76, "host containers", runHostContainerChecks);
} // namespace testhost
