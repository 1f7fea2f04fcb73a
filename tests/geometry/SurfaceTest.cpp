/*
 * Exercises the ray hits, vertex access, mirror matrices and half-space tests of Rectangle3d and
 * Polygon through the Surface interface. Hit cases are tables of rays run through expectHits,
 * which also checks that a miss leaves the output parameter untouched. Mirror matrices are checked
 * against a double-precision reflection computed from the same corner points, and by applying them
 * to the surfaces themselves. Rectangle3d is built from three points: a corner and the far ends of
 * its two edges.
 */
#include "geometry/Polygon.h"
#include "geometry/Rectangle3d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// One ray and its expected outcome; t is the ray parameter at the hit and is ignored for misses.
struct HitCase
{
    const char* name;
    Point3d origin;
    Vector3d direction;
    bool hits;
    float t;
};

void expectHits (Surface& surface, const HitCase& c)
{
    SCOPED_TRACE (c.name);
    // -7 is a value no hit case expects, so a miss that writes t is caught.
    float t = -7.0f;
    // ASSERT returns from expectHits on a wrong hit result, so t is not compared for a ray that
    // misbehaved.
    ASSERT_EQ (surface.hit ({c.origin, c.direction}, t), c.hits);
    if (c.hits)
        EXPECT_FLOAT_EQ (t, c.t);
    else
        EXPECT_EQ (t, -7.0f) << "a miss must leave t alone";
}
} // namespace

TEST (RectangleHit, RaysAgainstAFloorRectangle)
{
    // Floor x 0..4, y 0..2 at z = 0, normal +z.
    Rectangle3d floor ({0, 0, 0}, {4, 0, 0}, {0, 2, 0});
    // The normal follows the edge order: (4,0,0) × (0,2,0) = (0,0,8), normalised to +z.
    ASSERT_EQ (floor.getNormal(), (Vector3d{0, 0, 1}));

    // t is in units of the direction, not of distance: (0,0,-2) from z = 3 gives 1.5. Both sides
    // of the plane are hit, and edges and corners are inside. A ray that starts on the plane or
    // within 0.00005 of it misses, as does one that is parallel to the plane or points away from
    // it.
    const HitCase cases[] = {
        {"straight down", {1, 1, 3}, {0, 0, -1}, true, 3.0f},
        {"unnormalised direction", {1, 1, 3}, {0, 0, -2}, true, 1.5f},
        {"from behind the surface", {1, 1, -2}, {0, 0, 2}, true, 1.0f},
        {"slanted", {-1, 1, 2}, {1, 0, -1}, true, 2.0f},
        {"corner counts", {0, 0, 3}, {0, 0, -1}, true, 3.0f},
        {"far corner counts", {4, 2, 3}, {0, 0, -1}, true, 3.0f},
        {"edge counts", {4, 1, 3}, {0, 0, -1}, true, 3.0f},
        {"just past the edge", {4.01f, 1, 3}, {0, 0, -1}, false, 0},
        {"before the origin edge", {1, -0.01f, 3}, {0, 0, -1}, false, 0},
        {"starts on the surface", {1, 1, 0}, {0, 0, -1}, false, 0},
        {"too close to the surface", {1, 1, 0.00005f}, {0, 0, -1}, false, 0},
        {"parallel", {1, 1, 3}, {1, 0, 0}, false, 0},
        {"parallel in the plane", {1, 1, 0}, {1, 0, 0}, false, 0},
        {"pointing away", {1, 1, 3}, {0, 0, 1}, false, 0},
    };
    for (const auto& c : cases)
        expectHits (floor, c);
}

TEST (PolygonHit, AllThreeProjectionsAndAConcaveOutline)
{
    // Ceiling at z = 3 facing down: projected on (x, y).
    Polygon ceiling{{0, 0, 3}, {0, 2, 3}, {2, 2, 3}, {2, 0, 3}};
    // Wall at x = 5 facing -x: projected on (y, z).
    Polygon wallX{{5, 2, 0}, {5, 0, 0}, {5, 0, 2}, {5, 2, 2}};
    // Wall at y = 4 facing -y: projected on (x, z).
    Polygon wallY{{0, 4, 2}, {0, 4, 0}, {2, 4, 0}, {2, 4, 2}};
    // L-shaped floor: the notch (x > 1, y > 1) is outside.
    Polygon floorL{{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {1, 1, 0}, {1, 4, 0}, {0, 4, 0}};

    // These signs fix the winding convention: the ceiling's vertex order gives a downward normal,
    // and the L-floor's order gives an upward one.
    EXPECT_LT (ceiling.getNormal().z, 0.0f);
    EXPECT_LT (wallX.getNormal().x, 0.0f);
    EXPECT_LT (wallY.getNormal().y, 0.0f);
    EXPECT_GT (floorL.getNormal().z, 0.0f);

    struct Case
    {
        Polygon* polygon;
        HitCase hit;
    };
    // From x = 1 the wall at x = 5 is reached at t = 4, and from y = 1 the wall at y = 4 at t = 3.
    // The L notch misses although it lies inside the polygon's bounding box.
    const Case cases[] = {
        {&ceiling, {"ceiling from below", {1, 1, 0}, {0, 0, 1}, true, 3.0f}},
        {&ceiling, {"ceiling outside", {2.5f, 1, 0}, {0, 0, 1}, false, 0}},
        {&ceiling, {"ceiling parallel", {1, 1, 0}, {0, 1, 0}, false, 0}},
        {&wallX, {"x wall from inside", {1, 1, 1}, {1, 0, 0}, true, 4.0f}},
        {&wallX, {"x wall above", {1, 1, 2.5f}, {1, 0, 0}, false, 0}},
        {&wallX, {"x wall beside", {1, -0.5f, 1}, {1, 0, 0}, false, 0}},
        {&wallY, {"y wall from inside", {1, 1, 1}, {0, 1, 0}, true, 3.0f}},
        {&wallY, {"y wall beside", {2.5f, 1, 1}, {0, 1, 0}, false, 0}},
        {&wallY, {"y wall starting on it", {1, 4, 1}, {0, 1, 0}, false, 0}},
        {&floorL, {"L long arm", {0.5f, 3, 2}, {0, 0, -1}, true, 2.0f}},
        {&floorL, {"L short arm", {3, 0.5f, 2}, {0, 0, -1}, true, 2.0f}},
        {&floorL, {"L notch", {3, 3, 2}, {0, 0, -1}, false, 0}},
        {&floorL, {"L outside", {5, 0.5f, 2}, {0, 0, -1}, false, 0}},
    };
    for (const auto& c : cases)
        expectHits (*c.polygon, c.hit);
}

TEST (PolygonHit, VertexAndEdgePointsFollowTheHalfOpenCrossingRule)
{
    // A hit on a vertex counts one crossing there, but the other edges still count too, so the
    // result depends on the corner: hand-counted for this square.
    Polygon square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // On this square the vertices (0,0), (1,0) and (1,1) are hits, while (0,1) and both edge
    // midpoints are not; the centre is the plain case.
    const HitCase cases[] = {
        {"vertex (0, 0)", {0, 0, 1}, {0, 0, -1}, true, 1.0f},
        {"vertex (1, 0)", {1, 0, 1}, {0, 0, -1}, true, 1.0f},
        {"vertex (1, 1)", {1, 1, 1}, {0, 0, -1}, true, 1.0f},
        {"vertex (0, 1)", {0, 1, 1}, {0, 0, -1}, false, 0},
        {"edge midpoint (0.5, 0)", {0.5f, 0, 1}, {0, 0, -1}, false, 0},
        {"edge midpoint (1, 0.5)", {1, 0.5f, 1}, {0, 0, -1}, false, 0},
        {"centre", {0.5f, 0.5f, 1}, {0, 0, -1}, true, 1.0f},
    };
    for (const auto& c : cases)
        expectHits (square, c);

    // A polygon with no vertices has nothing to hit.
    Polygon empty;
    float t = 0.0f;
    EXPECT_FALSE (empty.hit ({{0, 0, 1}, {0, 0, -1}}, t));
}

TEST (RectangleVertices, OrderAndOutOfRange)
{
    Rectangle3d r ({1, 2, 3}, {5, 2, 3}, {1, 2, 6});
    EXPECT_EQ (r.getNumVertices(), 4);
    EXPECT_EQ (r[0], (Point3d{1, 2, 6}));
    EXPECT_EQ (r[1], (Point3d{1, 2, 3}));
    EXPECT_EQ (r[2], (Point3d{5, 2, 3}));
    EXPECT_EQ (r[3], (Point3d{5, 2, 6}));
    // An index outside 0..3 yields a default Point3d instead of failing.
    EXPECT_EQ (r[4], (Point3d{}));
    EXPECT_EQ (r[-1], (Point3d{}));
    // getAA and getBB are squared edge lengths: the edge to (5,2,3) has length 4 and the edge to
    // (1,2,6) has length 3.
    EXPECT_FLOAT_EQ (r.getAA(), 16.0f);
    EXPECT_FLOAT_EQ (r.getBB(), 9.0f);
}

namespace
{
// Reflection of p across the plane through q with normal n, in double, independent of Matrix.
void reflect (const double p[3], const double q[3], const double nIn[3], double out[3])
{
    // Dividing by the length makes dist the signed distance from the plane, so p - 2·dist·n lands
    // on the mirror image.
    const double len = std::sqrt (nIn[0] * nIn[0] + nIn[1] * nIn[1] + nIn[2] * nIn[2]);
    const double n[3] = {nIn[0] / len, nIn[1] / len, nIn[2] / len};
    const double dist = (p[0] - q[0]) * n[0] + (p[1] - q[1]) * n[1] + (p[2] - q[2]) * n[2];
    for (int i = 0; i < 3; ++i)
        out[i] = p[i] - 2.0 * dist * n[i];
}

void crossD (const double u[3], const double v[3], double out[3])
{
    out[0] = u[1] * v[2] - u[2] * v[1];
    out[1] = u[2] * v[0] - u[0] * v[2];
    out[2] = u[0] * v[1] - u[1] * v[0];
}
} // namespace

TEST (MirrorMatrix, MatchesDirectReflectionAcrossTiltedPlanes)
{
    // A slightly tilted wall given as a rectangle, and a sloped panel given as a polygon.
    const double r0[3] = {-14.03, -21.921, 12.44}, r1[3] = {14.203, -21.588, 12.44},
                 r2[3] = {-14.03, -21.921, -1.748};
    const double g0[3] = {28.208, 3.131, 20.003}, g1[3] = {14.136, -37.203, 12.776},
                 g2[3] = {-14.136, -37.203, 12.776};

    Rectangle3d rect ({(float) r0[0], (float) r0[1], (float) r0[2]},
                      {(float) r1[0], (float) r1[1], (float) r1[2]},
                      {(float) r2[0], (float) r2[1], (float) r2[2]});
    Polygon poly{{(float) g0[0], (float) g0[1], (float) g0[2]},
                 {(float) g1[0], (float) g1[1], (float) g1[2]},
                 {(float) g2[0], (float) g2[1], (float) g2[2]},
                 {-28.208f, 3.131f, 20.003f}};

    // The normals are computed in double from the same corners. Their sign does not matter, since
    // reflecting across n or across -n is the same map.
    double rectNormal[3], polyNormal[3];
    {
        const double a[3] = {r1[0] - r0[0], r1[1] - r0[1], r1[2] - r0[2]};
        const double b[3] = {r2[0] - r0[0], r2[1] - r0[1], r2[2] - r0[2]};
        crossD (a, b, rectNormal);
        const double u[3] = {g2[0] - g1[0], g2[1] - g1[1], g2[2] - g1[2]};
        const double v[3] = {g0[0] - g1[0], g0[1] - g1[1], g0[2] - g1[2]};
        crossD (u, v, polyNormal);
    }

    const double points[][3] = {{0, 0, 0}, {-0.125, -3, 2.5}, {10, 20, -1}, {-30, -40, 25}};
    struct Plane
    {
        Surface* surface;
        const double* through;
        const double* normal;
    };
    const Plane planes[] = {{&rect, r0, rectNormal}, {&poly, g0, polyNormal}};

    for (const auto& plane : planes)
    {
        Matrix m;
        plane.surface->createMirrorMatrix (m);
        // m.m[j][3] must read 0, 0, 0, 1, so the matrix carries no projective part.
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ (j == 3 ? 1.0f : 0.0f, m.m[j][3]);

        for (const auto& p : points)
        {
            double expected[3];
            reflect (p, plane.through, plane.normal, expected);
            const Point3d got = m.transformPoint ({(float) p[0], (float) p[1], (float) p[2]});
            // 2e-4 allows for float rounding at coordinates of a few tens of units.
            EXPECT_NEAR (got.x, expected[0], 2e-4);
            EXPECT_NEAR (got.y, expected[1], 2e-4);
            EXPECT_NEAR (got.z, expected[2], 2e-4);
        }

        // A reflection twice is the identity.
        const Matrix twice = m * m;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR (twice.m[i][j], i == j ? 1.0f : 0.0f, 1e-4);
    }
}

TEST (MirrorMatrix, MirroringASurfaceAcrossItselfKeepsCornersAndFlipsTheNormal)
{
    Rectangle3d wall ({2, 0, 0}, {2, 3, 0}, {2, 0, 2});
    const Vector3d normalBefore = wall.getNormal();
    Point3d cornersBefore[4];
    for (int i = 0; i < 4; ++i)
        cornersBefore[i] = wall[i];

    Matrix m;
    wall.createMirrorMatrix (m);
    // Mirroring across its own plane maps every corner to itself but reverses orientation, so only
    // the normal changes, and getAA and getBB stay 9 and 4.
    wall.transform (m);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (wall[i], cornersBefore[i]) << "corner " << i;
    EXPECT_EQ (wall.getNormal(), normalBefore * -1.0f);
    EXPECT_FLOAT_EQ (wall.getAA(), 9.0f);
    EXPECT_FLOAT_EQ (wall.getBB(), 4.0f);

    Polygon floor{{0, 0, 1}, {4, 0, 1}, {4, 3, 1}, {0, 3, 1}};
    // A copy is transformed so its vertices can be compared with the untouched original.
    Polygon moved = floor;
    moved.createMirrorMatrix (m);
    moved.transform (m);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (moved[i], floor[i]) << "vertex " << i;
}

TEST (InsideTests, PointsOnThePlaneCountAsInside)
{
    Rectangle3d floor ({0, 0, 0}, {4, 0, 0}, {0, 2, 0});
    Polygon ceiling{{0, 0, 3}, {0, 2, 3}, {2, 2, 3}, {2, 0, 3}};

    // pointIsInside tests only the side of the plane. Any point on the plane or on the normal's
    // side counts, however far it lies from the outline, as (9, 9, 0) shows.
    EXPECT_TRUE (floor.pointIsInside ({9, 9, 0}));
    EXPECT_TRUE (floor.pointIsInside ({0, 0, 0.5f}));
    EXPECT_FALSE (floor.pointIsInside ({0, 0, -0.001f}));
    EXPECT_TRUE (ceiling.pointIsInside ({7, 7, 3}));
    EXPECT_FALSE (ceiling.pointIsInside ({1, 1, 3.001f}));

    // isInside checks the calling polygon's vertices against the other surface's side test: the
    // ceiling lies above the floor, and the floor lies below the downward-facing ceiling.
    EXPECT_TRUE (ceiling.isInside (floor));
    EXPECT_TRUE (floor.isInside (ceiling));

    Polygon lowered{{0, 0, -1}, {0, 2, -1}, {2, 2, 3}, {2, 0, 3}};
    EXPECT_FALSE (lowered.isInside (floor)) << "two vertices lie below the floor";
    // With no vertices, nothing lies outside, so the empty polygon counts as inside.
    EXPECT_TRUE (Polygon().isInside (floor));
}
