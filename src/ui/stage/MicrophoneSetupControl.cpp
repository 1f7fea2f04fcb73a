/*
 * Keeps a copy of the selected group's microphone array and of the stage of the group's room, and
 * draws each capsule's pick-up pattern around its offset. The binding calls handleParameterChange
 * when either of these values changes, and that re-reads both. Drags on the handles come back
 * through setNewPosition and setNewDirection. These write the group's stored array through the
 * binding and keep the array it returns as the local copy, so drawing and handles work from what
 * was written.
 */
#include "ui/stage/MicrophoneSetupControl.h"
#include "geometry/DirectionAngle.h"

#include "parameters/ZolPluginParameters.h"
#include "rooms/ZolRooms.h"
#include "ui/stage/StageCanvas.h"

#include <cmath>

MicrophoneSetupControl::MicrophoneSetupControl (StageCanvas& c, EditorContext& context)
    : StageControl (c),
      binding (context, ParameterBinding::Target::selectedGroup(),
               {&ZOL::Microphone::Setup, &ZOL::Room::RoomID}, [this] { handleParameterChange(); })
{
    setName ("MicrophoneSetupControl");
}

MicrophoneSetupControl::~MicrophoneSetupControl() = default;

void MicrophoneSetupControl::handleParameterChange()
{
    // With no bound parameters the previous array is kept, and only the stage is read again.
    if (binding.getParameters() != nullptr)
        array.loadFromVar (binding.getValue<juce::var> (ZOL::Microphone::Setup));
    stage = ZolRooms::getRoomForID (binding.getValue<int> (ZOL::Room::RoomID)).getStageDimensions();

    redraw();
    updatePosition();
}

double MicrophoneSetupControl::turnsOf (const Vector3d& d)
{
    // Shifted half a turn from DirectionAngle's turns, so a direction that DirectionAngle gives as
    // 0 comes out as 0.5.
    return DirectionAngle::turnsOf (d) + 0.5;
}

int MicrophoneSetupControl::getSizeNeeded()
{
    // Six metres of canvas, with a floor of 50 pixels. At 8 px/m, 48 becomes 50; at 20 px/m the
    // size is 120.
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
    // Pixels per metre is cut to a whole number first, so 12.7 becomes 12, and offsets and pattern
    // radii scale by the same factor.
    const auto P = (float) (int) canvas.getPixelsPerMetre();

    for (const auto& microphone : array.microphones)
    {
        const float cx = microphone.offset.x * P, cy = microphone.offset.y * P;
        // Drawing values that are not finite, or beyond any picture, are never turned into pixels.
        if (!std::isfinite (cx) || !std::isfinite (cy) || std::abs (cx) > 1.0e6f || std::abs (cy) > 1.0e6f)
            continue;

        const float b = microphone.directivity.value;
        juce::Path capsule;
        // Directivity 0 gives a plain circle of radius one metre, the same shape the general
        // formula below would give.
        if (b == 0.0f)
        {
            capsule.addEllipse (cx - P, cy - P, 2 * P, 2 * P);
        }
        else
        {
            juce::Path pattern;
            // Radius at angle θ is |b·cos θ + (1−b)|·P. The front (θ = 0, pointing along +y) is
            // always P, and the back is |1−2b|·P. So b = 0.5 closes to the centre at the back, and
            // b = 1 gives two equal lobes.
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
            // The angle of the capsule's direction is measured from +y, the axis the pattern's
            // front was built along. A NaN in the direction makes the angle non-finite, and the
            // pattern is then drawn unturned.
            const float turn = ::atan2f (microphone.direction.x, microphone.direction.y);
            capsule.addPath (
                pattern,
                juce::AffineTransform::rotation (std::isfinite (turn) ? turn : 0.0f).translated (cx, cy));
        }

        // The caller's transform is applied to the finished path, so the 1-pixel stroke below
        // keeps its width whatever the transform scales.
        capsule.applyTransform (transform);
        g.setColour (juce::Colour (0x7fffffff));
        g.fillPath (capsule);
        g.setColour (juce::Colours::white);
        g.strokePath (capsule, juce::PathStrokeType (1.0f));
    }
}

void MicrophoneSetupControl::setNewPosition (Point3d p)
{
    // The move is applied to the array as stored in the parameter, not to the local copy, and the
    // result becomes the local copy.
    array = binding.update (ZOL::Microphone::Setup, array,
                            [this, p] (MicrophoneArray& stored) { moveTo (stored, p, stage); });
    // Only the place changed, so the item is moved, not redrawn.
    updatePosition();
}

void MicrophoneSetupControl::setNewDirection (Vector3d v)
{
    // A direction with no length across the floor has no unit vector; nothing is written.
    if (!hasHorizontalLength (v))
        return;
    array =
        binding.update (ZOL::Microphone::Setup, array, [v] (MicrophoneArray& stored) { turnTo (stored, v); });
    // A turn changes how the patterns are drawn, so the picture is rebuilt.
    redraw();
}

void MicrophoneSetupControl::mouseDown (const juce::MouseEvent&)
{
    // Raises the item above the other stage items without taking keyboard focus.
    toFront (false);
}

std::unique_ptr<StageItem> StageItems::createMicrophoneItem (StageCanvas& canvas)
{
    // The canvas must have a context here, because it is dereferenced to build the binding.
    return std::make_unique<MicrophoneSetupControl> (canvas, *canvas.getContext());
}
