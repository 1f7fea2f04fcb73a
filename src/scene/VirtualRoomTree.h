#pragma once

#include "geometry/Matrix.h"
#include "geometry/MemoryPool.h"
#include "geometry/RoomGeometry.h"

#include <cstdint>
#include <memory>

/** One image room of the image-source model; the root is the room itself. The whole tree lives in the
    root's pool: it is built once, read many times and freed at once with the root.

    Built and deleted on the message thread; readers hold the read lock of the buffer that holds it. */
class VirtualRoomTree
{
public:
    static constexpr int maxPathLength = 11;
    static constexpr size_t poolBlockSize = 1000000;

    /** The root for a room: copies the geometry into a new pool owned by the root. */
    explicit VirtualRoomTree (const RoomGeometry& roomGeometry);
    ~VirtualRoomTree();

    VirtualRoomTree (const VirtualRoomTree&) = delete;
    VirtualRoomTree& operator= (const VirtualRoomTree&) = delete;

    /** Builds the root of a room and its images up to maxOrder; count becomes the number of image rooms,
        the root included. */
    static std::unique_ptr<VirtualRoomTree> build (const RoomGeometry& roomGeometry, int maxOrder,
                                                   int& count);

    /** Builds the subtree below this node, depth first in ascending surface id; count grows by one per
        image room added. */
    void createRoomTree (int maxOrder, int& count);

    const RoomGeometry& getGeometry() const { return geometry; }

    /** Maps a point of the real room to its image in this room. */
    const Matrix& getMatrix() const { return matrix; }

    /** The reflection order of this image, 0 for the root. */
    int getPathLength() const { return pathLength; }

    /** Surface id k of the path from the root, 0 <= k < getPathLength(). */
    int getPathEntry (int k) const { return path[k]; }
    const int32_t* getPath() const { return path; }

    const VirtualRoomTree* getParent() const { return parent; }
    int getNumChildren() const { return numChildren; }

    /** The image made across surface i, or null when it was left out or lies beyond the maximum order. */
    const VirtualRoomTree* getChild (int i) const { return children != nullptr ? children[i] : nullptr; }

    /** Calls visit (node) for this node and every node below it, each before its children, children in
        ascending surface id. */
    template <typename Visitor>
    void visitPreOrder (Visitor&& visit) const
    {
        visit (*this);
        for (int i = 0; i < numChildren; ++i)
            if (const auto* child = getChild (i))
                child->visitPreOrder (visit);
    }

private:
    /** An image of parent across its surface mirrorSurface, placed in the parent's pool. */
    VirtualRoomTree (VirtualRoomTree& parentNode, int mirrorSurface);

    /** Whether an image of depth 2 or more can be reached by a real reflection path. */
    bool isReachable() const;

    void takeChildSlots();

    // Declared first so that it goes last, after the geometry that lives in it.
    std::unique_ptr<MemoryPool> ownedPool;
    MemoryPool* pool = nullptr;
    RoomGeometry geometry;
    Matrix matrix;
    int32_t pathLength = 0;
    int32_t path[maxPathLength] = {};
    VirtualRoomTree* parent = nullptr;
    int32_t numChildren = 0;
    VirtualRoomTree** children = nullptr;
};
