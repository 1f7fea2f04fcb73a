#pragma once

#include "geometry/Surface.h"

#include <cstdint>
#include <initializer_list>

/** A flat polygon of up to 16 vertices. Its normal, (V2 - V1) x (V0 - V1), is computed where needed
    and points into the room for the vertex order the room data uses. */
class Polygon : public Surface
{
public:
    static constexpr int maxVertices = 16;

    Polygon() = default;

    /** Takes the first 16 points at most. */
    Polygon (std::initializer_list<Point3d> points);

    Point3d operator[] (int i) const override { return i >= 0 && i < numVertices ? vertices[i] : Point3d{}; }
    int getNumVertices() const override { return numVertices; }
    bool hit (const Ray& ray, float& t) override;
    void createMirrorMatrix (Matrix& m) override;
    void transform (const Matrix& m) override;
    bool pointIsInside (const Point3d& p) const override;
    bool isInside (const Surface& other) override;

    /** The unnormalised normal from the first three vertices. */
    Vector3d getNormal() const;

    /** Appends a vertex; ignored once the polygon is full. */
    void addVertex (const Point3d& p);

private:
    int32_t numVertices = 0;
    Point3d vertices[maxVertices];
};
