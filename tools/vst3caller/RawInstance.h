#pragma once

#include "PluginModule.h"

#include <juce_core/juce_core.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

namespace vst3caller
{
/** One instance driven through the SDK's interfaces alone: the component and its processor, the edit
    controller connected to it, both initialised with a minimal host context. Stereo in, stereo out,
    32-bit samples at 48 kHz. */
class RawInstance
{
public:
    static constexpr double sampleRate = 48000.0;

    explicit RawInstance (const PluginModule& module);
    ~RawInstance();

    RawInstance (const RawInstance&) = delete;
    RawInstance& operator= (const RawInstance&) = delete;

    bool isValid() const { return processor != nullptr && controller != nullptr; }

    /** The controller's parameter with this title; false when there is none. */
    bool findParameter (const char16_t* title, Steinberg::Vst::ParamID& id) const;
    /** The parameter flagged as the host's bypass. */
    bool findBypassParameter (Steinberg::Vst::ParamID& id) const;

    juce::MemoryBlock getState() const;
    bool setState (const juce::MemoryBlock& state);

    /** Sets up processing for blocks of at most maxBlockSize samples at the rate, activates and starts
        processing. */
    bool prepare (int maxBlockSize, double rate = sampleRate);
    void stop();

    Steinberg::tresult process (Steinberg::Vst::ProcessData& data) { return processor->process (data); }

    /** Disconnects component and controller, as a host does before it lets go of either. */
    void disconnect();
    /** Terminates and releases the controller, disconnected first; nothing once it is gone. */
    void releaseController();
    /** Terminates and releases the component, stopped and disconnected first; nothing once it is gone. */
    void releaseComponent();

    /** The edit controller, for what a host's UI thread calls on it. */
    Steinberg::Vst::IEditController& getController() const { return *controller; }

private:
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint *componentConnection = nullptr, *controllerConnection = nullptr;
    bool active = false;
};
} // namespace vst3caller
