/*
 * Tests the tree of image rooms for a box: VirtualRoomTree::build mirrors a RoomGeometry across
 * its surfaces up to a given order, and VirtualMicrophone::inImageRoom carries a capsule position
 * and direction into the room a node stands for. Each node keeps its parent, its path of surface
 * ids and its mirrored geometry. The child slot for the surface just crossed is left empty, so
 * order 2 on six surfaces gives 1 + 6 + 6 x 5 = 37 rooms. RoomGeometry keeps its surfaces in a
 * MemoryPool, its own or a shared one, and the last tests check copying, moving and pool growth.
 */
#include "scene/VirtualMicrophone.h"
#include "scene/VirtualRoomTree.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
// The box x 0..4, y 0..3, z 0..2 with inward normals. Surface ids: 0 floor, 1 ceiling, 2 x = 0,
// 3 x = 4, 4 y = 0, 5 y = 3. With polygons for floor and ceiling they become ids 4 and 5.
RoomGeometry makeBox (bool floorAndCeilingAsPolygons)
{
    juce::Array<Rectangle3d> rectangles;
    juce::Array<Polygon> polygons;
    if (floorAndCeilingAsPolygons)
    {
        // The ceiling's vertices run opposite to the floor's, so both normals point into the box,
        // which the inside check below relies on.
        polygons.add (Polygon{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}});
        polygons.add (Polygon{{0, 0, 2}, {0, 3, 2}, {4, 3, 2}, {4, 0, 2}});
    }
    else
    {
        rectangles.add (Rectangle3d ({0, 0, 0}, {4, 0, 0}, {0, 3, 0}));
        rectangles.add (Rectangle3d ({0, 0, 2}, {0, 3, 2}, {4, 0, 2}));
    }
    rectangles.add (Rectangle3d ({0, 0, 0}, {0, 3, 0}, {0, 0, 2}));
    rectangles.add (Rectangle3d ({4, 0, 0}, {4, 0, 2}, {4, 3, 0}));
    rectangles.add (Rectangle3d ({0, 0, 0}, {0, 0, 2}, {4, 0, 0}));
    rectangles.add (Rectangle3d ({0, 3, 0}, {4, 3, 0}, {0, 3, 2}));

    RoomGeometry g;
    g.setup (&rectangles, floorAndCeilingAsPolygons ? &polygons : nullptr);
    return g;
}

// Where a point of the box lands when mirrored across one wall of the real box.
Point3d mirrorInBox (const Point3d& p, const char* wall)
{
    // A wall at coordinate c maps a coordinate to 2c minus it: the ceiling at z = 2 gives 4 - z, x
    // = 4 gives 8 - x, and any other name is y = 3, giving 6 - y.
    const std::string w (wall);
    if (w == "floor")
        return {p.x, p.y, -p.z};
    if (w == "ceiling")
        return {p.x, p.y, 4.0f - p.z};
    if (w == "x0")
        return {-p.x, p.y, p.z};
    if (w == "x4")
        return {8.0f - p.x, p.y, p.z};
    if (w == "y0")
        return {p.x, -p.y, p.z};
    return {p.x, 6.0f - p.y, p.z};
}
} // namespace

TEST (VirtualRoomTree, BoxGivesThirtySevenImageRooms)
{
    for (const bool withPolygons : {false, true})
    {
        SCOPED_TRACE (withPolygons ? "floor and ceiling as polygons" : "six rectangles");
        const RoomGeometry box = makeBox (withPolygons);
        ASSERT_EQ (box.getNumSurfaces(), 6);
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE (box[i].pointIsInside ({2, 1.5f, 1})) << "surface " << i << " faces out";

        int count = 0;
        auto root = VirtualRoomTree::build (box, 2, count);
        // 1 root, 6 first-order rooms and 6 x 5 second-order rooms, since crossing the same wall
        // twice in a row is dropped.
        EXPECT_EQ (count, 37);
        EXPECT_EQ (root->getPathLength(), 0);
        EXPECT_EQ (root->getParent(), nullptr);

        int visited = 0;
        // Every node reports six child slots, filled or null, whatever its depth.
        root->visitPreOrder (
            [&] (const VirtualRoomTree& node)
            {
                ++visited;
                EXPECT_EQ (node.getNumChildren(), 6);
                for (int i = 0; i < 6; ++i)
                {
                    const auto* child = node.getChild (i);
                    // At depth 1 only the slot that repeats the path's surface is empty; at depth
                    // 0 all six slots are filled.
                    if (node.getPathLength() == 2)
                        EXPECT_EQ (child, nullptr) << "depth 2 has no children";
                    else if (node.getPathLength() == 1)
                        EXPECT_EQ (child == nullptr, i == node.getPathEntry (0)) << "only (i, i) is dropped";
                    else
                        EXPECT_NE (child, nullptr);

                    if (child != nullptr)
                    {
                        EXPECT_EQ (child->getParent(), &node);
                        EXPECT_EQ (child->getPathLength(), node.getPathLength() + 1);
                        // A child's path is its parent's path extended by the child's slot index.
                        EXPECT_EQ (child->getPathEntry (node.getPathLength()), i);
                        EXPECT_EQ (child->getGeometry().getNumSurfaces(), 6);
                    }
                }
            });
        // The walk reaches each built node once, so the number visited equals the count build
        // reported.
        EXPECT_EQ (visited, count);
    }
}

TEST (VirtualRoomTree, OrderLimitsAndEmptyRooms)
{
    const RoomGeometry box = makeBox (false);
    // Starting at -5 shows that build sets the count rather than adding to it.
    int count = -5;
    auto firstOrderOnly = VirtualRoomTree::build (box, 1, count);
    EXPECT_EQ (count, 7);

    auto rootOnly = VirtualRoomTree::build (box, 0, count);
    EXPECT_EQ (count, 1);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (rootOnly->getChild (i), nullptr);

    const RoomGeometry empty;
    // An empty geometry has nothing to mirror, so even order 2 gives only the root, with no child
    // slots.
    auto freeField = VirtualRoomTree::build (empty, 2, count);
    EXPECT_EQ (count, 1);
    EXPECT_EQ (freeField->getNumChildren(), 0);
}

TEST (VirtualRoomTree, ImageMatricesComposeAlongThePath)
{
    const RoomGeometry box = makeBox (false);
    int count = 0;
    auto root = VirtualRoomTree::build (box, 2, count);

    const char* names[] = {"floor", "ceiling", "x0", "x4", "y0", "y3"};
    const Point3d capsule{1.0f, 0.5f, 0.5f};

    for (int i = 0; i < 6; ++i)
    {
        const auto* first = root->getChild (i);
        ASSERT_NE (first, nullptr);
        for (int j = 0; j < 6; ++j)
        {
            const auto* second = first->getChild (j);
            if (second == nullptr)
                continue;
            // Mirror across the real wall i, then across the image of wall j, which is the real wall j
            // mirrored across wall i: equal to mirroring across j first and then across i.
            const Point3d expected = mirrorInBox (mirrorInBox (capsule, names[j]), names[i]);
            // The capsule faces +y here; the position is compared exactly, with no tolerance.
            const auto v = VirtualMicrophone::inImageRoom (*second, capsule, {0, 1, 0});
            EXPECT_EQ (v.position, expected) << "path (" << i << ", " << j << ")";
            EXPECT_EQ (v.reflectionCount, 2);
            EXPECT_EQ (v.surfaceIds[0], i);
            EXPECT_EQ (v.surfaceIds[1], j);
        }
    }

    // Ceiling then floor lands above the ceiling: 0.5 -> 3.5 -> the image floor at z = 4 -> 4.5.
    const auto up = VirtualMicrophone::inImageRoom (*root->getChild (1)->getChild (0), capsule, {0, 0, 1});
    EXPECT_EQ (up.position.z, 4.5f);
    EXPECT_EQ (up.direction, (Vector3d{0, 0, 1})) << "two horizontal mirrors restore the direction";
    // Floor then ceiling: 0.5 goes to 3.5 across the ceiling, then to -3.5 across the floor.
    const auto down = VirtualMicrophone::inImageRoom (*root->getChild (0)->getChild (1), capsule, {0, 0, 1});
    EXPECT_EQ (down.position.z, -3.5f);

    const auto side = VirtualMicrophone::inImageRoom (*root->getChild (3), capsule, {1, 0, 0});
    // Across x = 4, x 1 becomes 8 - 1 = 7 and the direction's x flips sign.
    EXPECT_EQ (side.position, (Point3d{7.0f, 0.5f, 0.5f}));
    EXPECT_EQ (side.direction, (Vector3d{-1, 0, 0}));
    EXPECT_EQ (side.reflectionCount, 1);
}

TEST (RoomGeometry, SetupCopyAndMoveKeepSurfacesAndOwnership)
{
    RoomGeometry none;
    // Null rectangle and polygon lists give a geometry with no surfaces.
    none.setup (nullptr, nullptr);
    EXPECT_EQ (none.getNumSurfaces(), 0);

    const RoomGeometry box = makeBox (true);
    ASSERT_EQ (box.getNumRectangles(), 4);
    ASSERT_EQ (box.getNumPolygons(), 2);
    EXPECT_TRUE (box.ownsItsPool());
    EXPECT_EQ (box.getPool()->getNumBlocks(), 1);
    EXPECT_EQ (box.getPool()->getBytesLeft(), 0u) << "the own pool is exactly as large as needed";
    // Rectangles first, then polygons, each keeping its dynamic type.
    EXPECT_NE (dynamic_cast<Rectangle3d*> (&box[3]), nullptr);
    EXPECT_NE (dynamic_cast<Polygon*> (&box[4]), nullptr);
    EXPECT_EQ (box[4][2], (Point3d{4, 3, 0}));

    MemoryPool shared (100000);
    shared.allocateNewHeapBlock();
    {
        // Copying into a shared pool puts the surfaces there: equal vertices at new addresses, in
        // a pool the copy does not own.
        RoomGeometry inShared (box, &shared);
        EXPECT_FALSE (inShared.ownsItsPool());
        EXPECT_EQ (inShared.getPool(), &shared);
        EXPECT_EQ (inShared[5][0], box[5][0]);
        EXPECT_NE (&inShared[5], &box[5]);
    }
    // Once the copy is gone, the shared pool still has its single block and does not get back the
    // bytes the copy used.
    EXPECT_EQ (shared.getNumBlocks(), 1);
    EXPECT_LT (shared.getBytesLeft(), 100000u);

    RoomGeometry ownCopy (box, nullptr);
    EXPECT_TRUE (ownCopy.ownsItsPool());
    EXPECT_NE (ownCopy.getPool(), box.getPool());

    MemoryPool* poolBefore = ownCopy.getPool();
    // The move takes the pool along with its ownership and leaves the source with no surfaces and
    // no pool.
    RoomGeometry moved (std::move (ownCopy));
    EXPECT_EQ (moved.getPool(), poolBefore);
    EXPECT_TRUE (moved.ownsItsPool());
    EXPECT_EQ (ownCopy.getNumSurfaces(), 0);
    EXPECT_EQ (ownCopy.getPool(), nullptr);
    EXPECT_EQ (moved.getNumSurfaces(), 6);
    EXPECT_EQ (moved[0][1], box[0][1]);
}

TEST (MemoryPool, PiecesAreBackToBackAndLargeRequestsRaiseTheBlockSize)
{
    MemoryPool pool (256);
    pool.allocateNewHeapBlock();
    // Two 64-byte pieces follow each other with no gap, leaving 256 - 128 = 128 bytes.
    auto* first = static_cast<char*> (pool.allocate (64));
    auto* second = static_cast<char*> (pool.allocate (64));
    EXPECT_EQ (second, first + 64);
    EXPECT_EQ (pool.getBytesLeft(), 128u);

    // Does not fit what is left: a new block, the tail of the old one abandoned.
    auto* big = pool.allocate (1000);
    EXPECT_EQ (pool.getNumBlocks(), 2);
    EXPECT_EQ (pool.getBlockSize(), 1008u) << "rounded up to the piece alignment";
    // The new block is exactly the rounded request, so nothing is left in it.
    EXPECT_EQ (pool.getBytesLeft(), 0u);

    // 16 bytes do not fit in the used-up block, so a third block is made at the raised size.
    pool.allocate (16);
    EXPECT_EQ (pool.getNumBlocks(), 3);
    EXPECT_EQ (pool.getBlockSize(), 1008u) << "the larger block size stays";
    EXPECT_NE (big, nullptr);
    // A request for zero bytes returns null.
    EXPECT_EQ (pool.allocate (0), nullptr);
}
