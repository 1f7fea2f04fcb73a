#pragma once

#include "geometry/Surface.h"

/** A rectangle given by one corner and two perpendicular edges. The hit test relies on a . b = 0. */
class Rectangle3d : public Surface
{
public:
    Rectangle3d() = default;

    /** The rectangle with corner p0 and edges p1 - p0 and p2 - p0; the normal is (a x b) / |a x b|. */
    Rectangle3d (const Point3d& p0, const Point3d& p1, const Point3d& p2);

    Point3d operator[] (int i) const override;
    int getNumVertices() const override { return 4; }
    bool hit (const Ray& ray, float& t) override;
    void createMirrorMatrix (Matrix& m) override;
    void transform (const Matrix& m) override;
    bool pointIsInside (const Point3d& p) const override;
    bool isInside (const Surface& other) override;

    const Point3d& getOrigin() const { return origin; }
    const Vector3d& getA() const { return a; }
    const Vector3d& getB() const { return b; }
    const Vector3d& getNormal() const { return normal; }
    float getAA() const { return aa; }
    float getBB() const { return bb; }

private:
    Point3d origin;
    Vector3d a, b;
    Vector3d normal; // stored, never recomputed: reflections keep it at unit length
    float aa = 0.0f, bb = 0.0f;
};
