#pragma once

#include "framework/HostController.h"
#include "framework/PlaybackConfiguration.h"
#include "framework/PluginInstance.h"
#include "framework/PluginParameters.h"
#include "shell/PresetManager.h"
#include "parameters/ZolPluginParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** One instance record with the members a processor would give it, without a processor's chain or
    server join, so tests can place records in lists and connect them by hand. */
struct InstanceRecordFixture
{
    explicit InstanceRecordFixture (juce::String recordName = {}) : name (std::move (recordName)) {}

    int storedParameter() const { return parameters.getValue<int> (ZOL::PluginInstance::PositionIndex); }

    juce::String name;
    bool descriptorsFilled = (ZOL::setupDefaultParameters(), true);
    juce::AudioProcessorGraph processor; // any concrete processor; only referenced
    HostController hostController{processor};
    PluginParameters parameters{&hostController, PluginParameters::defaultSlots};
    PlaybackConfiguration playbackConfiguration;
    PresetManager presetManager{parameters};
    PluginInstance instance{parameters, hostController, playbackConfiguration, presetManager};
};
