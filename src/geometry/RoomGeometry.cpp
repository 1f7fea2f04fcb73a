/*
 * Lays out a room's surfaces in pool memory as three arrays: rectangles, polygons, and a pointer
 * list over both. It also tracks whether the pool is owned. allocateMemory takes the arrays for
 * counts already set. The surfaces are then copy-constructed into them, and linkSurfaces must run
 * last to point the list at them. setup and the copying constructor both follow this order.
 */
#include "geometry/RoomGeometry.h"

#include <memory>

RoomGeometry::RoomGeometry (const RoomGeometry& other, MemoryPool* targetPool) : pool (targetPool)
{
    // The counts must be set before allocateMemory, which sizes the arrays from them.
    numRectangles = other.numRectangles;
    numPolygons = other.numPolygons;
    numSurfaces = other.numSurfaces;
    allocateMemory();

    // Copy-constructed in place rather than byte-copied, which keeps each surface's dynamic type.
    std::uninitialized_copy_n (other.rectangles, numRectangles, rectangles);
    std::uninitialized_copy_n (other.polygons, numPolygons, polygons);
    // Links to this geometry's own copies; other's pointer list is not reused.
    linkSurfaces();
}

RoomGeometry::RoomGeometry (RoomGeometry&& other) noexcept
    : pool (other.pool), ownsPool (other.ownsPool), surfaces (other.surfaces),
      numSurfaces (other.numSurfaces), rectangles (other.rectangles), numRectangles (other.numRectangles),
      polygons (other.polygons), numPolygons (other.numPolygons)
{
    // Emptied so that other's destructor frees nothing and a later release deletes no pool twice.
    other.pool = nullptr;
    other.ownsPool = false;
    other.surfaces = nullptr;
    other.rectangles = nullptr;
    other.polygons = nullptr;
    other.numSurfaces = other.numRectangles = other.numPolygons = 0;
}

RoomGeometry& RoomGeometry::operator= (RoomGeometry&& other) noexcept
{
    if (this != &other)
    {
        // Releasing first leaves this side empty, so the swaps hand other nothing to free.
        release();
        std::swap (pool, other.pool);
        std::swap (ownsPool, other.ownsPool);
        std::swap (surfaces, other.surfaces);
        std::swap (numSurfaces, other.numSurfaces);
        std::swap (rectangles, other.rectangles);
        std::swap (numRectangles, other.numRectangles);
        std::swap (polygons, other.polygons);
        std::swap (numPolygons, other.numPolygons);
    }
    return *this;
}

RoomGeometry::~RoomGeometry()
{
    release();
}

void RoomGeometry::release() noexcept
{
    // The surfaces own nothing, so they are never destroyed one by one: the storage goes with the pool.
    if (ownsPool)
        delete pool;

    pool = nullptr;
    ownsPool = false;
    surfaces = nullptr;
    rectangles = nullptr;
    polygons = nullptr;
    numSurfaces = numRectangles = numPolygons = 0;
}

size_t RoomGeometry::getStorageNeeded (int rectangleCount, int polygonCount)
{
    // Each array is rounded up just as allocate rounds it. The sum is therefore exactly what the
    // three allocateArray calls take, and one block of this size holds them all.
    return MemoryPool::roundUp ((size_t) rectangleCount * sizeof (Rectangle3d))
           + MemoryPool::roundUp ((size_t) polygonCount * sizeof (Polygon))
           + MemoryPool::roundUp ((size_t) (rectangleCount + polygonCount) * sizeof (Surface*));
}

void RoomGeometry::setup (const juce::Array<Rectangle3d>* rectangleArray,
                          const juce::Array<Polygon>* polygonArray)
{
    jassert (pool == nullptr && numSurfaces == 0);
    release();

    numRectangles = rectangleArray != nullptr ? rectangleArray->size() : 0;
    numPolygons = polygonArray != nullptr ? polygonArray->size() : 0;
    numSurfaces = numRectangles + numPolygons;
    allocateMemory();

    if (numRectangles > 0)
        std::uninitialized_copy_n (rectangleArray->begin(), numRectangles, rectangles);
    if (numPolygons > 0)
        std::uninitialized_copy_n (polygonArray->begin(), numPolygons, polygons);
    linkSurfaces();
}

void RoomGeometry::allocateMemory()
{
    const size_t needed = getStorageNeeded (numRectangles, numPolygons);

    // A geometry without surfaces needs no storage, and so no pool of its own.
    if (pool == nullptr && needed > 0)
    {
        // An owned pool gets exactly the bytes needed, and obtains its one block at once.
        pool = new MemoryPool (needed);
        ownsPool = true;
        pool->allocateNewHeapBlock();
    }

    // Without any pool, all three pointers stay null. With a caller's pool, a zero count also
    // yields null, since allocate gives nullptr for zero bytes.
    if (pool == nullptr)
        return;

    rectangles = pool->allocateArray<Rectangle3d> ((size_t) numRectangles);
    polygons = pool->allocateArray<Polygon> ((size_t) numPolygons);
    surfaces = pool->allocateArray<Surface*> ((size_t) numSurfaces);
}

void RoomGeometry::linkSurfaces()
{
    for (int i = 0; i < numRectangles; ++i)
        surfaces[i] = rectangles + i;
    for (int i = 0; i < numPolygons; ++i)
        surfaces[numRectangles + i] = polygons + i;
}

void RoomGeometry::transform (const Matrix& m)
{
    for (int i = 0; i < numSurfaces; ++i)
        surfaces[i]->transform (m);
}
