#include "framework/PluginInstance.h"
#include "parameters/ZolPluginParameters.h"

PluginInstance::PluginInstance (PluginParameters& p, HostController& h, PlaybackConfiguration& c,
                                PresetManager& m)
    : parameters (p), hostController (h), playbackConfiguration (c), presetManager (m)
{
    parameters.registerParameter (ZOL::PluginInstance::PositionIndex);
    parameterIds.add (ZOL::PluginInstance::PositionIndex.id);
    updatePositionIndex();
    parameters.addListener (this);
}

// The ParameterListener base detaches from every set this record was added to.
PluginInstance::~PluginInstance() = default;

void PluginInstance::parameterChanged()
{
    updatePositionIndex();
}

void PluginInstance::updatePositionIndex()
{
    const int index = parameters.getValue<int> (ZOL::PluginInstance::PositionIndex);
    if (index == positionIndex.load())
        return;

    positionIndex = index;
    if (listener != nullptr)
        listener->positionIndexChanged (this);
}

void PluginInstance::setPositionIndex (int index, juce::NotificationType notification)
{
    if (notification == juce::dontSendNotification)
    {
        positionIndex = index;
        parameters.setValue (ZOL::PluginInstance::PositionIndex, index, juce::dontSendNotification);
    }
    else
    {
        parameters.setValue (ZOL::PluginInstance::PositionIndex, index, juce::sendNotification);
    }
}
