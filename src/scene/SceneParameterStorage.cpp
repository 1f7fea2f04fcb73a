// The scene values' reads and writes of a parameter set. Kept apart from their byte codecs so that the
// codecs build without the parameter framework (the scene block fuzz target links only those).
#include "framework/PluginParameters.h"
#include "parameters/ZolPluginParameters.h"
#include "scene/MicrophoneMixerParameters.h"
#include "scene/RoomSimulatorSetup.h"

void MicrophoneMixerParameters::readFromPluginParameters (PluginParameters& set)
{
    loadFromVar (set.getValue<juce::var> (ZOL::MicrophoneMixer::Parameters));
}

void MicrophoneMixerParameters::writeToPluginParameters (PluginParameters& set, juce::NotificationType) const
{
    set.setValue (ZOL::MicrophoneMixer::Parameters, toVar(), juce::sendNotification);
}

void RoomSimulatorSetup::readFromPluginParameters (PluginParameters& set)
{
    loadFromVar (set.getValue<juce::var> (ZOL::RoomSimulator::Setup));
}

void RoomSimulatorSetup::writeToPluginParameters (PluginParameters& set) const
{
    set.setValue (ZOL::RoomSimulator::Setup, toVar(), juce::sendNotification);
}
