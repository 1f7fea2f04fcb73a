#include "dsp/AirFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace
{
// Pure-tone attenuation of air at 293.15 K and reference pressure, with a water-vapour molar
// concentration of 1.1471895 %: the relaxation frequencies of nitrogen (330.21306 Hz) and oxygen
// (35192.0314 Hz) enter squared, and each numerator is that gas's relaxation strength times its
// relaxation frequency.
constexpr double nitrogenNumerator = 0.0003814699382127439;
constexpr double nitrogenFrequencySquared = 109040.66499456359;
constexpr double oxygenNumerator = 0.21616391357841921;
constexpr double oxygenFrequencySquared = 1238479074.058586;
constexpr double classicalTerm = 1.84e-11;
constexpr double nepersToDecibels = 8.686;

// The loss is applied 1.2 times over: 10^(1.2 a / 20) = 10^(0.06 a).
constexpr double lossScale = 1.2;
constexpr double scaledDbToExponent = 0.06;
constexpr double silenceDb = -100.0;
} // namespace

void AirFilter::initialize (const PlaybackConfiguration& newConfiguration)
{
    configuration = newConfiguration;
    prepare (fftSize, numMorphSteps, juce::jmax (1, configuration.getMaximumBlockSize()));

    designTransform.init (numTaps);
    halfSpectrum.setSize (numTaps);
    zeroPhase.setSize (numTaps);
    impulseResponse.setSize (numTaps);
    window.setSize (numTaps);

    // Symmetric Hamming window over the 128 taps.
    float* w = window.getData();
    for (int n = 0; n < numTaps; ++n)
        w[n] = (float) (0.54 - 0.46 * std::cos (2.0 * juce::MathConstants<double>::pi * n / (numTaps - 1)));
}

void AirFilter::setAbsorption (double distance)
{
    const int sampleRate = configuration.getSampleRate();
    if (sampleRate <= 0 || halfSpectrum.getSize() != numTaps || !std::isfinite (distance))
        return;

    const float binSpacing = (float) ((double) (sampleRate / 2) / (double) (numBins - 1));
    float* spectrum = halfSpectrum.getData();

    for (int i = 0; i < numBins; ++i)
    {
        const float binFrequency = (float) i * binSpacing;
        const float f = distance < 0.0 ? juce::jmin (binFrequency, highestDesignedFrequency) : binFrequency;
        const double F = (double) (f * f);
        const double relaxation = nitrogenNumerator / (F + nitrogenFrequencySquared)
                                  + oxygenNumerator / (F + oxygenFrequencySquared);
        const double a = F * -nepersToDecibels * (classicalTerm + relaxation) * distance;
        const float magnitude =
            a * lossScale > silenceDb ? (float) std::pow (10.0, a * scaledDbToExponent) : 0.0f;

        // Packed layout: bins 0 and N/2 share the first pair; the imaginary parts stay 0.
        if (i == 0)
            spectrum[0] = magnitude;
        else if (i == numBins - 1)
            spectrum[1] = magnitude;
        else
        {
            spectrum[2 * i] = magnitude;
            spectrum[2 * i + 1] = 0.0f;
        }
    }

    designTransform.inverse (spectrum, zeroPhase.getData());

    // The zero-phase response is centred on sample 0; swapping its halves centres it on tap 64.
    float* taps = impulseResponse.getData();
    juce::FloatVectorOperations::copy (taps + centreTap, zeroPhase.getData(), centreTap);
    juce::FloatVectorOperations::copy (taps, zeroPhase.getData() + centreTap, centreTap);
    juce::FloatVectorOperations::multiply (taps, window.getData(), numTaps);

    auto& target = getMorpher();
    float* build = target.getBuildBuffer();
    juce::FloatVectorOperations::clear (build, fftSize);
    juce::FloatVectorOperations::copy (build, taps, numTaps);
    target.setNewSpectrum();
}
