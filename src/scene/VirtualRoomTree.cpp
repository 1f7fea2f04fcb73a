/*
 * Builds a room's image-source tree. Each node is its parent mirrored across one of the parent's
 * surfaces, and it carries the accumulated matrix and the path of surface ids from the root. Nodes
 * and their child slot arrays are placed in the root's pool, so they are never deleted one by one
 * and go together when the root frees its pool. build makes the root and recurses depth first, and
 * isReachable prunes images of depth 2 or more.
 */
#include "scene/VirtualRoomTree.h"

VirtualRoomTree::VirtualRoomTree (const RoomGeometry& roomGeometry)
    : ownedPool (std::make_unique<MemoryPool> (poolBlockSize)), pool (ownedPool.get())
{
    // The first pool block is made before the geometry is copied into the pool.
    pool->allocateNewHeapBlock();
    geometry = RoomGeometry (roomGeometry, pool);
    numChildren = geometry.getNumSurfaces();
    takeChildSlots();
}

VirtualRoomTree::VirtualRoomTree (VirtualRoomTree& parentNode, int mirrorSurface)
    : pool (parentNode.pool), geometry (parentNode.geometry, parentNode.geometry.getPool()),
      pathLength (parentNode.pathLength), parent (&parentNode), numChildren (parentNode.numChildren)
{
    for (int k = 0; k < pathLength; ++k)
        path[k] = parentNode.path[k];

    Matrix mirror;
    // The surface is taken from the parent's geometry, which is already in the parent's image
    // coordinates.
    parentNode.geometry.getSurface (mirrorSurface).createMirrorMatrix (mirror);
    geometry.transform (mirror);
    matrix = parentNode.matrix * mirror;

    // This stays within path: createRoomTree makes children only while the parent's length is
    // under 11, so a child's length is at most 11.
    path[pathLength++] = mirrorSurface;
    takeChildSlots();
}

VirtualRoomTree::~VirtualRoomTree() = default;

void VirtualRoomTree::takeChildSlots()
{
    children = pool->allocateArray<VirtualRoomTree*> ((size_t) numChildren);
    for (int i = 0; i < numChildren; ++i)
        children[i] = nullptr;
}

std::unique_ptr<VirtualRoomTree> VirtualRoomTree::build (const RoomGeometry& roomGeometry, int maxOrder,
                                                         int& count)
{
    auto root = std::make_unique<VirtualRoomTree> (roomGeometry);
    // This counts the root, and createRoomTree adds one for each kept image. For example, maxOrder
    // 1 in a six-surface room gives at most 7.
    count = 1;
    root->createRoomTree (maxOrder, count);
    return root;
}

void VirtualRoomTree::createRoomTree (int maxOrder, int& count)
{
    // A path holds 11 ids at most; deeper requests stop there instead of writing past it.
    if (maxOrder < 1 || pathLength >= maxPathLength)
    {
        for (int i = 0; i < numChildren; ++i)
            children[i] = nullptr;
        return;
    }

    for (int i = 0; i < numChildren; ++i)
    {
        // Nodes are never destroyed one by one: a dropped image stays abandoned in the pool.
        auto* child = new (pool->allocateArray<VirtualRoomTree> (1)) VirtualRoomTree (*this, i);
        children[i] = child;

        if (!child->isReachable())
        {
            children[i] = nullptr;
            continue;
        }

        ++count;
        child->createRoomTree (maxOrder - 1, count);
    }
}

bool VirtualRoomTree::isReachable() const
{
    if (pathLength < 2)
        return true;

    const int numSurfaces = geometry.getNumSurfaces();
    if (numSurfaces == 0)
        return false;

    // Dropped when the image lies wholly on the inner side of a surface an earlier reflection went through.
    for (int k = pathLength - 2; k >= 0; --k)
    {
        const VirtualRoomTree* ancestor = this;
        // Climbs pathLength - k steps to the node at depth k, whose surface path[k] was crossed to
        // reach depth k + 1. For a depth-2 image and k = 0, that node is the root.
        for (int depth = pathLength; depth > k; --depth)
            ancestor = ancestor->parent;

        const Surface& mirror = ancestor->geometry.getSurface (path[k]);
        bool allInside = true;
        for (int s = 0; s < numSurfaces && allInside; ++s)
            allInside = geometry.getSurface (s).isInside (mirror);

        if (allInside)
            return false;
    }
    return true;
}
