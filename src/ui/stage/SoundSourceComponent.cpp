/*
 * Draws one plugin instance's sound sources on the stage: a box per source, an arc for its
 * directivity, a halo in the instance colour, and a name plate. The instance binding supplies the
 * name, colour, sources and bypass. The group binding supplies the room, whose stage dimensions
 * turn the array's stored position into stage coordinates. Drags write the instance's source array
 * back through the binding, and a reset aims the array at the group's microphones. The item both
 * sets the canvas's selection on a click and follows it through selectionChanged.
 */
#include "ui/stage/SoundSourceComponent.h"
#include "geometry/DirectionAngle.h"

#include "framework/PluginInstance.h"
#include "parameters/ZolPluginParameters.h"
#include "rooms/ZolRooms.h"
#include "scene/MicrophoneArray.h"
#include "ui/stage/StageCanvas.h"
#include "ui/theme/ZolFont.h"

#include <cmath>

namespace
{
/** An image large enough for any spread the editor offers, small enough that a damaged offset
    cannot ask for gigabytes. */
constexpr int maximumImageSize = 2048;
} // namespace

SoundSourceComponent::SoundSourceComponent (StageCanvas& c, PluginInstance& i)
    : StageControl (c), instance (i), binding (*c.getContext(), ParameterBinding::Target::instance (i),
                                               {&ZOL::PluginInstance::Name, &ZOL::PluginInstance::Colour,
                                                &ZOL::SoundSource::Setup, &ZOL::PluginInstance::Bypass}),
      groupBinding (*c.getContext(), ParameterBinding::Target::groupOf (i), {&ZOL::Room::RoomID})
{
    auto* selection = c.getSelection();
    // Starts in whatever state the canvas's selection already holds, so an item built for the
    // selected instance shows as selected from the start.
    selected = selection != nullptr && selection->getSelectedInstance() == &instance;

    setName ("SoundSourceComponent");
    // Both bindings exist only now: from here on both refresh the item.
    binding.onRefresh = groupBinding.onRefresh = [this] { handleParameterChange(); };
    // One immediate read fills in the name, colour, sources and stage before the first paint.
    binding.refreshNow();
}

SoundSourceComponent::~SoundSourceComponent() = default;

void SoundSourceComponent::handleParameterChange()
{
    groupNumber = ZOL::PluginInstance::validGroupNumber (binding.getValue<int> (ZOL::PluginInstance::Group));
    // The name is cut to the shown length before any layout.
    name = binding.getValue<juce::String> (ZOL::PluginInstance::Name)
               .substring (0, ZOL::PluginInstance::maxShownNameLength);
    colour = juce::Colour::fromString (binding.getValue<juce::String> (ZOL::PluginInstance::Colour));

    const int room = groupBinding.getValue<int> (ZOL::Room::RoomID);
    // The room is looked up only when its ID changes; otherwise the stage from before is reused.
    if (room != roomId)
    {
        roomId = room;
        stage = ZolRooms::getRoomForID (room).getStageDimensions();
    }

    sources.loadFromVar (binding.getValue<juce::var> (ZOL::SoundSource::Setup));
    bypassed = binding.getValue<bool> (ZOL::PluginInstance::Bypass);

    redraw();
    updatePosition();
}

double SoundSourceComponent::turnsOf (const Vector3d& d)
{
    // Measured from the front, with no half-turn shift, unlike the microphone control's turns.
    return DirectionAngle::turnsFromFrontOf (d);
}

Point3d SoundSourceComponent::getPosition()
{
    return sources.getPosition (stage);
}

double SoundSourceComponent::getDirectionNormalized()
{
    return turnsOf (sources.direction);
}

int SoundSourceComponent::getSizeNeeded()
{
    const int pixelsPerMetre = (int) canvas.getPixelsPerMetre();
    // Size comes from the first source's sideways offset: the spread covers it on both sides plus
    // one metre, capped at 2048. The image is the diagonal of an m-sided square. Example: 30 px/m
    // and x0 = 1 give spread 90, m = 90, and size √16200 ≈ 127.
    const double x0 =
        sources.sources.isEmpty() ? 0.0 : std::abs ((double) sources.sources.getReference (0).offset.x);
    const double spread = juce::jmin ((double) pixelsPerMetre * (2.0 * x0 + 1.0), (double) maximumImageSize);
    // A NaN offset leaves the spread NaN, so m falls back to one metre; an infinite offset has
    // already been capped at 2048 by jmin.
    const int m = juce::jmax (pixelsPerMetre, std::isfinite (spread) ? (int) spread : pixelsPerMetre);
    // Small scales get a fixed 67-pixel image: 20 px/m with x0 = 0 gives m = 20, which lands here.
    if (m <= 48)
        return 67;
    return juce::jmin (maximumImageSize, (int) std::sqrt (2.0 * (double) m * (double) m));
}

void SoundSourceComponent::draw (juce::Graphics& g, const juce::AffineTransform& transform)
{
    const int pixelsPerMetre = (int) canvas.getPixelsPerMetre();
    const auto P = (double) pixelsPerMetre;
    // Box width, box height and inner inset as fractions of a metre. At 100 px/m the box is 41×54
    // with a 10-pixel inset.
    const auto A = (float) (P * 0.41), B = (float) (P * 0.54), C = (float) (P * 0.1);

    g.addTransform (transform);

    juce::GlyphArrangement nameGlyphs;
    // The name is fitted on one line into a 48×14 box above the origin. It is squeezed to 80%
    // width at most, then cut.
    nameGlyphs.addFittedText (ZolFont::withHeight (12.0f), name, -24.0f, -22.0f, 48.0f, 14.0f,
                              juce::Justification::centredTop, 1, 0.8f);
    juce::Path namePath;
    nameGlyphs.createPath (namePath);
    auto plate = namePath.getBounds();
    // The plate pads the text by 4 pixels at the sides and 2 at top and bottom. An empty name
    // gives an 8×4 plate at (−4, −2).
    plate = {plate.getX() - 4.0f, plate.getY() - 2.0f, juce::jmax (plate.getWidth() + 8.0f, 0.0f),
             juce::jmax (plate.getHeight() + 4.0f, 0.0f)};
    // Kept within the 48-pixel text box, so padding a squeezed name cannot widen the plate past
    // it.
    if (plate.getWidth() > 48.0f)
        plate = plate.withX (-24.0f).withWidth (48.0f);

    // An array without sources shows the one default source a reset would give it.
    juce::Array<SoundSource> shown (sources.sources);
    if (shown.isEmpty())
        shown.add ({{}, {0.0f, 1.0f, 0.0f}, Directivity{SoundSourceArray::defaultDirectivity}});

    juce::Path boxes, innerBoxes, letters, arcs, halos;
    for (int i = 0; i < shown.size(); ++i)
    {
        const auto& source = shown.getReference (i);
        const double px = source.offset.x * P, py = source.offset.y * P;
        // Drawing values that are not finite, or beyond any picture, are never turned into pixels.
        if (!std::isfinite (px) || !std::isfinite (py) || std::abs (px) > 1.0e6 || std::abs (py) > 1.0e6)
            continue;
        // Centres are truncated towards zero to whole pixels.
        const auto cx = (float) (int) px, cy = (float) (int) py;

        boxes.addRectangle (cx - A / 2, cy - B / 2, A, B);
        innerBoxes.addRectangle (cx - A / 2 + C, cy - B / 2 + C, juce::jmax (A - 2 * C, 0.0f),
                                 juce::jmax (B - 2 * C, 0.0f));

        // Letters appear only when several sources are shown and the scale is at least 21 px/m.
        // The first source is L and every later one R.
        if (shown.size() != 1 && pixelsPerMetre >= 21)
        {
            juce::GlyphArrangement letter;
            letter.addFittedText (ZolFont::withHeight (10.0f), i == 0 ? "L" : "R", cx - A / 2, cy - B / 2 + 1,
                                  A, B, juce::Justification::centred, 1, 1.0f);
            letter.createPath (letters);
        }

        // k = min(2·d, 1), and the ring runs from k·0.9π to 2π − k·0.9π. So d = 0 gives a full
        // ring, and d ≥ 0.5 leaves only 0.2π of it, centred half a turn from the top.
        const float k = juce::jmin (2.0f * source.directivity.value, 1.0f);
        const auto r = (float) (P * 0.5);
        const float pi = juce::MathConstants<float>::pi;
        arcs.addPieSegment (cx - r, cy - r, 2 * r, 2 * r, k * 0.9f * pi, 2 * pi - k * 0.9f * pi, 0.7f);

        const auto h = (float) (P * 0.35);
        halos.addEllipse (cx - h, cy - h, 2 * h, 2 * h);
    }

    // The halo uses the instance colour with each channel scaled down (200 becomes 102) at alpha
    // 0x33. It is drawn first, so everything else lies on top of it.
    auto darken = [] (juce::uint8 c) { return (juce::uint8) (int) ((float) c * 0.5128205f); };
    g.setColour (juce::Colour (darken (colour.getRed()), darken (colour.getGreen()),
                               darken (colour.getBlue()), (juce::uint8) 0x33));
    g.fillPath (halos);

    g.setColour (juce::Colour (0x99ff9f23));
    g.fillPath (arcs);
    g.setColour (juce::Colour (0xffffc11a));
    g.strokePath (arcs,
                  juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // The shadow is drawn before the boxes, so their fill covers the part of it inside them.
    juce::DropShadow (juce::Colours::black, 8, {}).drawForPath (g, boxes);
    g.setColour (juce::Colour (0xff2a2927));
    g.fillPath (boxes);

    {
        // The saved state restores the clip at the end of the block. The inner shadows and letters
        // stay inside the boxes, and the plate drawn after is not clipped.
        juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (boxes);
        juce::DropShadow (juce::Colour (0xff575651), 2, {}).drawForPath (g, innerBoxes);
        g.setColour (juce::Colours::black);
        g.fillPath (letters);
    }

    // The plate and name are left out at 10 px/m or below. This tests the unrounded scale.
    if (canvas.getPixelsPerMetre() > 10.0)
    {
        g.setColour (getPositionControlColour());
        g.fillRect (plate);
        g.setColour (colour.contrasting());
        g.fillPath (namePath);
    }
}

juce::Colour SoundSourceComponent::getPositionControlColour()
{
    // When bypassed, both the handle and the name plate use the colour at alpha 0x7f.
    return bypassed ? colour.withAlpha ((juce::uint8) 0x7f) : colour;
}

void SoundSourceComponent::setNewPosition (Point3d p)
{
    // As with a turn, the move is applied to the stored array, and the result replaces the local
    // copy.
    sources = binding.update (ZOL::SoundSource::Setup, sources,
                              [this, p] (SoundSourceArray& stored) { moveTo (stored, p, stage); });
    updatePosition();
}

void SoundSourceComponent::setNewDirection (Vector3d v)
{
    // A direction with no length across the floor has no unit vector; nothing is written.
    if (!hasHorizontalLength (v))
        return;
    sources = binding.update (ZOL::SoundSource::Setup, sources,
                              [v] (SoundSourceArray& stored) { turnTo (stored, v); });
    // Arcs and boxes depend on the direction, so the picture is rebuilt.
    redraw();
}

void SoundSourceComponent::resetDirection()
{
    // Aims at the group's microphones, or at a default array when the group has no bound
    // parameters.
    MicrophoneArray microphones;
    if (groupBinding.getParameters() != nullptr)
        microphones.loadFromVar (groupBinding.getValue<juce::var> (ZOL::Microphone::Setup));
    else
        microphones = MicrophoneArray::createDefault();

    const auto v = microphones.getPosition (stage) - getPosition();
    const double lengthSquared = (double) v.x * v.x + (double) v.y * v.y + (double) v.z * v.z;
    // If the two places are closer than about 0.0011 (squared length under 1.19e-6), no direction
    // can be formed, and the sources face −y instead.
    if (lengthSquared >= 1.1920929e-06)
    {
        const auto length = (float) std::sqrt (lengthSquared);
        // setNewDirection still drops this when it has no length across the floor, for example
        // microphones straight above the sources.
        setNewDirection ({v.x / length, v.y / length, v.z / length});
    }
    else
    {
        setNewDirection ({0.0f, -1.0f, 0.0f});
    }
}

void SoundSourceComponent::mouseDown (const juce::MouseEvent&)
{
    // Local state is set first so the item repaints as selected straight away. If the selection
    // then notifies this item, selectionChanged finds nothing changed and returns.
    selected = true;
    toFront (false);
    getPositionControl().repaint();
    getDirectionControl().repaint();
    redraw();

    // Last: the selection's listeners may rebuild other parts of the editor.
    if (auto* selection = canvas.getSelection())
        selection->setSelectedInstance (&instance);
}

void SoundSourceComponent::selectionChanged()
{
    auto* selection = canvas.getSelection();
    const bool s = selection != nullptr && selection->getSelectedInstance() == &instance;
    // Only a real change of state repaints anything.
    if (s == selected)
        return;

    selected = s;
    // Only a newly selected item is raised; a deselected one keeps its place in the stacking
    // order.
    if (s)
        toFront (false);
    getPositionControl().repaint();
    getDirectionControl().repaint();
    redraw();
}

std::unique_ptr<StageItem> StageItems::createSoundSourceItem (StageCanvas& canvas, PluginInstance& instance)
{
    return std::make_unique<SoundSourceComponent> (canvas, instance);
}
