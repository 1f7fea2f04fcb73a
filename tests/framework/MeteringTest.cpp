/*
 * Tests the metering path: peaks of an audio block are published into a LevelBroadcaster and read
 * on each tick by LevelListener meters that MeteringManager links to the broadcaster with the same
 * identifier. A broadcaster is active only while at least one listener is linked. Links end on
 * disconnect, on the listener's destruction, on removal of the broadcaster and on the manager's
 * destruction. Ticks are driven by calling timerCallback by hand. A last test checks that
 * PluginParameters delivers a signal only to listeners whose signal id matches, in order, and
 * counts each listener only once.
 */
#include "parameters/FourCC.h"
#include "framework/LevelListener.h"
#include "framework/MeteringManager.h"
#include "framework/PluginParameters.h"
#include "parameters/ZolPluginParameters.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
/** Keeps what the last tick saw; the timer itself is never started, ticks are called by hand. */
struct MeterDisplay : LevelListener
{
    explicit MeterDisplay (const juce::String& id) : LevelListener (id) {}
    void levelChanged() override
    {
        // This is read inside the tick, so it shows what this tick found even though the tick has
        // consumed the data by the time the test looks.
        newData = hasNewData();
        left = getLevelInDecibels (0);
        right = getLevelInDecibels (1);
    }
    bool newData = false;
    float left = 0.0f, right = 0.0f;
};

juce::AudioBuffer<float> blockOf (float left, float right)
{
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    // The peak sits in the middle of the block, with a smaller value of the other sign elsewhere.
    block.setSample (0, 31, left);
    block.setSample (0, 5, -0.5f * left);
    block.setSample (1, 40, right);
    block.setSample (1, 2, -0.5f * right);
    return block;
}
} // namespace

TEST (MeteringManager, BroadcasterIsActiveExactlyWhileAListenerIsLinked)
{
    MeteringManager manager;
    // The broadcaster is added before any listener, so every later connect can find it by
    // identifier.
    LevelBroadcaster output (ZOL::Metering::OutputLevel);
    manager.addBroadcaster (&output);

    auto first = std::make_unique<MeterDisplay> (ZOL::Metering::OutputLevel);
    auto second = std::make_unique<MeterDisplay> (ZOL::Metering::OutputLevel);
    // No broadcaster has this identifier, so connecting it links nothing.
    MeterDisplay other ("Othr");

    struct Step
    {
        const char* what;
        std::function<void()> action;
        bool active;
        int connected;
    };
    // The steps share the manager and both listeners, so each one starts from the state the one
    // before left; activity and the listener count are checked after every step.
    const Step steps[] = {
        {"no editor: inactive", [] {}, false, 0},
        {"a listener of another meter links nothing", [&] { manager.connectListener (&other); }, false, 0},
        {"first listener", [&] { manager.connectListener (first.get()); }, true, 1},
        {"second listener", [&] { manager.connectListener (second.get()); }, true, 2},
        {"first leaves, second still reads", [&] { manager.disconnectListener (first.get()); }, true, 1},
        {"leaving twice changes nothing", [&] { manager.disconnectListener (first.get()); }, true, 1},
        {"second is destroyed and leaves by itself", [&] { second.reset(); }, false, 0},
        {"first comes back", [&] { manager.connectListener (first.get()); }, true, 1},
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.action();
        EXPECT_EQ (output.isActive(), step.active);
        EXPECT_EQ (manager.getNumListeners(), step.connected);
    }
    EXPECT_EQ (other.getBroadcaster(), nullptr);
    EXPECT_EQ (first->getBroadcaster(), &output);
    EXPECT_EQ (first->getManager(), &manager);

    // The chain goes before the editor: its listener is unlinked and reads no new data from then on.
    output.publishPeaks (blockOf (0.5f, 0.5f), 64);
    manager.removeBroadcaster (&output);
    EXPECT_EQ (first->getBroadcaster(), nullptr);
    first->timerCallback();
    EXPECT_FALSE (first->newData);
    EXPECT_EQ (first->left, LevelListener::floorDecibels);
}

TEST (LevelListener, EachTickShowsTheLastMeasuredBlockOrTheFloor)
{
    MeteringManager manager;
    LevelBroadcaster output (ZOL::Metering::OutputLevel);
    manager.addBroadcaster (&output);
    MeterDisplay meter (ZOL::Metering::OutputLevel);
    manager.connectListener (&meter);

    struct Case
    {
        const char* what;
        bool publish;
        float left, right;
        bool newData;
        float leftDb, rightDb; // 20 log10 of the peak, never below -100
    };
    // Worked values: a peak of 0.5 gives 20 log10 0.5 ≈ -6.0206 dB, 2.0 gives +6.0206, 0.1 gives
    // -20 and 1e-4 gives -80, while 1e-6 would give -120 and is clamped to -100.
    const Case cases[] = {
        {"nothing processed yet", false, 0.0f, 0.0f, false, -100.0f, -100.0f},
        {"full scale and half", true, 1.0f, -0.5f, true, 0.0f, -6.0206f},
        {"no block since the last tick", false, 0.0f, 0.0f, false, -100.0f, -100.0f},
        {"above full scale and a tenth", true, 2.0f, 0.1f, true, 6.0206f, -20.0f},
        {"silence", true, 0.0f, 0.0f, true, -100.0f, -100.0f},
        {"below the floor", true, 1.0e-6f, -1.0e-4f, true, -100.0f, -80.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.publish)
            output.publishPeaks (blockOf (c.left, c.right), 64);
        // Each tick consumes what was published, so the broadcaster's newData reads 0 after every
        // tick and a tick with no new block falls back to the floor.
        meter.timerCallback();
        EXPECT_EQ (meter.newData, c.newData);
        EXPECT_NEAR (meter.left, c.leftDb, 1.0e-3);
        EXPECT_NEAR (meter.right, c.rightDb, 1.0e-3);
        EXPECT_EQ (output.newData.load(), 0);
    }

    // Without a reader the writer publishes nothing.
    manager.disconnectListener (&meter);
    output.publishPeaks (blockOf (0.25f, 0.25f), 64);
    EXPECT_EQ (output.newData.load(), 0);
    // Publishing while unlinked leaves the stored level at 1e-6, the left peak of the last block
    // published while linked, not 0.25.
    EXPECT_EQ (output.getLevel (0), 1.0e-6f);
}

TEST (MeteringManager, ListenerThatOutlivesItsManagerIsLeftUnconnected)
{
    MeterDisplay meter (ZOL::Metering::OutputLevel);
    LevelBroadcaster output (ZOL::Metering::OutputLevel);
    {
        MeteringManager manager;
        manager.addBroadcaster (&output);
        manager.connectListener (&meter);
        ASSERT_EQ (meter.getManager(), &manager);
    }
    // The manager is destroyed first, and both of the listener's links read null afterwards.
    EXPECT_EQ (meter.getManager(), nullptr);
    EXPECT_EQ (meter.getBroadcaster(), nullptr);
}

TEST (PluginParameters, SignalReachesEveryListenerAnsweringToItInOrder)
{
    struct Receiver : MeteringSignalListener
    {
        Receiver (juce::StringArray& l, juce::String n, int code) : log (l), name (n), id (code) {}
        void signalReceived() override { log.add (name); }
        int getSignalId() const override { return id; }
        juce::StringArray& log;
        juce::String name;
        int id;
    };

    PluginParameters set (nullptr, PluginParameters::defaultSlots);
    juce::StringArray log;
    const int detect = fourCC ("IODe");

    set.sendSignal (detect); // nothing registered yet: nothing happens
    EXPECT_TRUE (log.isEmpty());

    Receiver first (log, "first", detect), unrelated (log, "unrelated", fourCC ("Othr")),
        second (log, "second", detect);
    // first is added twice, yet it is called once per signal; delivery follows registration order
    // and skips unrelated, whose id differs.
    for (auto* r : {&first, &unrelated, &second, &first})
        set.addSignalListener (r);

    set.sendSignal (detect);
    EXPECT_EQ (log.joinIntoString (" "), "first second");

    log.clear();
    set.removeSignalListener (&first);
    set.sendSignal (detect);
    // After removal, only second answers.
    EXPECT_EQ (log.joinIntoString (" "), "second");
}
