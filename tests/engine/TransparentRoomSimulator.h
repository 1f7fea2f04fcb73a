#pragma once

#include "engine/AirAbsorptionParameters.h"
#include "engine/RoomSimulator.h"
#include "parameters/ZolPluginParameters.h"
#include "scene/RoomSimulatorSetup.h"

/** For tests of the stages around the room simulator: settings under which it is the input delayed
    by exactly 192 samples (the direct signal unpositioned at 0 dB, no early reflections, air
    absorption off). Needs the group's scene (a group environment). */
inline void makeRoomSimulatorTransparent (PluginParameters& instanceSet)
{
    for (auto* d :
         {&ZOL::RoomSimulator::Setup, &ZOL::RoomSimulator::Routing, &ZOL::RoomSimulator::AirAbsorption,
          &ZOL::RoomSimulator::DirectSignalLevel, &ZOL::RoomSimulator::EarlyReflectionsLevel,
          &ZOL::RoomSimulator::RemoveTransients, &ZOL::SoundSource::Setup, &ZOL::PluginInstance::Group})
        if (!instanceSet.getIdentifiers().contains (d->id))
            instanceSet.registerParameter (*d);

    RoomSimulatorSetup setup;
    setup.directSignalPositioning = false;
    setup.earlyReflectionsOn = false;
    setup.writeToPluginParameters (instanceSet);
    instanceSet.setValue (ZOL::RoomSimulator::AirAbsorption, AirAbsorptionParameters{0.0, true}.toVar(),
                          juce::sendNotification);
}

/** Runs the message-thread ticks that build and install a frame for the current settings; the room
    simulator then fades in over the next 200 ms of audio. */
inline void installRoomSimulatorFrame (RoomSimulator& s)
{
    for (int i = 0; i < 2; ++i) // the routing written back by the first build comes back once
    {
        s.getSoundSourceManager().AsyncParameterListener::timerCallback();
        s.getSignalPath().AsyncParameterListener::timerCallback();
        s.getSoundSourceManager().RoomSetupRenderListener::timerCallback();
        s.getFrameManager().timerCallback();
    }
}
