#pragma once

#include "dsp/FFTConvolver.h"
#include "dsp/FloatBuffer.h"
#include "dsp/ZolFFT.h"
#include "framework/PlaybackConfiguration.h"

/** The high-frequency loss of sound travelling through air at 20 °C: a 128-tap linear-phase FIR centred
    on tap 64, designed from the pure-tone attenuation of air and run through a 256-point convolver.
    Its output lags its input by 192 samples (128 of the convolver, 64 of the filter's centre). A new
    design is morphed in over 50 transform blocks of 128 samples. */
class AirFilter : public FFTConvolver
{
public:
    static constexpr int numTaps = 128;
    static constexpr int centreTap = numTaps / 2;
    static constexpr int fftSize = 2 * numTaps;
    static constexpr int numMorphSteps = 50;
    static constexpr int latency = fftSize / 2 + centreTap;

    /** For a negative distance the design holds the response it has here above this frequency, so
        that the boost stays that of the audible band at any sample rate; a loss follows the air. */
    static constexpr float highestDesignedFrequency = 20000.0f;

    /** Processing suspended, not on the audio thread. Outputs silence until the first design. */
    void initialize (const PlaybackConfiguration& configuration);

    /** Message thread: designs the filter for sound travelling distance metres (a negative distance
        lifts the high frequencies instead) and hands it to the convolver, which morphs toward it. */
    void setAbsorption (double distance);

    /** The taps of the last design (tap 64 is the centre). */
    const float* getDesignedResponse() const noexcept { return impulseResponse.getData(); }

private:
    static constexpr int numBins = numTaps / 2 + 1;

    PlaybackConfiguration configuration;
    ZolFFT designTransform;
    FloatBuffer halfSpectrum;    // packed, as the design transform takes it
    FloatBuffer zeroPhase;       // the inverse transform, centred on sample 0
    FloatBuffer impulseResponse; // rotated and windowed
    FloatBuffer window;
};
