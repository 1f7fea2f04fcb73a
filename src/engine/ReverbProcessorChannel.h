#pragma once

#include "dsp/RampTarget.h"
#include "dsp/SmoothValue.h"
#include "geometry/ReflectionParameters.h"
#include "engine/Reflector.h"
#include "rooms/ReverbChannelSetup.h"

#include <memory>
#include <vector>

struct SoundSourceRenderBuffer;

/** The early reflections of one source-microphone pair: the room's
   reflector(s), fed directly or through an optional diffusing wall filter, and
   the gain ramp of the reflections. */
class ReverbProcessorChannel : public ReverbChannelSetup
{
public:
    enum Routing
    {
        noReflector = 0,
        singleReflector = 1 // the only routing that produces output
    };

    /** Takes its configuration for life: reflectors and buffers are sized for it.
     */
    explicit ReverbProcessorChannel (const PlaybackConfiguration& config);
    ~ReverbProcessorChannel() override;

    /** Render set-up (the room simulator silent): n reflectors (created and
       initialised, or deleted) and each one's ring sized for its maximum delay in
       ms. An unchanged count and routing keeps the reflectors. */
    void setNumReflectors (int n, Routing newRouting, std::vector<float> maxDelaysMs);

    /** Render set-up, for the room: no reflector. */
    void setupWithoutReflector() override;
    /** Render set-up, for the room: one reflector and its wall filter on the room's responses. */
    void setupSingleReflector (float maxDelayMs, const ReflectionIR& wallResponses) override;

    /** Message thread: the taps of render set index of the frame, handed to the
     * reflectors' delays. */
    void handleNewRenderFrame (const SoundSourceRenderBuffer& frame, int index);

    /** Message thread: turns the room's reflections (one list per reflector) into
       taps, shortened by the wall filter's latency so that each reflection
       arrives at its own delay. A reflector without a list gets no taps. */
    void setReflections (const std::vector<std::vector<ReflectionParameters>>& lists);

    /** Render set-up: creates the diffusor (with the two built-in diffusor
       responses) or deletes it. An existing diffusor is kept with its walk. */
    void setRemoveTransients (bool on);

    /** Audio thread: adds the channel's reflections, before the gain, into out.
     */
    void processSingleReflector (const float* in, float* out, int numSamples) noexcept;

    /** Audio thread: clears the work buffer, runs the reflections of in into it
       and adds it into out through the gain ramp. Does nothing for a channel
       without a reflector. */
    void process (const float* in, float* out, int numSamples) noexcept;

    /** Message thread: a new gain target, ramped over 200 ms from the next block
     * on. */
    void setGain (float gain) noexcept { gainTarget.set (gain); }

    /** With the channel silent: the gain target in force at once; the diffusor
     * and reflectors reset. */
    void reset();

    /** Render set-up: the gain ramp starts at this gain without a ramp. */
    void setInitialGain (float gain) noexcept;

    /** Tap delay in samples for a reflection of delayMs through a wall filter of
     * FFT size fftSize. */
    static int tapDelayForReflection (float delayMs, int sampleRate, int fftSize) noexcept;

    int getNumReflectors() const noexcept { return (int) reflectors.size(); }
    Reflector* getReflector (int i) noexcept;
    Routing getRouting() const noexcept { return routing; }
    WallFilter* getDiffusor() noexcept { return diffusor.get(); }
    const PlaybackConfiguration& getConfiguration() const noexcept { return configuration; }
    const SmoothValue& getGainRamp() const noexcept { return gainRamp; }

private:
    PlaybackConfiguration configuration;
    SmoothValue gainRamp{};
    RampTarget gainTarget;
    Routing routing = noReflector;
    std::vector<std::unique_ptr<Reflector>> reflectors;
    std::unique_ptr<WallFilter> diffusor;
    FloatBuffer work;
    FloatBuffer diffused;

    JUCE_DECLARE_NON_COPYABLE (ReverbProcessorChannel)
};
