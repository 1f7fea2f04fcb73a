/*
 * Tests the group mixer panel inside an opened editor. They check that its strips follow the
 * stored channel count and values, and that each fader, knob or button move writes the whole mixer
 * with only that channel changed. They also check that a group switch refreshes the panel without
 * writing, and that a fader reaches the rendered audio. The fixture helpers write or read the
 * group's mixer parameters and then flush the asynchronous parameter listener, so the panel has
 * caught up before the test inspects it. Every check therefore follows a write-then-flush order.
 */
#include "ImpulseResponse.h"
#include "EditorFixture.h"
#include "framework/CallbackListener.h"
#include "scene/MicrophoneMixerParameters.h"
#include "scene/MicrophoneSetup.h"
#include "ui/panels/MicrophoneMixerComponent.h"
#include "ui/panels/ZolGlobalControlsComponent.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Lets GoogleTest print a channel as gain, pan and S/M flags, so a failed comparison of channel
// vectors shows readable values rather than raw bytes.
static void PrintTo (const MixerChannelParameters& c, std::ostream* os)
{
    *os << "{" << c.gainDb << " dB, pan " << c.pan << (c.solo ? ", S" : "") << (c.mute ? ", M" : "") << "}";
}

namespace
{
// Technique ids passed to MicrophoneSetup::forId. In these tests Decca Tree yields three channels
// and EBS yields two.
constexpr int deccaTree = 1, ebs = 5;

/** Counts the writes of the mixer of one set. */
struct MixerWrites : CallbackListener
{
    // Reacts only to writes of the mixer parameter. It registers on the set here and unregisters
    // in the destructor, so the set must outlive the counter. The tests read and reset its calls
    // count.
    explicit MixerWrites (PluginParameters& p)
        : CallbackListener ({ZOL::MicrophoneMixer::Parameters.id}), set (p)
    {
        set.addListener (this);
    }
    ~MixerWrites() override { set.getChangeBroadcaster().removeListener (this); }
    PluginParameters& set;
};

class MicrophoneMixerComponentTest : public EditorFixture
{
protected:
    // The mixer panel belongs to the editor's group controls, so it always shows whichever group
    // is selected.
    static MicrophoneMixerComponent& mixerOf (ZolUserInterface& editor)
    {
        return editor.getGroupControls().getMixer();
    }

    // Builds a mixer that holds only the given channels, so an empty vector stores zero channels.
    // The flush makes the panel rebuild its strips before the call returns.
    static void writeMixer (int group, const std::vector<MixerChannelParameters>& channels)
    {
        MicrophoneMixerParameters mixer;
        for (const auto& channel : channels)
            mixer.channels.add (channel);
        mixer.writeToPluginParameters (groupParameters (group), juce::sendNotification);
        AsyncParameterListener::handlePendingChangesNow();
    }

    /** The mixer a technique chosen in the editor leaves: its own channel count and gains. */
    static void chooseTechnique (int group, int technique)
    {
        // Starts from the stored mixer so that setupMixer sees the current channels, as it would
        // when a technique is picked in the editor.
        MicrophoneMixerParameters mixer;
        mixer.readFromPluginParameters (groupParameters (group));
        MicrophoneSetup::forId (technique).setupMixer (mixer);
        mixer.writeToPluginParameters (groupParameters (group), juce::sendNotification);
        AsyncParameterListener::handlePendingChangesNow();
    }

    // Reads the group's mixer back as a plain vector so tests can compare it whole against
    // distinctChannels, including the untouched channels.
    static std::vector<MixerChannelParameters> stored (int group)
    {
        MicrophoneMixerParameters mixer;
        mixer.readFromPluginParameters (groupParameters (group));
        // Clearing anySoloed makes equality cover only what the parameters hold; otherwise a
        // soloed channel elsewhere could make an unchanged channel compare unequal.
        for (auto& channel : mixer.channels)
            channel.anySoloed = false; // not stored
        return {mixer.channels.begin(), mixer.channels.end()};
    }

    /** The energy of each output channel of the instance's response to an impulse, over half a
        second. Message thread, as the frames arrive there in these tests. */
    static std::pair<double, double> responseEnergy (ZolAudioProcessor& processor)
    {
        // The sum of squared samples per channel. Each product is taken in double, so a sample of
        // 0.5 adds 0.25 without float rounding piling up over half a second.
        const auto response = impulseResponse (processor);
        double energy[2] = {};
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < response.getNumSamples(); ++i)
                energy[c] += response.getSample (c, i) * (double) response.getSample (c, i);
        return {energy[0], energy[1]};
    }

    /** Three channels that differ in every field, each value one the controls show exactly. */
    static std::vector<MixerChannelParameters> distinctChannels()
    {
        // The first channel is muted, the third is soloed at 2.5 dB, and the pans 0, 0.25 and 1
        // show on the knob as -100, -50 and 100.
        return {{-3.5f, 0.0f, false, true, false},
                {-6.0f, 0.25f, false, false, false},
                {2.5f, 1.0f, true, false, false}};
    }
};
} // namespace

TEST_F (MicrophoneMixerComponentTest, StripsComeAndGoWithTheChannelCountAndShowTheChannels)
{
    // The default window places the mixer at y 426, 240 wide; the strip positions checked below
    // are relative to this panel.
    auto& editor = openEditor (addProcessor());
    auto& mixer = mixerOf (editor);
    ASSERT_EQ (mixer.getBounds(), juce::Rectangle<int> (0, 426, 240, 292));

    writeMixer (1, {});
    EXPECT_EQ (mixer.getNumStrips(), 0);

    // Strips are 60 wide and centred in the 240 wide panel: two strips start at (240 - 120) / 2 =
    // 60.
    chooseTechnique (1, ebs);
    ASSERT_EQ (mixer.getNumStrips(), 2);
    auto* first = mixer.getStrip (0);
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (60, 26, 60, 266));
    EXPECT_EQ (mixer.getStrip (1)->getBounds(), juce::Rectangle<int> (120, 26, 60, 266));

    // Three strips start at (240 - 180) / 2 = 30. The first strip keeps its object and only moves.
    chooseTechnique (1, deccaTree);
    ASSERT_EQ (mixer.getNumStrips(), 3);
    EXPECT_EQ (mixer.getStrip (0), first) << "a strip that stays is only refreshed";
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (30, 26, 60, 266));
    // The Decca Tree's own gains: 0 dB on the outer channels and -6 dB on the centre one.
    for (auto [strip, gain] : {std::pair{0, 0.0}, {1, -6.0}, {2, 0.0}})
        EXPECT_DOUBLE_EQ (mixer.getStrip (strip)->getGainFader().getValue(), gain) << strip;

    // The strip's controls in a column strip 60 x 266.
    EXPECT_EQ (first->getSoloButton().getBounds(), juce::Rectangle<int> (5, 4, 29, 29));
    EXPECT_EQ (first->getMuteButton().getBounds(), juce::Rectangle<int> (30, 4, 29, 29));
    EXPECT_EQ (first->getPanKnob().getBounds(), juce::Rectangle<int> (0, 31, 60, 60));
    EXPECT_EQ (first->getGainFader().getBounds(), juce::Rectangle<int> (0, 94, 60, 169));

    writeMixer (1, distinctChannels());
    for (int i = 0; i < 3; ++i)
    {
        const auto expected = distinctChannels()[(size_t) i];
        auto& strip = *mixer.getStrip (i);
        EXPECT_DOUBLE_EQ (strip.getGainFader().getValue(), expected.gainDb) << i;
        // The knob shows pan 0..1 as -100..100, so pan 0.25 reads (0.25 - 0.5) * 200 = -50.
        EXPECT_DOUBLE_EQ (strip.getPanKnob().getValue(), (expected.pan - 0.5) * 200.0) << i;
        EXPECT_EQ (strip.getSoloButton().getToggleState(), expected.solo) << i;
        EXPECT_EQ (strip.getMuteButton().getToggleState(), expected.mute) << i;
    }
    // The fader's text shows one decimal and a lowercase "db" suffix.
    EXPECT_EQ (mixer.getStrip (0)->getGainFader().getTextFromValue (-3.5), "-3.5db");

    // Shrinking from three strips to two drops the last strip and keeps the first object.
    chooseTechnique (1, ebs);
    EXPECT_EQ (mixer.getNumStrips(), 2);
    EXPECT_EQ (mixer.getStrip (0), first);
}

TEST_F (MicrophoneMixerComponentTest, EveryMoveWritesAllChannelsWithTheOthersUnchanged)
{
    auto& editor = openEditor (addProcessor());
    auto& mixer = mixerOf (editor);
    MixerWrites writes (groupParameters (1));

    struct Case
    {
        const char* what;
        int strip;
        std::function<void (MixerChannelComponent&)> move;
        std::function<void (MixerChannelParameters&)> expected;
    };
    // sendNotificationSync makes the panel's listener run inside setValue, so the write has
    // happened by the next line.
    const auto setTo = [] (juce::Slider& s, double v) { s.setValue (v, juce::sendNotificationSync); };
    const auto doubleClick = [] (juce::Slider& s)
    { s.setValue (s.getDoubleClickReturnValue(), juce::sendNotificationSync); };
    // Each case moves one control and edits the expected copy of its channel. The fader clamps 30
    // to its top of 12 dB, the knob maps 50 to pan 50 / 200 + 0.5 = 0.75, and a double-click
    // returns 0 dB or centre pan 0.5.
    const Case cases[] = {
        {"fader to -20", 1, [&] (auto& s) { setTo (s.getGainFader(), -20.0); },
         [] (auto& c) { c.gainDb = -20.0f; }},
        {"fader above its top", 0, [&] (auto& s) { setTo (s.getGainFader(), 30.0); },
         [] (auto& c) { c.gainDb = 12.0f; }},
        {"fader double-click", 2, [&] (auto& s) { doubleClick (s.getGainFader()); },
         [] (auto& c) { c.gainDb = 0.0f; }},
        {"knob full left", 2, [&] (auto& s) { setTo (s.getPanKnob(), -100.0); },
         [] (auto& c) { c.pan = 0.0f; }},
        {"knob full right", 0, [&] (auto& s) { setTo (s.getPanKnob(), 100.0); },
         [] (auto& c) { c.pan = 1.0f; }},
        {"knob half right", 1, [&] (auto& s) { setTo (s.getPanKnob(), 50.0); },
         [] (auto& c) { c.pan = 0.75f; }},
        {"knob double-click", 0, [&] (auto& s) { doubleClick (s.getPanKnob()); },
         [] (auto& c) { c.pan = 0.5f; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from the same stored mixer. The counter is zeroed after that write so
        // it counts only the move.
        writeMixer (1, distinctChannels());
        writes.calls = 0;

        c.move (*mixer.getStrip (c.strip));
        auto expected = distinctChannels();
        c.expected (expected[(size_t) c.strip]);
        // Comparing the whole vector proves that the other two channels are written back unchanged
        // alongside the moved one.
        EXPECT_EQ (stored (1), expected);
        EXPECT_EQ (writes.calls, 1);

        // The poll that follows shows the written values and writes nothing back.
        AsyncParameterListener::handlePendingChangesNow();
        EXPECT_EQ (writes.calls, 1);
    }
}

TEST_F (MicrophoneMixerComponentTest, SoloAndMuteToggleOnEveryClickAndWriteTheirChannel)
{
    auto& editor = openEditor (addProcessor());
    auto& mixer = mixerOf (editor);
    writeMixer (1, distinctChannels());

    const auto click = [] (juce::Button& button)
    {
        // triggerClick posts its click as a message, so the loop must run before the write exists.
        // The flush then brings the button's shown state back from the stored value.
        button.triggerClick();
        dispatchMessagesPostedSoFar();
        AsyncParameterListener::handlePendingChangesNow();
    };
    // Solo off and on, mute off and on: each click flips the one field and leaves the rest.
    for (auto [strip, solo] : {std::pair{1, true}, {2, true}, {2, false}, {0, false}})
    {
        SCOPED_TRACE (juce::String (strip) + (solo ? " S" : " M"));
        auto expected = distinctChannels();
        auto& channel = expected[(size_t) strip];
        // A reference into the expected copy, so flipping it below updates the vector that is
        // compared with what is stored.
        auto& field = solo ? channel.solo : channel.mute;
        auto& button =
            solo ? mixer.getStrip (strip)->getSoloButton() : mixer.getStrip (strip)->getMuteButton();
        const bool before = field;

        click (button);
        field = !before;
        EXPECT_EQ (stored (1), expected);
        EXPECT_EQ (button.getToggleState(), !before);

        click (button);
        field = before;
        EXPECT_EQ (stored (1), expected);
        EXPECT_EQ (button.getToggleState(), before);
    }
}

TEST_F (MicrophoneMixerComponentTest, AGroupSwitchShowsTheNewGroupsChannelsAtOnceWithoutWriting)
{
    auto& own = addProcessor (1);
    addProcessor (4);
    // Group 1 holds two default channels and group 4 holds the three distinct ones, so the switch
    // below must change the strip count from 2 to 3.
    writeMixer (1, {MixerChannelParameters::Default, MixerChannelParameters::Default});
    writeMixer (4, distinctChannels());
    auto& editor = openEditor (own);
    auto& mixer = mixerOf (editor);
    ASSERT_EQ (mixer.getNumStrips(), 2);
    // Counters are made after the editor opens, so they catch only writes caused by the switch or
    // by later moves.
    MixerWrites writesToOne (groupParameters (1)), writesToFour (groupParameters (4));

    // The strips already show group 4's values right after selectGroup, before any flush.
    editor.getGroupManager().selectGroup (4);
    ASSERT_EQ (mixer.getNumStrips(), 3);
    EXPECT_DOUBLE_EQ (mixer.getStrip (2)->getGainFader().getValue(), 2.5);
    EXPECT_TRUE (mixer.getStrip (2)->getSoloButton().getToggleState());
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_EQ (writesToOne.calls + writesToFour.calls, 0);

    // Moves now edit the shown group.
    mixer.getStrip (0)->getGainFader().setValue (-1.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (stored (4)[0].gainDb, -1.0f);
    EXPECT_EQ (writesToOne.calls, 0);
}

TEST_F (MicrophoneMixerComponentTest, PullingTheLeftCapsulesFaderDownSilencesTheLeftOutputTheGroupRenders)
{
    auto& own = addProcessor (2);
    // Preparing at 48 kHz with 256-sample blocks lets the instance render, which gives its group
    // capsules and mixer channels.
    own.prepareToPlay (48000.0, 256);
    auto& editor = openEditor (own);
    auto& mixer = mixerOf (editor);
    // The group's first render gives its two capsules their channels, the left one panned left.
    ASSERT_TRUE (dispatchMessagesUntil (
        [&]
        {
            AsyncParameterListener::handlePendingChangesNow();
            // Waits until the render has set up two channels and the first channel's pan is full
            // left (knob -100, pan 0).
            return mixer.getNumStrips() == 2 && mixer.getStrip (0)->getPanKnob().getValue() == -100.0;
        }));
    std::pair<double, double> before;
    ASSERT_TRUE (dispatchMessagesUntil (
        [&]
        {
            before = responseEnergy (own);
            // Both outputs must carry energy first; otherwise the silencing check below would pass
            // trivially.
            return before.first > 1.0e-6 && before.second > 1.0e-6;
        }));

    // A fader value of -100 is below the fader's range seen elsewhere, so the panel stores its
    // lowest gain.
    mixer.getStrip (0)->getGainFader().setValue (-100.0, juce::sendNotificationSync);
    std::pair<double, double> after;
    EXPECT_TRUE (dispatchMessagesUntil (
        [&]
        {
            after = responseEnergy (own);
            // The left energy must drop by a factor of a million, that is 60 dB.
            return after.first < before.first * 1.0e-6;
        }))
        << "left " << before.first << " -> " << after.first;
    // The right output must keep at least half its energy, so the fader move is shown to act only
    // on its own channel.
    EXPECT_GT (after.second, before.second * 0.5) << "the right capsule's channel plays on";
}
