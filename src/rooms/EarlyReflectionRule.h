#pragma once

#include "geometry/ReflectionParameters.h"

#include <vector>

class ReverbChannelSetup;
struct ReflectionRenderSet;

/** How a reverberant room turns sound paths into early-reflection taps, and how
   it sets up an early-reflection channel: one rule shared by the nine rooms,
   with per-room constants. */
struct EarlyReflectionRule
{
    /** Subtracted from every path's delay: the main peak of the room's wall
     * responses comes this late. */
    float offsetMs;
    double maxDelayMs;
    float order2Factor;
    float roomGain;
    float fadeLengthMs;
    float fadeReciprocal; // 1 / fadeLengthMs, as the single-precision constant
    /** One coefficient per surface id; negative ones invert the reflection. */
    std::vector<float> wallTable;
    /** Scoring Stage A folds its room gain into the two order branches. */
    bool roomGainFolded;
    /** The reflector's ring must reach this far (ms). */
    float reflectorMaxDelayMs;
    const void* firstResponse;
    int firstResponseBytes;
    const void* secondResponse;
    int secondResponseBytes;

    /** Wall coefficient of a surface id; 1 for an id outside the table. */
    float getWallCoefficient (int surface) const noexcept;

    /** Message thread. One tap list (the room's one reflector), from the paths of
       order 1 and 2 in their order; a null set or one with only its direct path
       gives an empty list. */
    std::vector<std::vector<ReflectionParameters>> getDelays (const ReflectionRenderSet* set) const;

    /** Render set-up: one reflector reaching reflectorMaxDelayMs, its wall filter
       morphing between the room's two wall responses in 100 steps. */
    void setupReverb (ReverbChannelSetup& channel) const;

    static constexpr int morphSteps = 100;

    // The nine reverberant rooms.
    static const EarlyReflectionRule& concertHallA();
    static const EarlyReflectionRule& concertHallB();
    static const EarlyReflectionRule& scoringStageA();
    static const EarlyReflectionRule& scoringStageB();
    static const EarlyReflectionRule& studio();
    static const EarlyReflectionRule& chamber();
    static const EarlyReflectionRule& opera();
    static const EarlyReflectionRule& church();
    static const EarlyReflectionRule& cathedral();
};
