/*
 * Turns a room's sound paths into early-reflection taps and sets up the matching reflector
 * channel. One shared calculation is paired with nine function-local rule instances that hold each
 * room's constants. getDelays walks the first- and second-order paths and gives each a delay from
 * its length. Each tap's gain comes from distance, directivity, order and wall coefficients; quiet
 * taps are dropped and the earliest ones fade in. setupReverb builds the reflector from the room's
 * two embedded wall responses.
 */
#include "rooms/EarlyReflectionRule.h"

#include "BinaryData.h"
#include "dsp/ReflectionIR.h"
#include "geometry/ReflectionRenderSet.h"
#include "rooms/ReverbChannelSetup.h"

#include <cmath>

namespace
{
constexpr double msPerMetre = 2.9154518950437316;        // 1000 / 343 m/s
constexpr double thresholdGain = 0.00031622776601683794; // -70 dB

// Wall coefficients: sign x 10^(dB / 20) in single precision.
constexpr float dB0 = 1.0f, dBm1 = 0.8912509f, dBm2 = 0.7943282f, dBm3 = 0.70794576f, dBm4 = 0.63095737f,
                dBm5 = 0.56234133f, dBm6 = 0.5011872f, dBp1 = 1.1220185f, dBp2 = 1.2589254f,
                dBp3 = 1.4125376f;

constexpr float fade20 = 0.05f, fade30 = 0.033333335f;
} // namespace

// Any id outside the table, negative or too large, gives 1, leaving that bounce unscaled and
// uninverted.
float EarlyReflectionRule::getWallCoefficient (int surface) const noexcept
{
    return surface >= 0 && surface < (int) wallTable.size() ? wallTable[(size_t) surface] : 1.0f;
}

std::vector<std::vector<ReflectionParameters>>
EarlyReflectionRule::getDelays (const ReflectionRenderSet* set) const
{
    // The outer vector always holds exactly one list, even for a null set.
    std::vector<std::vector<ReflectionParameters>> lists (1);
    if (set == nullptr)
        return lists;

    auto& taps = lists.front();
    const float sd = set->source.directivity.value;
    const float md = set->microphone.directivity.value;

    // Path 0 is skipped; the paths are read in their order, so the first path above order 2 ends
    // the walk.
    for (size_t i = 1; i < set->paths.size(); ++i)
    {
        const auto& path = set->paths[i];
        if (path.order > 2)
            break;

        // Example: a 4 m path is 11.66 ms; Concert Hall A's offset of -2.04 gives 9.62 ms.
        const double delay = (double) path.distance * msPerMetre + (double) offsetMs;
        // A path past the room's reach is skipped, but later paths are still tried.
        if (delay > maxDelayMs)
            continue;

        // Only reflections of order 1 and 2 become taps; anything else ends the
        // (ordered) list.
        if (path.order < 1)
            break;

        // Spreading with distance: 4 m gives 1, 8 m gives 0.5.
        const float a = 4.0f / path.distance;
        // Directivity 0 gives a factor of 1 at any angle, directivity 1 the cosine alone; values
        // between blend the two.
        const float sourceFactor = (1.0f - sd) + sd * path.sourceCos;
        const float micFactor = (1.0f - md) + md * path.micCos;
        const float p = micFactor * sourceFactor * a;
        // Order 1 divides by 1.2, order 2 by 1.4: a 4 m first-order path with both directivities 0
        // gets about 0.833.
        float g = (float) ((1.0 / (path.order * 0.2 + 1.0)) * p);

        const float c0 = getWallCoefficient (path.walls[0]);
        // The folded branch negates second-order taps instead of applying order2Factor, which it
        // does not read.
        if (roomGainFolded)
        {
            g = path.order == 2 ? getWallCoefficient (path.walls[1]) * ((g * -roomGain) * c0)
                                : c0 * (g * roomGain);
        }
        else
        {
            // Second-order taps take both walls' coefficients; first-order taps take only the
            // first wall's.
            g = path.order == 2 ? g * order2Factor * c0 * getWallCoefficient (path.walls[1]) : c0 * g;
            g = g * roomGain;
        }

        // Taps at or below the threshold in magnitude are dropped.
        if (std::abs ((double) g) > thresholdGain)
            taps.push_back ({g, (float) delay});
    }

    // The earliest taps fade in, so a source right at a wall does not produce a
    // reflection louder than its direct sound.
    for (auto& tap : taps)
    {
        if (tap.delay < fadeLengthMs)
        {
            // r runs from 0 at zero delay up towards 1 at the fade length, and the gain is scaled
            // by r cubed.
            const float r = tap.delay * fadeReciprocal;
            // Example: 9.62 ms with a 20 ms fade gives r 0.481, so the gain is scaled by about
            // 0.111.
            tap.gain = (float) (((double) tap.gain * r) * ((double) r * r));
        }
    }
    return lists;
}

void EarlyReflectionRule::setupReverb (ReverbChannelSetup& channel) const
{
    // The reflector gets its reach and an impulse response built from the two wall recordings and
    // morphSteps.
    channel.setupSingleReflector (
        reflectorMaxDelayMs,
        ReflectionIR (firstResponse, firstResponseBytes, secondResponse, secondResponseBytes, morphSteps));
}

// Expands to the four trailing initialisers: the two embedded wave files' data and byte sizes, in
// field order.
#define LUMARIS_WALL_PAIR(name)                                                                              \
    BinaryData::name##_1_wav, BinaryData::name##_1_wavSize, BinaryData::name##_2_wav,                        \
        BinaryData::name##_2_wavSize

// Function-local static: built once on first call, with initialisation the language makes
// thread-safe, and alive for the rest of the process; the initialiser follows the field order.
const EarlyReflectionRule& EarlyReflectionRule::concertHallA()
{
    static const EarlyReflectionRule rule{-2.04f,
                                          300.0,
                                          -1.5f,
                                          1.0592537f,
                                          20.0f,
                                          fade20,
                                          {-dB0, dB0, dB0, dB0, -dB0, dBm4},
                                          false,
                                          310.0f,
                                          LUMARIS_WALL_PAIR (ConcertHallA)};
    return rule;
}

const EarlyReflectionRule& EarlyReflectionRule::concertHallB()
{
    // Ten surface coefficients; surface ids from 10 up read as 1.
    static const EarlyReflectionRule rule{-0.46f,
                                          300.0,
                                          -1.5f,
                                          0.84139514f,
                                          20.0f,
                                          fade20,
                                          {dBm3, -dB0, -dB0, dB0, dB0, -dB0, dB0, -dB0, dB0, -dB0},
                                          false,
                                          310.0f,
                                          LUMARIS_WALL_PAIR (ConcertHallB)};
    return rule;
}

const EarlyReflectionRule& EarlyReflectionRule::scoringStageA()
{
    // The only rule with roomGainFolded set, so its order2Factor of -1 is never read.
    static const EarlyReflectionRule rule{-1.69f,
                                          190.0,
                                          -1.0f,
                                          1.0592537f,
                                          20.0f,
                                          fade20,
                                          {-dBm1, dBm2, dB0, dBm2, -dBm1, dBp1, dBp1, -dBm4, -dBp1},
                                          true,
                                          200.0f,
                                          LUMARIS_WALL_PAIR (ScoringStageA)};
    return rule;
}

const EarlyReflectionRule& EarlyReflectionRule::scoringStageB()
{
    // Its reflector reaches 10 ms past maxDelayMs, as for every room but the cathedral.
    static const EarlyReflectionRule rule{-1.65f,
                                          300.0,
                                          -0.8f,
                                          1.678804f,
                                          20.0f,
                                          fade20,
                                          {-dBm4, dBm5, dB0, -dBm4, dBm5, -dBp3, dBm6},
                                          false,
                                          310.0f,
                                          LUMARIS_WALL_PAIR (ScoringStageB)};
    return rule;
}

const EarlyReflectionRule& EarlyReflectionRule::studio()
{
    // Same reach as Scoring Stage A: 190 ms of taps, a 200 ms ring.
    static const EarlyReflectionRule rule{-1.67f,
                                          190.0,
                                          -0.8f,
                                          1.0592537f,
                                          20.0f,
                                          fade20,
                                          {-dB0, dBm3, dB0, dBm3, -dBm3, -dB0, dBm5},
                                          false,
                                          200.0f,
                                          LUMARIS_WALL_PAIR (Studio)};
    return rule;
}

const EarlyReflectionRule& EarlyReflectionRule::chamber()
{
    // One unit in the last place above the single-precision value of +3.5 dB, as
    // the room always had.
    static const EarlyReflectionRule rule{-1.69f,
                                          190.0,
                                          -1.5f,
                                          1.4962357f,
                                          20.0f,
                                          fade20,
                                          {-dB0, dBm2, dB0, dBm2, -dB0, dBm4},
                                          false,
                                          200.0f,
                                          LUMARIS_WALL_PAIR (Chamber)};
    return rule;
}

const EarlyReflectionRule& EarlyReflectionRule::opera()
{
    // Same offset and room gain as the church rule; reach, second-order factor, walls and
    // responses differ.
    static const EarlyReflectionRule rule{-1.58f,
                                          300.0,
                                          -1.5f,
                                          1.1885022f,
                                          20.0f,
                                          fade20,
                                          {-dBm3, dBm2, dBp1, -dBm1, dBm2, -dBm3, -dBm3, -dBm1, dB0, dBm6},
                                          false,
                                          310.0f,
                                          LUMARIS_WALL_PAIR (Opera)};
    return rule;
}

const EarlyReflectionRule& EarlyReflectionRule::church()
{
    // The longest reach, 400 ms, and the largest table, eighteen surfaces.
    static const EarlyReflectionRule rule{
        -1.58f,
        400.0,
        -1.4f,
        1.1885022f,
        20.0f,
        fade20,
        {-dB0, dBm1, dB0, dB0, dBm1, dBm1, -dB0, dB0, dBm1, dB0, dBm1, dBm1, dB0, dB0, dB0, dB0, dBp2, dBm3},
        false,
        410.0f,
        LUMARIS_WALL_PAIR (Church)};
    return rule;
}

const EarlyReflectionRule& EarlyReflectionRule::cathedral()
{
    // The ring reaches 310 ms although the rule stops at 280.
    static const EarlyReflectionRule rule{-1.67f,
                                          280.0,
                                          -2.0f,
                                          1.0592537f,
                                          30.0f,
                                          fade30,
                                          {-dB0, dB0, dB0, dB0, -dB0, dB0},
                                          false,
                                          310.0f,
                                          LUMARIS_WALL_PAIR (Cathedral)};
    return rule;
}

#undef LUMARIS_WALL_PAIR
