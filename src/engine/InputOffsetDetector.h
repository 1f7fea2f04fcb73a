#pragma once

#include "framework/MeteringSignalListener.h"
#include "parameters/FourCC.h"
#include "framework/PlaybackConfiguration.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>

class PluginParameters;

/** Measures the input offset of a stereo recording on request: the signal "IODe" starts a capture of
    two seconds of the instance's input, beginning with the first block whose left channel is audible;
    a background thread then measures how much louder the left channel is and how much later the right
    one arrives, and writes both into ZOL::InputOffset::GainOffsetLR and then
    ZOL::InputOffset::DelayOffsetLR, with notification, on that thread. It reports nothing else. */
class InputOffsetDetector : public MeteringSignalListener,
                            public juce::ChangeListener,
                            public juce::ChangeBroadcaster,
                            private juce::Timer
{
public:
    static constexpr int signalId = fourCC ("IODe");
    static constexpr double captureSeconds = 2.0;
    static constexpr float audibleThreshold = 0.001f;

    struct Result
    {
        float gainOffset = 0.0f;  // dB, limited to ±20
        float delayOffset = 0.0f; // ms, rounded to 0.1; 0 beyond ±6 ms
    };

    /** Joins the instance set's signal listeners. */
    explicit InputOffsetDetector (PluginParameters& instanceParameters);
    ~InputOffsetDetector() override;

    int getSignalId() const override { return signalId; }

    /** Message thread, on "IODe": starts a detection unless one is under way (a second request is
        dropped). Allocates the capture, which is held only while a detection captures. */
    void signalReceived() override;

    /** Processing suspended (the chain's initialisation): takes the configuration and with it the
        capture length of two seconds. A detection still waiting for audible input or capturing is
        abandoned and its capture freed; one that is being analysed runs on its own samples and
        completes. */
    void initialize (const PlaybackConfiguration& newConfiguration);

    /** Audio thread, on the chain's input right after the mono-to-stereo copy: while a detection
        captures, copies the block's two channels. Takes no lock and copies at most one block. */
    void captureInput (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    /** Message thread: the capture is full; starts the analysis thread. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The measurement of a full capture. A capture without a measurable right channel gives 0 dB, and
        one without a clear time difference within ±6 ms gives 0 ms. */
    static Result analyse (const juce::AudioBuffer<float>& capture, int sampleRate,
                           const juce::Thread* cancelCheck = nullptr);

    bool isBusy() const;
    bool isCapturing() const noexcept { return capturing.load(); }
    int getCapturePosition() const noexcept { return capturePosition; }
    int getCaptureLength() const noexcept { return captureLength; }
    /** True while a detection holds its capture buffer (from the request until the analysis takes it). */
    bool holdsCapture() const noexcept { return capture.getNumSamples() > 0; }

    /** The background analysis, one run per detection, named "InputOffsetDetection". */
    class AnalyzingThread : public juce::Thread
    {
    public:
        explicit AnalyzingThread (InputOffsetDetector& owner);
        ~AnalyzingThread() override;
        void run() override;

        juce::AudioBuffer<float> samples; // the capture, handed over and freed by run()
        int sampleRate = 0;

    private:
        InputOffsetDetector& detector;
    };

private:
    void timerCallback() override;
    void analysisFinished();

    PluginParameters& parameters;
    PlaybackConfiguration configuration;
    juce::CriticalSection lock;
    bool busy = false;            // under lock
    bool analysisStarted = false; // under lock
    std::atomic<bool> capturing{false};
    std::atomic<bool> captureComplete{false};
    AnalyzingThread analyzingThread;
    juce::AudioBuffer<float> capture{2, 0}; // sized under lock, only while no capture runs
    int captureLength = 0;
    int capturePosition = 0;

    JUCE_DECLARE_NON_COPYABLE (InputOffsetDetector)
};
