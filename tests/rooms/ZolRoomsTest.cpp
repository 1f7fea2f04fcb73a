/*
 * Checks the room catalogue and each room's geometry data. A local table lists every room's
 * instance, four-character code, id, name, stage and view dimensions and surface count, in the
 * order ZolRooms::getRooms must return them. The catalogue tests compare each room with its row,
 * look rooms up by id and check which seating plan ids each room accepts. The geometry tests check
 * that rectangles are square, that polygons are flat and that every surface faces three probe
 * points inside the room. They also check that geometry copies are independent, and that
 * image-room counts and one capsule's mirror images match values worked by hand.
 */
#include "rooms/ZolCathedral.h"
#include "rooms/ZolChamber.h"
#include "rooms/ZolChurch.h"
#include "rooms/ZolConcertHallA.h"
#include "rooms/ZolConcertHallB.h"
#include "rooms/ZolFreeField.h"
#include "rooms/ZolOpera.h"
#include "rooms/ZolScoringStageA.h"
#include "rooms/ZolScoringStageB.h"
#include "rooms/ZolStudio.h"
#include "rooms/ZolRenderedRoomImage.h"
#include "rooms/ZolRooms.h"
#include "rooms/ZolSeatingPlans.h"
#include "scene/VirtualMicrophone.h"
#include "scene/VirtualRoomTree.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// One row per room. stage and view are compared with StageDimensions equality.
struct CatalogueEntry
{
    const ZolRoom* room;
    const char* code;
    int id;
    const char* name;
    StageDimensions stage, view;
    int numSurfaces; // the length of the room's wall table
};

// Order matters: the first test compares rooms[i] with catalogue[i] for all ten rows, so adding a
// room or reordering the chooser means changing this table too.
const CatalogueEntry catalogue[] = {
    {&ZolConcertHallA::instance, "CoHA", 0x436F4841, "Concert Hall A", {20, 23, 10, 8.5}, {40, 32, 0, 9}, 6},
    {&ZolConcertHallB::instance, "CoHB", 0x436F4842, "Concert Hall B", {18, 20, 10, 6}, {36, 30, 0, 7}, 10},
    {&ZolScoringStageA::instance, "ScSA", 0x53635341, "Scoring Stage A", {22, 14, 8, 3}, {38, 24, 0, 7.8}, 9},
    {&ZolScoringStageB::instance,
     "ScSB",
     0x53635342,
     "Scoring Stage B",
     {16, 16, 10, 3.5},
     {40, 39, 0, 15},
     7},
    {&ZolStudio::instance, "Stdi", 0x53746469, "Studio", {16, 11, 5, 2.5}, {27, 22, 0, 9.5}, 7},
    {&ZolChamber::instance, "Cham", 0x4368616D, "Chamber", {15, 15.5, 10, 7}, {32, 28, 0, 12.3}, 6},
    {&ZolOpera::instance, "Oper", 0x4F706572, "Opera", {16, 22, 10, 8}, {40, 35, 0, 13}, 10},
    {&ZolChurch::instance, "Chur", 0x43687572, "Church", {14, 19, 10, 6}, {37, 34, 0, 8}, 18},
    {&ZolCathedral::instance, "Cath", 0x43617468, "Cathedral", {18, 26, 10, 8}, {60, 40, 0, 15.5}, 6},
    {&ZolFreeField::instance, "FrFi", 0x46724669, "Free Field", {50, 50, 10, 20}, {50, 50, 0, 20}, 0},
};

Vector3d normalOf (const Surface& s)
{
    // A dynamic_cast picks out Rectangle3d, and any other surface is treated as a Polygon.
    if (auto* r = dynamic_cast<const Rectangle3d*> (&s))
        return r->getNormal();
    return static_cast<const Polygon&> (s).getNormal();
}

double length (const Vector3d& v)
{
    // The components are widened to double before squaring, so lengths are computed in double
    // precision.
    return std::sqrt ((double) v.x * v.x + (double) v.y * v.y + (double) v.z * v.z);
}
} // namespace

TEST (RoomCatalogue, CodesNamesLimitsPicturesAndIcons)
{
    juce::Array<const ZolRoom*> rooms;
    ZolRooms::getRooms (rooms);
    ASSERT_EQ (rooms.size(), 10);

    for (int i = 0; i < 10; ++i)
    {
        const auto& e = catalogue[i];
        SCOPED_TRACE (e.name);
        EXPECT_EQ (rooms[i], e.room) << "chooser order";
        EXPECT_EQ (e.room->getID(), e.id);
        // Rebuilds the id from the code's four characters, packed high byte first. For "CoHA" the
        // bytes 0x43, 0x6F, 0x48 and 0x41 give 0x436F4841.
        EXPECT_EQ (e.room->getID(), (e.code[0] << 24) | (e.code[1] << 16) | (e.code[2] << 8) | e.code[3]);
        EXPECT_STREQ (e.room->getName(), e.name);
        EXPECT_EQ (e.room->getStageDimensions(), e.stage);
        EXPECT_EQ (e.room->getViewArea(), e.view);
        EXPECT_EQ (e.room->getRoomGeometry().getNumSurfaces(), e.numSurfaces);
        EXPECT_EQ (juce::StringArray::fromLines (e.room->getDescription()).size(), 3);

        const juce::Image icon = e.room->getIcon();
        EXPECT_EQ (icon.getWidth(), 36);
        EXPECT_EQ (icon.getHeight(), 36);

        auto image = e.room->createImage();
        ASSERT_NE (image, nullptr);
        EXPECT_EQ (image->getRoomID(), e.id);
        // A rendered picture must be the view area at 30 pixels per metre; for example, Concert
        // Hall A's 40 by 32 m gives 1200 by 960. Only Free Field may return another image type.
        if (auto* rendered = dynamic_cast<ZolRenderedRoomImage*> (image.get()))
        {
            EXPECT_EQ (rendered->getPicture().getWidth(), juce::roundToInt (e.view.width * 30.0));
            EXPECT_EQ (rendered->getPicture().getHeight(), juce::roundToInt (e.view.depth * 30.0));
        }
        else
        {
            EXPECT_EQ (e.room, &ZolFreeField::instance) << "only Free Field has no rendered picture";
        }

        // Each call must create a new image object carrying the same room id.
        auto second = e.room->createImage();
        EXPECT_NE (second.get(), image.get());
        EXPECT_EQ (second->getRoomID(), e.id);
    }
}

TEST (RoomCatalogue, GetRoomsAppendsAndCodesMapToRooms)
{
    // getRooms appends and does not clear, so the two entries already present stay at 0 and 1 and
    // the ten rooms follow at 2 to 11.
    juce::Array<const ZolRoom*> rooms{nullptr, &ZolOpera::instance};
    ZolRooms::getRooms (rooms);
    ASSERT_EQ (rooms.size(), 12);
    EXPECT_EQ (rooms[0], nullptr);
    EXPECT_EQ (rooms[1], &ZolOpera::instance);
    EXPECT_EQ (rooms[2], &ZolConcertHallA::instance);
    EXPECT_EQ (rooms[11], &ZolFreeField::instance);

    for (const auto& e : catalogue)
        EXPECT_EQ (&ZolRooms::getRoomForID (e.id), e.room) << e.name;

    // Unknown ids fall back to Concert Hall A. They include zero, negatives, a near miss of Free
    // Field's id and an id that differs from Concert Hall A's only in its last byte.
    for (const int unknown : {0, 0x46724649 /* 'FrFI' */, 1, -1, 0x436F4843})
        EXPECT_EQ (&ZolRooms::getRoomForID (unknown), &ZolConcertHallA::instance) << unknown;
}

TEST (RoomCatalogue, SeatingPlansEachRoomHolds)
{
    // Plans 0 to 6 plus two ids outside the range; 1 = held.
    struct Row
    {
        const ZolRoom* room;
        const char* held; // ids 0..6, then 7 and -1
    };
    // Each string holds nine flags, read by position: plans 0 to 6, then 7, then -1. Studio's
    // "100100111" holds plans 0, 3 and 6. Every room holds plan 6 and both out-of-range ids.
    const Row rows[] = {
        {&ZolConcertHallA::instance, "111111111"},  {&ZolConcertHallB::instance, "111111111"},
        {&ZolScoringStageA::instance, "111100111"}, {&ZolScoringStageB::instance, "111111111"},
        {&ZolStudio::instance, "100100111"},        {&ZolChamber::instance, "101100111"},
        {&ZolOpera::instance, "111111111"},         {&ZolChurch::instance, "111101111"},
        {&ZolCathedral::instance, "111111111"},     {&ZolFreeField::instance, "111111111"},
    };

    // A minimal preset that carries only an id, so ids that no real plan has can be tried as well.
    struct FakePlan : SeatingPlanPreset
    {
        explicit FakePlan (int planId) : id (planId) {}
        int getID() const override { return id; }
        juce::String getName() override { return {}; }
        void setup (SeatingPlan&) override {}
        int id;
    };

    for (const auto& row : rows)
        for (int k = 0; k < 9; ++k)
        {
            // k = 8 becomes id -1; the ids 0 to 7 are tried directly.
            FakePlan plan (k < 8 ? k : -1);
            EXPECT_EQ (row.room->canAccomodateSeating (plan), row.held[k] == '1')
                << row.room->getName() << " plan " << plan.id;
        }

    // The real presets must agree with the table: Scoring Stage A holds Big Band (id 6), and
    // Studio does not hold Orchestra Medium (id 2).
    EXPECT_TRUE (ZolScoringStageA::instance.canAccomodateSeating (ZolSeatingPlans::BigBand::instance));
    EXPECT_FALSE (ZolStudio::instance.canAccomodateSeating (ZolSeatingPlans::MediumOrchestra::instance));
}

TEST (RoomGeometryData, RectanglesSquarePolygonsFlatNormalsInward)
{
    // Three points inside every room. Each surface's pointIsInside must accept all three, which is
    // how the test checks that normals face inward.
    const Point3d probes[] = {{0, 2, 1}, {0, 0, 0.5f}, {0, 5, 3}};

    for (const auto& e : catalogue)
    {
        SCOPED_TRACE (e.name);
        const RoomGeometry g = e.room->getRoomGeometry();

        for (int i = 0; i < g.getNumRectangles(); ++i)
        {
            const auto& r = g.getRectangle (i);
            // The cosine of the angle between the two edges; it is zero when they are
            // perpendicular.
            const double cosine = r.getA().dot (r.getB()) / (length (r.getA()) * length (r.getB()));
            EXPECT_NEAR (cosine, 0.0, 1e-6) << "rectangle " << i << " is not square";
            EXPECT_NEAR (length (r.getNormal()), 1.0, 1e-6);
        }

        for (int i = 0; i < g.getNumPolygons(); ++i)
        {
            const auto& p = g.getPolygon (i);
            // In the surface index, polygons are numbered after the rectangles.
            const int id = g.getNumRectangles() + i;
            const Vector3d n = p.getNormal();
            double worst = 0.0;
            // Each vertex from the fourth on is measured against vertex 0 along the normal. The
            // largest distance off the plane is the flatness error in metres.
            for (int k = 3; k < p.getNumVertices(); ++k)
                worst = std::max (worst, std::abs ((double) (p[k] - p[0]).dot (n)) / length (n));

            // Concert Hall B's sloped panel 5 is kept as measured: its last corner is about 1 m off.
            if (e.room == &ZolConcertHallB::instance && id == 5)
                EXPECT_NEAR (worst, 1.04, 0.01);
            else
                EXPECT_LT (worst, 0.005) << "polygon " << id << " is not flat";
        }

        // g[i] indexes rectangles and polygons together, up to getNumSurfaces.
        for (int i = 0; i < g.getNumSurfaces(); ++i)
            for (const auto& probe : probes)
                EXPECT_TRUE (g[i].pointIsInside (probe)) << "surface " << i << " faces out of the room";
    }
}

TEST (RoomGeometryData, ConcertHallASurfaceZeroAndIndependentCopies)
{
    const RoomGeometry first = ZolConcertHallA::instance.getRoomGeometry();
    const RoomGeometry second = ZolConcertHallA::instance.getRoomGeometry();
    ASSERT_EQ (first.getNumRectangles(), 4);
    ASSERT_EQ (first.getNumPolygons(), 2);

    const auto& r = first.getRectangle (0);
    // Surface 0 is checked field by field. B points straight down 14.188 m, and A's y component
    // must equal the single-precision difference of the two stored corner y values exactly.
    EXPECT_EQ (r.getOrigin(), (Point3d{-14.03f, -21.921f, 12.44f}));
    EXPECT_FLOAT_EQ (r.getA().x, 28.233f);
    EXPECT_FLOAT_EQ (r.getA().y, 0.3330002f);
    EXPECT_EQ (r.getA().y, -21.588f - -21.921f) << "edges are differences in single precision";
    EXPECT_EQ (r.getA().z, 0.0f);
    EXPECT_EQ (r.getB(), (Vector3d{0.0f, 0.0f, -14.188f}));
    // The expected normal equals A × B normalised. It is horizontal and about 0.68 degrees off +y,
    // because A rises 0.333 m over 28.233 m.
    EXPECT_NEAR (r.getNormal().x, -0.01179389f, 1e-7);
    EXPECT_NEAR (r.getNormal().y, 0.9999304f, 1e-7);
    EXPECT_EQ (r.getNormal().z, 0.0f);

    // Two calls must not share storage: the pools and surface addresses differ while every vertex
    // is equal. Free Field has no pool at all.
    EXPECT_NE (first.getPool(), second.getPool());
    for (int i = 0; i < first.getNumSurfaces(); ++i)
    {
        EXPECT_NE (&first[i], &second[i]);
        for (int k = 0; k < first[i].getNumVertices(); ++k)
            EXPECT_EQ (first[i][k], second[i][k]);
    }

    EXPECT_EQ (ZolFreeField::instance.getRoomGeometry().getPool(), nullptr);
}

TEST (RoomGeometryData, ImageRoomCountsStayWithinTheTreeBounds)
{
    for (const auto& e : catalogue)
    {
        const RoomGeometry g = e.room->getRoomGeometry();
        const int n = g.getNumSurfaces();
        int count = 0;
        // Builds the image-room tree to depth 2, and count receives its node count; a room with no
        // surfaces gives only the root.
        auto tree = VirtualRoomTree::build (g, 2, count);
        if (n == 0)
        {
            EXPECT_EQ (count, 1) << e.name;
            continue;
        }
        // Every first-order image stays; which second-order ones stay depends on rounding.
        EXPECT_GE (count, 1 + n + n * (n - 1) / 2) << e.name;
        EXPECT_LE (count, 1 + n + n * n) << e.name;
    }
}

TEST (RoomGeometryData, ConcertHallAMirrorImagesOfACapsule)
{
    int count = 0;
    auto tree = VirtualRoomTree::build (ZolConcertHallA::instance.getRoomGeometry(), 2, count);
    const Point3d capsule{-0.125f, -3.0f, 2.5f};
    const Vector3d axis{-0.70710677f, 0.70710677f, 0.0f};
    // Mirroring a height z in a horizontal plane at height h gives 2h - z. Surfaces 4 and 5 are
    // taken as the planes at these heights.
    const double ceiling = 12.44, floor = -1.748;

    const auto image = [&] (std::initializer_list<int> path)
    {
        // Walks down from the root by child surface id. A missing child gives null, which the
        // check reports.
        const VirtualRoomTree* node = tree.get();
        for (const int id : path)
            node = node != nullptr ? node->getChild (id) : nullptr;
        EXPECT_NE (node, nullptr);
        return VirtualMicrophone::inImageRoom (*node, capsule, axis);
    };

    // The floor image of a capsule at 2.5 m lies at 2 × -1.748 - 2.5 = -5.996.
    EXPECT_NEAR (image ({5}).position.z, 2 * floor - 2.5, 1e-4);
    EXPECT_NEAR (image ({4}).position.z, 2 * ceiling - 2.5, 1e-4);
    // Ceiling first, then the image's floor: far above; the other way round: far below.
    EXPECT_NEAR (image ({4, 5}).position.z, 2 * ceiling - 2 * floor + 2.5, 1e-3);
    EXPECT_NEAR (image ({5, 4}).position.z, 2 * floor - 2 * ceiling + 2.5, 1e-3);

    // Surface 0, the front wall, reflected directly in double precision.
    const double p0[3] = {-14.03, -21.921, 12.44}, p1[3] = {14.203, -21.588, 12.44};
    // (dy, -dx) of the wall's top edge is perpendicular to it in the horizontal plane. dist is the
    // capsule's signed distance from the wall, and p - 2 dist n mirrors the capsule.
    double n[3] = {p1[1] - p0[1], -(p1[0] - p0[0]), 0.0}; // horizontal normal of a vertical wall
    const double len = std::sqrt (n[0] * n[0] + n[1] * n[1]);
    n[0] /= len;
    n[1] /= len;
    const double dist = (capsule.x - p0[0]) * n[0] + (capsule.y - p0[1]) * n[1];
    const auto front = image ({0});
    EXPECT_NEAR (front.position.x, capsule.x - 2 * dist * n[0], 1e-4);
    EXPECT_NEAR (front.position.y, capsule.y - 2 * dist * n[1], 1e-4);
    EXPECT_NEAR (front.position.x, 0.31741, 1e-4);
    EXPECT_NEAR (front.position.y, -40.50877, 1e-4);
    // The axis (-0.707, 0.707, 0) mirrored in the same plane, d - 2(d·n)n with d·n ≈ -0.7154,
    // gives these components, so image directions are mirrored along with positions.
    EXPECT_NEAR (front.direction.x, -0.690232, 1e-5);
    EXPECT_NEAR (front.direction.y, -0.723588, 1e-5);
}
