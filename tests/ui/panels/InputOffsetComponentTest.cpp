/*
 * Tests for the input offset panel. They cover the delay fader's sine-shaped travel, prelisten
 * being allowed only while the module is on, the auto-detect button's request and blinking, hover
 * that writes nothing, and host gestures around fader moves. SignalEar counts the signals an
 * instance's set sends under one code. Press holds the mouse down on a slider for its lifetime.
 * click waits until a button's click has come through the message loop. store writes a parameter
 * and flushes queued notifications, so the panel shows the value before a test acts.
 */
#include "EditorFixture.h"
#include "HostEar.h"
#include "engine/InputOffsetDetector.h"
#include "parameters/FourCC.h"
#include "list/ListTestHelpers.h"
#include "ui/ZolInstanceControlsComponent.h"
#include "ui/panels/InputOffsetComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
/** Answers one signal code of an instance's set and counts what it hears. */
struct SignalEar : MeteringSignalListener
{
    SignalEar (PluginParameters& p, int code) : parameters (p), id (code)
    {
        // Registers on construction and unregisters on destruction, so the ear must not outlive
        // the parameter set.
        parameters.addSignalListener (this);
    }
    ~SignalEar() override { parameters.removeSignalListener (this); }
    void signalReceived() override { ++received; }
    // The set routes signals by this id. The auto-detect test relies on the detector's code
    // reaching one ear and not the other.
    int getSignalId() const override { return id; }

    PluginParameters& parameters;
    const int id;
    int received = 0;
};

/** The mouse held down on a slider's thumb for the object's life: the slider's drag. */
struct Press
{
    // mouseDown in the constructor and mouseUp in the destructor turn a scope into one slider
    // drag.
    explicit Press (juce::Slider& s) : slider (s) { slider.mouseDown (event()); }
    ~Press() { slider.mouseUp (event()); }

    juce::MouseEvent event() const
    {
        const auto at = slider.getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        // The event sits at the slider's centre, comes from the main mouse source, and carries a
        // click count of 1.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &slider, &slider, now, at, now, 1, false);
    }

    juce::Slider& slider;
};

struct ClickEar : juce::Button::Listener
{
    explicit ClickEar (juce::Button& b) : button (b) { button.addListener (this); }
    ~ClickEar() override { button.removeListener (this); }
    void buttonClicked (juce::Button*) override { ++clicks; }
    juce::Button& button;
    int clicks = 0;
};

class InputOffsetComponentTest : public EditorFixture
{
protected:
    InputOffsetComponent& panelOf (ZolUserInterface& editor)
    {
        return editor.getInstanceControls().getControls()->getModules().getInputOffset();
    }

    /** A click as the mouse makes it, delivered by the message loop. */
    static void click (juce::Button& button)
    {
        ClickEar ear (button);
        // JUCE's triggerClick posts the click rather than firing it at once, hence the wait that
        // follows.
        button.triggerClick();
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return ear.clicks > 0; }));
    }

    static void store (PluginParameters& set, const Parameter& descriptor, const juce::var& value)
    {
        set.setValue (descriptor, value, juce::sendNotification);
        // Flushing makes the panel refresh from the stored value before the test checks it.
        AsyncParameterListener::handlePendingChangesNow();
    }
};
} // namespace

TEST (DelayOffsetSlider, TheTravelIsSineShapedOverFifteenMilliseconds)
{
    // value = 15 * asin (2p - 1) / (pi / 2): the quarter points of the travel lie at sin (pi / 6) = 1/2.
    struct Case
    {
        double proportion, milliseconds;
    };
    for (const auto& c : {Case{0.0, -15.0}, Case{0.25, -5.0}, Case{0.5, 0.0}, Case{0.75, 5.0},
                          Case{1.0, 15.0}, Case{0.5 + 0.5 * std::sqrt (0.75), 10.0}})
    {
        // Worked case: at p = 0.25, 2p - 1 = -0.5 and asin gives -pi/6. Dividing by pi/2 gives
        // -1/3, and times 15 that is -5 ms.
        EXPECT_NEAR (InputOffsetComponent::DelayOffsetSlider::valueForProportion (c.proportion),
                     c.milliseconds, 1e-9)
            << c.proportion;
        EXPECT_NEAR (InputOffsetComponent::DelayOffsetSlider::proportionForValue (c.milliseconds),
                     c.proportion, 1e-9)
            << c.milliseconds;
    }
    // For 10 ms, asin(2p - 1) = pi/3, so 2p - 1 = sqrt(0.75) and p is about 0.9330.
    EXPECT_NEAR (InputOffsetComponent::DelayOffsetSlider::proportionForValue (10.0), 0.9330, 5e-5);
}

TEST_F (InputOffsetComponentTest, TheDelayFaderPlacesItsThumbOnTheSineScale)
{
    auto& editor = openEditor (addProcessor());
    auto& delay = panelOf (editor).getDelayFader();
    auto& gain = panelOf (editor).getGainFader();
    const double left = delay.getPositionOfValue (-15.0), right = delay.getPositionOfValue (15.0);
    // At least 50 pixels of travel keeps the proportions below meaningful at a 5e-4 tolerance.
    ASSERT_GT (right - left, 50.0);
    EXPECT_NEAR ((delay.getPositionOfValue (10.0) - left) / (right - left), 0.9330, 5e-4);
    EXPECT_NEAR ((delay.getPositionOfValue (-5.0) - left) / (right - left), 0.25, 5e-4);
    // The gain fader stays linear.
    EXPECT_NEAR ((gain.getPositionOfValue (10.0) - gain.getPositionOfValue (-20.0))
                     / (gain.getPositionOfValue (20.0) - gain.getPositionOfValue (-20.0)),
                 0.75, 5e-4);
}

TEST_F (InputOffsetComponentTest, PrelistenIsOnlyPossibleWhileTheModuleIsOn)
{
    auto& processor = addProcessor();
    auto& set = processor.getInstanceParameters();
    auto& editor = openEditor (processor);
    auto& panel = panelOf (editor);
    const int bypass = ZOL::InputOffset::Bypass.id, prelisten = ZOL::InputOffset::Prelisten.id;

    struct Case
    {
        const char* what;
        bool storedBypass, storedPrelisten;
        bool clickOnOff; // else PRELISTEN
        juce::Array<int> writes;
        bool bypassAfter, prelistenAfter;
    };
    for (const auto& c : {
             // Switching off while prelistening writes Prelisten before Bypass and ends with both
             // off.
             Case{"off while prelistening", false, true, true, {prelisten, bypass}, true, false},
             Case{"off without prelisten", false, false, true, {bypass}, true, false},
             Case{"on again", true, false, true, {bypass}, false, false},
             Case{"prelisten while on", false, false, false, {prelisten}, false, true},
             Case{"prelisten while off", true, false, false, {prelisten}, true, false},
         })
    {
        store (set, ZOL::InputOffset::Bypass, c.storedBypass);
        store (set, ZOL::InputOffset::Prelisten, c.storedPrelisten);
        // The on/off button mirrors the inverse of Bypass.
        ASSERT_EQ (panel.getOnOffButton().getToggleState(), !c.storedBypass) << c.what;
        ASSERT_EQ (panel.getPrelistenSwitch().getToggleState(), c.storedPrelisten) << c.what;

        WriteLog log (set, {&ZOL::InputOffset::Bypass, &ZOL::InputOffset::Prelisten});
        click (c.clickOnOff ? panel.getOnOffButton() : panel.getPrelistenSwitch());
        EXPECT_EQ (log.ids, c.writes) << c.what;
        EXPECT_EQ (set.getValue<bool> (ZOL::InputOffset::Bypass), c.bypassAfter) << c.what;
        EXPECT_EQ (set.getValue<bool> (ZOL::InputOffset::Prelisten), c.prelistenAfter) << c.what;
        EXPECT_EQ (panel.getPrelistenSwitch().getToggleState(), c.prelistenAfter) << c.what;
        EXPECT_EQ (panel.getOnOffButton().getToggleState(), !c.bypassAfter) << c.what;

        // The flush delivers the click's own writes back to the panel. The log must not grow from
        // that refresh.
        AsyncParameterListener::handlePendingChangesNow();
        EXPECT_EQ (log.ids, c.writes) << c.what << ": the refresh writes nothing back";
    }
}

TEST_F (InputOffsetComponentTest, AutoDetectAsksTheDetectorAndBlinksUntilTheOffsetsArrive)
{
    auto& processor = addProcessor();
    auto& set = processor.getInstanceParameters();
    auto& editor = openEditor (processor);
    auto& panel = panelOf (editor);
    auto& button = panel.getAutoDetectButton();
    SignalEar detector (set, InputOffsetDetector::signalId), meter (set, fourCC ("OLev"));

    // A click sends the detector's signal once and nothing under the other code.
    click (button);
    EXPECT_EQ (detector.received, 1);
    EXPECT_EQ (meter.received, 0);
    EXPECT_TRUE (button.getToggleState()) << "on at once";
    EXPECT_TRUE (button.isTimerRunning());

    // It blinks: off, then on again, by itself.
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return !button.getToggleState(); }));
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return button.getToggleState(); }));
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return !button.getToggleState(); }));

    // Asked again while blinking: the request goes out, the blinking goes on in its phase.
    click (button);
    EXPECT_EQ (detector.received, 2);
    EXPECT_TRUE (button.isTimerRunning());
    EXPECT_FALSE (button.getToggleState());

    // The detector writes its result from its own thread.
    WriteLog log (set, {&ZOL::InputOffset::GainOffsetLR, &ZOL::InputOffset::DelayOffsetLR});
    std::thread analysis (
        [&]
        {
            // Both offsets are written from a non-message thread, as the detector does.
            set.setValue (ZOL::InputOffset::GainOffsetLR, 3.5, juce::sendNotification);
            set.setValue (ZOL::InputOffset::DelayOffsetLR, -1.2, juce::sendNotification);
        });
    analysis.join();
    // The blinking stops once the results arrive, leaving the button off.
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return !button.isTimerRunning(); }));
    EXPECT_FALSE (button.getToggleState());
    EXPECT_DOUBLE_EQ (panel.getGainFader().getValue(), 3.5);
    EXPECT_NEAR (panel.getDelayFader().getValue(), -1.2, 1e-6);
    AsyncParameterListener::handlePendingChangesNow();
    // Only the thread's two writes appear. Showing them on the faders writes nothing back.
    EXPECT_EQ (log.ids,
               juce::Array<int> (ZOL::InputOffset::GainOffsetLR.id, ZOL::InputOffset::DelayOffsetLR.id))
        << "the faders show the result without writing it back";
}

TEST_F (InputOffsetComponentTest, MovingThePointerOverTheSwitchesWritesNothing)
{
    auto& processor = addProcessor();
    auto& set = processor.getInstanceParameters();
    auto& editor = openEditor (processor);
    auto& panel = panelOf (editor);
    // Starting the detector wait lets the test show that hovering leaves it running.
    click (panel.getAutoDetectButton());

    WriteLog log (set, {&ZOL::InputOffset::Bypass, &ZOL::InputOffset::Prelisten});
    // Each switch goes through over and normal twice, as a passing pointer makes it.
    for (auto* button : {&panel.getOnOffButton(), &panel.getPrelistenSwitch()})
        for (auto state : {juce::Button::buttonOver, juce::Button::buttonNormal, juce::Button::buttonOver,
                           juce::Button::buttonNormal})
            button->setState (state);
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_TRUE (log.ids.isEmpty());
    EXPECT_TRUE (panel.getAutoDetectButton().isTimerRunning()) << "the wait for the detector goes on";
}

TEST_F (InputOffsetComponentTest, FaderMovesReachTheHostInsideGestures)
{
    auto& processor = addProcessor();
    auto& set = processor.getInstanceParameters();
    auto& editor = openEditor (processor);
    auto& panel = panelOf (editor);
    auto& gain = panel.getGainFader();
    auto& delay = panel.getDelayFader();
    // HostEar records the gesture and value calls the processor makes to its host. take returns
    // them and clears the record.
    HostEar host (processor);

    // The host knows the gain offset as its parameter 0, the delay offset as 1.
    {
        // The Press scope makes both value changes one gesture: begin on the press, end on the
        // release.
        const Press drag (gain);
        gain.setValue (-3.5, juce::sendNotificationSync);
        gain.setValue (-3.6, juce::sendNotificationSync);
    }
    EXPECT_EQ (host.take(), "begin 0, value 0, value 0, end 0");
    EXPECT_NEAR (set.getValue<double> (ZOL::InputOffset::GainOffsetLR), -3.6, 1e-6);
    // The fader text shows one decimal and the "db" suffix.
    EXPECT_EQ (gain.getTextFromValue (gain.getValue()), "-3.6db");

    // A change outside a drag is a gesture of its own.
    delay.setValue (2.5, juce::sendNotificationSync);
    EXPECT_EQ (host.take(), "begin 1, value 1, end 1");
    EXPECT_NEAR (set.getValue<double> (ZOL::InputOffset::DelayOffsetLR), 2.5, 1e-6);

    // Host automation moves the faders and is not written back.
    set.setValue (ZOL::InputOffset::GainOffsetLR, 7.0, juce::sendNotification);
    // The host's own record of the automation write is discarded, so only writes made by the panel
    // would show.
    host.take();
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_DOUBLE_EQ (gain.getValue(), 7.0);
    // The flush moves the fader to 7.0, but nothing reaches the host from that.
    EXPECT_EQ (host.take(), "");
}
