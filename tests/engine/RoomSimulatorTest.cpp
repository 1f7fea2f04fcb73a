/*
 * Exercises the whole room simulator through the fixture: which frame fields count as structural,
 * how the bypasser fades out, installs a new frame while silent and fades back in, how direct
 * arrivals follow the geometry, how a larger host block rebuilds the path, and that audio blocks
 * never wait on either lock. Each test drives the message-thread side by hand, with runPeriod or
 * single frame-manager ticks, and the audio side with render. The order of those calls inside a
 * test is the sequence being checked. The helpers at the top build a reference frame, find peaks
 * and predict direct arrivals from positions alone.
 */
#include "RoomSimulatorFixture.h"
#include "FaultLimit.h"

#include "engine/AirAbsorptionParameters.h"
#include "rooms/ZolConcertHallA.h"
#include "rooms/ZolStudio.h"
#include "rooms/ZolRooms.h"
#include "scene/RoomSimulatorSetup.h"

#include <cmath>
#include <functional>
#include <future>
#include <thread>

namespace
{
// Builds a fixed reference frame: a hard-left and a hard-right microphone and one source at full
// level on both sides. It gets one render set with a single path for each active routing that
// updateActiveRoutings derives, and concert hall A as its room. Two calls give frames that the
// "nothing" case expects to compare as equal.
std::unique_ptr<SoundSourceRenderBuffer> makeFrame()
{
    auto f = std::make_unique<SoundSourceRenderBuffer>();
    f->routing.microphoneLevels.add ({1.0f, 0.0f});
    f->routing.microphoneLevels.add ({0.0f, 1.0f});
    f->routing.sourceLevels.add ({1.0f, 1.0f});
    f->routing.updateActiveRoutings();
    for (int i = 0; i < f->routing.activeRoutings.size(); ++i)
    {
        auto set = std::make_unique<ReflectionRenderSet>();
        set->paths.push_back ({5.0f, 1.0f, 1.0f, 0, {}});
        f->renderSets.push_back (std::move (set));
    }
    f->room = &ZolConcertHallA::instance;
    return f;
}

// An index of -1 with a value of 0 means no non-zero sample was found.
struct Peak
{
    int index = -1;
    float value = 0.0f;
};

// Keeps the first sample of largest magnitude from position from onwards, along with its sign.
// Because the comparison is strict, a later sample of equal size does not replace it.
Peak peakOf (const juce::AudioBuffer<float>& b, int channel, int from = 0)
{
    Peak p;
    for (int i = from; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (channel, i)) > std::abs (p.value))
            p = {i, b.getSample (channel, i)};
    return p;
}

float length (float x, float y, float z)
{
    return std::sqrt (x * x + y * y + z * z);
}

/** Arrival of one capsule of the default two-capsule array, from the positions alone. */
struct Arrival
{
    double distance = 0.0;
    double gain = 0.0;
};

// Predicts one capsule's direct arrival: the distance, and a gain made of two first-order polar
// patterns of the form (1 - b) + b·cos, scaled by 4 / d. For a capsule and a source that face each
// other exactly, both factors are 1, so at d = 4 m the gain is 1.
Arrival arrivalAt (Point3d capsule, Vector3d capsuleDirection, float capsuleDirectivity, Point3d source,
                   Vector3d sourceDirection, float sourceDirectivity)
{
    const float vx = capsule.x - source.x, vy = capsule.y - source.y, vz = capsule.z - source.z;
    const double d = length (vx, vy, vz);
    // Unit vector from the source towards the capsule.
    const double ux = vx / d, uy = vy / d, uz = vz / d;
    const double sl = length (sourceDirection.x, sourceDirection.y, sourceDirection.z);
    // The source direction is divided by its length, so it need not be a unit vector. The capsule
    // direction is used as given.
    const double sourceCos = (sourceDirection.x * ux + sourceDirection.y * uy + sourceDirection.z * uz) / sl;
    // Negated because a capsule that faces the source points against the source-to-capsule vector.
    const double micCos = -(capsuleDirection.x * ux + capsuleDirection.y * uy + capsuleDirection.z * uz);
    const double bm = capsuleDirectivity, bs = sourceDirectivity;
    return {d, ((1.0 - bm) + bm * micCos) * ((1.0 - bs) + bs * sourceCos) * 4.0 / d};
}
} // namespace

// Each case changes one field of a fresh reference frame and compares it with an unchanged one.
// Air absorption, path distances, extra reflection paths and this microphone-level edit are
// expected to pass as non-structural, so they are handed over without a fade.
TEST (RoomSimulatorStructure, OnlyTheListedFieldsAreStructural)
{
    struct Case
    {
        const char* change;
        std::function<void (SoundSourceRenderBuffer&)> apply;
        bool structural;
    };
    const Case cases[] = {
        {"nothing", [] (SoundSourceRenderBuffer&) {}, false},
        {"group", [] (SoundSourceRenderBuffer& f) { f.group = 2; }, true},
        {"source-array flag", [] (SoundSourceRenderBuffer& f) { f.sourceArrayFlag = true; }, true},
        {"routing weight",
         [] (SoundSourceRenderBuffer& f) { f.routing.activeRoutings.getReference (0).left = 0.5f; }, true},
        {"routing count",
         [] (SoundSourceRenderBuffer& f) {
             f.routing.activeRoutings.add ({0, 2, 0.5f, 0.5f});
         },
         true},
        {"direct off", [] (SoundSourceRenderBuffer& f) { f.setup.directSignalOn = false; }, true},
        {"direct unpositioned", [] (SoundSourceRenderBuffer& f) { f.setup.directSignalPositioning = false; },
         true},
        {"early reflections off", [] (SoundSourceRenderBuffer& f) { f.setup.earlyReflectionsOn = false; },
         true},
        {"set-up value", [] (SoundSourceRenderBuffer& f) { f.setup.reverbSetupValue = 0.5; }, true},
        {"room", [] (SoundSourceRenderBuffer& f) { f.room = &ZolStudio::instance; }, true},
        {"position morphing", [] (SoundSourceRenderBuffer& f) { f.erMorphing = true; }, true},
        {"remove transients", [] (SoundSourceRenderBuffer& f) { f.removeTransients = true; }, true},
        {"air absorption",
         [] (SoundSourceRenderBuffer& f) {
             f.airAbsorption = {40.0, true};
         },
         false},
        {"moved source", [] (SoundSourceRenderBuffer& f) { f.renderSets[0]->paths[0].distance = 9.0f; },
         false},
        {"new reflection path",
         [] (SoundSourceRenderBuffer& f) {
             f.renderSets[1]->paths.push_back ({7.0f, 0.5f, 0.5f, 1, {3}});
         },
         false},
        {"microphone level without effect on the active routings",
         [] (SoundSourceRenderBuffer& f) { f.routing.microphoneLevels.getReference (0).right = 0.0f; },
         false},
    };

    const auto current = makeFrame();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.change);
        auto next = makeFrame();
        c.apply (*next);
        EXPECT_EQ (RoomSimulator::isStructuralChange (*next, current.get()), c.structural);
        // Compared with no previous frame, every frame counts as structural.
        EXPECT_TRUE (RoomSimulator::isStructuralChange (*next, nullptr)); // the first frame always is
    }
}

// A constant input produces exact zeros until a frame exists. Because the bypasser is still
// silent, one period both builds and installs that frame. After that, the fade-in is rendered one
// sample at a time, so the state can be read at the exact sample where it ends.
TEST_F (RoomSimulatorFixture, NewInstanceIsSilentUntilItsFirstFrameThenFadesIn)
{
    auto sim = makeSimulator();
    juce::AudioBuffer<float> ones (2, 4096);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (ones.getWritePointer (ch), 1.0f, 4096);

    const auto before = render (*sim, ones);
    EXPECT_EQ (before.getMagnitude (0, 4096), 0.0f);
    EXPECT_EQ (sim->getFrameManager().getCurrentFrame(), nullptr);

    runPeriod (*sim); // builds the first frame and installs it: the bypasser was silent
    ASSERT_NE (sim->getFrameManager().getCurrentFrame(), nullptr);
    EXPECT_EQ (sim->getFrameManager().getNextFrame(), nullptr);

    // The 200 ms fade-in: 9600 samples at 48 kHz.
    const int fade = juce::roundToInt (0.2 * sampleRate);
    // 9599 of the 9600 fade samples leave the bypasser still fading in, and the next single sample
    // completes it.
    render (*sim, silence (fade - 1), 1);
    EXPECT_EQ (sim->getBypasser().getState(), SilenceCrossFadeBypasser::fadingIn);
    render (*sim, silence (1), 1);
    EXPECT_EQ (sim->getBypasser().getState(), SilenceCrossFadeBypasser::passing);
}

// Each case starts a new simulator, lets it reach passing, then applies one structural change. The
// expected sequence: the period parks the frame as next without installing it, the next block
// starts the fade-out, 9600 samples later the state is silent, one frame-manager tick then
// installs the parked frame and clears next, and the following block starts the fade-in.
TEST_F (RoomSimulatorFixture, StructuralChangesFadeOutRebuildWhileSilentAndFadeIn)
{
    struct Case
    {
        const char* change;
        std::function<void (RoomSimulatorFixture&)> apply;
        std::function<bool (const SoundSourceRenderBuffer&)> installed;
    };
    const Case cases[] = {
        {"remove transients",
         [] (RoomSimulatorFixture& f)
         { f.instance.setValue (ZOL::RoomSimulator::RemoveTransients, true, juce::sendNotification); },
         [] (const SoundSourceRenderBuffer& b) { return b.removeTransients; }},
        {"direct signal unpositioned",
         [] (RoomSimulatorFixture& f)
         {
             RoomSimulatorSetup s;
             s.directSignalPositioning = false;
             s.writeToPluginParameters (f.instance);
         },
         [] (const SoundSourceRenderBuffer& b) { return !b.setup.directSignalPositioning; }},
        {"routing weight",
         [] (RoomSimulatorFixture& f)
         {
             RoomSimulatorRouting r;
             r.loadFromVar (f.instance.getValue<juce::var> (ZOL::RoomSimulator::Routing));
             r.microphoneLevels.getReference (0) = {0.5f, 0.5f};
             f.instance.setValue (ZOL::RoomSimulator::Routing, r.toVar(), juce::sendNotification);
         },
         [] (const SoundSourceRenderBuffer& b)
         { return b.routing.activeRoutings.getReference (0).left == 0.5f; }},
        {"group",
         [] (RoomSimulatorFixture& f)
         { f.instance.setValue (ZOL::PluginInstance::Group, 3, juce::sendNotification); },
         [] (const SoundSourceRenderBuffer& b) { return b.group == 3; }},
        {"room of the group",
         [] (RoomSimulatorFixture& f)
         {
             // No timers run, so group 1's room manager, microphone manager and frame render are
             // driven by hand for the new room to reach the instance through its group.
             group (1).getParameters().setValue (ZOL::Room::RoomID, ZolStudio::instance.getID(),
                                                 juce::sendNotification);
             auto& pipeline = group (1).getRenderPipeline();
             pipeline.getRoomManager().timerCallback();
             pipeline.getMicrophoneManager().timerCallback();
             pipeline.renderNextFrame();
         },
         [] (const SoundSourceRenderBuffer& b) { return b.room == &ZolStudio::instance; }},
    };

    const int fade = juce::roundToInt (0.2 * sampleRate);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.change);
        auto sim = makeSimulator();
        runPeriod (*sim);
        runPeriod (*sim); // the routing written back by the first build comes back once
        // 9600 samples in 256-sample blocks is 37 full blocks and a last block of 128.
        render (*sim, silence (fade));
        ASSERT_EQ (sim->getBypasser().getState(), SilenceCrossFadeBypasser::passing);
        const auto* before = sim->getFrameManager().getCurrentFrame();

        c.apply (*this);
        runPeriod (*sim);
        EXPECT_EQ (sim->getFrameManager().getCurrentFrame(), before) << "installed before the fade-out";
        ASSERT_NE (sim->getFrameManager().getNextFrame(), nullptr);
        render (*sim, silence (blockSize));
        EXPECT_EQ (sim->getBypasser().getState(), SilenceCrossFadeBypasser::fadingOut);

        render (*sim, silence (fade));
        EXPECT_EQ (sim->getBypasser().getState(), SilenceCrossFadeBypasser::silent);

        // Once the bypasser is silent, a single tick is enough to install the parked frame.
        sim->getFrameManager().timerCallback();
        ASSERT_NE (sim->getFrameManager().getCurrentFrame(), nullptr);
        EXPECT_TRUE (c.installed (*sim->getFrameManager().getCurrentFrame()));
        EXPECT_EQ (sim->getFrameManager().getNextFrame(), nullptr);
        render (*sim, silence (blockSize));
        EXPECT_EQ (sim->getBypasser().getState(), SilenceCrossFadeBypasser::fadingIn);

        // Restores the values the cases changed, without notification, so the next case starts
        // from the defaults.
        group (1).getParameters().setValue (ZOL::Room::RoomID, 0, juce::sendNotification);
        instance.setValue (ZOL::PluginInstance::Group, 1, juce::dontSendNotification);
        for (auto* p : {&ZOL::RoomSimulator::RemoveTransients, &ZOL::RoomSimulator::Setup,
                        &ZOL::RoomSimulator::Routing})
            instance.setValue (*p, p->defaultValue, juce::dontSendNotification);
    }
}

// With no blocks rendered, the bypasser never reaches silent. The frame manager counts its ticks
// instead: the period is tick 1, and tick 2 still keeps the old frame. Tick 3 installs the
// structural frame anyway and resets the count to 0.
TEST_F (RoomSimulatorFixture, AStoppedHostGetsItsStructuralFrameAtTheThirdTickBySilenceForcedThen)
{
    auto sim = makeSimulator();
    runPeriod (*sim);
    runPeriod (*sim);
    render (*sim, silence (juce::roundToInt (0.2 * sampleRate)));
    ASSERT_EQ (sim->getBypasser().getState(), SilenceCrossFadeBypasser::passing);

    instance.setValue (ZOL::RoomSimulator::RemoveTransients, true, juce::sendNotification);
    runPeriod (*sim); // fade-out requested; the host renders nothing from here on
    EXPECT_EQ (sim->getFrameManager().getTickCount(), 1);
    sim->getFrameManager().timerCallback();
    EXPECT_EQ (sim->getFrameManager().getTickCount(), 2);
    EXPECT_FALSE (sim->getFrameManager().getCurrentFrame()->removeTransients);

    sim->getFrameManager().timerCallback();
    EXPECT_TRUE (sim->getFrameManager().getCurrentFrame()->removeTransients);
    EXPECT_EQ (sim->getFrameManager().getTickCount(), 0);
}

// The fade-out is 2048 of its 9600 samples in when the change is undone and only the source moves.
// The resulting frame has the old structure, so it is expected to be handed over at once with
// nothing parked, and the fade turns back. The bypasser position must lie strictly between 0 and
// 9600 - 2048 = 7552.
TEST_F (RoomSimulatorFixture, AStructuralFrameReplacedByOneOfTheOldStructureBeforeSilenceReversesTheFade)
{
    auto sim = makeSimulator();
    runPeriod (*sim);
    runPeriod (*sim);
    render (*sim, silence (juce::roundToInt (0.2 * sampleRate)));

    instance.setValue (ZOL::RoomSimulator::RemoveTransients, true, juce::sendNotification);
    runPeriod (*sim);
    render (*sim, silence (2048));
    ASSERT_EQ (sim->getBypasser().getState(), SilenceCrossFadeBypasser::fadingOut);

    instance.setValue (ZOL::RoomSimulator::RemoveTransients, false, juce::sendNotification);
    placeSource ({1.0f, 4.0f, 1.5f}, {0.0f, -1.0f, 0.0f}, 0.25f);
    runPeriod (*sim);
    EXPECT_EQ (sim->getFrameManager().getNextFrame(), nullptr);
    render (*sim, silence (blockSize));
    EXPECT_EQ (sim->getBypasser().getState(), SilenceCrossFadeBypasser::fadingIn);
    // It continues from the gain it had reached instead of falling silent first.
    EXPECT_GT (sim->getBypasser().getPosition(), 0);
    EXPECT_LT (sim->getBypasser().getPosition(), juce::roundToInt (0.2 * sampleRate) - 2048);
}

TEST_F (RoomSimulatorFixture, DirectArrivalsFollowTheGeometryAndGlideWhenTheSourceMoves)
{
    // Air absorption off: its dry path delays by exactly 192 samples. Direct signal only.
    instance.setValue (ZOL::RoomSimulator::AirAbsorption, AirAbsorptionParameters{0.0, true}.toVar(),
                       juce::sendNotification);
    RoomSimulatorSetup directOnly;
    directOnly.earlyReflectionsOn = false;
    directOnly.writeToPluginParameters (instance);
    // The source faces -y, towards the array at y = -3.
    const Vector3d facing{0.0f, -1.0f, 0.0f};
    const float sourceDirectivity = 0.25f;

    // The default array: two cardioids 0.25 m apart, turned 45 degrees outwards, 3 m in front of the stage.
    const Point3d arrayPosition{0.0f, -3.0f, 2.5f};
    const Point3d capsules[2] = {{-0.125f, -3.0f, 2.5f}, {0.125f, -3.0f, 2.5f}};
    const Vector3d directions[2] = {{-0.70710677f, 0.70710677f, 0.0f}, {0.70710677f, 0.70710677f, 0.0f}};
    MicrophoneArray stored;
    stored.loadFromVar (group (1).getParameters().getValue<juce::var> (ZOL::Microphone::Setup));
    ASSERT_EQ (stored.microphones.size(), 2);
    ASSERT_EQ (stored.getPosition (ZolRooms::getRoomForID (0).getStageDimensions()), arrayPosition);

    // Subtracts the nearer capsule's delay as a common offset, so the nearer side peaks at 192 and
    // the farther side 192 samples plus the difference. The source at (2, 4, 1.5) is about 7.3835
    // m from the left capsule and 7.3154 m from the right one, which gives 1033 and 1024 samples
    // at 48 kHz. The left side therefore peaks at 201 and the right at 192, and false is returned.
    auto expectArrivals = [&] (const juce::AudioBuffer<float>& out, Point3d source)
    {
        Arrival a[2];
        for (int c = 0; c < 2; ++c)
            a[c] = arrivalAt (capsules[c], directions[c], 0.5f, source, facing, sourceDirectivity);
        const double shortestMs = std::min (a[0].distance, a[1].distance) * 1000.0 / 343.0;
        const int offset = juce::roundToInt (sampleRate * 0.001 * shortestMs);
        for (int c = 0; c < 2; ++c)
        {
            SCOPED_TRACE (c == 0 ? "left capsule to the left side" : "right capsule to the right side");
            const int delay = juce::roundToInt (a[c].distance * sampleRate / 343.0) - offset;
            const Peak p = peakOf (out, c);
            EXPECT_EQ (p.index, 192 + delay);
            // Hard-panned capsule: the pan law's full side is +3 dB.
            EXPECT_NEAR (p.value, a[c].gain * std::pow (10.0, 3.0 / 20.0), 1e-4);
        }
        // True when the left capsule is the nearer one.
        return a[0].distance < a[1].distance;
    };

    auto impulse = [] (int n)
    {
        auto b = silence (n);
        b.setSample (0, 0, 1.0f);
        b.setSample (1, 0, 1.0f);
        return b;
    };

    // The source is placed before the simulator exists, so the first build already carries it.
    placeSource ({2.0f, 4.0f, 1.5f}, facing, sourceDirectivity);
    auto sim = makeSimulator();
    runPeriod (*sim);
    runPeriod (*sim);
    render (*sim, silence (juce::roundToInt (0.2 * sampleRate)));
    ASSERT_EQ (sim->getBypasser().getState(), SilenceCrossFadeBypasser::passing);
    EXPECT_FALSE (expectArrivals (render (*sim, impulse (2048)), {2.0f, 4.0f, 1.5f}));

    // A drag to the other side: handed over without a fade, then delays and gains glide.
    placeSource ({-2.0f, 4.0f, 1.5f}, facing, sourceDirectivity);
    runPeriod (*sim);
    // Moving the source is not structural: no frame is parked, and the bypasser stays passing.
    EXPECT_EQ (sim->getFrameManager().getNextFrame(), nullptr);
    render (*sim, silence (blockSize));
    EXPECT_EQ (sim->getBypasser().getState(), SilenceCrossFadeBypasser::passing);
    // 9600 + 30 × 240 = 16800 samples of silence pass before the impulse is measured at the new
    // place.
    render (*sim, silence (juce::roundToInt (0.2 * sampleRate) + 30 * 240));
    EXPECT_TRUE (expectArrivals (render (*sim, impulse (2048)), {-2.0f, 4.0f, 1.5f}));
}

// The simulator starts at 64-sample blocks. Reconfiguring to 2048 is expected to leave the
// bypasser silent and the mixer's microphone buffers at least 2048 samples long, and the unchanged
// scene then goes through a fresh install and fade-in.
TEST_F (RoomSimulatorFixture, ALargerHostBlockRebuildsThePathBeforeItRunsAgain)
{
    instance.setValue (ZOL::RoomSimulator::AirAbsorption, AirAbsorptionParameters{0.0, true}.toVar(),
                       juce::sendNotification);
    auto sim = makeSimulator (sampleRate, 64);
    runPeriod (*sim);
    runPeriod (*sim);
    render (*sim, silence (juce::roundToInt (0.2 * sampleRate)), 64);
    ASSERT_EQ (sim->getBypasser().getState(), SilenceCrossFadeBypasser::passing);

    sim->configuration = PlaybackConfiguration (sampleRate, 2, 2, 2048);
    sim->initialize();
    EXPECT_EQ (sim->getBypasser().getState(), SilenceCrossFadeBypasser::silent);
    EXPECT_GE (sim->getSignalPath().getMixer().getMicrophoneBuffers().getNumSamples(), 2048);

    // The scene is unchanged, yet the next frame goes through a rebuild.
    runPeriod (*sim);
    EXPECT_EQ (sim->getFrameManager().getNextFrame(), nullptr);
    // In 2048-sample blocks, the 9600-sample fade-in needs five blocks, 10240 samples.
    render (*sim, silence (juce::roundToInt (0.2 * sampleRate)), 2048);
    ASSERT_EQ (sim->getBypasser().getState(), SilenceCrossFadeBypasser::passing);

    auto in = silence (4096);
    in.setSample (0, 0, 1.0f);
    in.setSample (1, 0, 1.0f);
    const auto out = render (*sim, in, 2048);
    EXPECT_EQ (peakOf (out, 0).index, 192); // source on the axis: both capsules equally far
    EXPECT_EQ (peakOf (out, 1).index, 192);
}

// The audio thread never takes the set-up lock that the frame builds and the path's set-up hold: a
// render finishes while this thread holds the lock for all of it, a fresh frame included. The
// watchdog is far beyond any render time and only ends a hang.
TEST_F (RoomSimulatorFixture, RendersThroughAFrameChangeWhileAnotherThreadHoldsTheSetupLock)
{
    // The first frame is built before this thread takes the lock.
    auto sim = makeSimulator();
    placeSource ({1.0f, 4.0f, 1.5f}, {0.0f, -1.0f, 0.0f}, 0.25f);
    runPeriod (*sim);
    ASSERT_NE (sim->getFrameManager().getCurrentFrame(), nullptr);

    juce::AudioBuffer<float> ones (2, sampleRate);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (ones.getWritePointer (ch), 1.0f, sampleRate);
    juce::AudioBuffer<float> out;
    juce::WaitableEvent rendered;

    // This thread holds the set-up lock across the second placement, its build and the entire
    // one-second render on the other thread.
    sim->getSetupLock().enter();
    placeSource ({-1.0f, 4.0f, 1.5f}, {0.0f, -1.0f, 0.0f}, 0.25f);
    runPeriod (*sim); // the lock is recursive: this thread builds and hands over the next frame
    std::thread audio (
        [&]
        {
            out = render (*sim, ones);
            rendered.signal();
        });
    // The wait returns false after 60 s. The lock is released before the join, so a render that
    // did wait can still finish and the join cannot hang.
    const bool finished = rendered.wait (60000);
    sim->getSetupLock().exit();
    audio.join();

    EXPECT_TRUE (finished) << "the render waited for the set-up lock";
    // One second of constant input outlasts the 9600-sample fade-in, so the output must not be all
    // zero.
    EXPECT_GT (out.getMagnitude (0, sampleRate), 0.0f);
}

// A thread caught by the scheduler inside a bypass change holds the block lock for as long as it is
// kept off the processor: a block meanwhile is silent and never waits; the next one renders again.
TEST_F (RoomSimulatorFixture, ABlockThatFindsTheBlockLockHeldIsSilentAndNeverWaits)
{
    auto sim = makeSimulator();
    placeSource ({1.0f, 4.0f, 1.5f}, {0.0f, -1.0f, 0.0f}, 0.25f);
    runPeriod (*sim);
    juce::AudioBuffer<float> ones (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (ones.getWritePointer (ch), 1.0f, blockSize);
    // 48000 / 256 = 187 blocks, 47872 samples, well past the 9600-sample fade-in.
    for (int i = 0; i < sampleRate / blockSize; ++i) // past the fade-in
        render (*sim, ones);
    ASSERT_EQ (sim->getBypasser().getState(), SilenceCrossFadeBypasser::passing);

    juce::AudioBuffer<float> out;
    std::promise<void> rendered;
    auto done = rendered.get_future();
    // While this thread holds the block lock, the other thread's single block is expected to come
    // back silent.
    sim->getBlockLock().enter();
    std::thread audio (
        [&]
        {
            out = render (*sim, ones);
            rendered.set_value();
        });
    const bool finished = readyWithin (done, std::chrono::seconds (60));
    // Released before the join, so a block that did wait can still return.
    sim->getBlockLock().exit();
    audio.join();

    ASSERT_TRUE (finished) << "the block waited for the lock";
    EXPECT_EQ (out.getMagnitude (0, blockSize), 0.0f);
    // Once the lock is free, the next block renders sound again, and the skipped block has not
    // moved the bypasser out of passing.
    EXPECT_GT (render (*sim, ones).getMagnitude (0, blockSize), 0.0f);
    EXPECT_EQ (sim->getBypasser().getState(), SilenceCrossFadeBypasser::passing);
}
