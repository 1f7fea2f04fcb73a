#include "ui/stage/MicrophoneSetupControl.h"

#include "framework/PluginInstanceSelection.h"
#include "framework/PluginParameters.h"
#include "processor/ZolPluginParameters.h"
#include "rooms/ZolRooms.h"
#include "ui/ParameterWatch.h"
#include "ui/stage/StageCanvas.h"

#include <cmath>

MicrophoneSetupControl::MicrophoneSetupControl (StageCanvas& c, UserInterfaceGroupManager& g)
    : StageControl (c), groups (g), groupSet (g.getSelectedGroupParameters())
{
    setName ("MicrophoneSetupControl");
    parameterIds.add (ZOL::Microphone::Setup.id);
    parameterIds.add (ZOL::Room::RoomID.id);

    handleParameterChange();
    if (groupSet != nullptr)
        groupSet->addListener (this);
    groups.addSelectedGroupListener (this);
}

MicrophoneSetupControl::~MicrophoneSetupControl()
{
    groups.removeSelectedGroupListener (this);
}

void MicrophoneSetupControl::handleParameterChange()
{
    if (groupSet != nullptr)
        array.loadFromVar (groupSet->getValue<juce::var> (ZOL::Microphone::Setup));
    const int room = groupSet != nullptr ? groupSet->getValue<int> (ZOL::Room::RoomID) : 0;
    stage = ZolRooms::getRoomForID (room).getStageDimensions();

    redraw();
    updatePosition();
}

void MicrophoneSetupControl::selectedGroupChanged()
{
    if (groupSet != nullptr)
        stopWatching (*this, *groupSet);
    groupSet = groups.getSelectedGroupParameters();
    handleParameterChange();
    if (groupSet != nullptr)
        groupSet->addListener (this);
}

double MicrophoneSetupControl::turnsOf (const Vector3d& d)
{
    double t = std::atan2 ((double) d.x, (double) d.y) / juce::MathConstants<double>::twoPi;
    if (t > 0.5)
        t -= 1.0;
    return t + 0.5;
}

int MicrophoneSetupControl::getSizeNeeded()
{
    const int size = 6 * (int) canvas.getPixelsPerMetre();
    return size <= 49 ? 50 : size;
}

Point3d MicrophoneSetupControl::getPosition()
{
    return array.getPosition (stage);
}

double MicrophoneSetupControl::getDirectionNormalized()
{
    return turnsOf (array.direction);
}

void MicrophoneSetupControl::draw (juce::Graphics& g, const juce::AffineTransform& transform)
{
    const auto P = (float) (int) canvas.getPixelsPerMetre();

    for (const auto& microphone : array.microphones)
    {
        const float cx = microphone.offset.x * P, cy = microphone.offset.y * P;
        // Drawing values that are not finite, or beyond any picture, are never turned into pixels.
        if (!std::isfinite (cx) || !std::isfinite (cy) || std::abs (cx) > 1.0e6f || std::abs (cy) > 1.0e6f)
            continue;

        const float b = microphone.directivity.value;
        juce::Path capsule;
        if (b == 0.0f)
        {
            capsule.addEllipse (cx - P, cy - P, 2 * P, 2 * P);
        }
        else
        {
            juce::Path pattern;
            for (int k = 0; k < 48; ++k)
            {
                const double theta = k * juce::MathConstants<double>::twoPi / 48.0;
                const double rho = std::abs ((b * std::cos (theta) + (1.0 - b)) * P);
                const juce::Point<float> point ((float) (std::sin (theta) * rho),
                                                (float) (std::cos (theta) * rho));
                if (k == 0)
                    pattern.startNewSubPath (point);
                else
                    pattern.lineTo (point);
            }
            pattern.closeSubPath();
            const float turn = ::atan2f (microphone.direction.x, microphone.direction.y);
            capsule.addPath (
                pattern,
                juce::AffineTransform::rotation (std::isfinite (turn) ? turn : 0.0f).translated (cx, cy));
        }

        capsule.applyTransform (transform);
        g.setColour (juce::Colour (0x7fffffff));
        g.fillPath (capsule);
        g.setColour (juce::Colours::white);
        g.strokePath (capsule, juce::PathStrokeType (1.0f));
    }
}

template <typename Change>
void MicrophoneSetupControl::writeArray (Change&& change)
{
    if (groupSet == nullptr)
        return;

    // A foreign stored value keeps the array shown.
    MicrophoneArray stored (array);
    stored.loadFromVar (groupSet->getValue<juce::var> (ZOL::Microphone::Setup));
    change (stored);
    groupSet->setValueFromEditor (ZOL::Microphone::Setup, stored.toVar());
    // The group's values are part of the own instance's state: its host's project changed too.
    if (auto* selection = canvas.getSelection())
        selection->getOwnInstance().getParameters().markHostProjectChanged();
}

void MicrophoneSetupControl::setNewPosition (Point3d p)
{
    writeArray (
        [this, p] (MicrophoneArray& stored)
        {
            stored.position = {p.x, p.y, stored.position.z};
            stored.position = stored.getPosition (stage);
            array = stored;
            updatePosition();
        });
}

void MicrophoneSetupControl::setNewDirection (Vector3d v)
{
    // A direction with no length across the floor has no unit vector; nothing is written.
    if (!hasHorizontalLength (v))
        return;

    const double length = std::sqrt ((double) v.x * v.x + (double) v.y * v.y);
    writeArray (
        [this, v, length] (MicrophoneArray& stored)
        {
            stored.direction = {(float) (v.x / length), (float) (v.y / length), 0.0f};
            array = stored;
            redraw();
        });
}

void MicrophoneSetupControl::mouseDown (const juce::MouseEvent&)
{
    toFront (false);
}

std::unique_ptr<StageItem> StageItems::createMicrophoneItem (StageCanvas& canvas,
                                                             UserInterfaceGroupManager& groups)
{
    return std::make_unique<MicrophoneSetupControl> (canvas, groups);
}
