#pragma once

#include "FakeGroupEnvironment.h"
#include "engine/RoomSimulator.h"
#include "parameters/ZolPluginParameters.h"
#include "scene/SoundSourceArray.h"

#include <gtest/gtest.h>

#include <memory>

/** Eight groups in a fake environment, plus an instance parameter set of our own that a room simulator
    under test is built on. No timer runs: every tick is driven by hand. */
struct RoomSimulatorFixture : ::testing::Test
{
    static constexpr int sampleRate = 48000;
    static constexpr int blockSize = 256;

    RoomSimulatorFixture()
    {
        running = this;
        for (auto* d : {&ZOL::PluginInstance::Group, &ZOL::RoomSimulator::Setup, &ZOL::RoomSimulator::Routing,
                        &ZOL::RoomSimulator::DirectSignalLevel, &ZOL::RoomSimulator::AirAbsorption,
                        &ZOL::RoomSimulator::EarlyReflectionsLevel, &ZOL::RoomSimulator::RemoveTransients,
                        &ZOL::SoundSource::Setup})
            instance.registerParameter (*d);
    }

    ~RoomSimulatorFixture() override { running = nullptr; }

    static InstanceGroup& group (int g) { return running->environment.group (g); }

    std::unique_ptr<RoomSimulator> makeSimulator (int rate = sampleRate, int block = blockSize)
    {
        auto s = std::make_unique<RoomSimulator> (instance, &environment);
        s->getFrameManager().stopTimer();
        s->configuration = PlaybackConfiguration (rate, 2, 2, block);
        s->initialize();
        return s;
    }

    /** One source at position facing direction with the given directivity. */
    void placeSource (Point3d position, Vector3d direction, float directivity)
    {
        SoundSourceArray a;
        a.position = position;
        a.direction = {0.0f, 1.0f, 0.0f};
        a.sources.add ({{0.0f, 0.0f, 0.0f}, direction, Directivity (directivity)});
        instance.setValue (ZOL::SoundSource::Setup, a.toVar(), juce::sendNotification);
    }

    /** What the message thread does in one period: parameter ticks, the frame build, the hand-over. */
    static void runPeriod (RoomSimulator& s)
    {
        s.getSoundSourceManager().AsyncParameterListener::timerCallback();
        s.getSignalPath().AsyncParameterListener::timerCallback();
        s.getSignalPath().getMixer().AsyncParameterListener::timerCallback();
        s.getSoundSourceManager().RoomSetupRenderListener::timerCallback();
        s.getFrameManager().timerCallback();
    }

    /** Renders numSamples of the input (or silence) in place in blocks; returns the output. */
    static juce::AudioBuffer<float> render (RoomSimulator& s, const juce::AudioBuffer<float>& input,
                                            int block = blockSize)
    {
        juce::AudioBuffer<float> out (input);
        juce::AudioBuffer<float> view;
        for (int start = 0; start < out.getNumSamples(); start += block)
        {
            const int n = juce::jmin (block, out.getNumSamples() - start);
            float* channels[2] = {out.getWritePointer (0) + start, out.getWritePointer (1) + start};
            view.setDataToReferTo (channels, 2, n);
            s.process (view, view, n);
        }
        return out;
    }

    static juce::AudioBuffer<float> silence (int n)
    {
        juce::AudioBuffer<float> b (2, n);
        b.clear();
        return b;
    }

    FakeGroupEnvironment environment;
    PluginParameters instance{nullptr, PluginParameters::defaultSlots};
    static inline RoomSimulatorFixture* running = nullptr;
};
