#include "EditorFixture.h"
#include "WriteCounter.h"
#include "scene/MicrophoneArray.h"
#include "scene/SoundSourceArray.h"
#include "ui/panels/MicrophoneSetupComponent.h"
#include "ui/panels/SoundSourceSetupComponent.h"
#include "ui/stage/StageComponent.h"

#include <gtest/gtest.h>

namespace
{
juce::var arrayAt (int technique, float x, float y, float angleX, float angleY)
{
    MicrophoneArray array;
    array.techniqueId = technique;
    array.position = {x, y, 2.5f};
    array.direction = {angleX, angleY, 0.0f};
    return array.toVar();
}

juce::var sourceAt (float x, float y)
{
    SoundSourceArray array;
    array.loadFromVar ({});
    array.position = {x, y, 1.5f};
    return array.toVar();
}

juce::MouseEvent mouseOn (juce::Component& c)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> at (50.0f, 50.0f);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, now, at, now, 1, false);
}

using QueuedEditTest = EditorFixture;
} // namespace

// Controls that move many times before the message loop runs queue their edit, which reads the controls
// when it runs. A switch away and back in between shows the other set in the controls: the edit is then
// made with the values it was made with in the set it was aimed at, or not at all; it never writes what
// the controls showed of the other set.
TEST_F (QueuedEditTest, ASwitchAwayAndBackBeforeTheLoopRunsNeverWritesTheOtherSetsValues)
{
    constexpr int ebs = 5, ab60 = 2, ortf = 9;
    auto& own = addProcessor (1);
    auto& other = addProcessor (4);
    auto& one = groupParameters (1);
    auto& four = groupParameters (4);
    one.setValue (ZOL::Microphone::Setup, arrayAt (ebs, 1.0f, 2.0f, 0.0f, 1.0f), juce::sendNotification);
    four.setValue (ZOL::Microphone::Setup, arrayAt (ab60, -2.0f, 1.0f, -1.0f, 0.0f), juce::sendNotification);
    one.setValue (ZOL::UserInterface::Zoom, 20, juce::sendNotification);
    four.setValue (ZOL::UserInterface::Zoom, 40, juce::sendNotification);
    instanceOf (own).getParameters().setValue (ZOL::SoundSource::Setup, sourceAt (1.0f, 3.0f),
                                               juce::sendNotification);
    instanceOf (other).getParameters().setValue (ZOL::SoundSource::Setup, sourceAt (-3.0f, 2.0f),
                                                 juce::sendNotification);
    auto& editor = openEditor (own);
    editor.setSize (1350, 800);
    auto& microphones = editor.getGroupControls().getMicrophoneSetup();
    auto& speaker = editor.getInstanceControls().getControls()->getModules().getSoundSourceSetup();
    juce::Component& stage = editor.getStagePanel();
    auto& groups = editor.getGroupManager();

    const auto viaGroupButtons = [&groups]
    {
        groups.selectGroup (4);
        groups.selectGroup (1);
    };
    // The speaker panel follows its own instance, whose group the host or the list may change.
    const auto viaInstanceGroup = [&own]
    {
        setGroup (own, 4);
        setGroup (own, 1);
    };
    const auto bar = [] (juce::Slider& slider, double value)
    { return [&slider, value] { slider.setValue (value, juce::sendNotificationSync); }; };

    struct Case
    {
        const char* what;
        PluginParameters& aimed;
        const Parameter& descriptor;
        std::function<void()> edit;
        std::function<void()> switchAwayAndBack;
        // What the aimed set holds when the edit was made as the user made it.
        std::function<bool (const juce::var&)> made;
    };
    const auto arrayX = [] (float x)
    {
        return [x] (const juce::var& v)
        {
            MicrophoneArray a;
            a.loadFromVar (v);
            return std::abs (a.position.x - x) < 1.0e-4f;
        };
    };
    const auto arrayAngle = [] (const juce::var& v)
    {
        MicrophoneArray a;
        a.loadFromVar (v);
        return std::abs (a.direction.x - 1.0f) < 1.0e-3f;
    };
    const auto sourceX = [] (const juce::var& v)
    {
        SoundSourceArray a;
        a.loadFromVar (v);
        return std::abs (a.position.x - 4.0f) < 1.0e-4f;
    };
    auto& micBars = microphones.getPositionControls();
    auto& speakerBars = speaker.getPositionControls();
    auto& ownSet = instanceOf (own).getParameters();
    const Case cases[] = {
        {"MIC SETUP X bar", one, ZOL::Microphone::Setup, bar (micBars.xSlider, 4.0), viaGroupButtons,
         arrayX (4.0f)},
        {"MIC SETUP Y bar", one, ZOL::Microphone::Setup, bar (micBars.ySlider, 5.0), viaGroupButtons,
         [] (const juce::var& v)
         {
             MicrophoneArray a;
             a.loadFromVar (v);
             return std::abs (a.position.y - 5.0f) < 1.0e-4f;
         }},
        {"MIC SETUP height bar", one, ZOL::Microphone::Setup, bar (micBars.heightSlider, 4.0),
         viaGroupButtons,
         [] (const juce::var& v)
         {
             MicrophoneArray a;
             a.loadFromVar (v);
             return std::abs (a.position.z - 4.0f) < 1.0e-4f;
         }},
        {"MIC SETUP angle bar", one, ZOL::Microphone::Setup, bar (micBars.angleSlider, 90.0), viaGroupButtons,
         arrayAngle},
        {"MIC SETUP technique", one, ZOL::Microphone::Setup,
         [&]
         {
             auto& chooser = microphones.getChooser();
             chooser.menuItemChosen (chooser.techniqueIds.indexOf (ortf) + 1);
         },
         viaGroupButtons,
         [ortf] (const juce::var& v)
         {
             MicrophoneArray a;
             a.loadFromVar (v);
             return a.techniqueId == ortf;
         }},
        {"stage wheel zoom", one, ZOL::UserInterface::Zoom,
         [&]
         {
             juce::MouseWheelDetails wheel{};
             wheel.deltaY = 0.1f;
             stage.mouseWheelMove (mouseOn (stage), wheel);
         },
         viaGroupButtons, [] (const juce::var& v) { return (int) v == 25; }},
        {"SPEAKER SETUP X bar", ownSet, ZOL::SoundSource::Setup, bar (speakerBars.xSlider, 4.0),
         viaInstanceGroup, sourceX},
    };

    for (const auto& c : cases)
    {
        AsyncParameterListener::handlePendingChangesNow();
        ASSERT_TRUE (dispatchMessagesPostedSoFar());
        ASSERT_EQ (groups.getSelectedGroup(), 1);
        const auto aimedBefore = c.aimed.getValue<juce::var> (c.descriptor);
        const auto fourBefore = four.getValue<juce::var> (c.descriptor);
        const auto otherBefore = instanceOf (other).getParameters().getValue<juce::var> (c.descriptor);
        WriteCounter aimedWrites (c.aimed, {c.descriptor.id});

        c.edit();
        c.switchAwayAndBack();
        // The moment the message loop delivers what was queued.
        ASSERT_TRUE (dispatchMessagesPostedSoFar());
        AsyncParameterListener::handlePendingChangesNow();

        const auto aimedAfter = c.aimed.getValue<juce::var> (c.descriptor);
        // A switch stores the view it leaves (the stage's zoom) without an edit: values are compared.
        const bool dropped = aimedAfter.equalsWithSameType (aimedBefore);
        EXPECT_TRUE (dropped || c.made (aimedAfter))
            << c.what << ": " << aimedWrites.calls
            << " writes gave neither the edit nor what was stored: " << aimedAfter.toString() << " was "
            << aimedBefore.toString();
        EXPECT_TRUE (four.getValue<juce::var> (c.descriptor).equalsWithSameType (fourBefore)) << c.what;
        EXPECT_TRUE (instanceOf (other)
                         .getParameters()
                         .getValue<juce::var> (c.descriptor)
                         .equalsWithSameType (otherBefore))
            << c.what;

        // Put back, so that every case starts from distinct values in both sets.
        c.aimed.setValue (c.descriptor, aimedBefore, juce::sendNotification);
    }
}
