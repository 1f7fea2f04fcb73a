#include "framework/PluginInstance.h"
#include "framework/StoredNumber.h"
#include "parameters/ZolPluginParameters.h"

PluginInstance::PluginInstance (PluginParameters& p, HostController& h, PlaybackConfiguration& c,
                                PresetManager& m)
    : parameters (p), hostController (h), playbackConfiguration (c), presetManager (m)
{
    parameters.registerParameter (ZOL::PluginInstance::PositionIndex);
    watch (ZOL::PluginInstance::PositionIndex.id);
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
    // Held far below int's end: the list numbers the instances after a stored one upward from it.
    const int index =
        StoredNumber::toInt (parameters.getValue<juce::var> (ZOL::PluginInstance::PositionIndex),
                             positionFirst, maxPositionIndex, positionLast);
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
