/*
 * Builds the seven seating plans as juce::Path areas in stage coordinates. Helpers make fans,
 * rounded boxes, choir rows and a piano outline, and fixed affine transforms turn, scale or mirror
 * them. Each plan's setup clears the SeatingPlan it is given and then adds coloured areas.
 * getPlanForID maps a stored id back to the singleton whose getID returns it.
 */
#include "rooms/ZolSeatingPlans.h"

#include "rooms/SeatingPlan.h"

namespace ZolSeatingPlans
{
None None::instance;
LargeOrchestra LargeOrchestra::instance;
MediumOrchestra MediumOrchestra::instance;
SmallOrchestra SmallOrchestra::instance;
OrchestraChoir OrchestraChoir::instance;
Choir Choir::instance;
BigBand BigBand::instance;

namespace
{
// Section colours (ARGB); the orchestra plans draw them translucent.
constexpr juce::uint32 strings = 0x4C008000, woodwinds = 0x4CA52A2A, brass = 0x4C0000FF,
                       percussion = 0x66FFFF00, harps = 0x4CFFA500;
// Opaque colours, used for the choir, big-band and piano areas.
constexpr juce::uint32 opaqueBlue = 0xFF0000FF, opaqueYellow = 0xFFFFFF00, opaqueBlack = 0xFF000000;

// The matrices are in JUCE's (mat00, mat01, mat02, mat10, mat11, mat12) order. These three are
// pure rotations about the origin with no translation, and rotateLeft is the transpose, and so the
// inverse, of rotateRight.
const juce::AffineTransform rotateRight (0.86074203f, 0.50904137f, 0.0f, -0.50904137f, 0.86074203f, 0.0f);
const juce::AffineTransform rotateLeft (0.86074203f, -0.50904137f, 0.0f, 0.50904137f, 0.86074203f, 0.0f);
const juce::AffineTransform rotateLeftWide (0.809017f, -0.58778524f, 0.0f, 0.58778524f, 0.809017f, 0.0f);
// Uniform scales with a y shift. shrinkTowardsFront maps y 7.0 to 7.0 × 0.86 − 0.7 = 5.32, and
// growTowardsBack maps y 9.0 to 9.0 × 1.18 + 1.656 = 12.276.
const juce::AffineTransform shrinkTowardsFront (0.86f, 0.0f, 0.0f, 0.0f, 0.86f, -0.69999993f);
const juce::AffineTransform growTowardsBack (1.18f, 0.0f, 0.0f, 0.0f, 1.18f, 1.6559995f);
const juce::AffineTransform mirrorY (1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f);

/** The half of the ellipse that lies into the stage, in four 45-degree segments. */
juce::Path fan (float x, float y, float w, float h, float innerProportion)
{
    // JUCE measures pie angles clockwise from twelve o'clock, so these segments run from three
    // o'clock through six to nine, covering the half of the ellipse on the +y side of its centre.
    // innerProportion hollows each segment into a band.
    static constexpr float angles[][2] = {{1.5707964f, 2.3561945f},
                                          {2.3561945f, 3.1415927f},
                                          {3.1415927f, 3.9269907f},
                                          {3.9269907f, 4.712389f}};
    juce::Path p;
    for (const auto& a : angles)
        p.addPieSegment (x, y, w, h, a[0], a[1], innerProportion);
    return p;
}

juce::Path box (float x, float y, float w, float h)
{
    juce::Path p;
    // All four corners are rounded by 0.2 in both directions.
    p.addRoundedRectangle (x, y, w, h, 0.2f, 0.2f, true, true, true, true);
    return p;
}

// p is taken by value, so the caller's path is left unchanged.
juce::Path transformed (juce::Path p, const juce::AffineTransform& t)
{
    p.applyTransform (t);
    return p;
}

/** Two narrow segments about the stage axis: one row of a choir's arc. */
juce::Path choirRow (float y, float innerProportion)
{
    juce::Path p;
    // The circle is centred at x = -16 + 32 / 2 = 0 and y + 16, with radius 16.
    p.addPieSegment (-16.0f, y, 32.0f, 32.0f, 2.6703537f, 3.1415927f, innerProportion);
    p.addPieSegment (-16.0f, y, 32.0f, 32.0f, 3.1415927f, 3.6128316f, innerProportion);
    return p;
}

/** The piano outline, in its own units, as stored. */
juce::Path pianoOutline()
{
    juce::Path p;
    p.setUsingNonZeroWinding (true);
    p.startNewSubPath (0.0f, 300.0f);
    p.lineTo (0.0f, 150.0f);
    p.cubicTo (240.36f, 150.246f, 233.343f, 150.297f, 240.36f, 150.246f);
    p.cubicTo (274.068f, 150.0f, 268.307f, 179.725f, 268.307f, 179.725f);
    p.lineTo (267.057f, 220.525f);
    p.cubicTo (267.057f, 220.525f, 267.627f, 242.989f, 237.967f, 245.068f);
    p.cubicTo (224.476f, 246.013f, 153.15f, 250.639f, 140.494f, 255.899f);
    p.cubicTo (109.56f, 268.757f, 110.531f, 300.0f, 91.036f, 300.0f);
    p.cubicTo (78.401f, 300.0f, 0.0f, 300.0f, 0.0f, 300.0f);
    p.closeSubPath();
    return p;
}

/** Stretches p, control points included, to fill the rectangle exactly. */
juce::Path fittedInto (juce::Path p, float x, float y, float w, float h)
{
    // Example: the mirrored piano outline spans y from -300 to -150. That gives sy = 1.6 / 150, so
    // y = -300 maps to 0.5 and y = -150 maps to 2.1.
    const auto bounds = p.getBounds();
    const float sx = w / bounds.getWidth();
    const float sy = h / bounds.getHeight();
    p.applyTransform ({sx, 0.0f, x - bounds.getX() * sx, 0.0f, sy, y - bounds.getY() * sy});
    return p;
}

void addLargeOrchestraAreas (SeatingPlan& plan, bool withChoir)
{
    // Centred on (0, 0) with radii 9 and 6. Here 0.11111111 × 9 gives an inner half-width of 1.
    plan.addArea (fan (-9.0f, -6.0f, 18.0f, 12.0f, 0.11111111f), juce::Colour (strings));
    plan.addArea (box (-3.0f, 6.2f, 6.0f, 2.5f), juce::Colour (woodwinds));
    // With the choir, brass becomes 12 x 2 instead of 10 x 3 and ends at y 10.9, so the choir
    // block starting at 11.1 sits 0.2 behind it.
    plan.addArea (withChoir ? box (-6.0f, 8.9f, 12.0f, 2.0f) : box (-5.0f, 8.9f, 10.0f, 3.0f),
                  juce::Colour (brass));
    // The rotations carry no translation, so these boxes turn about the stage origin, not about
    // their own centres.
    plan.addArea (transformed (box (0.0f, 7.8f, 4.0f, 2.5f), rotateRight), juce::Colour (percussion));
    plan.addArea (transformed (box (-5.0f, 8.0f, 6.0f, 2.0f), rotateLeftWide), juce::Colour (harps));
    if (withChoir)
        plan.addArea (box (-8.0f, 11.1f, 16.0f, 3.0f), juce::Colour (opaqueBlue));
}
} // namespace

int None::getID() const
{
    return 0;
}
juce::String None::getName()
{
    return "None";
}
void None::setup (SeatingPlan& plan)
{
    // Only clears, leaving the plan with no areas.
    plan.clear();
}

int LargeOrchestra::getID() const
{
    return 1;
}
juce::String LargeOrchestra::getName()
{
    return "Orchestra Large";
}
void LargeOrchestra::setup (SeatingPlan& plan)
{
    plan.clear();
    addLargeOrchestraAreas (plan, false);
}

int MediumOrchestra::getID() const
{
    return 2;
}
juce::String MediumOrchestra::getName()
{
    return "Orchestra Medium";
}
void MediumOrchestra::setup (SeatingPlan& plan)
{
    plan.clear();
    // A smaller fan with radii 7.5 and 5.2. Here 0.13333334 × 7.5 keeps the inner half-width at 1,
    // as in the large plan.
    plan.addArea (fan (-7.5f, -5.2f, 15.0f, 10.4f, 0.13333334f), juce::Colour (strings));
    // The woodwinds box starting at y 7.0 lands at 5.32, and its depth of 2.5 becomes 2.15.
    plan.addArea (transformed (box (-3.0f, 7.0f, 6.0f, 2.5f), shrinkTowardsFront), juce::Colour (woodwinds));
    plan.addArea (transformed (box (-5.0f, 9.7f, 10.0f, 3.0f), shrinkTowardsFront), juce::Colour (brass));
    // followedBy applies the rotation first and then the shrink.
    plan.addArea (transformed (box (0.0f, 7.8f, 4.0f, 2.5f), rotateRight.followedBy (shrinkTowardsFront)),
                  juce::Colour (percussion));
    plan.addArea (transformed (box (-5.0f, 8.0f, 6.0f, 2.0f), rotateLeftWide.followedBy (shrinkTowardsFront)),
                  juce::Colour (harps));
}

int SmallOrchestra::getID() const
{
    return 3;
}
juce::String SmallOrchestra::getName()
{
    return "Chamber Orchestra";
}
void SmallOrchestra::setup (SeatingPlan& plan)
{
    plan.clear();
    // As in the other orchestras, 0.18181819 × 5.5 gives an inner half-width of 1. This plan adds
    // no brass area.
    plan.addArea (fan (-5.5f, -4.0f, 11.0f, 8.0f, 0.18181819f), juce::Colour (strings));
    plan.addArea (box (-2.0f, 4.2f, 4.0f, 1.5f), juce::Colour (woodwinds));
    plan.addArea (transformed (box (0.0f, 5.0f, 2.5f, 1.5f), rotateRight), juce::Colour (percussion));
    plan.addArea (transformed (box (-2.5f, 5.0f, 2.5f, 1.5f), rotateLeft), juce::Colour (harps));
}

int OrchestraChoir::getID() const
{
    return 4;
}
juce::String OrchestraChoir::getName()
{
    return "Orchestra + Choir";
}
void OrchestraChoir::setup (SeatingPlan& plan)
{
    plan.clear();
    // Uses the same builder as Orchestra Large, with the choir block added behind the brass.
    addLargeOrchestraAreas (plan, true);
}

int Choir::getID() const
{
    return 5;
}
juce::String Choir::getName()
{
    return "Choir";
}
void Choir::setup (SeatingPlan& plan)
{
    plan.clear();
    // The circle's centre lies at y −23 + 16 = −7, so on the axis this row runs from −7 + 0.84 ×
    // 16 = 6.44 to −7 + 16 = 9.
    plan.addArea (choirRow (-23.0f, 0.84f), juce::Colour (opaqueBlue));
    // Before the transform, this row spans 6.4 to 8.8 on the axis. growTowardsBack moves it to
    // about 9.21 to 12.04, just behind the first row.
    plan.addArea (transformed (choirRow (-23.2f, 0.85f), growTowardsBack), juce::Colour (opaqueBlue));
}

int BigBand::getID() const
{
    return 6;
}
juce::String BigBand::getName()
{
    return "Big Band";
}
void BigBand::setup (SeatingPlan& plan)
{
    plan.clear();

    juce::Path riser;
    // Three risers, each 1.5 deep, at a 1.6 pitch leave a 0.1 gap between them. They are added
    // together as a single yellow area.
    riser.addRoundedRectangle (-1.0f, 0.0f, 6.0f, 1.5f, 0.2f, 0.2f, true, true, true, true);
    riser.addRoundedRectangle (-1.0f, 1.6f, 6.0f, 1.5f, 0.2f, 0.2f, true, true, true, true);
    riser.addRoundedRectangle (-1.0f, 3.2f, 6.0f, 1.5f, 0.2f, 0.2f, true, true, true, true);
    plan.addArea (riser, juce::Colour (opaqueYellow));
    // The blue box starts at y 2.5, behind the piano, which is fitted from y 0.5 to 2.1.
    plan.addArea (box (-6.0f, 2.5f, 4.5f, 2.0f), juce::Colour (opaqueBlue));
    plan.addArea (fittedInto (transformed (pianoOutline(), mirrorY), -6.0f, 0.5f, 2.5f, 1.6f),
                  juce::Colour (opaqueBlack));
}

SeatingPlanPreset& getPlanForID (int storedPlanId)
{
    // The cases match each class's getID. Any other value, 0 included, gives None.
    switch (storedPlanId)
    {
    case 1:
        return LargeOrchestra::instance;
    case 2:
        return MediumOrchestra::instance;
    case 3:
        return SmallOrchestra::instance;
    case 4:
        return OrchestraChoir::instance;
    case 5:
        return Choir::instance;
    case 6:
        return BigBand::instance;
    default:
        return None::instance;
    }
}
} // namespace ZolSeatingPlans
