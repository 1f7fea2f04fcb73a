#pragma once

#include "geometry/MemoryPool.h"
#include "geometry/Polygon.h"
#include "geometry/Rectangle3d.h"

#include <juce_core/juce_core.h>

/** The surfaces of one room or image room, held in pool memory. A surface's index in the list
    (rectangles first, then polygons) is its surface id everywhere in the system.

    Moving transfers the pool; there is no plain copy, since two owners of one pool would free it twice.
    Copies are made explicitly into a pool with the two-argument constructor. */
class RoomGeometry
{
public:
    RoomGeometry() = default;

    /** Copies other into pool, which the copy does not own; with a null pool the copy makes its own. */
    RoomGeometry (const RoomGeometry& other, MemoryPool* pool);

    RoomGeometry (RoomGeometry&& other) noexcept;
    RoomGeometry& operator= (RoomGeometry&& other) noexcept;
    RoomGeometry (const RoomGeometry&) = delete;
    RoomGeometry& operator= (const RoomGeometry&) = delete;

    ~RoomGeometry();

    /** Fills an empty geometry from either or both arrays (null means none of that kind). */
    void setup (const juce::Array<Rectangle3d>* rectangles, const juce::Array<Polygon>* polygons);

    int getNumSurfaces() const { return numSurfaces; }
    int getNumRectangles() const { return numRectangles; }
    int getNumPolygons() const { return numPolygons; }

    /** Surface id i, 0 <= i < getNumSurfaces(). */
    Surface& getSurface (int i) const { return *surfaces[i]; }
    Surface& operator[] (int i) const { return *surfaces[i]; }

    const Rectangle3d& getRectangle (int i) const { return rectangles[i]; }
    const Polygon& getPolygon (int i) const { return polygons[i]; }

    /** Applies m to every surface, in place. */
    void transform (const Matrix& m);

    MemoryPool* getPool() const { return pool; }
    bool ownsItsPool() const { return ownsPool; }

    /** The pool bytes a geometry with these counts takes. */
    static size_t getStorageNeeded (int numRectangles, int numPolygons);

private:
    /** Takes storage for the counts already set, creating an owned pool when none is set. */
    void allocateMemory();
    /** Fills the surface list once the surfaces are constructed: rectangles first, then polygons. */
    void linkSurfaces();
    void release() noexcept;

    MemoryPool* pool = nullptr;
    bool ownsPool = false;
    Surface** surfaces = nullptr;
    int numSurfaces = 0;
    Rectangle3d* rectangles = nullptr;
    int numRectangles = 0;
    Polygon* polygons = nullptr;
    int numPolygons = 0;
};
