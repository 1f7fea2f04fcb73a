/*
 * Drives five host-automatable parameters through the three stages that use them, InputOffset,
 * RoomSimulatorSignalPath and OutputGain. It checks that a write made on another thread takes
 * effect in the very next processed block, and that a state saved straight after such writes keeps
 * them. Each case builds its own chain, so no case sees another's values.
 */
#include "engine/InputOffset.h"
#include "engine/OutputGain.h"
#include "engine/RoomSimulatorSignalPath.h"
#include "framework/AutomatableParameter.h"
#include "shell/StateHandler.h"
#include "parameters/ZolPluginParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

namespace
{
constexpr int rate = 48000, blockSize = 256;

/** The three stages that consume the five host parameters, prepared and at rest. Host writes come
    from a thread of their own, as a host's render thread makes them, and no message loop runs: only
    what the audio thread reads by itself can bring them into force. */
struct HostParameterChain
{
    HostParameterChain()
    {
        ZOL::setupDefaultParameters();
        // Nine descriptors go into the one set that all three stages read: the five under test
        // plus bypass, mute, solo and group.
        for (auto* d : {&ZOL::InputOffset::GainOffsetLR, &ZOL::InputOffset::DelayOffsetLR,
                        &ZOL::InputOffset::Bypass, &ZOL::RoomSimulator::DirectSignalLevel,
                        &ZOL::RoomSimulator::EarlyReflectionsLevel, &ZOL::PluginInstance::OutputGain,
                        &ZOL::PluginInstance::Mute, &ZOL::PluginInstance::Solo, &ZOL::PluginInstance::Group})
            set.registerParameter (*d);

        inputOffset = std::make_unique<InputOffset> (set);
        signalPath = std::make_unique<RoomSimulatorSignalPath> (set, setupLock, nullptr);
        outputGain = std::make_unique<OutputGain> (set, nullptr);
        for (auto* stage :
             {(AudioProcessingComponent*) inputOffset.get(), (AudioProcessingComponent*) signalPath.get(),
              (AudioProcessingComponent*) outputGain.get()})
        {
            // The stages get 48 kHz stereo in and out with 256-sample blocks; initialize followed
            // by releaseResources leaves each one configured before any block is processed.
            stage->configuration = PlaybackConfiguration (rate, 2, 2, blockSize);
            stage->initialize();
            stage->releaseResources();
        }
    }

    void writeFromHostThread (const Parameter& descriptor, float normalised)
    {
        auto* parameter = set.getAutomatableParameter (descriptor);
        ASSERT_NE (parameter, nullptr);
        // Joining the thread finishes the write before the caller processes the next block, so the
        // test depends on no timing.
        std::thread ([parameter, normalised] { parameter->setValue (normalised); }).join();
    }

    void processBlock()
    {
        // A silent buffer is enough, since the checks read the stages' targets and gains rather
        // than the audio, which passes in place through the stages in signal order.
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        inputOffset->process (buffer, buffer, blockSize);
        signalPath->process (buffer, buffer, blockSize);
        outputGain->applyGain (buffer, blockSize);
    }

    PluginParameters set{nullptr, PluginParameters::defaultSlots};
    juce::CriticalSection setupLock;
    std::unique_ptr<InputOffset> inputOffset;
    std::unique_ptr<RoomSimulatorSignalPath> signalPath;
    std::unique_ptr<OutputGain> outputGain;
};

// For example, −20 dB gives 0.1 and +12 dB about 3.981.
float dbToGain (double db)
{
    return (float) std::pow (10.0, db / 20.0);
}
} // namespace

TEST (HostParameterAutomation, AHostWriteIsInForceInTheNextBlock)
{
    struct Case
    {
        const char* name;
        const Parameter& descriptor;
        float normalised;
        float expected;
        std::function<float (HostParameterChain&)> inForce;
        std::function<bool (HostParameterChain&)> ramping;
    };
    const float makeUp = 1.678804f;
    const Case cases[] = {
        // +20 dB: the left channel is louder by that much and is attenuated.
        {"gain offset", ZOL::InputOffset::GainOffsetLR, 1.0f, dbToGain (-20.0),
         [] (auto& c) { return c.inputOffset->getDelayLine (0).gain.target; },
         [] (auto& c) { return c.inputOffset->getDelayLine (0).gain.isRunning(); }},
        // +15 ms: the left channel is early by 720 samples and is delayed, gliding there.
        {"delay offset", ZOL::InputOffset::DelayOffsetLR, 1.0f, 720.0f,
         [] (auto& c) { return c.inputOffset->getDelayLine (0).delay.target; },
         [] (auto& c) { return c.inputOffset->getDelayLine (0).delay.isRunning(); }},
        {"direct signal level", ZOL::RoomSimulator::DirectSignalLevel, 0.0f, 0.0f,
         [] (auto& c) { return c.signalPath->getDirectGain(); }, nullptr},
        {"early reflections level", ZOL::RoomSimulator::EarlyReflectionsLevel, 1.0f, dbToGain (12.0),
         [] (auto& c) { return c.signalPath->getEarlyReflectionsGain(); }, nullptr},
        {"output gain", ZOL::PluginInstance::OutputGain, 0.0f, 0.0f,
         [] (auto& c) { return c.outputGain->getGainRamp().target; },
         [] (auto& c) { return c.outputGain->getGainRamp().isRunning(); }},
        {"output gain up", ZOL::PluginInstance::OutputGain, 1.0f, dbToGain (12.0) * makeUp,
         [] (auto& c) { return c.outputGain->getGainRamp().target; },
         [] (auto& c) { return c.outputGain->getGainRamp().isRunning(); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HostParameterChain chain;
        chain.processBlock();
        // A fresh chain must not already hold the expected value, or the case would pass without
        // the write changing anything.
        ASSERT_NE (c.inForce (chain), c.expected) << "the case must change something";

        chain.writeFromHostThread (c.descriptor, c.normalised);
        chain.processBlock();
        // The tolerance grows with the expected value: 1e-5 for gains up to 1, and 0.0072 for the
        // 720-sample delay.
        EXPECT_NEAR (c.inForce (chain), c.expected, 1.0e-5f * juce::jmax (1.0f, c.expected));
        // Only the cases with a ramp or glide check that it runs; the two level cases pass
        // nullptr.
        if (c.ramping)
            EXPECT_TRUE (c.ramping (chain)) << "a change ramps or glides, it does not jump";
    }
}

TEST (HostParameterAutomation, AStateTakenRightAfterAHostWriteHoldsIt)
{
    HostParameterChain chain;
    // Normalised 0 for output gain and 1 for delay offset, with no block processed before the
    // state is written.
    chain.writeFromHostThread (ZOL::PluginInstance::OutputGain, 0.0f);
    chain.writeFromHostThread (ZOL::InputOffset::DelayOffsetLR, 1.0f);

    juce::MemoryOutputStream out;
    StateHandler (chain.set).writeState (out);

    PluginParameters restored{nullptr, PluginParameters::defaultSlots};
    // Only the two written parameters are registered in the restored set.
    for (auto* d : {&ZOL::PluginInstance::OutputGain, &ZOL::InputOffset::DelayOffsetLR})
        restored.registerParameter (*d);
    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    ASSERT_TRUE (StateHandler (restored).readState (in));
    // The values come back in plain units: −100 dB for the lowest output gain and 15 ms for the
    // highest delay offset.
    EXPECT_EQ (restored.getValue<double> (ZOL::PluginInstance::OutputGain), -100.0);
    EXPECT_EQ (restored.getValue<double> (ZOL::InputOffset::DelayOffsetLR), 15.0);
}
