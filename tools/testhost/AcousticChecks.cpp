// What comes out of a hosted instance placed on the stage: the direct arrival at each microphone of the
// default two-capsule array, how it moves with the source, and the first early reflection of a hall. Expected
// delays and levels come from the positions alone (sound at 343 m/s, first-order directivities, 4 / distance,
// the nearest path heard without delay), not from the plug-in's code.
#include "DispatchMessages.h"
#include "SceneState.h"
#include "TestHost.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace testhost
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr int reportedLatency = 192;
constexpr double speedOfSound = 343.0;
constexpr double makeUpGain = 1.678804;        // +4.5 dB at 0 dB output level
constexpr double panSide = 1.4125375446227544; // a hard-panned microphone: +3 dB on its side

struct Vec
{
    double x, y, z;
    Vec operator- (const Vec& o) const { return {x - o.x, y - o.y, z - o.z}; }
    double dot (const Vec& o) const { return x * o.x + y * o.y + z * o.z; }
    double length() const { return std::sqrt (dot (*this)); }
};

/** The default array: two cardioids 0.25 m apart, 3 m in front of the stage, 2.5 m up, turned 45 degrees
    outwards; the left one goes to the left output, the right one to the right. */
const Vec capsules[2] = {{-0.125, -3.0, 2.5}, {0.125, -3.0, 2.5}};
const Vec capsuleDirections[2] = {{-std::sqrt (0.5), std::sqrt (0.5), 0.0},
                                  {std::sqrt (0.5), std::sqrt (0.5), 0.0}};
constexpr double capsuleDirectivity = 0.5;

struct Source
{
    Vec position, direction;
    double directivity;
};

/** The default source: 3 m into the stage, 1.5 m up, facing the microphones. */
const Source defaultSource{{0.0, 3.0, 1.5}, {0.0, -1.0, 0.0}, 0.25};

struct Expected
{
    int delay[2];   ///< samples after the input, latency included
    double peak[2]; ///< output level of a unit impulse
};

Expected expectedArrivals (const Source& s, double sampleRate = rate)
{
    double distance[2], gain[2];
    for (int c = 0; c < 2; ++c)
    {
        const Vec toCapsule = capsules[c] - s.position;
        distance[c] = toCapsule.length();
        const Vec u{toCapsule.x / distance[c], toCapsule.y / distance[c], toCapsule.z / distance[c]};
        const double sourceCos = s.direction.dot (u) / s.direction.length();
        const double micCos = -capsuleDirections[c].dot (u);
        gain[c] = ((1.0 - capsuleDirectivity) + capsuleDirectivity * micCos)
                  * ((1.0 - s.directivity) + s.directivity * sourceCos) * 4.0 / distance[c];
    }
    // The nearer capsule hears the source without delay; the other one later by the path difference.
    const int offset = juce::roundToInt (std::min (distance[0], distance[1]) * sampleRate / speedOfSound);
    Expected e;
    for (int c = 0; c < 2; ++c)
    {
        e.delay[c] = reportedLatency + juce::roundToInt (distance[c] * sampleRate / speedOfSound) - offset;
        e.peak[c] = gain[c] * panSide * makeUpGain;
    }
    return e;
}

juce::var sourceValue (const Source& s)
{
    return singleSource ((float) s.position.x, (float) s.position.y, (float) s.position.z,
                         (float) s.direction.x, (float) s.direction.y, (float) s.direction.z,
                         (float) s.directivity);
}

/** Direct signal only, positioned, no air absorption: its dry path is a plain 192-sample delay. */
Block directSignalAlone (const Source& source = defaultSource)
{
    return {{fourCC ("RoSS"), roomSimulatorSetup (true, true, false)},
            {fourCC ("AirA"), airAbsorption (0.0, true)},
            {fourCC ("SSSe"), sourceValue (source)}};
}

double decibels (double ratio)
{
    return 20.0 * std::log10 (std::abs (ratio));
}

juce::MidiBuffer noMidi;

/** Feeds ones until both outputs hold one non-zero level for three blocks and, when
    `previous` is given, that level differs from it (a new frame arrived and faded in); then flushes
    the delays with a second of silence. False when only a fault keeps that from happening. */
bool settle (juce::AudioPluginInstance& instance, float levels[2], const float* previous = nullptr)
{
    juce::AudioBuffer<float> block (2, blockSize);
    int steadyBlocks = 0;
    float last[2] = {0.0f, 0.0f};
    // The frames come from the plug-in's message thread.
    const bool settled = dispatchMessagesUntil (
        [&]
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (block.getWritePointer (ch), 1.0f, blockSize);
            instance.processBlock (block, noMidi);
            bool steady = true, changed = previous == nullptr;
            for (int ch = 0; ch < 2; ++ch)
            {
                const float level = block.getSample (ch, 0);
                const auto range =
                    juce::FloatVectorOperations::findMinAndMax (block.getReadPointer (ch), blockSize);
                steady = steady && level != 0.0f && range.getStart() == level && range.getEnd() == level
                         && (steadyBlocks == 0 || level == last[ch]);
                changed = changed || (previous != nullptr && std::abs (level - previous[ch]) > 1.0e-4f);
                last[ch] = level;
            }
            steadyBlocks = steady && changed ? steadyBlocks + 1 : 0;
            return steadyBlocks >= 3;
        });
    levels[0] = last[0];
    levels[1] = last[1];
    for (int done = 0; done < (int) rate; done += blockSize)
    {
        block.clear();
        instance.processBlock (block, noMidi);
    }
    return settled;
}

struct Peak
{
    int index = -1;
    float value = 0.0f;
};

Peak peakOf (const juce::AudioBuffer<float>& b, int channel)
{
    Peak p;
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (channel, i)) > std::abs (p.value))
            p = {i, b.getSample (channel, i)};
    return p;
}

juce::AudioBuffer<float> impulseResponse (juce::AudioPluginInstance& instance, int numSamples,
                                          int blockLength = blockSize)
{
    juce::AudioBuffer<float> input (2, numSamples);
    input.clear();
    input.setSample (0, 0, 1.0f);
    input.setSample (1, 0, 1.0f);
    return render (instance, input, 2, blockLength);
}

void checkArrivals (juce::AudioPluginInstance& instance, const Source& source, const juce::String& what,
                    double sampleRate = rate, int blockLength = blockSize)
{
    const auto expected = expectedArrivals (source, sampleRate);
    const auto out = impulseResponse (instance, 4096, blockLength);
    for (int c = 0; c < 2; ++c)
    {
        const auto p = peakOf (out, c);
        const juce::String side = c == 0 ? " left" : " right";
        check (std::abs (p.index - expected.delay[c]) <= 1,
               what + side + " arrival at sample " + juce::String (p.index)
                   + " (geometry: " + juce::String (expected.delay[c]) + ")");
        const double error = decibels (p.value / expected.peak[c]);
        check (std::abs (error) <= 0.5, what + side + " level " + juce::String (p.value, 4)
                                            + " (geometry: " + juce::String (expected.peak[c], 4) + ", "
                                            + juce::String (error, 2) + " dB off)");
    }
}

void checkDirectArrivals (juce::AudioPluginInstance& instance, const juce::String& tag)
{
    // Direct signal only, positioned, no air absorption: its dry path is a plain 192-sample delay. The
    // source is written at its default place: a new instance may have been seated beside an earlier one.
    check (applyValues (instance, directSignalAlone()), tag + " takes a state with the direct signal alone");
    float before[2];
    if (!settle (instance, before))
    {
        check (false, tag + " the direct signal reaches the output after the state change");
        return;
    }
    checkArrivals (instance, defaultSource, tag + " default scene:");

    // The source moves 2 m to the right and 1 m back: its frame is handed over while audio runs, and
    // the delays and gains glide. A 200 Hz sine shows any jump.
    const Source moved{{2.0, 4.0, 1.5}, {0.0, -1.0, 0.0}, 0.25};
    check (applyValues (instance, {{fourCC ("SSSe"), sourceValue (moved)}}),
           tag + " takes a state with the source moved");
    const auto oldLevels = expectedArrivals (defaultSource), newLevels = expectedArrivals (moved);
    constexpr double amplitude = 0.5, frequency = 200.0;
    const double omega = juce::MathConstants<double>::twoPi * frequency / rate;
    std::vector<float> recorded[2];
    juce::AudioBuffer<float> block (2, blockSize);
    int arrivedAt = -1;
    const auto renderSineBlock = [&]
    {
        const auto start = recorded[0].size();
        for (int i = 0; i < blockSize; ++i)
            for (int ch = 0; ch < 2; ++ch)
                block.setSample (ch, i,
                                 (float) (amplitude * std::sin (omega * (double) (start + (size_t) i))));
        instance.processBlock (block, noMidi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                recorded[ch].push_back (block.getSample (ch, i));
        // Arrived once the last two periods have the moved source's amplitude on both sides.
        if (arrivedAt < 0 && recorded[0].size() >= 480)
        {
            bool there = true;
            for (int ch = 0; ch < 2; ++ch)
            {
                float peak = 0.0f;
                for (size_t i = recorded[ch].size() - 480; i < recorded[ch].size(); ++i)
                    peak = juce::jmax (peak, std::abs (recorded[ch][i]));
                there = there && std::abs (decibels (peak / (amplitude * newLevels.peak[ch]))) < 0.1;
            }
            if (there)
                arrivedAt = (int) recorded[0].size();
        }
        return arrivedAt >= 0;
    };
    // Until the new level arrives, then a second more of the glide.
    if (dispatchMessagesUntil (renderSineBlock))
        while ((int) recorded[0].size() < arrivedAt + (int) rate)
            renderSineBlock();
    check (arrivedAt >= 0, tag + " the moved source's level reaches the output while it runs");

    // A sine's largest step between samples is its amplitude times 2 sin(pi f / rate); the glides
    // stretch it by well under 10 %. A jump of the delay by the ~10 samples of this move is ~9 times more.
    for (int c = 0; c < 2; ++c)
    {
        const double outAmplitude = amplitude * juce::jmax (oldLevels.peak[c], newLevels.peak[c]);
        const double allowed =
            1.1 * outAmplitude * 2.0 * std::sin (juce::MathConstants<double>::pi * frequency / rate);
        double largest = 0.0;
        for (size_t i = 1; i < recorded[c].size(); ++i)
            largest = juce::jmax (largest, (double) std::abs (recorded[c][i] - recorded[c][i - 1]));
        check (largest <= allowed,
               tag + (c == 0 ? " left" : " right") + " output glides through the move (largest step "
                   + juce::String (largest, 5) + ", a steady sine allows " + juce::String (allowed, 5) + ")");
    }

    float after[2];
    check (settle (instance, after, before), tag + " the moved source settles");
    checkArrivals (instance, moved, tag + " moved source:");
}
/** The same project rendered as fast as possible and in real time, each from a fresh instance: the
    direct arrivals are the same, and so is the energy of the early reflections (whose wall filters walk
    at random, so the samples themselves may differ). */
void compareOfflineWithPaced (Host& host, const juce::PluginDescription& description, const Source& source,
                              const juce::String& tag)
{
    constexpr int length = 24000;
    juce::AudioBuffer<float> responses[2];
    for (const bool paced : {false, true})
    {
        auto instance = host.create (description, rate, blockSize);
        auto scene = directSignalAlone (source);
        scene[0].second = roomSimulatorSetup (true, true, true);
        if (instance == nullptr || !setInputChannels (*instance, 2) || !applyValues (*instance, scene))
        {
            check (false, tag + " a project with early reflections loads");
            return;
        }
        const auto state = getState (*instance);
        instance = host.create (description, rate, blockSize);
        setInputChannels (*instance, 2);
        instance->setStateInformation (state.getData(), (int) state.getSize());
        instance->prepareToPlay (rate, blockSize);

        auto& out = responses[paced ? 1 : 0];
        out.setSize (2, length);
        juce::AudioBuffer<float> block (2, blockSize);
        const auto blockMs = 1000.0 * blockSize / rate;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        for (int done = 0; done < length; done += blockSize)
        {
            block.clear();
            if (done == 0)
                for (int ch = 0; ch < 2; ++ch)
                    block.setSample (ch, 0, 1.0f);
            instance->processBlock (block, noMidi);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, done, block, ch, 0, juce::jmin (blockSize, length - done));
            if (paced)
                while (juce::Time::getMillisecondCounterHiRes() < start + (done / blockSize + 1) * blockMs)
                    juce::Thread::sleep (1);
        }
    }

    for (int c = 0; c < 2; ++c)
    {
        const juce::String side = c == 0 ? " left" : " right";
        const auto offline = peakOf (responses[0], c), paced = peakOf (responses[1], c);
        check (offline.index == paced.index && offline.value != 0.0f
                   && std::abs (decibels (offline.value / paced.value)) < 0.1,
               tag + " offline and paced renders:" + side + " direct arrival at "
                   + juce::String (offline.index) + " and " + juce::String (paced.index) + ", levels "
                   + juce::String (offline.value, 4) + " and " + juce::String (paced.value, 4));
        const auto energy = [c] (const juce::AudioBuffer<float>& b)
        {
            double sum = 0.0;
            for (int i = 0; i < b.getNumSamples(); ++i)
                sum += (double) b.getSample (c, i) * b.getSample (c, i);
            return sum;
        };
        const double difference = 10.0 * std::log10 (energy (responses[0]) / energy (responses[1]));
        check (std::abs (difference) < 1.0, tag + " offline and paced renders:" + side
                                                + " energies within 1 dB (" + juce::String (difference, 2)
                                                + " dB apart)");
    }
}

/** A host that renders faster than real time may start at once after loading a state, after a restore
    and after a re-initialisation: the first block must already hold the direct arrival the geometry
    gives. No block here waits for the wall clock, and no message is dispatched in between. */
void checkFirstBlocks (Host& host, const juce::PluginDescription& description, const juce::String& tag)
{
    // Off centre, so that the far capsule hears it later. Loaded as a host loads a project: created,
    // given its state, prepared, rendered.
    const Source offCentre{{2.0, 4.0, 1.5}, {0.0, -1.0, 0.0}, 0.25};
    juce::MemoryBlock state;
    {
        auto donor = host.create (description, rate, blockSize);
        if (donor == nullptr || !setInputChannels (*donor, 2)
            || !applyValues (*donor, directSignalAlone (offCentre)))
        {
            check (false, tag + " a state with the direct signal alone is made");
            return;
        }
        state = getState (*donor);
    }
    auto instance = host.create (description, rate, blockSize);
    if (instance == nullptr)
    {
        check (false, tag + " a second instance loads");
        return;
    }
    setInputChannels (*instance, 2);
    instance->setStateInformation (state.getData(), (int) state.getSize());
    instance->prepareToPlay (rate, blockSize);
    checkArrivals (*instance, offCentre, tag + " loaded and rendered at once:");

    // Restored while prepared; then re-initialised as for an offline render at another rate and block
    // size, which a host may or may not announce.
    instance->setStateInformation (state.getData(), (int) state.getSize());
    checkArrivals (*instance, offCentre, tag + " restored and rendered at once:");
    for (const bool announced : {true, false})
    {
        constexpr double otherRate = 96000.0;
        constexpr int otherBlock = 512;
        instance->releaseResources();
        instance->setNonRealtime (announced);
        instance->prepareToPlay (otherRate, otherBlock);
        checkArrivals (*instance, offCentre,
                       tag + " re-prepared at 96 kHz, blocks of 512, "
                           + (announced ? "offline" : "not announced") + ":",
                       otherRate, otherBlock);
    }
    instance->releaseResources();
    instance->setNonRealtime (false);
    instance.reset();
    compareOfflineWithPaced (host, description, offCentre, tag);
}

/** An impulse on both inputs and half a second of what follows: long enough for the whole early
    reflection tail, so one response does not leak into the next. */
juce::AudioBuffer<float> reflectionResponse (juce::AudioPluginInstance& instance)
{
    return impulseResponse (instance, 24000);
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return largest;
}

/** Probes until three responses in a row sound and differ from `before` (the new frame
    is installed and faded in). The wall filters keep morphing between their two responses, so levels
    vary a little from one response to the next. False when only a fault keeps that from happening. */
bool settleResponse (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& before,
                     juce::AudioBuffer<float>& settled)
{
    int inARow = 0;
    return dispatchMessagesUntil (
        [&]
        {
            settled = reflectionResponse (instance);
            const float scale = settled.getMagnitude (0, settled.getNumSamples());
            inARow =
                scale > 1.0e-4f && largestDifference (settled, before) > 1.0e-2f * scale ? inARow + 1 : 0;
            return inARow >= 3;
        });
}

/** Concert Hall A's floor surface lies at z = -1.748, in the frame of the source and microphone
    positions; the source's first-order image in it gives the first reflection. */
constexpr double hallFloorZ = -1.748;

void checkEarlyReflections (juce::AudioPluginInstance& instance, const juce::String& tag)
{
    const auto directOnly = reflectionResponse (instance);
    Block instanceBlock, groupBlock;
    juce::MemoryBlock rest;
    const bool split = splitChunk (pluginChunk (getState (instance)), instanceBlock, groupBlock, rest);
    juce::var originalRoom (0);
    for (const auto& v : groupBlock)
        if (v.first == fourCC ("RoID"))
            originalRoom = v.second;

    // Early reflections alone (no direct signal, no air absorption) in Concert Hall A, the source at its
    // default place: the nearest surface to both source and microphones is the floor.
    check (split
               && applyValues (instance,
                               {{fourCC ("RoSS"), roomSimulatorSetup (false, true, true)},
                                {fourCC ("SSSe"), sourceValue (defaultSource)}},
                               {{fourCC ("RoID"), fourCC ("CoHA")}}),
           tag + " takes a state with early reflections alone in Concert Hall A");
    juce::AudioBuffer<float> hall;
    if (!settleResponse (instance, directOnly, hall))
    {
        check (false, tag + " Concert Hall A's reflections reach the output");
        return;
    }

    const Vec image{defaultSource.position.x, defaultSource.position.y,
                    2.0 * hallFloorZ - defaultSource.position.z};
    for (int c = 0; c < 2; ++c)
    {
        const double distance = (capsules[c] - image).length();
        const int expected = reportedLatency + juce::roundToInt (distance * rate / speedOfSound);
        // Nothing before the floor reflection (wall responses may ring a little ahead of their peak) is
        // louder than it, and its peak sits at the path's propagation time. Taps are kept on multiples of
        // four samples and rounded down; the wall responses peak within about two samples.
        Peak first;
        for (int i = 0; i <= expected + 60 && i < hall.getNumSamples(); ++i)
            if (std::abs (hall.getSample (c, i)) > std::abs (first.value))
                first = {i, hall.getSample (c, i)};
        const int error = first.index - expected;
        check (error >= -5 && error <= 2 && first.value != 0.0f,
               tag + (c == 0 ? " left" : " right") + " first reflection (floor, " + juce::String (distance, 3)
                   + " m) at sample " + juce::String (first.index) + ", level "
                   + juce::String (first.value, 4) + " (image source: " + juce::String (expected) + ")");
    }

    // Free Field has no surfaces: with the direct signal off nothing comes out. The restore builds and
    // hands over its frame before it returns, and the old room fades out at the pace of the blocks: three
    // silent half-second probes in a row come after that fade, not within it.
    check (applyValues (instance, {}, {{fourCC ("RoID"), fourCC ("FrFi")}}), tag + " takes Free Field");
    float loudest = 0.0f;
    int silentProbes = 0;
    auto freeField = directOnly;
    dispatchMessagesUntil (
        [&]
        {
            freeField = reflectionResponse (instance);
            loudest = freeField.getMagnitude (0, freeField.getNumSamples());
            silentProbes = loudest == 0.0f ? silentProbes + 1 : 0;
            return silentProbes >= 3;
        });
    check (silentProbes >= 3,
           tag + " Free Field gives no reflections (last response peak " + juce::String (loudest) + ")");

    // Back to the room the group had, for the instances that come after.
    juce::AudioBuffer<float> again;
    check (applyValues (instance, {}, {{fourCC ("RoID"), originalRoom}})
               && settleResponse (instance, freeField, again),
           tag + " the group's room is back");
}
} // namespace

static void runAcousticChecks (Host& host, const juce::PluginDescription& description,
                               const juce::String& formatName, const Options&)
{
    const juce::String tag = "[" + formatName + "] acoustics";
    auto instance = host.create (description, rate, blockSize);
    if (instance == nullptr)
    {
        check (false, tag + ": instance loads");
        return;
    }
    setInputChannels (*instance, 2);
    instance->prepareToPlay (rate, blockSize);
    checkDirectArrivals (*instance, tag);
    checkEarlyReflections (*instance, tag);
    instance->releaseResources();
    instance.reset();
    checkFirstBlocks (host, description, tag);
}

static const CheckRegistration registration (45, "acoustics", runAcousticChecks);

namespace
{
/** Little-endian fields of a stored byte block, read in order; zeros past its end. */
struct BlockFields
{
    explicit BlockFields (const juce::var& value)
    {
        if (auto* block = value.getBinaryData())
            data = *block;
    }
    int readInt()
    {
        juce::MemoryInputStream in (data, false);
        in.setPosition ((juce::int64) at);
        at += 4;
        return in.getNumBytesRemaining() >= 4 ? in.readInt() : 0;
    }
    float readFloat()
    {
        juce::MemoryInputStream in (data, false);
        in.setPosition ((juce::int64) at);
        at += 4;
        return in.getNumBytesRemaining() >= 4 ? in.readFloat() : 0.0f;
    }
    juce::MemoryBlock data;
    size_t at = 0;
};

/** A point given in an array's frame, on the stage: the array's x runs to its right, its y along its
    direction. */
Vec inArrayFrame (const Vec& reference, const Vec& direction, const Vec& offset)
{
    return {reference.x + offset.x * direction.y + offset.y * direction.x,
            reference.y - offset.x * direction.x + offset.y * direction.y, reference.z + offset.z};
}

/** The direct arrivals for a source and a two-capsule array read from a saved state, by the same
    geometry as the checks above (nearest capsule without delay, 4 / distance, first-order patterns). */
bool arrivalsOfSavedScene (const juce::var& sources, const juce::var& microphones, Source& source,
                           Vec capsulePositions[2], Vec capsuleAxes[2], double capsulePatterns[2],
                           Expected& e)
{
    // An empty value is what a new instance stores: the default scene.
    source = defaultSource;
    if (!sources.isVoid())
    {
        BlockFields s (sources);
        if (s.readInt() != 0x1ba4f296)
            return false;
        s.at += 1; // flag
        const Vec arrayPosition{s.readFloat(), s.readFloat(), s.readFloat()};
        const Vec arrayDirection{s.readFloat(), s.readFloat(), s.readFloat()};
        if (s.readInt() != 1)
            return false;
        const Vec offset{s.readFloat(), s.readFloat(), s.readFloat()};
        const Vec facing{s.readFloat(), s.readFloat(), s.readFloat()};
        source.position = inArrayFrame (arrayPosition, arrayDirection, offset);
        source.direction = inArrayFrame ({0, 0, 0}, arrayDirection, facing);
        source.directivity = s.readFloat();
    }

    for (int c = 0; c < 2; ++c)
    {
        capsulePositions[c] = capsules[c];
        capsuleAxes[c] = capsuleDirections[c];
        capsulePatterns[c] = capsuleDirectivity;
    }
    if (!microphones.isVoid())
    {
        BlockFields m (microphones);
        if (m.readInt() != 0x4D694172)
            return false;
        m.readInt(); // technique
        const Vec micPosition{m.readFloat(), m.readFloat(), m.readFloat()};
        const Vec micDirection{m.readFloat(), m.readFloat(), m.readFloat()};
        if (m.readInt() != 2)
            return false;
        for (int c = 0; c < 2; ++c)
        {
            const Vec capsuleOffset{m.readFloat(), m.readFloat(), m.readFloat()};
            const Vec capsuleDirection{m.readFloat(), m.readFloat(), m.readFloat()};
            capsulePatterns[c] = m.readFloat();
            if (m.readInt() != c + 1) // left, then right
                return false;
            capsulePositions[c] = inArrayFrame (micPosition, micDirection, capsuleOffset);
            capsuleAxes[c] = inArrayFrame ({0, 0, 0}, micDirection, capsuleDirection);
        }
    }

    double distance[2], gain[2];
    for (int c = 0; c < 2; ++c)
    {
        const Vec toCapsule = capsulePositions[c] - source.position;
        distance[c] = toCapsule.length();
        const Vec u{toCapsule.x / distance[c], toCapsule.y / distance[c], toCapsule.z / distance[c]};
        const double sourceCos = source.direction.dot (u) / source.direction.length();
        const double micCos = -capsuleAxes[c].dot (u) / capsuleAxes[c].length();
        gain[c] = ((1.0 - capsulePatterns[c]) + capsulePatterns[c] * micCos)
                  * ((1.0 - source.directivity) + source.directivity * sourceCos) * 4.0 / distance[c];
    }
    const int offsetSamples = juce::roundToInt (std::min (distance[0], distance[1]) * rate / speedOfSound);
    for (int c = 0; c < 2; ++c)
    {
        e.delay[c] = reportedLatency + juce::roundToInt (distance[c] * rate / speedOfSound) - offsetSamples;
        e.peak[c] = gain[c] * panSide * makeUpGain;
    }
    return true;
}

/** The group's room gain in dB as the plug-in reads a saved one: a missing value is 0 dB, a non-finite
    one the default 0 dB, any other held within -100 to 12 dB (silent at -100). */
double savedRoomGain (const juce::var& stored)
{
    const auto db = (double) stored;
    return std::isfinite (db) ? juce::jlimit (-100.0, 12.0, db) : 0.0;
}

/** A parameter's four-character code as text. */
juce::String codeText (int code)
{
    juce::String text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += (juce::juce_wchar) ((juce::uint32) code >> shift & 0xff);
    return text;
}

/** The plug-in's chunk in a file: a Standalone's settings file (its saved "filterState"), a host's saved
    state holding it (jalv's state.ttl) or the chunk itself. */
juce::MemoryBlock chunkInFile (const juce::File& file)
{
    juce::MemoryBlock chunk;
    if (auto xml = juce::parseXML (file))
    {
        for (auto* value : xml->getChildIterator())
            if (value->getStringAttribute ("name") == "filterState")
                chunk.fromBase64Encoding (value->getStringAttribute ("val"));
        return chunk;
    }
    file.loadFileAsData (chunk);
    const auto held = pluginChunk (chunk);
    return held.isEmpty() ? chunk : held;
}
} // namespace

int renderSavedState (const Options& options)
{
    bool ok = true;
    auto expect = [&ok] (bool condition, const juce::String& what)
    {
        check (condition, what);
        ok = ok && condition;
    };
    Host host;
    const auto found = host.find ("VST3", options);
    const auto chunk = chunkInFile (juce::File (options.renderStateFile));
    Block instanceBlock, groupBlock;
    juce::MemoryBlock rest;
    if (found.isEmpty() || !splitChunk (chunk, instanceBlock, groupBlock, rest))
    {
        expect (false, "the VST3 loads and " + options.renderStateFile + " holds a state of the plug-in");
        return 1;
    }

    // The plain values as saved, one a line ("saved instance PiNa Violins"), for scripts that check what
    // a session changed; the binary ones are the scene's, rendered below.
    for (const auto* block : {&instanceBlock, &groupBlock})
        for (const auto& v : *block)
            if (!v.second.isBinaryData() && !v.second.isVoid() && !v.second.isArray())
                std::cout << "saved " << (block == &instanceBlock ? "instance " : "group ")
                          << codeText (v.first) << " " << v.second.toString() << std::endl;

    Source source;
    Vec positions[2], axes[2];
    double patterns[2];
    Expected expected;
    if (!arrivalsOfSavedScene (blockValue (instanceBlock, fourCC ("SSSe")),
                               blockValue (groupBlock, fourCC ("MiSe")), source, positions, axes, patterns,
                               expected))
    {
        expect (false, "the saved state holds one source and a two-capsule array");
        return 1;
    }
    std::cout << "saved source at (" << source.position.x << ", " << source.position.y << ", "
              << source.position.z << "), capsules at (" << positions[0].x << ", " << positions[0].y << ", "
              << positions[0].z << ") and (" << positions[1].x << ", " << positions[1].y << ", "
              << positions[1].z << ")" << std::endl;
    std::cout << "saved source facing (" << source.direction.x << ", " << source.direction.y << ", "
              << source.direction.z << "), capsules facing (" << axes[0].x << ", " << axes[0].y << ", "
              << axes[0].z << ") and (" << axes[1].x << ", " << axes[1].y << ", " << axes[1].z << ")"
              << std::endl;

    {
        BlockFields m (blockValue (groupBlock, fourCC ("MiSe")));
        std::cout << "saved microphones technique " << (m.readInt() == 0x4D694172 ? m.readInt() : 0)
                  << std::endl;
    }

    // The mixer, the group's room gain and the instance's output level scale what reaches each side; a
    // mixer that sends a microphone to both sides is past what this check predicts.
    const auto outputDb = (double) blockValue (instanceBlock, fourCC ("PiOG"));
    const auto roomGainDb = savedRoomGain (blockValue (groupBlock, fourCC ("GOLv")));
    std::cout << "saved room gain " << roomGainDb << std::endl;
    const double gain = roomGainDb > -100.0 ? std::pow (10.0, (outputDb + roomGainDb) / 20.0) : 0.0;
    double scale[2] = {gain, gain};
    struct Channel
    {
        double gainDb, pan;
        bool solo, mute;
    };
    std::vector<Channel> mixer;
    if (const auto* channels = blockValue (groupBlock, fourCC ("MMPa")).getArray())
        for (const auto& value : *channels)
        {
            // Gain and pan as floats, then a solo byte and a mute byte.
            BlockFields f (value);
            Channel channel{f.readFloat(), f.readFloat(), false, false};
            if (f.data.getSize() >= 10)
            {
                channel.solo = static_cast<const char*> (f.data.getData())[8] != 0;
                channel.mute = static_cast<const char*> (f.data.getData())[9] != 0;
            }
            mixer.push_back (channel);
        }
    const bool anySolo = std::any_of (mixer.begin(), mixer.end(), [] (const Channel& c) { return c.solo; });
    for (size_t c = 0; c < mixer.size(); ++c)
    {
        const auto& channel = mixer[c];
        std::cout << "saved mixer channel " << c + 1 << " gain " << channel.gainDb << " pan " << channel.pan
                  << " solo " << (int) channel.solo << " mute " << (int) channel.mute << std::endl;
        if (c < 2)
        {
            expect (channel.pan == (c == 0 ? 0.0 : 1.0),
                    "the saved mixer pans microphone " + juce::String ((int) c + 1) + " hard to its side ("
                        + juce::String (channel.pan) + ")");
            scale[c] *=
                (channel.mute || (anySolo && !channel.solo)) ? 0.0 : std::pow (10.0, channel.gainDb / 20.0);
        }
    }

    auto instance = host.create (*found[0], rate, blockSize);
    if (instance == nullptr)
        return 1;
    setInputChannels (*instance, 2);
    instance->prepareToPlay (rate, blockSize);

    // The saved state with the direct signal alone (positioned, no reflections, no air absorption).
    for (const auto& v : directSignalAlone())
        if (v.first != fourCC ("SSSe"))
            setBlockValue (instanceBlock, v.first, v.second);
    const auto state = withPluginChunk (getState (*instance), joinChunk (instanceBlock, groupBlock, rest));
    instance->setStateInformation (state.getData(), (int) state.getSize());
    float levels[2];
    expect (settle (*instance, levels), "the saved state's direct signal reaches the output");

    const auto out = impulseResponse (*instance, 4096);
    for (int c = 0; c < 2; ++c)
    {
        const auto p = peakOf (out, c);
        const juce::String side = c == 0 ? "left" : "right";
        std::cout << "arrival " << side << " " << p.index << " level " << p.value << std::endl;
        expect (std::abs (p.index - expected.delay[c]) <= 1,
                "saved scene: " + side + " arrival at sample " + juce::String (p.index)
                    + " (geometry: " + juce::String (expected.delay[c]) + ")");
        const double peak = expected.peak[c] * scale[c];
        const double error = decibels (p.value / peak);
        expect (std::abs (error) <= 0.5,
                "saved scene: " + side + " level " + juce::String (p.value, 4)
                    + " (geometry, mixer, room gain and output level: " + juce::String (peak, 4) + ")");
    }
    instance->releaseResources();
    return ok ? 0 : 1;
}

int writeImpulseResponse (const Options& options)
{
    Host host;
    const auto found = host.find ("VST3", options);
    if (found.isEmpty())
    {
        std::cerr << "no VST3 plug-in found\n";
        return 1;
    }
    auto instance = host.create (*found[0], rate, blockSize);
    if (instance == nullptr)
        return 1;
    setInputChannels (*instance, 2);
    // A prepared instance renders its scene from the first block: no waiting for the message thread,
    // which a busy machine would make the picture depend on.
    instance->prepareToPlay (rate, blockSize);

    const int latency = instance->getLatencySamples(), length = (int) (0.25 * rate);
    const auto out = impulseResponse (*instance, latency + length);
    juce::AudioBuffer<float> response (2, length);
    for (int c = 0; c < 2; ++c)
        response.copyFrom (c, 0, out, c, latency, length);
    if (response.getMagnitude (0, length) == 0.0f)
    {
        std::cerr << "the impulse response is silent\n";
        return 1;
    }

    const juce::File file =
        juce::File::getCurrentWorkingDirectory().getChildFile (options.impulseResponseFile);
    juce::String text ("# time_ms left right\n");
    for (int i = 0; i < length; ++i)
        text << juce::String (1000.0 * i / rate, 5) << " " << juce::String (response.getSample (0, i), 9)
             << " " << juce::String (response.getSample (1, i), 9) << "\n";
    if (!file.replaceWithText (text))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return 1;
    }
    std::cout << "wrote " << file.getFullPathName() << " (" << length << " samples at " << rate << " Hz)\n";
    return 0;
}
} // namespace testhost
