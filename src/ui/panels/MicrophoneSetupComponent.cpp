/*
 * Runs the MIC SETUP panel of the selected group: a technique chooser above bars for x, y, height
 * and angle. The binding watches the group's microphone setup and room. handleParameterChange
 * loads the array, sets the bars' ranges again when the room changes, and shows position, angle
 * and technique without notification. User choices and moves go through binding.post, so
 * techniqueChosen and positionMoved run later on the message loop and write back through the
 * binding.
 */
#include "ui/panels/MicrophoneSetupComponent.h"
#include "geometry/DirectionAngle.h"
#include "parameters/ZolPluginParameters.h"
#include "rooms/ZolRooms.h"
#include "scene/MicrophoneMixerParameters.h"
#include "scene/MicrophoneSetup.h"
#include "ui/theme/ZolDrawMethods.h"

#include <cmath>

namespace
{
constexpr int margin = 5, reservedBelow = 48, listMinimum = 120, descriptionHeight = 68, compactHeight = 30,
              barsGap = 4;
// Step of the x, y and height bars.
constexpr double positionInterval = 0.1;
} // namespace

MicrophoneSetupComponent::MicrophoneSetupComponent (EditorContext& context)
    : juce::Component ("MicrophoneSetupComponent"),
      binding (context, ParameterBinding::Target::selectedGroup(),
               {&ZOL::Microphone::Setup, &ZOL::Room::RoomID}, [this] { handleParameterChange(); })
{
    // The handlers are posted through the binding, so the write happens on a later pass of the
    // message loop rather than inside the widget's own callback.
    chooser.onChosen = [this] { binding.post ([this] { techniqueChosen(); }); };
    addAndMakeVisible (chooser);
    positionControls.onMove = [this] { binding.post ([this] { positionMoved(); }); };
    addAndMakeVisible (positionControls);
}

MicrophoneSetupComponent::~MicrophoneSetupComponent() = default;

// For example, a 300 px panel leaves 300 − 48 − 26 = 226 ≥ 120, so the chooser gets the full list.
// A 150 px panel leaves 76, which gives the 68 px description. A 100 px panel leaves 26, which
// gives the 30 px compact form.
int MicrophoneSetupComponent::chooserHeight (int panelHeight)
{
    const int available = panelHeight - reservedBelow - headerHeight;
    return available >= listMinimum ? available
                                    : (available >= descriptionHeight ? descriptionHeight : compactHeight);
}

double MicrophoneSetupComponent::angleOf (const Vector3d& d)
{
    // turnsOf gives a fraction of a full turn, which is scaled here to degrees.
    return DirectionAngle::turnsOf (d) * 360.0;
}

void MicrophoneSetupComponent::resized()
{
    const int w = getWidth();
    chooser.setBounds (margin, headerHeight, w - 2 * margin, chooserHeight (getHeight()));
    positionControls.setBounds (margin, chooser.getBottom() + barsGap, w - 2 * margin,
                                PositionControls::panelHeight);
}

void MicrophoneSetupComponent::paint (juce::Graphics& g)
{
    ZolDrawMethods::moduleHeadline (g, "MIC SETUP", getLocalBounds(), false);
    ZolDrawMethods::bottomBorder (g, getLocalBounds());
}

void MicrophoneSetupComponent::handleParameterChange()
{
    microphoneArray.loadFromVar (binding.getValue<juce::var> (ZOL::Microphone::Setup));

    const int room = binding.getValue<int> (ZOL::Room::RoomID);
    // The ranges are reset only when the room changes. shownRoomID starts at -1, so the first call
    // sets them for any other room ID.
    if (room != shownRoomID)
    {
        shownRoomID = room;
        stageDimensions = ZolRooms::getRoomForID (room).getStageDimensions();
        // Narrowing a range moves a bar's value inside it without telling anyone.
        positionControls.xSlider.setRange (stageDimensions.getMinX(), stageDimensions.getMaxX(),
                                           positionInterval);
        positionControls.ySlider.setRange (stageDimensions.getMinY(), stageDimensions.getMaxY(),
                                           positionInterval);
        // Height runs from the floor up to the stage's height.
        positionControls.heightSlider.setRange (0.0, stageDimensions.height, positionInterval);
    }

    // The position is read through the current stage, so the bars show where the array stands on
    // that stage.
    const auto p = microphoneArray.getPosition (stageDimensions);
    positionControls.xSlider.setValue (p.x, juce::dontSendNotification);
    positionControls.ySlider.setValue (p.y, juce::dontSendNotification);
    positionControls.heightSlider.setValue (p.z, juce::dontSendNotification);
    positionControls.angleSlider.setValue (angleOf (microphoneArray.direction), juce::dontSendNotification);

    // The technique is shown last and quietly; showTechnique does not call onChosen.
    chooser.showTechnique (microphoneArray.techniqueId);
}

void MicrophoneSetupComponent::techniqueChosen()
{
    auto& technique = chooser.getChosenTechnique();
    // The stage may have moved the array since the last poll: the capsules are rebuilt where it stands.
    MicrophoneArray stored (microphoneArray);
    stored.loadFromVar (binding.getValue<juce::var> (ZOL::Microphone::Setup));
    // Choosing the technique that is already stored writes nothing.
    if (stored.techniqueId == technique.getID())
        return;

    MicrophoneMixerParameters mixer;
    mixer.loadFromVar (binding.getValue<juce::var> (ZOL::MicrophoneMixer::Parameters));
    // Setting up the copy gives the new capsule count; the mixer is rebuilt only when that count
    // differs from its channel count.
    technique.setup (stored);
    if (mixer.channels.size() != stored.microphones.size())
        technique.setupMixer (mixer);

    // The group's instances rebuild their mixer before the array, so no capsule is left without a channel.
    binding.setValue (ZOL::MicrophoneMixer::Parameters, mixer.toVar());
    // The same setup is applied through the binding, and the array it returns becomes the shown
    // one.
    microphoneArray = binding.update (ZOL::Microphone::Setup, microphoneArray,
                                      [&technique] (MicrophoneArray& array) { technique.setup (array); });
}

void MicrophoneSetupComponent::positionMoved()
{
    auto& bars = positionControls;
    microphoneArray = binding.update (
        ZOL::Microphone::Setup, microphoneArray,
        [this, &bars] (MicrophoneArray& array)
        {
            // The bars give the raw position; getPosition then fits it to the stage, and the
            // fitted value is what gets stored.
            array.position = {(float) bars.xSlider.getValue(), (float) bars.ySlider.getValue(),
                              (float) bars.heightSlider.getValue()};
            array.position = array.getPosition (stageDimensions);

            // Only a turn of the angle bar turns the array: a move keeps a direction finer than a degree.
            const double angle = bars.angleSlider.getValue();
            // For example, a stored direction of 12.4° rounds to 12, so a bar still reading 12
            // keeps the 12.4°. Any other reading rebuilds the direction.
            if (angle != std::round (angleOf (array.direction)))
            {
                const double a = juce::degreesToRadians (angle);
                // sin for x and cos for y make 0° point along +y and 90° along +x, with no tilt.
                array.direction = {(float) std::sin (a), (float) std::cos (a), 0.0f};
            }
        });

    // The bars are set back to the fitted position quietly, so a value off the stage snaps back
    // without another write.
    bars.xSlider.setValue (microphoneArray.position.x, juce::dontSendNotification);
    bars.ySlider.setValue (microphoneArray.position.y, juce::dontSendNotification);
    bars.heightSlider.setValue (microphoneArray.position.z, juce::dontSendNotification);
}
