/*
 * Tests when the signal path and the host-facing adapter initialise the processing chain again,
 * using ProbeStage: a stage that records each configuration it is initialised with, counts resets
 * and processed blocks, and halves its output. AdapterWithProbe installs a probe in a fresh
 * adapter. Tests then drive prepareToPlay, processBlock and setBusesLayout, and read back the
 * probe's records and the path's configuration. Background initialisation needs the message
 * thread, so waitForInitialisation pumps messages until the initialisation thread stops. The last
 * tests run the full processor with its room simulator made transparent, to measure the
 * host-bypass crossfade and the latency.
 */
#include "DispatchMessages.h"
#include "FaultLimit.h"
#include "engine/TransparentRoomSimulator.h"
#include "engine/ZolAudioSignalPath.h"
#include "framework/AudioProcessingComponentList.h"
#include "shell/AudioProcessorAdapter.h"
#include "processor/ZolAudioProcessor.h"
#include "parameters/ZolPluginParameters.h"

#include <gtest/gtest.h>

namespace
{
/** Records what its owner does to it. */
struct ProbeStage : AudioProcessingComponent
{
    // Both arguments are optional: the log records initialisation and deletion order, and the
    // delay keeps initialize() running long enough to be caught.
    explicit ProbeStage (std::shared_ptr<juce::StringArray> eventLog = {}, int initialiseMs = 0)
        : log (std::move (eventLog)), initialiseDelayMs (initialiseMs)
    {
    }
    // Logging the deletion lets a test see whether the stage was destroyed before or after its
    // initialisation ended.
    ~ProbeStage() override
    {
        if (log)
            log->add ("deleted");
    }
    void initialize() override
    {
        // Signalled before the sleep, so a waiting test knows the stage is inside initialize()
        // while it is still running.
        initialising.signal();
        juce::Thread::sleep (initialiseDelayMs); // a slow stage, so that its owner meets it running
        // Records the configuration the owner has handed over by the time initialize() runs.
        initialised.push_back (configuration);
        if (log)
            log->add ("initialised");
    }
    void releaseResources() override { ++resets; }
    // Halving marks a processed block: an input of 1.0 comes out as 0.5, while a block passed
    // through unprocessed keeps 1.0.
    void process (juce::AudioBuffer<float>&, juce::AudioBuffer<float>& output, int numSamples) override
    {
        ++processed;
        for (int ch = 0; ch < output.getNumChannels(); ++ch)
            output.applyGain (ch, 0, numSamples, 0.5f);
    }

    std::shared_ptr<juce::StringArray> log;
    // Manual reset, so once set it stays set for any later wait.
    juce::WaitableEvent initialising{true};
    int initialiseDelayMs;
    std::vector<PlaybackConfiguration> initialised;
    int resets = 0;
    int processed = 0;
};

struct AdapterWithProbe
{
    AdapterWithProbe()
    {
        ZOL::setupDefaultParameters();
        adapter = std::make_unique<AudioProcessorAdapter> (nullptr); // renders only: no editor
        // The path takes ownership of the raw probe; the destruction test below logs its deletion
        // when the adapter goes away.
        probe = new ProbeStage();
        adapter->getSignalPath().setSignalPath (probe);
    }
    std::unique_ptr<AudioProcessorAdapter> adapter;
    ProbeStage* probe;
};

bool sameNumbers (const PlaybackConfiguration& c, int rate, int inputs, int outputs, int block)
{
    return c == PlaybackConfiguration (rate, inputs, outputs, block);
}
/** The background initialisation takes the message thread at its end: serve it until the thread ends,
    as a host's message loop does. */
bool waitForInitialisation (AudioProcessorAdapter& adapter)
{
    auto& thread = adapter.getSignalPath().getInitializationThread();
    // Returns false if the wait limit passes with the thread still running.
    return dispatchMessagesUntil ([&] { return !thread.isThreadRunning(); });
}
} // namespace

TEST (AudioSignalPath, InitialisesOnlyWhenTheConfigurationIsKnown)
{
    AdapterWithProbe fixture;
    auto& path = fixture.adapter->getSignalPath();
    EXPECT_TRUE (fixture.probe->initialised.empty())
        << "installing with an empty configuration initialises nothing";

    path.initialize ({44100, 2, 2, 512});
    path.initialize ({44100, 2, 2, 512});
    // Repeating an identical configuration still initialises again; skipping unchanged
    // configurations is left to the adapter, which the prepare test checks.
    EXPECT_EQ (fixture.probe->initialised.size(), 2u) << "the path itself never skips";

    // A chain installed on a path whose configuration has no inputs but is otherwise known starts at once.
    AudioSignalPath noInputs (fixture.adapter->getHostController());
    // Zero inputs still counts as a known configuration, unlike the adapter's empty one.
    noInputs.initialize ({48000, 0, 2, 256});
    auto* second = new ProbeStage();
    // The probe is initialised inside setSignalPath, with the path's stored configuration.
    noInputs.setSignalPath (second);
    ASSERT_EQ (second->initialised.size(), 1u);
    EXPECT_TRUE (sameNumbers (second->initialised[0], 48000, 0, 2, 256));
}

TEST (AudioSignalPath, SubStagesReceiveTheParentsConfiguration)
{
    ProbeStage a, b;
    AudioProcessingComponentList list;
    list.add (&a);
    list.add (&b);
    list.add (&a);
    // Adding the same stage again is ignored, so a is initialised only once below.
    EXPECT_EQ (list.size(), 2);

    // Every member receives the same configuration that initializeAll gets.
    list.initializeAll ({96000, 1, 2, 64});
    ASSERT_EQ (b.initialised.size(), 1u);
    EXPECT_TRUE (sameNumbers (a.initialised[0], 96000, 1, 2, 64));
    EXPECT_TRUE (sameNumbers (b.initialised[0], 96000, 1, 2, 64));
}

TEST (AudioSignalPath, DestructionWaitsForARunningInitialisation)
{
    auto log = std::make_shared<juce::StringArray>();
    {
        AdapterWithProbe fixture;
        // 400 ms of sleep makes sure the fixture's destruction starts while initialize() is still
        // running.
        auto* slow = new ProbeStage (log, 400);
        fixture.adapter->getSignalPath().setSignalPath (slow);
        fixture.adapter->getSignalPath().initializeInBackground ({48000, 2, 2, 512});
        // The fixture is destroyed only after the stage has entered initialize(), so destruction
        // meets a running initialisation.
        ASSERT_TRUE (comesWithin (std::chrono::milliseconds (messageWaitLimitMs),
                                  [&] (int stepMs) { return slow->initialising.wait (stepMs); }));
    }
    // "initialised" before "deleted" shows that destruction waited for the initialisation to
    // finish before deleting the stage.
    EXPECT_EQ (log->joinIntoString (","), "initialised,deleted");
}

TEST (AudioProcessorAdapter, PrepareReinitialisesOnlyOnChange)
{
    // Each case lists prepareToPlay calls as (rate, block), then the expected number of
    // initialisations and the path's final rate and block.
    struct Case
    {
        const char* what;
        std::vector<std::pair<double, int>> prepares;
        size_t initialisations;
        int rate, block;
    };
    // A smaller block keeps the larger maximum (512, 1 initialisation), while a larger block
    // initialises again. A rate of 48000.9 is stored as 48000. A zero rate or zero block
    // initialises nothing and leaves an all-zero configuration.
    const Case cases[] = {
        {"same twice", {{44100.0, 512}, {44100.0, 512}}, 1, 44100, 512},
        {"smaller block", {{44100.0, 512}, {44100.0, 256}}, 1, 44100, 512},
        {"larger block", {{44100.0, 256}, {44100.0, 512}}, 2, 44100, 512},
        {"new rate", {{44100.0, 512}, {96000.0, 512}}, 2, 96000, 512},
        {"rate truncated", {{48000.9, 512}}, 1, 48000, 512},
        {"zero rate", {{0.0, 512}}, 0, 0, 0},
        {"zero block", {{48000.0, 0}}, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        AdapterWithProbe fixture;
        for (auto [rate, block] : c.prepares)
        {
            const int resetsBefore = fixture.probe->resets;
            fixture.adapter->prepareToPlay (rate, block);
            // Resetting happens on every prepare, even one that does not initialise again.
            EXPECT_GT (fixture.probe->resets, resetsBefore) << "every prepare resets the running state";
        }
        EXPECT_EQ (fixture.probe->initialised.size(), c.initialisations);
        const auto& pathConfiguration = fixture.adapter->getSignalPath().getConfiguration();
        // Two channels each way come from the default layout once a configuration is accepted; an
        // unaccepted one stays at zero channels.
        EXPECT_TRUE (
            sameNumbers (pathConfiguration, c.rate, c.rate > 0 ? 2 : 0, c.rate > 0 ? 2 : 0, c.block));
    }
}

TEST (AudioProcessorAdapter, OversizedBlockPassesUnprocessedAndReinitialisesInTheBackground)
{
    AdapterWithProbe fixture;
    auto& adapter = *fixture.adapter;
    adapter.prepareToPlay (48000.0, 512);

    // 1024 samples exceed the 512 maximum that was prepared.
    juce::AudioBuffer<float> buffer (2, 1024);
    juce::MidiBuffer midi;
    buffer.clear();
    buffer.setSample (0, 1000, 1.0f);
    adapter.processBlock (buffer, midi);
    // The sample keeps its 1.0, so the oversized block left unprocessed rather than halved.
    EXPECT_EQ (buffer.getSample (0, 1000), 1.0f);
    EXPECT_EQ (fixture.probe->processed, 0);

    // The oversized block queued an initialisation that is no longer run in line.
    ASSERT_TRUE (waitForInitialisation (adapter));
    ASSERT_EQ (fixture.probe->initialised.size(), 2u);
    // The new maximum is the oversized block's length.
    EXPECT_EQ (fixture.probe->initialised.back().getMaximumBlockSize(), 1024);

    adapter.processBlock (buffer, midi);
    // Now within the maximum, the same block is processed and halved.
    EXPECT_EQ (buffer.getSample (0, 1000), 0.5f);
    EXPECT_EQ (fixture.probe->processed, 1);
}

TEST (AudioProcessorAdapter, ChannelChangeFollowedByAPrepareEndsWithThePreparedConfiguration)
{
    AdapterWithProbe fixture;
    auto& adapter = *fixture.adapter;
    adapter.prepareToPlay (96000.0, 4096);

    using Set = juce::AudioChannelSet;
    ASSERT_TRUE (adapter.setBusesLayout ({{Set::mono()}, {Set::stereo()}})); // queues a background run
    // A new rate and a smaller block, prepared while the layout change's background run is
    // pending.
    adapter.prepareToPlay (44100.0, 32);
    ASSERT_TRUE (waitForInitialisation (adapter));

    // Trace: rate 44100 comes from the later prepare, 1 input from the layout, and the block stays
    // 4096 because a smaller block never lowers the maximum.
    EXPECT_TRUE (sameNumbers (adapter.getSignalPath().getConfiguration(), 44100, 1, 2, 4096));
    EXPECT_TRUE (sameNumbers (fixture.probe->initialised.back(), 44100, 1, 2, 4096));
}

TEST (AudioProcessorAdapter, BlockBeforeAnyPrepareStartsNoInitialisation)
{
    AdapterWithProbe fixture;
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    fixture.adapter->processBlock (buffer, midi);
    // The result is ignored; the wait only lets any thread that might have been started end before
    // the check.
    waitForInitialisation (*fixture.adapter);
    EXPECT_TRUE (fixture.probe->initialised.empty());
}

TEST (AudioProcessorAdapter, LayoutsHostAnswersAndMonoInput)
{
    AdapterWithProbe fixture;
    auto& adapter = *fixture.adapter;
    EXPECT_EQ (adapter.getName(), "Lumaris 2");
    // Channel names count from 1.
    EXPECT_EQ (AudioProcessorAdapter::getChannelName (0), "Channel 1");
    EXPECT_EQ (AudioProcessorAdapter::getChannelName (1), "Channel 2");
    EXPECT_EQ (adapter.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (adapter.getNumPrograms(), 0);

    using Set = juce::AudioChannelSet;
    // Stereo in with mono out and three-channel in with stereo out are refused; only mono or
    // stereo in with stereo out is shown accepted.
    EXPECT_FALSE (adapter.setBusesLayout ({{Set::stereo()}, {Set::mono()}}));
    EXPECT_FALSE (adapter.setBusesLayout ({{Set::createLCR()}, {Set::stereo()}}));
    ASSERT_TRUE (adapter.setBusesLayout ({{Set::mono()}, {Set::stereo()}}));

    adapter.prepareToPlay (44100.0, 256);
    // A prepare after the layout change carries the single input into the configuration.
    EXPECT_EQ (adapter.getSignalPath().getConfiguration().getNumInputChannels(), 1);
    EXPECT_FALSE (adapter.isInputStereoPair());
    EXPECT_TRUE (adapter.isOutputStereoPair());
}

namespace
{
/** The room simulator reduced to the 192-sample delay, so that only the stages around it show. */
void makeTransparent (ZolAudioProcessor& processor)
{
    makeRoomSimulatorTransparent (processor.getInstanceParameters());
    // Only a path of this concrete type has a room simulator to frame; any other fails the
    // assertion.
    auto* chain = dynamic_cast<ZolAudioSignalPath*> (processor.getSignalPath().getSignalPath());
    ASSERT_NE (chain, nullptr);
    installRoomSimulatorFrame (chain->getRoomSimulator());
}
} // namespace

TEST (ZolAudioProcessor, HostBypassCrossFadesLinearlyOver200ms)
{
    std::unique_ptr<ZolAudioProcessor> processor (ZolAudioProcessor::createInstance());
    // 480 samples at 48 kHz are 10 ms blocks, so 20 blocks span the 200 ms fade.
    processor->prepareToPlay (48000.0, 480);
    makeTransparent (*processor);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, 480);
    // Fills both channels with 0.5, processes with or without host bypass, and appends the right
    // channel's output.
    const auto run = [&] (bool bypassed, std::vector<float>& out)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.5f, 480);
        bypassed ? processor->processBlockBypassed (block, midi) : processor->processBlock (block, midi);
        out.insert (out.end(), block.getReadPointer (1), block.getReadPointer (1) + 480);
    };

    std::vector<float> out;
    // 400 ms of processing lets any earlier transition settle before recording starts.
    for (int b = 0; b < 40; ++b)
        run (false, out);
    out.clear();
    // 30 blocks are 14400 samples, more than the 9600-sample fade, so each switch completes before
    // the next.
    for (int b = 0; b < 30; ++b)
        run (true, out);
    for (int b = 0; b < 30; ++b)
        run (false, out);

    // A constant input: processed it is 0.5 x the +4.5 dB make-up, dry it is 0.5; each switch is a
    // straight line between the two over 9600 samples, never a step.
    const float wet = 0.5f * 1.678804f, dry = 0.5f, perSample = (wet - dry) / 9600.0f;
    // The first bypassed sample has already moved one step towards dry.
    EXPECT_NEAR (out[0], wet - perSample, 1.0e-4f);
    EXPECT_NEAR (out[4799], wet - 4800 * perSample, 1.0e-3f);
    EXPECT_NEAR (out[9599], dry, 1.0e-4f);
    // 14399 is the last bypassed sample, well after the fade ended, so it is dry to within
    // rounding.
    EXPECT_NEAR (out[14399], dry, 1.0e-6f);
    // 14400 is the first processed sample after bypass, so the fade back starts there.
    EXPECT_NEAR (out[14400 + 4799], dry + 4800 * perSample, 1.0e-3f);
    EXPECT_NEAR (out.back(), wet, 1.0e-4f);
    // No two neighbouring samples differ by more than about one step, which rules out a jump at
    // any block boundary.
    for (size_t i = 1; i < out.size(); ++i)
        ASSERT_LE (std::abs (out[i] - out[i - 1]), 1.5f * perSample) << "sample " << i;
}

TEST (ZolAudioProcessor, InstanceRendersAndHostBypassKeepTheLatency)
{
    std::unique_ptr<ZolAudioProcessor> processor (ZolAudioProcessor::createInstance());
    // Reported before any prepare.
    EXPECT_EQ (processor->getLatencySamples(), 192);
    EXPECT_EQ (processor->getInstanceParameters().getIdentifiers().size(), 22);

    // Mono in, stereo out: only channel 0 carries input.
    ASSERT_TRUE (
        processor->setBusesLayout ({{juce::AudioChannelSet::mono()}, {juce::AudioChannelSet::stereo()}}));
    processor->prepareToPlay (48000.0, 100);
    makeTransparent (*processor);
    juce::MidiBuffer midi;

    for (bool bypassed : {false, true})
    {
        SCOPED_TRACE (bypassed ? "host bypass" : "processing");
        juce::AudioBuffer<float> block (2, 100);
        for (int b = 0; b < 100; ++b) // past the 200 ms switch
        {
            block.clear();
            bypassed ? processor->processBlockBypassed (block, midi) : processor->processBlock (block, midi);
        }
        // The measurement below expects zeros everywhere except the delayed impulse, so nothing
        // left from the settling blocks may remain after this reset.
        processor->releaseResources();
        std::vector<float> left, right;
        for (int b = 0; b < 4; ++b)
        {
            block.clear();
            // A single impulse at sample 10 of the input channel.
            if (b == 0)
                block.setSample (0, 10, 1.0f);
            if (bypassed)
                processor->processBlockBypassed (block, midi);
            else
                processor->processBlock (block, midi);
            left.insert (left.end(), block.getReadPointer (0), block.getReadPointer (0) + 100);
            right.insert (right.end(), block.getReadPointer (1), block.getReadPointer (1) + 100);
        }
        for (size_t i = 0; i < left.size(); ++i)
        {
            // Processing adds the output gain's +4.5 dB make-up at the default 0 dB level.
            const float expected = i == 10 + 192 ? (bypassed ? 1.0f : 1.678804f) : 0.0f;
            // The mono impulse appears on both outputs at 10 + 192. Bypass keeps the same
            // 192-sample delay and passes 1.0 unscaled.
            ASSERT_EQ (left[i], expected) << "sample " << i;
            ASSERT_EQ (right[i], expected) << "sample " << i;
        }
    }
}
