/*
 * Tests the direct-signal, early-reflection and output modules of one instance against its
 * parameter set and a listening host. Each test builds the modules through the fixture and drives
 * their faders and switches with made-up mouse events, clicks or typed text. It then handles
 * pending parameter changes and dispatches the message loop, and checks what the set holds and
 * what HostEar recorded. Host traffic is read as a compact string such as "begin 2, value 2, end
 * 2". A takeCompact call drains what was heard, so tests call it once to drop earlier traffic. The
 * meter tests feed the processor sine blocks and tick the level updater by hand.
 */
#include "AssertionCatcher.h"
#include "EditorFixture.h"
#include "HostEar.h"
#include "framework/CallbackListener.h"
#include "scene/RoomSimulatorSetup.h"
#include "scene/SoundSourceArray.h"
#include "ui/panels/DirectSignalControls.h"
#include "ui/panels/EarlyReflectionControls.h"
#include "ui/panels/OutputControls.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The host indices of the faders' parameters.
constexpr int directSignalIndex = 2, earlyReflectionsIndex = 3, outputGainIndex = 4;

// Builds a mouse event with c as both event and originating component, no modifiers and zero
// pressure and tilt. The drag flag is set only when position differs from downAt, so every event
// of a double click counts as undragged.
juce::MouseEvent mouseOn (juce::Component& c, juce::Point<float> position, juce::Point<float> downAt,
                          int clicks)
{
    // One timestamp serves as both event time and mouse-down time.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f,
                             0.0f, 0.0f, 0.0f, &c, &c, now, downAt, now, clicks, position != downAt);
}

/** A user's drag of a fader: down on its track, three moves upward, up. */
void drag (juce::Slider& fader)
{
    // Every event of the drag is measured from the centre of the fader.
    const auto from = fader.getLocalBounds().getCentre().toFloat();
    fader.mouseDown (mouseOn (fader, from, from, 1));
    // Negative dy is upward on screen, so each move is 10 pixels further up than the last.
    for (float dy : {-10.0f, -20.0f, -30.0f})
        fader.mouseDrag (mouseOn (fader, from.translated (0.0f, dy), from, 1));
    // The release comes at the last drag point, so it adds no movement of its own.
    fader.mouseUp (mouseOn (fader, from.translated (0.0f, -30.0f), from, 1));
}

// Down, double click and up all carry a click count of 2 at one point; the test below expects this
// to bring a fader back to 0.
void doubleClick (juce::Slider& fader)
{
    const auto at = fader.getLocalBounds().getCentre().toFloat();
    fader.mouseDown (mouseOn (fader, at, at, 2));
    fader.mouseDoubleClick (mouseOn (fader, at, at, 2));
    fader.mouseUp (mouseOn (fader, at, at, 2));
}

/** A value typed into a fader's text box. */
void type (juce::Slider& fader, const juce::String& text)
{
    // Each Label child of the fader, its text box, gets the text with a synchronous notification,
    // so the fader has reacted before this returns.
    for (auto* child : fader.getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            box->setText (text, juce::sendNotificationSync);
}

/** The three modules of one instance at the widths of the module strip. */
struct Modules
{
    // All three modules are built on the context's own instance, so they read and write one
    // parameter set.
    explicit Modules (EditorContext& context)
        : direct (context, context.getOwnInstance()), early (context, context.getOwnInstance()),
          output (context, context.getOwnInstance())
    {
        // Each module gets its strip width and the shared height of 203, so its children are laid
        // out before any mouse event.
        direct.setSize (114, 203);
        early.setSize (100, 203);
        output.setSize (96, 203);
    }

    DirectSignalControls direct;
    EarlyReflectionControls early;
    OutputControls output;
};

using SignalModulesTest = EditorFixture;
} // namespace

// A level stored by the host or a preset must show on the fader without the fader sending it back.
TEST_F (SignalModulesTest, AFaderShowsALevelTheHostOrAPresetWroteAndWritesNothingBack)
{
    auto& processor = addProcessor();
    auto& set = processor.getInstanceParameters();
    Modules modules (contextFor (processor));
    HostEar host (processor);
    struct Case
    {
        const Parameter& descriptor;
        juce::Slider& fader;
    };
    for (const auto& c : {Case{ZOL::RoomSimulator::DirectSignalLevel, modules.direct.getLevelFader()},
                          Case{ZOL::RoomSimulator::EarlyReflectionsLevel, modules.early.getLevelFader()},
                          Case{ZOL::PluginInstance::OutputGain, modules.output.getGainFader()}})
    {
        set.setValue (c.descriptor, 3.14159, juce::sendNotification);
        // Drops whatever the setValue itself made the host hear; only traffic raised by the
        // fader's update counts below.
        host.takeCompact();
        // Handles the queued change, dispatches anything that posted, then handles changes those
        // messages raised in turn.
        AsyncParameterListener::handlePendingChangesNow();
        ASSERT_TRUE (dispatchMessagesPostedSoFar());
        AsyncParameterListener::handlePendingChangesNow();

        // The fader shows one decimal and a "db" suffix: 3.14159 reads "3.1db".
        EXPECT_EQ (c.fader.getTextFromValue (c.fader.getValue()), "3.1db") << c.descriptor.name;
        EXPECT_EQ (host.takeCompact(), "") << c.descriptor.name << ": the host heard a write";
        // An exact match proves the stored value was not replaced by the shown, rounded 3.1.
        EXPECT_EQ (set.getValue<double> (c.descriptor), 3.14159) << c.descriptor.name;
    }
}

// Each user action on a fader must reach the host as one begin, value, end bracket under the
// parameter's host index.
TEST_F (SignalModulesTest, ADragADoubleClickOrATypedValueIsOneGestureTheHostHears)
{
    auto& processor = addProcessor();
    auto& set = processor.getInstanceParameters();
    Modules modules (contextFor (processor));
    HostEar host (processor);
    struct Case
    {
        const Parameter& descriptor;
        juce::Slider& fader;
        int index;
    };
    for (const auto& c :
         {Case{ZOL::RoomSimulator::DirectSignalLevel, modules.direct.getLevelFader(), directSignalIndex},
          Case{ZOL::RoomSimulator::EarlyReflectionsLevel, modules.early.getLevelFader(),
               earlyReflectionsIndex},
          Case{ZOL::PluginInstance::OutputGain, modules.output.getGainFader(), outputGainIndex}})
    {
        const auto n = juce::String (c.index);
        // Starting at -20 makes both the upward drag and the double-click reset to 0 visible
        // changes.
        set.setValue (c.descriptor, -20.0, juce::sendNotification);
        AsyncParameterListener::handlePendingChangesNow();
        host.takeCompact();

        drag (c.fader);
        ASSERT_TRUE (dispatchMessagesPostedSoFar());
        // For the output gain, index 4, this reads "begin 4, value 4, end 4".
        EXPECT_EQ (host.takeCompact(), "begin " + n + ", value " + n + ", end " + n) << c.descriptor.name;
        EXPECT_GT (set.getValue<double> (c.descriptor), -20.0) << c.descriptor.name << ": an upward drag";
        // The host path carries the value as a normalised float.
        EXPECT_NEAR (set.getValue<double> (c.descriptor), c.fader.getValue(), 1.0e-4) << c.descriptor.name;

        doubleClick (c.fader);
        ASSERT_TRUE (dispatchMessagesPostedSoFar());
        EXPECT_EQ (host.takeCompact(), "begin " + n + ", value " + n + ", end " + n) << c.descriptor.name;
        EXPECT_NEAR (set.getValue<double> (c.descriptor), 0.0, 1.0e-4) << c.descriptor.name;

        type (c.fader, "-7.5");
        ASSERT_TRUE (dispatchMessagesPostedSoFar());
        EXPECT_EQ (host.takeCompact(), "begin " + n + ", value " + n + ", end " + n) << c.descriptor.name;
        EXPECT_NEAR (set.getValue<double> (c.descriptor), -7.5, 1.0e-4) << c.descriptor.name;
    }
}

// A switch must clear only its own flag, starting from the set-up stored now rather than the one
// it last saw.
TEST_F (SignalModulesTest, ASwitchChangesOnlyItsOwnFlagOfWhatIsStoredNow)
{
    auto& processor = addProcessor();
    auto& set = processor.getInstanceParameters();
    Modules modules (contextFor (processor));
    struct Case
    {
        juce::Button& button;
        bool RoomSimulatorSetup::*flag;
    };
    for (const auto& c :
         {Case{modules.direct.getOnOffButton(), &RoomSimulatorSetup::directSignalOn},
          Case{modules.direct.getPositionSwitch(), &RoomSimulatorSetup::directSignalPositioning},
          Case{modules.early.getOnOffButton(), &RoomSimulatorSetup::earlyReflectionsOn}})
    {
        // The modules saw everything on; then the stage or a preset stored another set-up, unseen yet.
        RoomSimulatorSetup seen;
        // A default RoomSimulatorSetup has every flag on, and this write is handled, so the button
        // shows on.
        set.setValue (ZOL::RoomSimulator::Setup, seen.toVar(), juce::sendNotification);
        AsyncParameterListener::handlePendingChangesNow();
        ASSERT_TRUE (c.button.getToggleState());
        RoomSimulatorSetup stored;
        // The unseen set-up turns every flag off except this case's own and changes
        // reverbSetupValue, so any field rebuilt from the seen copy would differ from expected.
        stored.directSignalOn = stored.directSignalPositioning = stored.earlyReflectionsOn = false;
        stored.*c.flag = true;
        stored.reverbSetupValue = 2.5;
        set.setValue (ZOL::RoomSimulator::Setup, stored.toVar(), juce::dontSendNotification);

        // The click turns the shown on state off. For the position switch, stored {off, on, off,
        // 2.5} must become {off, off, off, 2.5}.
        c.button.triggerClick();
        ASSERT_TRUE (dispatchMessagesPostedSoFar());

        auto expected = stored;
        expected.*c.flag = false;
        RoomSimulatorSetup written;
        written.readFromPluginParameters (set);
        EXPECT_EQ (written, expected);
    }
}

// The diffuse switch must toggle RemoveTransients on each click and never write the room set-up.
TEST_F (SignalModulesTest, DiffuseWritesItsOwnValueEachClickAndLeavesTheSetUp)
{
    auto& processor = addProcessor();
    auto& set = processor.getInstanceParameters();
    Modules modules (contextFor (processor));
    CallbackListener setupWrites ({ZOL::RoomSimulator::Setup.id});
    set.addListener (&setupWrites);
    juce::Array<bool> written;
    // Records the stored value at each notification, so the order of writes is checked as well as
    // their count.
    CallbackListener diffuseWrites (
        {ZOL::RoomSimulator::RemoveTransients.id},
        [&] { written.add (set.getValue<bool> (ZOL::RoomSimulator::RemoveTransients)); });
    set.addListener (&diffuseWrites);

    for (int i = 0; i < 2; ++i)
    {
        modules.early.getDiffuseSwitch().triggerClick();
        ASSERT_TRUE (dispatchMessagesPostedSoFar());
    }
    // Two clicks from the default give true and then false.
    EXPECT_EQ (written, (juce::Array<bool>{true, false}));
    EXPECT_EQ (setupWrites.calls, 0);
    // Both listeners are removed before they go out of scope at the end of the test.
    set.getChangeBroadcaster().removeListener (&setupWrites);
    set.getChangeBroadcaster().removeListener (&diffuseWrites);
}

// The meters must show, per channel, the peak in decibels of the last block processed, and fall to
// -100 when no block came since the last tick.
TEST_F (SignalModulesTest, TheMetersShowThePeakOfTheLastBlockTheInstanceProcessed)
{
    auto& processor = addProcessor();
    // The 48 kHz rate matches the sine formula in the block lambda below.
    processor.prepareToPlay (48000.0, 256);
    // Off to one side, so that the two channels carry different levels.
    SoundSourceArray aside;
    // One cardioid source moved off centre to x -6, so the room's output differs between left and
    // right.
    aside.makeSingleSoundSource (Directivity::Cardioid);
    aside.position = {-6.0f, 2.0f, 1.5f};
    processor.getInstanceParameters().setValue (ZOL::SoundSource::Setup, aside.toVar(),
                                                juce::sendNotification);
    Modules modules (contextFor (processor));
    auto& updater = modules.output.getLevelUpdater();
    // The test ticks by hand: a tick of the timer between a block and the check would take the block.
    updater.stopTimer();
    auto& left = modules.output.getLeftMeter();
    auto& right = modules.output.getRightMeter();
    // The updater must have a broadcaster, or its ticks only darken the meters, as the last test
    // shows.
    ASSERT_NE (updater.getBroadcaster(), nullptr) << "linked to the instance's output level";

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    int start = 0;
    // Fills both channels with a 440 Hz sine at amplitude 0.5. start carries the sample index
    // across blocks, so the phase runs on unbroken. The processor writes its output back into the
    // same buffer, which is what the checks read.
    const auto processToneBlock = [&]
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++start)
        {
            const auto s =
                (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * start / 48000.0));
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, s);
        }
        processor.processBlock (buffer, midi);
    };
    // Peak to decibels: a peak of 0.5 gives about -6.02 dB.
    const auto decibels = [] (float peak) { return 20.0 * std::log10 ((double) peak); };

    // The room's path may take a few blocks before the tone comes out.
    ASSERT_TRUE (dispatchMessagesUntil (
        [&]
        {
            // Each attempt processes one block and then ticks, so the meters hold that block's
            // peak. The loop ends once both channels pass 0.01, which is -40 dB, and differ by
            // more than 0.5 dB, so a meter that read the wrong channel would fail.
            processToneBlock();
            updater.timerCallback();
            const auto l = buffer.getMagnitude (0, 0, buffer.getNumSamples()),
                       r = buffer.getMagnitude (1, 0, buffer.getNumSamples());
            return l > 0.01f && r > 0.01f && std::abs (decibels (l) - decibels (r)) > 0.5;
        }));
    // The buffer still holds the last block's output, so its peaks are what the meters must show,
    // within 1e-3 dB.
    EXPECT_NEAR (left.getLevel(), decibels (buffer.getMagnitude (0, 0, buffer.getNumSamples())), 1.0e-3);
    EXPECT_NEAR (right.getLevel(), decibels (buffer.getMagnitude (1, 0, buffer.getNumSamples())), 1.0e-3);

    // A second tick with no block in between finds nothing new and sets both meters to the -100
    // floor.
    updater.timerCallback();
    EXPECT_EQ (left.getLevel(), -100.0) << "no block since the last tick";
    EXPECT_EQ (right.getLevel(), -100.0);
}

// An updater with no output level linked must still darken both meters on a tick, here from -3
// down to -100.
TEST_F (SignalModulesTest, MetersWithoutAnOutputLevelToReadStayDark)
{
    LevelMeterComponent left, right;
    left.setLevel (-3.0);
    right.setLevel (-3.0);
    OutputControls::LevelUpdater unlinked (left, right);
    unlinked.timerCallback();
    EXPECT_EQ (left.getLevel(), -100.0);
    EXPECT_EQ (right.getLevel(), -100.0);
}
