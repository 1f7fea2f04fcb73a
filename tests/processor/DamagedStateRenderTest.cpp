// Damaged projects must never play Inf or NaN. States with damaged stored values are restored into a
// real instance (ZolAudioProcessor, with its server, groups and whole chain), which then renders noise
// while the message thread's periodic work (parameter ticks, the group's scene render, the frame build
// and hand-over) is run by hand between render calls; every output sample must be finite.
//
// The inputs: the damaged chunks kept in tests/fuzz/state-corpus (among them a group output level of
// 1000 dB and a subnormal mixer pan, written by tools/statecorpus), a table of damaged values that each
// played Inf or NaN before their reads were made safe, a table of the other damaged values whose reads
// are bounded, and a few hundred seeded random mutations of a valid, rich state chunk.
#include "OutputHealth.h"
#include "parameters/FourCC.h"
#include "engine/AirAbsorptionParameters.h"
#include "engine/ZolAudioSignalPath.h"
#include "framework/ParameterBlockReader.h"
#include "processor/ZolAudioProcessor.h"
#include "processor/ZolGlobalProcessor.h"
#include "parameters/ZolPluginParameters.h"
#include "scene/MicrophoneArray.h"
#include "scene/MicrophoneMixerParameters.h"
#include "scene/RoomSimulatorRouting.h"
#include "scene/RoomSimulatorSetup.h"
#include "scene/SceneLimits.h"
#include "scene/SoundSourceArray.h"
#include "scene/techniques/DeccaTree.h"

#include "DamagedSceneRecipes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>

namespace
{
using Entries = juce::Array<ParameterBlockReader::Entry>;

/** A plug-in chunk taken apart: the magic number, the instance block and the group block. */
struct Chunk
{
    juce::int32 magic = 0;
    Entries instance, group;

    static bool split (const juce::MemoryBlock& bytes, Chunk& chunk)
    {
        juce::MemoryInputStream in (bytes, false);
        if (in.getNumBytesRemaining() < 4)
            return false;
        chunk.magic = in.readInt();
        return ParameterBlockReader::readBlock (in, chunk.instance)
               && ParameterBlockReader::readBlock (in, chunk.group);
    }

    juce::MemoryBlock join() const
    {
        juce::MemoryOutputStream out;
        out.writeInt (magic);
        for (const auto* block : {&instance, &group})
        {
            out.writeInt (block->size());
            for (const auto& e : *block)
            {
                out.writeInt (e.id);
                e.value.writeToStream (out);
            }
        }
        return out.getMemoryBlock();
    }

    static void set (Entries& block, int id, const juce::var& value)
    {
        for (auto& e : block)
            if (e.id == id)
            {
                e.value = value;
                return;
            }
        block.add ({id, value});
    }
};

/** One real instance, prepared at 48 kHz with blocks of 256. The test thread is the message thread;
    its timers do not run, so each period of the message thread's work is run by hand. */
class RenderedInstance
{
public:
    static constexpr int rate = 48000, blockSize = 256;

    RenderedInstance() : processor (ZolAudioProcessor::createInstance())
    {
        processor->prepareToPlay (rate, blockSize);
    }

    ~RenderedInstance() { processor->releaseResources(); }

    juce::MemoryBlock getChunk()
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        return state;
    }

    void restore (const juce::MemoryBlock& chunk)
    {
        processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
    }

    /** Renders noise (-1 to 1) over `periods` periods of message-thread work with `blocksPerPeriod`
        blocks after each. A frame that changes the path's structure is installed in the third period
        at the latest (silence is forced after two), and a damaged gain shows in the block after it
        reaches its stage. */
    OutputHealth render (int periods = 5, int blocksPerPeriod = 4)
    {
        OutputHealth health;
        double squares = 0.0;
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        for (int p = 0; p < periods; ++p)
        {
            runMessageThreadPeriod();
            for (int b = 0; b < blocksPerPeriod; ++b)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        block.setSample (ch, i, 2.0f * noise.nextFloat() - 1.0f);
                const juce::ScopedLock sl (processor->getCallbackLock());
                if (!processor->isSuspended())
                    processor->processBlock (block, midi);
                health.scan (block);
                if (p == periods - 1)
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                            if (const float x = block.getSample (ch, i); std::isfinite (x))
                                squares += (double) x * x;
            }
        }
        lastPeriodDb = 10.0 * std::log10 (squares / (2.0 * blocksPerPeriod * blockSize) + 1.0e-30);
        return health;
    }

    /** The level of the last render's last period (by when every frame is installed), in dB. */
    double getLastPeriodDb() const noexcept { return lastPeriodDb; }

    PluginParameters& instanceSet() { return processor->getInstanceParameters(); }
    RoomSimulator& simulator()
    {
        return dynamic_cast<ZolAudioSignalPath&> (*processor->getSignalPath().getSignalPath())
            .getRoomSimulator();
    }
    PluginParameters& groupSet() { return *ZolGlobalProcessor::getInstance()->getGroupParameters (group()); }

private:
    int group()
    {
        return ZOL::PluginInstance::validGroupNumber (
            instanceSet().getValue<int> (ZOL::PluginInstance::Group));
    }

    /** What the message thread does in one period, in the order the values flow: the group's
        parameter ticks and scene render, then the chain's parameter ticks, frame build and hand-over. */
    void runMessageThreadPeriod()
    {
        auto& pipeline = ZolGlobalProcessor::getInstance()->getGroup (group())->getRenderPipeline();
        pipeline.getRoomManager().timerCallback();
        pipeline.getMicrophoneManager().timerCallback();
        pipeline.renderNextFrame();

        auto& chain = dynamic_cast<ZolAudioSignalPath&> (*processor->getSignalPath().getSignalPath());
        chain.AsyncParameterListener::timerCallback();
        chain.getInputOffset().timerCallback();
        chain.getOutputGain().timerCallback();

        auto& simulator = chain.getRoomSimulator();
        simulator.getSoundSourceManager().AsyncParameterListener::timerCallback();
        simulator.getSignalPath().AsyncParameterListener::timerCallback();
        simulator.getSignalPath().getMixer().AsyncParameterListener::timerCallback();
        simulator.getSoundSourceManager().RoomSetupRenderListener::timerCallback();
        simulator.getFrameManager().timerCallback();
    }

    std::unique_ptr<ZolAudioProcessor> processor;
    double lastPeriodDb = -300.0;
    juce::Random noise{20241212};
};

float floatFromBits (juce::uint32 bits)
{
    float f;
    std::memcpy (&f, &bits, sizeof (f));
    return f;
}

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

/** The instance's stored sound sources: two sources a metre left and right of the reference point. */
juce::var twoSources (float directivity = 0.25f, Vector3d arrayDirection = {0.0f, 1.0f, 0.0f},
                      float offset = 1.0f)
{
    SoundSourceArray s;
    s.position = {0.0f, 4.0f, 1.5f};
    s.direction = arrayDirection;
    for (float x : {-offset, offset})
        s.sources.add ({{x, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, Directivity (directivity)});
    return s.toVar();
}

/** A Decca tree whose capsules all get the directivity and (unless 0) the direction scale. */
juce::var decca (float directivity = 0.0f, float directionScale = 0.0f)
{
    auto a = MicrophoneArray::createDefault();
    DeccaTree::instance.setup (a);
    for (auto& m : a.microphones)
    {
        m.directivity = directivity;
        if (directionScale != 0.0f)
            m.direction = {directionScale, directionScale, directionScale};
    }
    if (directionScale != 0.0f)
        a.direction = {directionScale, directionScale, 0.0f};
    return a.toVar();
}

/** The Decca tree's mixer (three channels) with one channel's pan or gain replaced. */
juce::var deccaMixer (int channel, float pan, float gainDb = 0.0f)
{
    MicrophoneMixerParameters m;
    m.setNumChannels (3);
    m.channels.getReference (0).pan = 0.0f;
    m.channels.getReference (2).pan = 1.0f;
    m.channels.getReference (1).gainDb = -6.0f;
    m.channels.getReference (channel).pan = pan;
    m.channels.getReference (channel).gainDb = gainDb;
    return m.toVar();
}

juce::var routing (float microphoneLevel, float sourceLevel)
{
    RoomSimulatorRouting r;
    for (const RoutingLevels l :
         {RoutingLevels{1.0f, 0.0f}, RoutingLevels{0.5f, 0.5f}, RoutingLevels{0.0f, 1.0f}})
        r.microphoneLevels.add ({l.left * microphoneLevel, l.right * microphoneLevel});
    r.sourceLevels.add ({sourceLevel, 0.0f});
    r.sourceLevels.add ({0.0f, sourceLevel});
    return r.toVar();
}

juce::var airAbsorption (double amount)
{
    AirAbsorptionParameters p;
    p.amount = amount;
    return p.toVar();
}

/** A valid state of some depth: two sources, a Decca tree in the church with its early reflections and
    air absorption, and levels away from their defaults; the routing and mixer as the instance itself
    stores them after a few periods. */
juce::MemoryBlock richValidChunk (RenderedInstance& instance)
{
    auto& i = instance.instanceSet();
    auto& g = instance.groupSet();
    i.setValue (ZOL::SoundSource::Setup, twoSources(), juce::sendNotification);
    i.setValue (ZOL::RoomSimulator::Setup, RoomSimulatorSetup().toVar(), juce::sendNotification);
    i.setValue (ZOL::RoomSimulator::AirAbsorption, airAbsorption (30.0), juce::sendNotification);
    i.setValue (ZOL::RoomSimulator::DirectSignalLevel, -3.0, juce::sendNotification);
    i.setValue (ZOL::PluginInstance::OutputGain, -6.0, juce::sendNotification);
    i.setValue (ZOL::InputOffset::GainOffsetLR, 2.0, juce::sendNotification);
    i.setValue (ZOL::InputOffset::DelayOffsetLR, 1.0, juce::sendNotification);
    g.setValue (ZOL::Room::RoomID, fourCC ("Chur"), juce::sendNotification);
    g.setValue (ZOL::Microphone::Setup, decca(), juce::sendNotification);
    g.setValue (ZOL::Global::OutputGain, -3.0, juce::sendNotification);
    g.setValue (ZOL::Global::DryWet, 20.0, juce::sendNotification);
    instance.render (6);
    return instance.getChunk();
}

struct Damage
{
    const char* what;
    bool inGroup;
    int id;
    juce::var value;
    /** Whether the damaged state still plays something (false for one that routes nothing). */
    bool sounds = true;
};

/** Restores the valid chunk with one damage applied into a new instance of its own (so that no damage
    outlives its row), and renders it. */
void expectEachPlaysFinite (const std::vector<Damage>& damages)
{
    Chunk valid;
    {
        RenderedInstance instance;
        ASSERT_TRUE (Chunk::split (richValidChunk (instance), valid));
        ASSERT_GT (instance.render().peak, 0.0f) << "the valid state sounds";
    }

    for (const auto& d : damages)
    {
        Chunk damaged = valid;
        Chunk::set (d.inGroup ? damaged.group : damaged.instance, d.id, d.value);
        RenderedInstance instance;
        instance.restore (damaged.join());
        const auto health = instance.render();
        EXPECT_EQ (health.nonFinite, 0) << d.what;
        EXPECT_EQ (health.peak > 0.0f, d.sounds) << d.what << ": sounds";
    }
}

juce::File stateCorpus()
{
    return juce::File (LUMARIS_STATE_CORPUS_DIR);
}

// ---- Random mutations ---------------------------------------------------------------------------------

const juce::uint32 specialFloats[] = {0x7fc00000, 0x7f800000, 0xff800000, 0x00000001, 0x00000123, 0x007fffff,
                                      0x80000123, 0x7f7fffff, 0xff7fffff, 0x461c4000, 0xc61c4000, 0x447a0000,
                                      0x42c80000, 0x0d800000, 0x3f800000, 0x00000000};
const double specialDoubles[] = {notANumber, infinity, -infinity, 1.0e300, -1.0e300, 1000.0, -1000.0,
                                 4.9e-324,   1.0e-310, 1.0e20,    100.0,   -100.0,   0.0};

void writeBytes (juce::MemoryBlock& block, size_t offset, const void* bytes, size_t n)
{
    if (offset + n <= block.getSize())
        block.copyFrom (bytes, (int) offset, n);
}

/** A few edits of a stored byte block: special floats or doubles at any offset, flipped bits, a
    count-sized integer, a vector scaled, a cut or some bytes added. */
juce::MemoryBlock mutateBytes (juce::MemoryBlock block, juce::Random& r)
{
    const int edits = 1 + r.nextInt (4);
    for (int e = 0; e < edits; ++e)
    {
        const auto size = block.getSize();
        const auto at = size > 0 ? (size_t) r.nextInt ((int) size) : 0;
        switch (r.nextInt (8))
        {
        case 0:
        case 1:
        {
            // Most fields are floats at offsets of four.
            const auto bits = r.nextInt (5) == 0 ? (juce::uint32) r.nextInt()
                                                 : specialFloats[r.nextInt ((int) std::size (specialFloats))];
            writeBytes (block, r.nextBool() ? at & ~(size_t) 3 : at, &bits, 4);
            break;
        }
        case 2:
        {
            const double d = specialDoubles[r.nextInt ((int) std::size (specialDoubles))];
            writeBytes (block, at, &d, 8);
            break;
        }
        case 3:
            if (size > 0)
                static_cast<juce::uint8*> (block.getData())[at] ^= (juce::uint8) (1 << r.nextInt (8));
            break;
        case 4:
        {
            // Counts around the scene's limits too (sources, capsules and level lists alike).
            const juce::int32 counts[] = {0x7fffffff,
                                          -1,
                                          0,
                                          1,
                                          2,
                                          3,
                                          SceneLimits::maxSoundSources,
                                          SceneLimits::maxSoundSources + 1,
                                          17,
                                          1000,
                                          16384};
            const auto n = counts[r.nextInt ((int) std::size (counts))];
            writeBytes (block, r.nextBool() ? at & ~(size_t) 3 : at, &n, 4);
            break;
        }
        case 7:
        {
            // A vector's length: three floats scaled alike, as a direction of no length or a huge one.
            const float scales[] = {0.0f, 1.0e4f, -1.0e4f, 1.0e-30f};
            const float scale = scales[r.nextInt ((int) std::size (scales))];
            for (size_t k = 0; k < 3 && at + 4 * k + 4 <= size; ++k)
            {
                float f;
                std::memcpy (&f, static_cast<const char*> (block.getData()) + at + 4 * k, 4);
                f *= scale;
                writeBytes (block, at + 4 * k, &f, 4);
            }
            break;
        }
        case 5:
            block.setSize ((size_t) r.nextInt ((int) size + 1));
            break;
        default:
        {
            const int extra = 1 + r.nextInt (64);
            for (int k = 0; k < extra; ++k)
            {
                const auto byte = (juce::uint8) r.nextInt (256);
                block.append (&byte, 1);
            }
            break;
        }
        }
    }
    return block;
}

/** Some other value in place of a stored one: numbers out of range or not finite, in other types. */
juce::var replacementValue (juce::Random& r)
{
    switch (r.nextInt (5))
    {
    case 0:
    case 1:
        return specialDoubles[r.nextInt ((int) std::size (specialDoubles))];
    case 2:
    {
        const int ints[] = {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), -1, 0, 9, 1000};
        return ints[r.nextInt ((int) std::size (ints))];
    }
    case 3:
    {
        const char* texts[] = {"1e999", "-1e999", "nan", "1000", "", "rAiM"};
        return texts[r.nextInt ((int) std::size (texts))];
    }
    default:
        return juce::var (mutateBytes (juce::MemoryBlock (16, true), r));
    }
}

juce::var mutateValue (const juce::var& value, juce::Random& r)
{
    if (auto* bytes = value.getBinaryData(); bytes != nullptr && r.nextInt (6) != 0)
        return juce::var (mutateBytes (*bytes, r));

    if (auto* elements = value.getArray(); elements != nullptr && !elements->isEmpty() && r.nextInt (6) != 0)
    {
        juce::Array<juce::var> copy (*elements);
        if (r.nextInt (8) == 0)
            copy.add (copy.getLast());
        const int i = r.nextInt (copy.size());
        copy.set (i, mutateValue (copy[i], r));
        return juce::var (copy);
    }

    return replacementValue (r);
}

/** One to three values of the chunk mutated, or (one time in five) bits flipped anywhere in it. */
juce::MemoryBlock mutateChunk (const Chunk& valid, const juce::MemoryBlock& validBytes, juce::Random& r)
{
    if (r.nextInt (5) == 0)
    {
        auto bytes = validBytes;
        const int flips = 1 + r.nextInt (8);
        for (int f = 0; f < flips; ++f)
        {
            const int at = 4 + r.nextInt ((int) bytes.getSize() - 4);
            static_cast<juce::uint8*> (bytes.getData())[at] ^= (juce::uint8) (1 << r.nextInt (8));
        }
        return bytes;
    }

    Chunk damaged = valid;
    const int count = 1 + r.nextInt (3);
    for (int k = 0; k < count; ++k)
    {
        auto& block = r.nextBool() ? damaged.instance : damaged.group;
        auto& entry = block.getReference (r.nextInt (block.size()));
        entry.value = mutateValue (entry.value, r);
    }
    return damaged.join();
}
} // namespace

TEST (DamagedStateRender, KeptRegressionChunksPlayFinite)
{
    const auto files = stateCorpus().findChildFiles (juce::File::findFiles, false);
    ASSERT_GE (files.size(), 2) << stateCorpus().getFullPathName();

    RenderedInstance instance;
    ASSERT_GT (instance.render().peak, 0.0f) << "the new instance sounds";
    for (const auto& file : files)
    {
        juce::MemoryBlock chunk;
        ASSERT_TRUE (file.loadFileAsData (chunk));
        instance.restore (chunk);
        const auto health = instance.render (8);
        EXPECT_EQ (health.nonFinite, 0) << file.getFileName();
        EXPECT_GT (health.peak, 0.0f) << file.getFileName() << " plays";
    }
}

TEST (DamagedStateRender, ValuesThatPlayedInfOrNaNPlayFinite)
{
    ZOL::setupDefaultParameters();
    const auto golv = ZOL::Global::OutputGain.id, mmpa = ZOL::MicrophoneMixer::Parameters.id;
    expectEachPlaysFinite ({
        {"group output level of 1000 dB", true, golv, 1000.0},
        {"group output level of 1e300 dB", true, golv, 1.0e300},
        {"group output level of +Inf dB", true, golv, infinity},
        {"group output level stored as the text 1000", true, golv, "1000"},
        {"group output level stored as the text 1e999", true, golv, "1e999"},
        {"mixer pan a subnormal float (0x00000123)", true, mmpa, deccaMixer (0, floatFromBits (0x00000123))},
        {"mixer pan the smallest subnormal float", true, mmpa, deccaMixer (0, floatFromBits (0x00000001))},
        {"mixer pan the largest subnormal float", true, mmpa, deccaMixer (1, floatFromBits (0x007fffff))},
        {"a subnormal pan on the last channel", true, mmpa, deccaMixer (2, floatFromBits (0x00000123))},
    });
}

TEST (DamagedStateRender, OtherDamagedValuesPlayFinite)
{
    ZOL::setupDefaultParameters();
    const auto golv = ZOL::Global::OutputGain.id, drwe = ZOL::Global::DryWet.id,
               mmpa = ZOL::MicrophoneMixer::Parameters.id;
    const auto mise = ZOL::Microphone::Setup.id, ssse = ZOL::SoundSource::Setup.id,
               rsro = ZOL::RoomSimulator::Routing.id;
    const auto aira = ZOL::RoomSimulator::AirAbsorption.id;
    expectEachPlaysFinite ({
        {"group output level of -Inf dB", true, golv, -infinity},
        {"group output level of NaN dB", true, golv, notANumber},
        {"group output level of -1e300 dB", true, golv, -1.0e300},
        {"dry/wet of +Inf", true, drwe, infinity},
        {"dry/wet of NaN", true, drwe, notANumber},
        {"dry/wet of -1e300", true, drwe, -1.0e300},
        {"mixer gain of the largest float", true, mmpa, deccaMixer (0, 0.0f, floatFromBits (0x7f7fffff))},
        {"mixer gain +Inf", true, mmpa, deccaMixer (1, 0.5f, floatFromBits (0x7f800000))},
        {"mixer gain subnormal", true, mmpa, deccaMixer (1, 0.5f, floatFromBits (0x00000123))},
        {"mixer pan of the largest float", true, mmpa, deccaMixer (0, floatFromBits (0x7f7fffff))},
        {"mixer pan a negative subnormal", true, mmpa, deccaMixer (0, floatFromBits (0x80000123))},
        {"capsule directivities of 1e4, directions scaled by 1e4", true, mise, decca (1.0e4f, 1.0e4f)},
        {"capsule directivities of -1e4", true, mise, decca (-1.0e4f, -1.0e4f)},
        {"capsule directivities subnormal", true, mise, decca (floatFromBits (0x00000123))},
        {"source directivities of 1e4", false, ssse, twoSources (1.0e4f)},
        {"source directivities of -1e4", false, ssse, twoSources (-1.0e4f)},
        // The two sources 2e8 m either side of the reference point: far beyond an int's range of samples.
        {"sources 2e8 m apart", false, ssse, twoSources (0.25f, {1.0e4f, 1.0e4f, 0.0f}, 1.0e4f)},
        {"routing levels of 1000", false, rsro, routing (1000.0f, 1000.0f)},
        {"routing levels of the largest float", false, rsro, routing (floatFromBits (0x7f7fffff), 1.0f)},
        {"routing levels subnormal (read as 0: nothing routed)", false, rsro,
         routing (floatFromBits (0x00000123), 1.0f), false},
        {"air absorption of NaN percent", false, aira, airAbsorption (notANumber)},
        {"air absorption of -1e308 percent", false, aira, airAbsorption (-1.0e308)},
        {"air absorption subnormal", false, aira, airAbsorption (4.9e-324)},
        {"output gain of 1000 dB", false, ZOL::PluginInstance::OutputGain.id, 1000.0},
        {"direct level of +Inf dB", false, ZOL::RoomSimulator::DirectSignalLevel.id, infinity},
        {"early reflections level of NaN dB", false, ZOL::RoomSimulator::EarlyReflectionsLevel.id,
         notANumber},
        {"input gain offset of 1e300 dB", false, ZOL::InputOffset::GainOffsetLR.id, 1.0e300},
        {"input delay offset of -Inf ms", false, ZOL::InputOffset::DelayOffsetLR.id, -infinity},
        {"group number of 1e300", false, ZOL::PluginInstance::Group.id, 1.0e300},
    });
}

// The damaged states hosts crashed, hung or ran out of memory on (a scene of more sources and capsules than
// any real one, a routing of 16384 x 16384 levels), and those that played far louder than their scene
// (capsule and array axes of length 1e4): each loads into a real instance within the scene's limits and
// plays finite, no louder than the same scene undamaged. The wall-time limit is one only a fault
// reaches (the 192 x 168 scene took minutes, or ended in std::bad_alloc thrown through the restore).
TEST (DamagedStateRender, StatesBeyondTheScenesLimitsLoadBoundedAndPlayNoLouderThanTheirScene)
{
    constexpr double generousSeconds = 60.0;
    for (const auto& recipe : DamagedSceneRecipes::all())
    {
        SCOPED_TRACE (recipe.name);
        double undamagedDb = 0.0;
        {
            RenderedInstance instance;
            instance.restore (recipe.undamaged);
            const auto health = instance.render (6);
            ASSERT_TRUE (health.clean()) << health.describe();
            ASSERT_GT (health.peak, 0.0f) << "the undamaged scene sounds";
            undamagedDb = instance.getLastPeriodDb();
        }

        const auto start = juce::Time::getMillisecondCounterHiRes();
        RenderedInstance instance;
        instance.restore (recipe.damaged);
        const auto health = instance.render (6);
        const double seconds = (juce::Time::getMillisecondCounterHiRes() - start) * 0.001;

        auto& simulator = instance.simulator();
        EXPECT_LE (simulator.getSoundSourceManager().getRouting().activeRoutings.size(),
                   SceneLimits::maxRoutings);
        EXPECT_LE (simulator.getSignalPath().getEarlyReflections().getNumChannels(),
                   SceneLimits::maxRoutings);
        EXPECT_LT (seconds, generousSeconds);
        EXPECT_TRUE (health.clean()) << health.describe();
        EXPECT_GT (health.peak, 0.0f) << "plays";
        // Half a decibel for the noise's own spread between two scenes.
        EXPECT_LE (instance.getLastPeriodDb(), undamagedDb + 0.5) << "no louder than the scene undamaged";
        std::cout << "[ figures  ] " << recipe.name << ": " << juce::String (seconds, 2).toStdString()
                  << " s, level " << juce::String (instance.getLastPeriodDb(), 1).toStdString()
                  << " dB (undamaged " << juce::String (undamagedDb, 1).toStdString() << " dB)\n";
    }
}

TEST (DamagedStateRender, RandomMutationsOfAValidChunkPlayFinite)
{
    RenderedInstance instance;
    const auto validBytes = richValidChunk (instance);
    Chunk valid;
    ASSERT_TRUE (Chunk::split (validBytes, valid));
    ASSERT_GT (instance.render().peak, 0.0f) << "the valid state sounds";

    juce::Random random (0x0dd5eed);
    constexpr int mutations = 400;
    int failures = 0;
    for (int m = 0; m < mutations && failures < 3; ++m)
    {
        const auto chunk = mutateChunk (valid, validBytes, random);
        instance.restore (chunk);
        const auto health = instance.render (5, 4);
        if (health.nonFinite != 0)
        {
            ++failures;
            ADD_FAILURE() << "mutation " << m << " played " << health.nonFinite
                          << " non-finite samples; its chunk in base 64: " << chunk.toBase64Encoding();
        }
    }
}
