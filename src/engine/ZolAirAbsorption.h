#pragma once

#include "dsp/AirFilter.h"
#include "dsp/StaticDelay.h"
#include "engine/AirAbsorptionParameters.h"
#include "engine/SingleChannelBypasser.h"
#include "framework/AudioProcessingComponent.h"

/** The first stage of the room simulator: filters both channels with the loss of sound travelling
    through air over the source's distance from the microphones, scaled and shifted by the instance's
    air-absorption amount. Switched off, each channel passes through a dry delay that matches the
    filter's lag, so the stage always delays by 192 samples: the instance's reported latency.

    The room simulator owns it: it sets the configuration and calls initialize(), releaseResources()
    and process(); each render frame hands over its AirAbsorptionParameters and its direct-path offset
    through handleNewRenderFrame() (initializeRenderSetup() at a render set-up). */
class ZolAirAbsorption : public AudioProcessingComponent, public SingleChannelBypasser::Listener
{
public:
    static constexpr int latency = AirFilter::latency;

    /** How a channel runs in a block: through the dry delay only, through the filter only, or through
        both while the on/off switch cross-fades. */
    enum class Mode
    {
        dry,
        filtered,
        fading
    };

    ZolAirAbsorption();
    ~ZolAirAbsorption() override = default;

    /** Processing suspended: sizes the filters, switches and dry delays for the configuration. The
        filters output silence until the first render frame designs them. */
    void initialize() override;

    /** Silence in every path, switches at rest at their targets, and a waiting design installed at once. */
    void releaseResources() override;

    /** Audio thread: output = input through the stage (the two may be the same buffer). */
    void process (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int numSamples) override;

    /** Audio thread: channels 0 and 1 of buffer in place. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples);

    /** Message thread, for every render frame: off fades to the dry path over 200 ms (the filters stay as
        they are); on designs both filters for the frame's distance, morphs them in, and fades to the
        filtered path. directOffsetSamples is the frame's common direct-path offset in samples, as the
        direct signal uses it; the frame's owner computes and stores it when the frame does not hold it
        yet. */
    void handleNewRenderFrame (const AirAbsorptionParameters& parameters, int directOffsetSamples);

    /** Message thread, while the room simulator is silent: as handleNewRenderFrame(), but the new design
        and the switch state take effect at once, without a morph or a fade. */
    void initializeRenderSetup (const AirAbsorptionParameters& parameters, int directOffsetSamples);

    /** The distance in metres the filters are designed for: the direct path's length in air from its
        offset, less 6 m, plus 0.8 m per percent of a positive amount or 0.4 m per percent of a negative
        one (the amount limited to ±100 %). A negative distance lifts the high frequencies. */
    static double absorptionDistance (const AirAbsorptionParameters& parameters, int directOffsetSamples,
                                      int sampleRate) noexcept;

    /** Audio thread, from a switch of either channel entering a fade. */
    void bypassStateChanged() override;

    Mode getMode (int channel) const noexcept { return modeOf (bypassers[channel]); }
    AirFilter& getFilter (int channel) noexcept { return filters[channel]; }

private:
    static Mode modeOf (const SingleChannelBypasser& bypasser) noexcept;
    void processChannel (int channel, float* samples, int numSamples) noexcept;

    int sampleRate = 0;
    AirFilter filters[2];
    SingleChannelBypasser bypassers[2];
    StaticDelay dryDelays[2];
    Mode previousModes[2]{Mode::filtered, Mode::filtered};
    int channelEnteringFade = -1;
};
