/*
 * Checks how the plug-in's five automatable parameters face the host: their order and metadata,
 * the mapping between the host's normalised 0..1 values and the plain values the parameter set
 * keeps, and text display and parsing. It also checks which writes the host is told of. A
 * HostRecorder attached to a fresh processor records every callback the host would get. The later
 * tests run host writes from threads other than the message thread, against stores and restores of
 * the set. They check that such a write takes no lock, reaches the set only through
 * applyPendingHostWrites, and that each parameter's plain and normalised halves always belong to
 * one write. StorePause uses the parameterStoreHook to freeze one thread at a chosen store point.
 */
#include "VarText.h"
#include "framework/AutomatableParameter.h"
#include "framework/CallbackListener.h"
#include "framework/PluginParameters.h"
#include "processor/ZolAudioProcessor.h"
#include "parameters/ZolPluginParameters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <utility>

namespace
{
// A range as the host maps it: plain = minimum + (maximum - minimum) × n^(1/skew).
struct Range
{
    double minimum, maximum, skew;
};

// Ranges and skews written out here, not taken from the descriptors under test.
const Range offsetRangeGain{-20.0, 20.0, 1.0}, offsetRangeDelay{-15.0, 15.0, 1.0},
    levelRange{-100.0, 12.0, (double) 2.2f};

double plainOf (const Range& r, double n)
{
    n = juce::jlimit (0.0, 1.0, n);
    return r.minimum + (r.maximum - r.minimum) * std::pow (n, 1.0 / r.skew);
}

// Inverse of plainOf, clamped so plain values outside the range give 0 or 1 rather than a NaN from
// a negative base. For -6 dB on the level range: (94 / 112)^2.2 ≈ 0.68015.
float normalisedOf (const Range& r, double plain)
{
    const auto b = juce::jlimit (0.0, 1.0, (plain - r.minimum) / (r.maximum - r.minimum));
    return (float) std::pow (b, r.skew);
}

// What the host's wrapper hears, in order.
struct HostRecorder : public juce::AudioProcessorListener
{
    // Records the index and the value rounded to four decimals, so tests compare against
    // juce::String (x, 4).
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.add ("value " + juce::String (index) + " " + juce::String (value, 4));
    }
    // Only changes of state the host cannot see as a parameter are recorded; other change details
    // are ignored.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            events.add ("project changed");
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.add ("begin " + juce::String (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.add ("end " + juce::String (index));
    }
    juce::StringArray events;
};

// Each test gets a new processor with the recorder attached, so events and values start from the
// defaults.
struct AutomatableParameterTest : public ::testing::Test
{
    void SetUp() override
    {
        processor.reset (ZolAudioProcessor::createInstance());
        processor->addListener (&host);
    }
    void TearDown() override { processor->removeListener (&host); }

    PluginParameters& set() { return processor->getInstanceParameters(); }
    // Dereferenced without a check: the descriptor must be one of the five automatable parameters.
    AutomatableParameter& param (const Parameter& d) { return *set().getAutomatableParameter (d); }

    std::unique_ptr<ZolAudioProcessor> processor;
    HostRecorder host;
};
} // namespace

TEST_F (AutomatableParameterTest, HostSeesFiveParametersInHostOrder)
{
    struct Row
    {
        const char* id;
        const char* name;
        const char* label;
        float defaultValue;
    };
    // Row i must be host index i. The three level defaults are 0 dB normalised on the level range,
    // and the offsets default to their middle, 0.
    const Row rows[] = {
        {"GoLR", "GainOffset LR", "db", 0.5f},
        {"DoLR", "DelayOffset LR", "ms", 0.5f},
        {"DSLe", "DirectSignal Level", "db", 0.7793281f},
        {"ERLe", "Early Reflections Level", "db", 0.7793281f},
        {"PiOG", "Output Gain", "db", 0.7793281f},
    };

    const auto& published = processor->getParameters();
    ASSERT_EQ (published.size(), 5);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (rows[i].id);
        auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (published[i]);
        ASSERT_NE (p, nullptr);
        // The index equals the position in getParameters, which the host relies on for automation
        // data.
        EXPECT_EQ (p->getParameterIndex(), i);
        EXPECT_EQ (p->getParameterID(), rows[i].id);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getName (100), rows[i].name);
        EXPECT_EQ (p->getLabel(), rows[i].label);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FLOAT_EQ (p->getDefaultValue(), rows[i].defaultValue);
        EXPECT_FLOAT_EQ (p->getValue(), rows[i].defaultValue);
    }

    auto& gain = param (ZOL::PluginInstance::OutputGain);
    // getName truncates to the length asked for; zero and negative lengths give an empty name.
    EXPECT_EQ (gain.getName (5), "Outpu");
    EXPECT_EQ (gain.getName (0), "");
    EXPECT_EQ (gain.getName (-1), "");
}

TEST_F (AutomatableParameterTest, HostValuesMapToPlainValuesClamped)
{
    struct Case
    {
        const Parameter* descriptor;
        Range range;
        float n;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The last three cases lie outside 0..1: the plain value is taken at the clamped end and the
    // normalised value is clamped too. Worked: gain offset at 0.25 gives -20 + 40 × 0.25 = -10,
    // and delay offset at 0.8 gives -15 + 30 × 0.8 = 9.
    const Case cases[] = {
        {&ZOL::PluginInstance::OutputGain, levelRange, 0.0f},
        {&ZOL::PluginInstance::OutputGain, levelRange, 1.0f},
        {&ZOL::RoomSimulator::DirectSignalLevel, levelRange, 0.5f}, // about -18.27 dB
        {&ZOL::RoomSimulator::EarlyReflectionsLevel, levelRange, 0.9f},
        {&ZOL::InputOffset::GainOffsetLR, offsetRangeGain, 0.25f},   // -10
        {&ZOL::InputOffset::DelayOffsetLR, offsetRangeDelay, 0.25f}, // -7.5
        {&ZOL::InputOffset::DelayOffsetLR, offsetRangeDelay, 0.8f},
        {&ZOL::PluginInstance::OutputGain, levelRange, 1.5f},
        {&ZOL::PluginInstance::OutputGain, levelRange, -0.5f},
        {&ZOL::InputOffset::GainOffsetLR, offsetRangeGain, -3.0f},
    };
    // Pins the worked -18.27 so that a wrong skew in plainOf cannot hide behind an equally wrong
    // expectation.
    EXPECT_NEAR (plainOf (levelRange, 0.5), -18.27, 0.01);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.descriptor->name + " at " + juce::String (c.n));
        auto& p = param (*c.descriptor);
        // A host write made on the message thread: the checks right after it show the plain value
        // stored in the set at once.
        p.setValue (c.n);
        EXPECT_NEAR (set().getValue<double> (*c.descriptor), plainOf (c.range, c.n), 1.0e-9);
        EXPECT_FLOAT_EQ (p.getValue(), juce::jlimit (0.0f, 1.0f, c.n));

        // A NaN from the host changes nothing.
        p.setValue (nan);
        // The value from the valid write before must survive, so neither half may have been
        // touched by the NaN.
        EXPECT_NEAR (set().getValue<double> (*c.descriptor), plainOf (c.range, c.n), 1.0e-9);
        EXPECT_FALSE (std::isnan (p.getValue()));
    }
}

TEST_F (AutomatableParameterTest, StoredValuesReachTheHostNormalisedAndClamped)
{
    struct Case
    {
        juce::var stored;
        double plainKept; // what the set keeps after clamping
        float expected;
    };
    // NaN, a string and a void var are stored as 0.0, whose normalised value is the 0 dB default;
    // plain values outside the range are clamped before normalising.
    const Case levelCases[] = {
        {-6.0, -6.0, 0.68015f}, // ((94 / 112) ^ 2.2)
        {12.0, 12.0, 1.0f},
        {-100.0, -100.0, 0.0f},
        {-150.0, -100.0, 0.0f}, // below the range: no NaN
        {50.0, 12.0, 1.0f},
        {std::numeric_limits<double>::quiet_NaN(), 0.0, 0.7793281f},
        {"not a number", 0.0, 0.7793281f},
        {juce::var(), 0.0, 0.7793281f},
    };

    const auto& d = ZOL::RoomSimulator::DirectSignalLevel;
    for (const auto& c : levelCases)
    {
        SCOPED_TRACE (varText (c.stored));
        set().setValue (d, c.stored, juce::sendNotification);
        EXPECT_NEAR (param (d).getValue(), c.expected, 1.0e-5);
        // Checks the same value against the formula, so the hand-written constants above cannot
        // drift from the range.
        EXPECT_NEAR (param (d).getValue(), normalisedOf (levelRange, c.plainKept), 1.0e-6);
        // The set keeps the clamped plain value, not the one written.
        EXPECT_EQ (set().getValue<double> (d), c.plainKept);
    }
}

TEST_F (AutomatableParameterTest, TextsHaveOneDecimalAndParseBack)
{
    auto& offset = param (ZOL::InputOffset::GainOffsetLR);
    auto& delay = param (ZOL::InputOffset::DelayOffsetLR);
    auto& level = param (ZOL::PluginInstance::OutputGain);

    struct TextCase
    {
        AutomatableParameter* p;
        float n;
        const char* text;
    };
    // One decimal, rounded from the plain value. The offset at 0.50625 is 0.25 and shows as "0.3";
    // at 0.4999 it is -0.004 and keeps its sign as "-0.0". The level at 0.25 is about -40.35,
    // shown as "-40.4"; the delay at 0.9 is 12.0.
    const TextCase texts[] = {
        {&offset, 0.5f, "0.0"},     {&offset, 1.0f, "20.0"},   {&offset, 0.25f, "-10.0"},
        {&delay, 0.25f, "-7.5"},    {&level, 0.0f, "-100.0"},  {&level, 1.0f, "12.0"},
        {&offset, 0.4999f, "-0.0"}, {&offset, 0.5001f, "0.0"}, {&offset, 0.50625f, "0.3"},
        {&offset, 2.0f, "20.0"},    {&delay, 0.9f, "12.0"},    {&level, 0.25f, "-40.4"},
    };
    for (const auto& c : texts)
        EXPECT_EQ (c.p->getText (c.n, 2), c.text) << c.p->getName (100) << " at " << c.n;

    struct ParseCase
    {
        AutomatableParameter* p;
        Range range;
        const char* text;
        double plain;
    };
    // Parsing skips leading blanks and stacked plus signs and stops at a comma, so "6,5" is 6.
    // Unit text is ignored, so "db" on a delay still parses. Text with no digits gives 0, and
    // out-of-range text is clamped.
    const ParseCase parses[] = {
        {&level, levelRange, "-6 db", -6.0},
        {&level, levelRange, "+6", 6.0},
        {&level, levelRange, "6.0 db", 6.0},
        {&level, levelRange, "6,5", 6.0},
        {&level, levelRange, " \t-6db", -6.0},
        {&level, levelRange, "+ +3.5 db", 3.5},
        {&level, levelRange, "no digits", 0.0},
        {&level, levelRange, "", 0.0},
        {&level, levelRange, "db", 0.0},
        {&level, levelRange, "-250 db", -100.0},
        {&offset, offsetRangeGain, "no digits", 0.0},
        {&offset, offsetRangeGain, "-10 db", -10.0},
        {&delay, offsetRangeDelay, "7.5 ms", 7.5},
        {&delay, offsetRangeDelay, "7.5 db", 7.5},
    };
    for (const auto& c : parses)
        EXPECT_FLOAT_EQ (c.p->getValueForText (c.text), normalisedOf (c.range, c.plain))
            << "\"" << c.text << "\"";
}

TEST_F (AutomatableParameterTest, HostIsToldOfEveryChangeItDidNotMake)
{
    const auto& gain = ZOL::InputOffset::GainOffsetLR;
    const auto& level = ZOL::RoomSimulator::DirectSignalLevel;

    // A write from inside the plug-in (preset, detection): told once, not again when nothing moved.
    set().setValue (gain, 10.0, juce::sendNotification);
    set().setValue (gain, 10.0, juce::sendNotification);
    // A host write: the host knows already.
    param (gain).setValue (0.25f);
    // The host's own write is stored but not echoed back to it, so it adds no event to the
    // expected list.
    EXPECT_EQ (set().getValue<double> (gain), -10.0);
    // A restored block.
    {
        // A block holding a count of one followed by the id and value of one parameter, read back
        // with notifyAll as a restore would.
        juce::MemoryOutputStream out;
        out.writeInt (1);
        out.writeInt (level.id);
        juce::var (-6.0).writeToStream (out);
        juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
        set().readValuesFromStream (in, ParameterSaver::notifyAll);
    }
    // The editor: a value the host cannot see marks the project changed; a slider drag is a gesture.
    set().setValueFromEditor (ZOL::InputOffset::Bypass, true);
    set().beginChangeGesture (level);
    // Within the gesture each write is reported as a value change, at 0 dB and then at 12 dB
    // (normalised 1).
    param (level).setValueUnnormalizedNotifyingHost (0.0);
    param (level).setValueUnnormalizedNotifyingHost (12.0);
    set().endChangeGesture (level);

    // The gain offset at 10 gives (10 + 20) / 40 = 0.75, reported once although written twice. The
    // restored level is host index 2. The bypass, which the host cannot see, is reported as
    // "project changed".
    const juce::StringArray expected{
        "value 0 " + juce::String (0.75f, 4),
        "value 2 " + juce::String (normalisedOf (levelRange, -6.0), 4),
        "project changed",
        "begin 2",
        "value 2 " + juce::String (normalisedOf (levelRange, 0.0), 4),
        "value 2 " + juce::String (1.0f, 4),
        "end 2",
    };
    EXPECT_EQ (host.events, expected);
    EXPECT_TRUE (set().getValue<bool> (ZOL::InputOffset::Bypass));
    EXPECT_EQ (set().getValue<double> (level), 12.0);
}

TEST_F (AutomatableParameterTest, RenderThreadWritesTakeNoLockAndArriveOnTheMessageThread)
{
    const auto& gain = ZOL::InputOffset::GainOffsetLR;
    juce::WaitableEvent lockHeld, releaseLock, renderDone;
    // Lets the holder block only on its first call, so later notifications for that parameter pass
    // straight through.
    bool blockOnce = true;

    // A listener called by a block read, which holds the set's write lock throughout.
    CallbackListener holder ({ZOL::PluginInstance::Name.id},
                             [&]
                             {
                                 // Runs inside the block read while the write lock is held; it
                                 // signals the test and then waits, keeping the lock until
                                 // releaseLock.
                                 if (std::exchange (blockOnce, false))
                                 {
                                     lockHeld.signal();
                                     releaseLock.wait (-1);
                                 }
                             });

    // The block read calls every listener once on its own thread; only message-thread calls count here.
    int gainCalls = 0;
    // Catches a gain notification that arrives off the message thread after the blocking read has
    // passed it, i.e. one caused by the render write.
    bool gainCalledOffTheMessageThreadAfterRead = false;
    std::atomic<bool> readDone{false};
    CallbackListener gainListener ({gain.id},
                                   [&]
                                   {
                                       if (juce::MessageManager::existsAndIsCurrentThread())
                                           ++gainCalls;
                                       else if (readDone)
                                           gainCalledOffTheMessageThreadAfterRead = true;
                                   });
    set().addListener (&gainListener);
    set().addListener (&holder); // after the gain listener, so that the read blocks once that was called

    // The restore thread ends up holding the set's write lock inside the holder listener until the
    // test lets it go.
    std::thread restore (
        [&]
        {
            juce::MemoryInputStream in ("\0\0\0\0", 4, false);
            set().readValuesFromStream (in, ParameterSaver::notifyAll);
        });
    // From here on the write lock is held.
    ASSERT_TRUE (lockHeld.wait (-1));
    readDone = true; // the gain listener was called before the blocking one

    float seen = -1.0f;
    auto& p = param (gain);
    // Plays the render thread: it writes while the lock is held and reads the normalised value
    // back at once.
    std::thread render (
        [&]
        {
            p.setValue (0.25f);
            seen = p.getValue();
            renderDone.signal();
        });

    // A render thread that waited for the lock would still be waiting when the lock is let go.
    const bool returnedWhileLocked = renderDone.wait (10000);
    // Lets the restore finish, whether or not the render thread returned, so neither join below
    // can hang.
    releaseLock.signal();
    render.join();
    restore.join();

    EXPECT_TRUE (returnedWhileLocked);
    EXPECT_FLOAT_EQ (seen, 0.25f);
    // The render write is pending only: the set still holds the 0 the restore left.
    EXPECT_EQ (set().getValue<double> (gain), 0.0); // not stored by the render thread
    EXPECT_EQ (gainCalls, 0);
    EXPECT_FALSE (gainCalledOffTheMessageThreadAfterRead);

    set().applyPendingHostWrites();
    // Normalised 0.25 on the offset range is -10, stored now on the message thread with one
    // notification.
    EXPECT_EQ (set().getValue<double> (gain), -10.0);
    EXPECT_EQ (gainCalls, 1);
    // No event is sent back to the host for a write the host made itself.
    EXPECT_TRUE (host.events.isEmpty()); // the host made this write itself

    set().applyPendingHostWrites();
    // A second apply finds nothing pending, so no second notification.
    EXPECT_EQ (gainCalls, 1);
}

namespace
{
/** Holds the first thread that reaches one store point while the test lets another thread act, and notes
    when that other one waits for the held one. */
struct StorePause
{
    // Only one StorePause may exist at a time: the hook reaches it through the static instance,
    // and the destructor clears the hook.
    explicit StorePause (ParameterStorePoint point) : held (point)
    {
        instance = this;
        parameterStoreHook = [] (ParameterStorePoint reached) { instance->arrive (reached); };
    }
    ~StorePause() { parameterStoreHook = nullptr; }

    // Called at every store point from any thread. A thread that starts waiting for a host write
    // releases otherWaits, so the test sees that the other thread is blocked.
    void arrive (ParameterStorePoint point)
    {
        if (point == ParameterStorePoint::storeWaitsForHostWrite)
            otherWaits.signal();
        // armed.exchange makes only the first arrival at the held point stop; later arrivals, and
        // the thread resumed, go straight on.
        if (point != held || !armed.exchange (false))
            return;
        reached.signal();
        resume.wait (-1);
    }

    static inline StorePause* instance = nullptr;
    const ParameterStorePoint held;
    std::atomic<bool> armed{true};
    juce::WaitableEvent reached, resume, otherWaits;
};
} // namespace

TEST_F (AutomatableParameterTest, AHostWriteAndAStoreHeldHalfwayForEachOtherEndInOneValue)
{
    const auto& level = ZOL::PluginInstance::OutputGain;
    auto& p = param (level);
    // Made on threads other than the message thread, as a render thread makes them.
    const auto hostWrite = [&p] (float value) { return [&p, value] { p.setValue (value); }; };
    const auto store = [this] { set().applyPendingHostWrites(); };
    // A store without notification that writes -50 dB straight into the set, as a restore does.
    const auto restore = [this, &level] { set().setValue (level, -50.0, juce::dontSendNotification); };

    struct Case
    {
        const char* name;
        ParameterStorePoint point;
        std::function<void()> held;    // held at the point
        std::function<void()> landing; // done, or as far as it goes, while the other is held
        double heard;                  // the plain value in force once both are done
    };
    // heard is the plain value in force once both threads finish. A host write that lands during a
    // store wins. A stored value held halfway is stored again over a write that came between its
    // halves. A store that meets a host write halfway waits for it and then wins.
    const Case cases[] = {
        {"a host write lands while the set stores the last one", ParameterStorePoint::hostWriteRead, store,
         hostWrite (0.7f), p.denormalise (0.7f)},
        // The stored value is stored again over the write that came between its halves.
        {"a host write lands between a stored value's halves", ParameterStorePoint::storedValueHalfway,
         restore, hostWrite (0.7f), -50.0},
        // The stored value waits for the host write to end, and comes after it.
        {"a value is stored while a host write is between its halves", ParameterStorePoint::hostWriteHalfway,
         hostWrite (0.7f), restore, -50.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Joined at once, so this write is pending before the case starts and the held store has
        // something to read.
        std::thread (hostWrite (0.3f)).join(); // a render thread's write, left for the set's timer
        bool heldThere = false, landed = false;
        {
            // Scoped so that the hook is removed before the checks below, which call store
            // functions again.
            StorePause pause (c.point);
            std::thread held (c.held);
            heldThere = pause.reached.wait (120000);
            // The landing task either finishes or blocks waiting for the held thread; either way
            // otherWaits is signalled, by this thread or by the hook.
            std::thread landing (
                [&]
                {
                    c.landing();
                    pause.otherWaits.signal();
                });
            // Only waited for if the held thread really stopped, so a failed hold does not cost a
            // second timeout.
            landed = heldThere && pause.otherWaits.wait (120000);
            // Resumes the held thread in every case, so both joins return even when the checks
            // below fail.
            pause.resume.signal();
            held.join();
            landing.join();
        }
        ASSERT_TRUE (heldThere);
        ASSERT_TRUE (landed);

        EXPECT_EQ (p.getPlainValue(), c.heard);
        // Both halves must come from the same write; a mix of two writes fails here.
        EXPECT_EQ (p.getValue(), p.normalise (c.heard));
        set().applyPendingHostWrites();
        // After the pending host write is applied, the set agrees with the value in force.
        EXPECT_EQ (set().getValue<double> (level), c.heard);
    }
}

TEST_F (AutomatableParameterTest, HostWritesBesideTheSetsStoresAreNeverUndone)
{
    const auto& level = ZOL::PluginInstance::OutputGain;
    auto& p = param (level);
    // Many writes, to give the store thread a great many chances to fall between the two halves of
    // one.
    constexpr int writes = 200000;

    std::atomic<bool> done{false};
    std::atomic<int> undone{0};
    std::thread render (
        [&]
        {
            for (int i = 0; i < writes; ++i)
            {
                // 97 values cycling through 0..1 in steps of 1/96, so consecutive writes differ
                // and an overwritten half shows.
                const auto value = (float) (i % 97) / 96.0f;
                p.setValue (value);
                // Only this thread writes the value: both halves are still this write's.
                if (p.getPlainValue() != p.denormalise (value) || p.getValue() != value)
                    ++undone;
            }
            done = true;
        });
    std::thread store (
        [&]
        {
            // Applies pending writes in a loop for as long as the writer runs, meeting its writes
            // at all points.
            while (!done)
                set().applyPendingHostWrites();
        });
    render.join();
    store.join();
    set().applyPendingHostWrites();

    EXPECT_EQ (undone.load(), 0);
    // Once the writer stops and a last apply runs, the set holds the host's final value.
    EXPECT_EQ (set().getValue<double> (level), p.getPlainValue());
}

TEST_F (AutomatableParameterTest, HostWritesStoresAndRestoresReleasedTogetherEndInOneValue)
{
    const auto& level = ZOL::PluginInstance::OutputGain;
    auto& p = param (level);
    // Three threads, one per party, each act once per round.
    constexpr int rounds = 20000, parties = 3;
    const auto hostValue = [] (int round) { return (float) (round % 97) / 96.0f; };
    // Restore values from -50 to -38 dB, all inside the level range and never landing on the host
    // values' plain values by design of the check.
    const auto restored = [] (int round) { return -50.0 + (round % 13); };

    // Each round releases a host write, a store and a restore at once; the host write starts a little
    // later each round, so that over the rounds it meets the restore at every point of it.
    std::atomic<int> released{-1}, finished{0};
    // lead scales the spin delay before the action; only the host write has lead 1, so its start
    // shifts by round % 64 spins.
    const auto takePart = [&] (int lead, std::function<void (int)> act)
    {
        return std::thread (
            [&released, &finished, lead, act]
            {
                for (int round = 0; round < rounds; ++round)
                {
                    // Waits until the main thread releases this round, so the three actions of a
                    // round start together.
                    while (released.load() < round)
                        std::this_thread::yield();
                    // Volatile stops the empty loop from being optimised away, so the delay really
                    // happens.
                    for (volatile int spin = (round * lead) % 64; spin > 0; spin = spin - 1)
                    {
                    }
                    act (round);
                    finished.fetch_add (1);
                }
            });
    };
    // The host write, the store and the restore, in that order of parties.
    std::thread threads[] = {
        takePart (1, [&] (int round) { p.setValue (hostValue (round)); }),
        takePart (0, [&] (int) { set().applyPendingHostWrites(); }),
        takePart (0,
                  [&] (int round) { set().setValue (level, restored (round), juce::dontSendNotification); }),
    };

    int mixed = 0, apart = 0;
    juce::String firstMixed;
    for (int round = 0; round < rounds; ++round)
    {
        released = round;
        // A round ends when all three parties have finished it: 3 × (round + 1) finishes in all.
        while (finished.load() < parties * (round + 1))
            std::this_thread::yield();

        // The halves of one write: the host's or the restore's, whichever came last.
        const auto plain = p.getPlainValue();
        const auto normalised = p.getValue();
        // The round is consistent when plain and normalised both come from the host write or both
        // from the restore; anything else counts as mixed, and the first one is described.
        const bool hosts = plain == p.denormalise (hostValue (round)) && normalised == hostValue (round);
        const bool restores = plain == restored (round) && normalised == p.normalise (restored (round));
        if (!hosts && !restores && mixed++ == 0)
            firstMixed << "round " << round << ": plain " << plain << " beside normalised " << normalised
                       << " (host wrote " << hostValue (round) << ", restored " << restored (round) << ")";

        set().applyPendingHostWrites();
        // Checks after the apply that the set holds the plain value then in force.
        if (set().getValue<double> (level) != plain)
            ++apart;
    }
    for (auto& t : threads)
        t.join();

    // Both must be zero for all 20000 rounds.
    EXPECT_EQ (mixed, 0) << firstMixed;
    EXPECT_EQ (apart, 0) << "rounds whose set held another value than the one in force";
}
