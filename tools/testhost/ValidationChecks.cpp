// What a plug-in validator puts an instance through: every rate and block size, dense automation,
// parameter and state writes from other threads while audio runs, prepare/release cycles and instances
// coming and going beside ones that process. The output must stay finite and free of subnormals.
#include "DispatchMessages.h"
#include "OutputHealth.h"
#include "BenchScene.h"
#include "TestHost.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

namespace testhost
{
namespace
{
using Instances = std::vector<std::unique_ptr<juce::AudioPluginInstance>>;

/** Feeds noise through the instance block by block; `beforeBlock` runs ahead of each render call. */
OutputHealth renderNoise (juce::AudioPluginInstance& instance, int blockSize, int numSamples, int seed,
                          const std::function<void()>& beforeBlock = {})
{
    // Each block gets fresh noise in [-0.5, 0.5) and is processed in place. numSamples is rounded
    // up to whole blocks, so 1000 samples at 256 render 1024. beforeBlock runs after the noise is
    // written and before processBlock.
    OutputHealth health;
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (seed);
    for (int done = 0; done < numSamples; done += blockSize)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (ch, i, random.nextFloat() - 0.5f);
        if (beforeBlock)
            beforeBlock();
        instance.processBlock (block, midi);
        health.scan (block);
    }
    return health;
}

/** After a prepare the room simulator is silent until its first frame has been built and installed by
    the plug-in's own timers (two 250 ms ticks) and faded in: render noise in real time until sound
    comes out; only a fault makes it give up. Returns the health of what was rendered. */
OutputHealth renderUntilSound (juce::AudioPluginInstance& instance, int blockSize, int seed)
{
    // Each round renders at least 256 samples (256 blocks of 1, or a single 4096 block) with a new
    // seed. Fault counts add up over the rounds, but peak is replaced by the last round's peak, so
    // the loop ends on the first round that is not silent.
    OutputHealth health;
    dispatchMessagesUntil (
        [&]
        {
            const auto h = renderNoise (instance, blockSize, juce::jmax (blockSize, 256), seed++);
            health.nonFinite += h.nonFinite;
            health.subnormal += h.subnormal;
            health.peak = h.peak;
            return health.peak != 0.0f;
        });
    return health;
}

// Five rates times five block sizes, with one check per rate. Each size is released, prepared,
// brought to sound, then rendered for max(4 blocks, rate * seconds): at 48 kHz, 0.1 s and 4096
// that is max(16384, 4800) = 16384 samples. One silent block size fails the whole rate.
void checkRatesAndBlockSizes (juce::AudioPluginInstance& instance, const juce::String& tag, double seconds)
{
    for (double rate : {44100.0, 48000.0, 88200.0, 96000.0, 192000.0})
    {
        juce::StringArray failures;
        bool silent = false;
        for (int blockSize : {1, 16, 64, 512, 4096})
        {
            instance.releaseResources();
            instance.setRateAndBufferSizeDetails (rate, blockSize);
            instance.prepareToPlay (rate, blockSize);
            const auto start = renderUntilSound (instance, blockSize, blockSize);
            const auto health = renderNoise (instance, blockSize,
                                             juce::jmax (blockSize * 4, (int) (rate * seconds)), blockSize);
            // Faults while waiting for sound count too; the block size leads each failure's entry.
            if (!health.clean() || !start.clean())
                failures.add (juce::String (blockSize) + health.describe());
            silent = silent || health.peak == 0.0f;
        }
        check (failures.isEmpty() && !silent,
               tag + " noise at " + juce::String (rate / 1000.0, 1)
                   + " kHz, blocks 1 to 4096: finite, no subnormals, " + "not silent"
                   + (failures.isEmpty() ? juce::String() : " -- " + failures.joinIntoString ("; ")));
    }
}

// Every 32-sample block sets each of the instance's own parameters to a random normalised value.
// The check also requires exactly five such parameters.
void checkAutomation (juce::AudioPluginInstance& instance, const juce::String& tag, double seconds)
{
    instance.releaseResources();
    instance.prepareToPlay (48000.0, 32);
    // Automated only once the room simulator runs, so that its stages see the changes.
    const auto start = renderUntilSound (instance, 32, 2);
    const auto parameters = ownParameters (instance);
    juce::Random random (23);
    const auto health = renderNoise (instance, 32, (int) (48000.0 * seconds), 3,
                                     [&]
                                     {
                                         for (auto* p : parameters)
                                             p->setValue (random.nextFloat());
                                     });
    // At most +12 dB output, +12 dB direct signal and +20 dB offset on noise of peak 0.5.
    check (parameters.size() == 5 && start.peak > 0.0f && health.clean() && health.peak < 100.0f,
           tag + " random automation of the five parameters every 32 samples" + health.describe());
}

// A writer thread sets random values in a loop while the rendering lambda runs. The result of
// runOnThreadsWhileDispatching is treated as whether rendering finished in time.
void checkParameterWritesFromAnotherThread (juce::AudioPluginInstance& instance, const juce::String& tag,
                                            double seconds)
{
    instance.releaseResources();
    instance.prepareToPlay (48000.0, 256);
    const auto start = renderUntilSound (instance, 256, 3);
    const auto parameters = ownParameters (instance);
    std::atomic<bool> audioRunning{true};
    std::thread writer (
        [&]
        {
            juce::Random random (29);
            while (audioRunning.load())
            {
                for (auto* p : parameters)
                    p->setValue (random.nextFloat());
                std::this_thread::yield();
            }
        });
    OutputHealth health;
    const bool inTime =
        runOnThreadsWhileDispatching ({[&]
                                       {
                                           health = renderNoise (instance, 256, (int) (48000.0 * seconds), 4);
                                           // The writer's loop can end only after this store, so
                                           // the join below waits for the rendering to finish.
                                           audioRunning = false;
                                       }});
    writer.join();
    check (inTime && start.peak > 0.0f && health.clean(),
           tag + " parameter writes from a second thread while audio runs" + health.describe());
}

// Four states are built from the instance's own state, and a loader thread sets them one after
// another while audio renders. At least 8 loads must land. The original state is put back at the
// end.
void checkStateFromBackgroundThread (juce::AudioPluginInstance& instance, const juce::String& tag,
                                     double seconds)
{
    instance.releaseResources();
    instance.prepareToPlay (48000.0, 256);
    renderUntilSound (instance, 256, 5);
    const auto original = getState (instance);
    std::vector<juce::MemoryBlock> states;
    // scene is a copy, so changing x leaves the bench scenes alone. The states come in this order:
    // typical at -2, typical at 2, worst at -2, worst at 2.
    for (auto scene : {BenchScene::typical(), BenchScene::worst()})
        for (float x : {-2.0f, 2.0f})
        {
            scene.x = x;
            states.push_back (scene.applyTo (original));
        }

    std::atomic<bool> audioRunning{true};
    std::atomic<int> statesSet{0};
    std::thread loader (
        [&]
        {
            while (audioRunning.load())
            {
                // Load k uses states[k % 4], so the four states take turns.
                const auto& state = states[(size_t) (statesSet.load() % (int) states.size())];
                instance.setStateInformation (state.getData(), (int) state.getSize());
                ++statesSet;
            }
        });
    OutputHealth health;
    // The loader's state calls wait for the message thread, which this thread keeps serving.
    bool inTime = runOnThreadsWhileDispatching (
        {[&]
         {
             // Rendering outpaces the state calls by far: go on until enough of them have landed.
             for (int round = 0; round < 1000 && (round == 0 || statesSet.load() < 8); ++round)
             {
                 const auto h = renderNoise (instance, 256, (int) (48000.0 * seconds), 6 + round);
                 health.nonFinite += h.nonFinite;
                 health.subnormal += h.subnormal;
                 health.peak = juce::jmax (health.peak, h.peak);
             }
             audioRunning = false;
         }});
    // The join also goes through the dispatcher, since a loader that is waiting for the message
    // thread could otherwise never finish; either run being late fails the check.
    inTime = runOnThreadsWhileDispatching ({[&] { loader.join(); }}) && inTime;

    // Requires the first edited state to be non-empty, and the instance to still report a
    // non-empty plug-in chunk after all the loads.
    const bool stateValid = !states.front().isEmpty() && !pluginChunk (getState (instance)).isEmpty();
    check (inTime && health.clean() && statesSet.load() >= 8 && stateValid,
           tag + " state set " + juce::String (statesSet.load())
               + " times from a background thread while audio runs" + health.describe());
    // Later checks in the group reuse this instance, so they start from its state before this
    // check.
    instance.setStateInformation (original.getData(), (int) original.getSize());
}

// The rate changes every cycle and the block size every four: cycle 5 is 48 kHz with 128, and
// cycle 17 is 48 kHz with 16. Each cycle renders only three blocks without waiting for sound, so
// only finiteness and subnormals are checked there. A final prepare at 48 kHz with 256 must then
// produce sound.
void checkPrepareReleaseCycles (juce::AudioPluginInstance& instance, const juce::String& tag, int cycles)
{
    const double rates[] = {44100.0, 48000.0, 96000.0, 192000.0};
    const int blocks[] = {16, 128, 512, 1024};
    OutputHealth health;
    for (int i = 0; i < cycles; ++i)
    {
        const double rate = rates[i % 4];
        const int blockSize = blocks[(i / 4) % 4];
        instance.setRateAndBufferSizeDetails (rate, blockSize);
        instance.prepareToPlay (rate, blockSize);
        const auto h = renderNoise (instance, blockSize, blockSize * 3, i);
        health.nonFinite += h.nonFinite;
        health.subnormal += h.subnormal;
        health.peak = juce::jmax (health.peak, h.peak);
        instance.releaseResources();
        if (i % 5 == 4)
            instance.releaseResources(); // released twice in a row
    }
    instance.setRateAndBufferSizeDetails (48000.0, 256);
    instance.prepareToPlay (48000.0, 256);
    const auto after = renderUntilSound (instance, 256, 8);
    check (health.clean() && after.clean() && after.peak > 0.0f,
           tag + " " + juce::String (cycles)
               + " prepare/release cycles over rates and block sizes, then renders" + health.describe());
}

// Two instances are brought to sound, then one audio thread processes them in turn through a
// shared buffer. Meanwhile each round creates three more, prepares them, renders 1024 samples,
// dispatches messages briefly and destroys them. Each creation must succeed.
void checkChurnBesideProcessing (Host& host, const juce::PluginDescription& description,
                                 const juce::String& tag, int rounds)
{
    Instances processing;
    for (int i = 0; i < 2; ++i)
        if (auto instance = host.create (description, 48000.0, 256))
        {
            instance->prepareToPlay (48000.0, 256);
            renderUntilSound (*instance, 256, 6 + i);
            processing.push_back (std::move (instance));
        }
    if (processing.size() != 2)
    {
        check (false, tag + " instances for the churn load");
        return;
    }

    std::atomic<bool> churning{true};
    OutputHealth health;
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> block (2, 256);
            juce::MidiBuffer midi;
            juce::Random random (31);
            while (churning.load())
                for (auto& instance : processing)
                {
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < 256; ++i)
                            block.setSample (ch, i, random.nextFloat() - 0.5f);
                    instance->processBlock (block, midi);
                    health.scan (block);
                }
        });

    int created = 0;
    for (int round = 0; round < rounds; ++round)
    {
        Instances coming;
        for (int i = 0; i < 3; ++i)
            if (auto instance = host.create (description, 48000.0, 256))
            {
                instance->prepareToPlay (48000.0, 256);
                renderNoise (*instance, 256, 1024, round);
                coming.push_back (std::move (instance));
                ++created;
            }
        // Handles queued messages for 2 ms while the new instances still exist, before they are
        // destroyed.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        for (auto& instance : coming)
        {
            instance->releaseResources();
            instance.reset();
        }
    }
    churning = false;
    // health is written only by the audio thread, so it is read only after the join.
    audio.join();
    check (created == rounds * 3 && health.clean(),
           tag + " " + juce::String (created) + " instances created and destroyed while two others process"
               + health.describe());
    for (auto& instance : processing)
        instance->releaseResources();
}
} // namespace

// One instance goes through the first five checks in this order and is destroyed before the churn
// check, which makes its own instances. --long multiplies every duration and count by 20: 2 s per
// rate and block size, 400 cycles, 80 rounds.
static void runValidationChecks (Host& host, const juce::PluginDescription& description,
                                 const juce::String& formatName, const Options& options)
{
    const juce::String tag = "[" + formatName + "] validation:";
    const double scale = options.longRun ? 20.0 : 1.0;

    auto instance = host.create (description, 48000.0, 256);
    check (instance != nullptr, tag + " instance loads");
    if (instance == nullptr)
        return;

    checkRatesAndBlockSizes (*instance, tag, 0.1 * scale);
    checkAutomation (*instance, tag, 1.0 * scale);
    checkParameterWritesFromAnotherThread (*instance, tag, 1.0 * scale);
    checkStateFromBackgroundThread (*instance, tag, 1.0 * scale);
    checkPrepareReleaseCycles (*instance, tag, (int) (20 * scale));
    // The churn check then runs without this instance, with only its own instances alive.
    instance->releaseResources();
    instance.reset();
    checkChurnBesideProcessing (host, description, tag, (int) (4 * scale));
}

// Order 70 comes after groups with lower order numbers. Without the only-when-named flag, the
// group runs in every plain run.
static const CheckRegistration registration (70, "validation", runValidationChecks);
} // namespace testhost
