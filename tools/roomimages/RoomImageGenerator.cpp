// Draws each room's 36 x 36 chooser icon and its stage picture at 30 pixels per metre of its view area,
// as an architectural floor plan seen from above: back of the stage at the top, audience at the bottom.
// Deterministic: no text, no fonts, no randomness, so the same sources give the same PNG bytes.

#include "rooms/ZolFreeField.h"
#include "rooms/ZolRooms.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <iostream>
#include <vector>

namespace
{
// The scale of the stage pictures. Icons instead scale each plan to fit.
constexpr float pixelsPerMetre = 30.0f;
constexpr int iconSize = 36;

namespace Palette
{
const juce::Colour outside (0xff101317);
const juce::Colour outsideHatch (0xff191d23);
const juce::Colour floor (0xff2b2926);
const juce::Colour floorLine (0xff312e2b);
const juce::Colour stage (0xff4a3a2a);
const juce::Colour stageBoard (0xff433426);
const juce::Colour stageEdge (0xffa08a66);
const juce::Colour seat (0xff5b2f2f);
const juce::Colour seatBack (0xff6f3a38);
const juce::Colour pew (0xff4d3a2c);
const juce::Colour pillar (0xff9c968c);
const juce::Colour wall (0xffbdb6aa);
const juce::Colour wallShadow (0xff5c5852);
const juce::Colour overhead (0xff6c7680);
const juce::Colour panel (0xff3f4a52);
const juce::Colour podium (0xff7a6a52);
} // namespace Palette

// Chosen from the room's name by furnishingOf, it selects what drawRoom places on the floor.
enum class Furnishing
{
    concertSeats,
    theatreSeats,
    pews,
    pewsAndPillars,
    studioPanels
};

// The room's geometry flattened to x and y for a view from above. The bounds are the floor's
// bounding box, where the seat, pew and pillar loops stop and which the icon scales to fit.
struct Plan
{
    juce::Path floor;                     // union of the upward-facing surfaces, seen from above
    std::vector<juce::Line<float>> walls; // vertical surfaces seen from above
    std::vector<juce::Path> overhead;     // sloped ceiling panels
    juce::Rectangle<float> bounds;
};

// Any surface that is not a Rectangle3d is taken as a Polygon.
Vector3d normalOf (const Surface& s)
{
    if (auto* r = dynamic_cast<const Rectangle3d*> (&s))
        return r->getNormal();
    return static_cast<const Polygon&> (s).getNormal();
}

Plan makePlan (const RoomGeometry& geometry)
{
    Plan plan;
    plan.floor.setUsingNonZeroWinding (true);
    for (int i = 0; i < geometry.getNumSurfaces(); ++i)
    {
        const Surface& s = geometry[i];
        const Vector3d n = normalOf (s);
        const float length = std::sqrt (n.dot (n));
        const float up = length > 0.0f ? n.z / length : 0.0f;

        juce::Path outline;
        for (int k = 0; k < s.getNumVertices(); ++k)
        {
            const Point3d p = s[k];
            if (k == 0)
                outline.startNewSubPath (p.x, p.y);
            else
                outline.lineTo (p.x, p.y);
        }
        outline.closeSubPath();

        if (up > 0.5f)
        {
            // Wound consistently so that overlapping floor pieces add up under non-zero winding.
            plan.floor.addPath (outline);
        }
        else if (std::abs (up) < 0.05f)
        {
            // A vertical surface is a line from above: its two most distant corners.
            juce::Line<float> longest;
            // Every pair of corners is tried. On a vertical rectangle the top and bottom corners
            // project onto the same points, so the longest pair spans the wall's horizontal
            // extent.
            for (int a = 0; a < s.getNumVertices(); ++a)
                for (int b = a + 1; b < s.getNumVertices(); ++b)
                {
                    const juce::Line<float> l (s[a].x, s[a].y, s[b].x, s[b].y);
                    if (l.getLength() > longest.getLength())
                        longest = l;
                }
            plan.walls.push_back (longest);
        }
        else if (up < -0.05f && up > -0.999f)
        {
            plan.overhead.push_back (outline);
        }
    }
    // The bounds are empty when no surface faced up, and renderIcon then draws open air.
    plan.bounds = plan.floor.getBounds();
    return plan;
}

// Names are matched exactly, except for the Scoring prefix. Any name not listed gets concert
// seats.
Furnishing furnishingOf (const ZolRoom& room)
{
    const juce::String name (room.getName());
    if (name.startsWith ("Scoring") || name == "Studio")
        return Furnishing::studioPanels;
    if (name == "Opera")
        return Furnishing::theatreSeats;
    if (name == "Church")
        return Furnishing::pews;
    if (name == "Cathedral")
        return Furnishing::pewsAndPillars;
    return Furnishing::concertSeats;
}

// The distance to the nearest wall segment. With no walls it stays the largest float, so no
// clearance test fails.
float distanceToWalls (const Plan& plan, juce::Point<float> p)
{
    float nearest = std::numeric_limits<float>::max();
    for (const auto& w : plan.walls)
    {
        juce::Point<float> unused;
        nearest = std::min (nearest, w.getDistanceFromPoint (p, unused));
    }
    return nearest;
}

// Only the four corners are tested, so a rectangle counts as free even if a wall crosses between
// its corners.
bool isFree (const Plan& plan, juce::Rectangle<float> r, float wallClearance)
{
    for (const auto corner : {r.getTopLeft(), r.getTopRight(), r.getBottomLeft(), r.getBottomRight()})
        if (!plan.floor.contains (corner) || distanceToWalls (plan, corner) < wallClearance)
            return false;
    return true;
}

/** The stage platform: the stage limits from the front line back, within the room. */
juce::Rectangle<float> stageArea (const ZolRoom& room)
{
    const StageDimensions s = room.getStageDimensions();
    // x is centred on 0, and y runs from the front line at 0 to depth minus depthOffset. Width 16,
    // depth 12 and offset 2 give (-8, 0, 16, 10).
    return {(float) -s.width / 2.0f, 0.0f, (float) s.width, (float) (s.depth - s.depthOffset)};
}

// All drawing below is in stage metres; the graphics context maps them to pixels.

void drawOutsideHatch (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (Palette::outsideHatch);
    const float step = 0.6f;
    // Lines at 45 degrees, 0.6 m apart. Starting one height to the left of the area lets the first
    // lines cover its lower-left corner.
    for (float d = area.getX() - area.getHeight(); d < area.getRight(); d += step)
        g.drawLine (d, area.getY(), d + area.getHeight(), area.getBottom(), 0.06f);
}

void drawFloor (juce::Graphics& g, const Plan& plan)
{
    g.setColour (Palette::floor);
    g.fillPath (plan.floor);

    // The clip is undone when save goes out of scope, so only the floor lines stay inside the
    // floor.
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (plan.floor, {});
    g.setColour (Palette::floorLine);
    // One line per metre, starting from the whole metre at or below the floor's lowest y.
    for (float y = std::floor (plan.bounds.getY()); y < plan.bounds.getBottom(); y += 1.0f)
        g.drawLine (plan.bounds.getX(), y, plan.bounds.getRight(), y, 0.03f);
}

void drawStage (juce::Graphics& g, const Plan& plan, const ZolRoom& room)
{
    const auto area = stageArea (room);
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (plan.floor, {});

    g.setColour (Palette::stage);
    g.fillRect (area);
    g.setColour (Palette::stageBoard);
    for (float y = 0.25f; y < area.getBottom(); y += 0.25f)
        g.drawLine (area.getX(), y, area.getRight(), y, 0.03f);

    // Orchestra risers across the back of the stage, each step a little lighter.
    constexpr int numRisers = 3;
    constexpr float riserDepth = 1.2f;
    for (int i = 0; i < numRisers; ++i)
    {
        // Each riser runs from its front to the back of the stage: 3.6 m, 2.4 m and 1.2 m deep,
        // all inset 1 m at the sides. They overlap, so the shallowest one, drawn last and
        // lightest, shows on top at the back.
        const float front = area.getBottom() - riserDepth * (float) (numRisers - i);
        const auto riser = juce::Rectangle<float> (area.getX() + 1.0f, front, area.getWidth() - 2.0f,
                                                   area.getBottom() - front);
        g.setColour (Palette::stage.brighter (0.08f * (float) (i + 1)));
        g.fillRect (riser);
        g.setColour (Palette::stageEdge.withAlpha (0.5f));
        g.drawLine (riser.getX(), front, riser.getRight(), front, 0.05f);
    }

    g.setColour (Palette::stageEdge);
    // The front edge at y = 0 is drawn twice as thick as the sides.
    g.drawLine (area.getX(), 0.0f, area.getRight(), 0.0f, 0.12f);
    g.drawLine (area.getX(), 0.0f, area.getX(), area.getBottom(), 0.06f);
    g.drawLine (area.getRight(), 0.0f, area.getRight(), area.getBottom(), 0.06f);

    // The conductor's podium in front of the stage.
    g.setColour (Palette::podium);
    // Centred at (0, -0.9), on the audience side of the front line.
    g.fillEllipse (-0.5f, -1.4f, 1.0f, 1.0f);
}

void drawSeats (juce::Graphics& g, const Plan& plan, float firstRowY, float rowPitch, float seatWidth,
                float aisleHalfWidth, float sideAisle)
{
    // Rows step from firstRowY toward the floor's lowest y. Within a row, seats go out from the
    // centre at seatWidth on both sides. A seat is skipped when a corner is off the floor or
    // nearer than sideAisle to a wall. Concert seating starts at -2.8 with rows 0.95 m apart
    // around a 1.4 m centre aisle; theatre seating has no centre aisle.
    for (float y = firstRowY; y > plan.bounds.getY(); y -= rowPitch)
    {
        for (float x = aisleHalfWidth; x < plan.bounds.getRight(); x += seatWidth)
        {
            for (const float side : {1.0f, -1.0f})
            {
                // On the negative side the seat is mirrored, so its right edge lies at -x.
                const float left = side > 0.0f ? x : -x - seatWidth;
                const juce::Rectangle<float> seat (left + 0.04f, y - 0.5f, seatWidth - 0.08f, 0.5f);
                if (!isFree (plan, seat, sideAisle))
                    continue;
                g.setColour (Palette::seat);
                g.fillRoundedRectangle (seat, 0.08f);
                g.setColour (Palette::seatBack);
                // The 0.12 m strip lies along the seat's edge at y, the one nearer the stage.
                g.fillRect (seat.withHeight (0.12f).translated (0.0f, 0.38f));
            }
        }
    }
}

void drawPews (juce::Graphics& g, const Plan& plan, float firstRowY, float aisleHalfWidth, float pewLength)
{
    g.setColour (Palette::pew);
    // One row per metre. Each side gets a single pew of pewLength starting at the aisle, drawn
    // only if its corners are on the floor and 0.9 m from every wall.
    for (float y = firstRowY; y > plan.bounds.getY(); y -= 1.0f)
        for (const float side : {1.0f, -1.0f})
        {
            const float left = side > 0.0f ? aisleHalfWidth : -aisleHalfWidth - pewLength;
            const juce::Rectangle<float> pew (left, y - 0.45f, pewLength, 0.45f);
            if (isFree (plan, pew, 0.9f))
                g.fillRect (pew);
        }
}

void drawPillars (juce::Graphics& g, const Plan& plan, float x, float pitch)
{
    g.setColour (Palette::pillar);
    // The arcade between nave and aisles runs the whole length of the building.
    for (float y = plan.bounds.getBottom() - pitch * 0.5f; y > plan.bounds.getY() + 2.0f; y -= pitch)
        for (const float side : {1.0f, -1.0f})
            g.fillEllipse (side * x - 0.7f, y - 0.7f, 1.4f, 1.4f);
}

void drawStudioPanels (juce::Graphics& g, const Plan& plan)
{
    // Absorber and diffuser panels along every wall, on the room side.
    for (const auto& w : plan.walls)
    {
        const float length = w.getLength();
        if (length < 1.0f)
            continue;
        const auto direction = (w.getEnd() - w.getStart()) / length;
        // The wall's direction turned 90 degrees. It is flipped when the point 0.5 m that way from
        // the wall's middle is off the floor, so the panels land on the room side.
        juce::Point<float> inward (-direction.y, direction.x);
        const auto middle = w.getPointAlongLineProportionally (0.5f);
        if (!plan.floor.contains (middle + inward * 0.5f))
            inward = -inward;

        g.setColour (Palette::panel);
        // Panels are 1.2 m long, one every 1.6 m, leaving at least 0.6 m at each end, and lie 0.2
        // to 0.5 m off the wall. A 5 m wall gets panels at 0.6 m and 2.2 m, but none at 3.8 m,
        // since 5.0 is not below 4.4.
        for (float t = 0.6f; t + 1.2f < length - 0.6f; t += 1.6f)
        {
            const auto a = w.getStart() + direction * t + inward * 0.2f;
            const auto b = a + direction * 1.2f;
            juce::Path p;
            p.startNewSubPath (a);
            p.lineTo (b);
            p.lineTo (b + inward * 0.3f);
            p.lineTo (a + inward * 0.3f);
            p.closeSubPath();
            g.fillPath (p);
        }
    }
}

void drawWalls (juce::Graphics& g, const Plan& plan, float thickness)
{
    // Square caps close the corners where two walls meet.
    juce::Path walls;
    // All walls go in one path, so each of the two strokes is drawn once. The shadow is 1.6 times
    // the wall's thickness and shows around it.
    for (const auto& w : plan.walls)
        walls.addLineSegment (w, 0.0f);

    g.setColour (Palette::wallShadow);
    g.strokePath (walls, juce::PathStrokeType (thickness * 1.6f, juce::PathStrokeType::mitered,
                                               juce::PathStrokeType::square));
    g.setColour (Palette::wall);
    g.strokePath (
        walls, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::square));
}

void drawOverhead (juce::Graphics& g, const Plan& plan)
{
    // Dashes 0.5 m long with 0.3 m gaps, in stage metres.
    const float dashes[] = {0.5f, 0.3f};
    g.setColour (Palette::overhead);
    for (const auto& panel : plan.overhead)
    {
        juce::Path dashed;
        juce::PathStrokeType (0.08f).createDashedStroke (dashed, panel, dashes, 2);
        g.fillPath (dashed);
    }
}

// The order sets what covers what. The stage is drawn after the seats and pews, so it hides any
// that reach the platform. Studio panels and ceiling outlines lie over the stage, and the walls
// come last, over every edge.
void drawRoom (juce::Graphics& g, const ZolRoom& room, const Plan& plan, juce::Rectangle<float> area)
{
    g.setColour (Palette::outside);
    g.fillRect (area);
    drawOutsideHatch (g, area);
    drawFloor (g, plan);

    switch (furnishingOf (room))
    {
    case Furnishing::concertSeats:
        drawSeats (g, plan, -2.8f, 0.95f, 0.55f, 0.7f, 1.3f);
        break;
    case Furnishing::theatreSeats:
        drawSeats (g, plan, -4.0f, 0.9f, 0.52f, 0.0f, 1.2f);
        break;
    case Furnishing::pews:
        drawPews (g, plan, -2.5f, 0.9f, 5.0f);
        break;
    case Furnishing::pewsAndPillars:
        drawPews (g, plan, -3.5f, 1.2f, 7.8f);
        drawPillars (g, plan, 10.5f, 6.0f);
        break;
    case Furnishing::studioPanels:
        break;
    }

    drawStage (g, plan, room);
    if (furnishingOf (room) == Furnishing::studioPanels)
        drawStudioPanels (g, plan);
    drawOverhead (g, plan);
    drawWalls (g, plan, 0.35f);
}

juce::Image renderPicture (const ZolRoom& room)
{
    const StageDimensions view = room.getViewArea();
    // The image size follows the view area: 40 m by 30 m gives 1200 x 900 pixels.
    const int width = juce::roundToInt (view.width * pixelsPerMetre);
    const int height = juce::roundToInt (view.depth * pixelsPerMetre);
    juce::Image image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);

    // Pixel (px, py) shows stage (px / 30 - width / 2, (depth - depthOffset) - py / 30).
    const float back = (float) (view.depth - view.depthOffset);
    // With width 40 and back 25, stage point (0, 25) lands on pixel (600, 0), the top centre.
    g.addTransform (juce::AffineTransform::scale (pixelsPerMetre, -pixelsPerMetre)
                        .translated ((float) view.width * 0.5f * pixelsPerMetre, back * pixelsPerMetre));

    const Plan plan = makePlan (room.getRoomGeometry());
    // Covers the whole view, from -depthOffset to the back, so the outside fill reaches every
    // pixel.
    const juce::Rectangle<float> area ((float) -view.width / 2.0f, (float) -view.depthOffset,
                                       (float) view.width, (float) view.depth);
    drawRoom (g, room, plan, area);
    return image;
}

juce::Image renderIcon (const ZolRoom& room)
{
    juce::Image image (juce::Image::RGB, iconSize, iconSize, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (Palette::outside);

    const Plan plan = makePlan (room.getRoomGeometry());
    if (plan.floor.isEmpty())
    {
        // Open air: a source on a small stage, with its sound spreading unobstructed.
        const float c = iconSize * 0.5f;
        g.setColour (Palette::stage);
        g.fillRect (c - 7.0f, c - 5.0f, 14.0f, 8.0f);
        g.setColour (Palette::stageEdge);
        g.drawLine (c - 7.0f, c + 3.0f, c + 7.0f, c + 3.0f, 1.0f);
        g.setColour (Palette::wall);
        g.fillEllipse (c - 2.0f, c - 3.0f, 4.0f, 4.0f);
        for (int ring = 1; ring <= 3; ++ring)
        {
            // The rings' radii are 8, 12 and 16 pixels, each 22 percent darker than the one
            // before.
            const float r = 4.0f + 4.0f * (float) ring;
            g.setColour (Palette::overhead.withMultipliedBrightness (1.0f - 0.22f * (float) ring));
            g.drawEllipse (c - r, c - 1.0f - r, 2.0f * r, 2.0f * r, 1.0f);
        }
        return image;
    }

    const float margin = 2.0f;
    // Fits the longer side of the floor's bounds into 32 pixels, so a 64 m plan gives 0.5 pixels
    // per metre. The centre of the bounds goes to the icon's centre, with y flipped as in the
    // picture.
    const float scale =
        (iconSize - 2.0f * margin) / std::max (plan.bounds.getWidth(), plan.bounds.getHeight());
    const auto centre = plan.bounds.getCentre();
    g.addTransform (juce::AffineTransform::translation (-centre.x, -centre.y)
                        .scaled (scale, -scale)
                        .translated (iconSize * 0.5f, iconSize * 0.5f));

    g.setColour (Palette::floor.brighter (0.3f));
    g.fillPath (plan.floor);
    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (plan.floor, {});
        g.setColour (Palette::stage.brighter (0.6f));
        g.fillRect (stageArea (room));
    }
    g.setColour (Palette::wall);
    for (const auto& w : plan.walls)
        g.drawLine (w, 1.4f / scale);
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // The existing file is deleted first because a JUCE FileOutputStream appends to a file that
    // already exists.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

juce::String resourceName (const ZolRoom& room)
{
    // Spaces are removed, so the file names contain none.
    return juce::String (room.getName()).removeCharacters (" ");
}
} // namespace

// Writes <name>Icon.png for every room, and <name>.png for each room except the free field, which
// gets only an icon. A relative folder is resolved from the working directory. Exits with 2 on
// wrong arguments, 1 if any write failed, and 0 otherwise.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: lumaris_roomimages <output folder>\n";
        return 2;
    }

    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();

    juce::Array<const ZolRoom*> rooms;
    ZolRooms::getRooms (rooms);

    bool ok = true;
    for (const auto* room : rooms)
    {
        const auto name = resourceName (*room);
        // ok comes last, so every write is still attempted after an earlier one fails.
        ok = writePng (renderIcon (*room), folder.getChildFile (name + "Icon.png")) && ok;
        if (room != &ZolFreeField::instance)
            ok = writePng (renderPicture (*room), folder.getChildFile (name + ".png")) && ok;
        std::cout << name << "\n";
    }
    return ok ? 0 : 1;
}
