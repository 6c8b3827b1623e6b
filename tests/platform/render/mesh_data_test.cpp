/*
 * Checks the builders of boxes, cylinders, planes, height fields and roads, along with the spline
 * and height sampling that go with them. The helpers work from the finished vertices and triangles
 * alone: one tests that a surface is closed, one that winding and normals agree, one adds up the
 * volume. The first two return an empty string on success and a reason otherwise, so a failed
 * comparison prints what went wrong. They index without range checks, which is why a test on a
 * doubtful mesh asserts Valid() first.
 */
#include "platform/render/mesh_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>

#include "platform/core/log.h"

using namespace platform;

namespace {

// Every directed edge (after welding equal positions) must appear once and its reverse once:
// no holes, no flipped triangles.
std::string ClosedAndOriented(const MeshData& m) {
    // Corners that share a place but differ in normal or UV are separate vertices. Without welding
    // them, the edges of a box would all look open.
    std::map<std::tuple<long, long, long>, int> weld;
    auto id = [&](uint32_t i) {
        Vec3 p = m.positions[i];
        // Rounds to a ten-thousandth of a unit, so 0.5 becomes 5000 and tiny float differences
        // between matching corners vanish.
        auto key = std::make_tuple(std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4));
        // emplace keeps an entry that is already there and returns it, so a known position gives
        // its old number and a new one gets the next: 0, 1, 2 and so on.
        return weld.emplace(key, static_cast<int>(weld.size())).first->second;
    };
    std::map<std::pair<int, int>, int> edges;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        int v[3] = {id(m.indices[t]), id(m.indices[t + 1]), id(m.indices[t + 2])};
        // Triangle (0, 1, 2) adds the edges 0-1, 1-2 and 2-0. A neighbour wound the same way runs
        // along the shared edge backwards, as 1-0.
        for (int k = 0; k < 3; ++k) edges[{v[k], v[(k + 1) % 3]}]++;
    }
    for (auto& [e, count] : edges) {
        // Two triangles using an edge in the same direction means that one is flipped or doubled.
        if (count != 1) return "edge used " + std::to_string(count) + " times the same way";
        // Looks up with count because operator[] would insert the missing edge into the map being
        // walked.
        if (!edges.count({e.second, e.first})) return "open edge";
    }
    return "";
}

// Adds the signed volumes of the tetrahedra between the origin and each triangle. Parts outside
// the shape cancel, so the origin may lie anywhere, but the surface must be closed. Outward
// winding gives a positive result and inward winding the same value negated.
float SignedVolume(const MeshData& m) {
    double v = 0;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
             c = m.positions[m.indices[t + 2]];
        v += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return static_cast<float>(v);
}

// Each triangle's winding agrees with the normals of its corners.
std::string FacesAgreeWithNormals(const MeshData& m) {
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        uint32_t i0 = m.indices[t], i1 = m.indices[t + 1], i2 = m.indices[t + 2];
        Vec3 g = glm::cross(m.positions[i1] - m.positions[i0], m.positions[i2] - m.positions[i0]);
        // Triangles without area have no direction to compare, and normalizing a zero vector would
        // give NaN.
        if (glm::length(g) < 1e-9f) continue;
        for (uint32_t i : {i0, i1, i2}) {
            if (std::abs(glm::length(m.normals[i]) - 1.0f) > 1e-3f) return "normal not unit length";
            // Zero counts as a failure too: a normal lying in the triangle's plane does not face
            // the same way.
            if (glm::dot(glm::normalize(g), m.normals[i]) <= 0.0f)
                return "triangle " + std::to_string(t / 3) + " faces away from its normals";
        }
    }
    return "";
}

// Area of a regular polygon with its corners on a circle of radius r: n triangles of r * r * sin(2
// pi / n) / 2. For n = 24 and r = 0.5 that is about 0.776, against 0.785 for the circle, a gap far
// wider than the volume tolerance.
float PolygonArea(int n, float r) {
    return 0.5f * n * r * r * std::sin(2.0f * math::kPi / n);
}

}  // namespace

TEST(RenderMesh, ClosedShapesAreWatertightFaceOutwardAndHaveTheirVolume) {
    struct Case {
        const char* name;
        MeshData mesh;
        float volume;
        // An x of 0 leaves the width unchecked, as for the three-sided cylinder, whose corners do
        // not reach the full diameter on both sides.
        Vec3 size;
    } cases[] = {
        {"box 1x2x3", MakeBox({1, 2, 3}), 6.0f, {1, 2, 3}},
        {"unit box", MakeBox(), 1.0f, {1, 1, 1}},
        {"cylinder 24", MakeCylinder(0.5f, 2.0f, 24), PolygonArea(24, 0.5f) * 2.0f, {1, 2, 1}},
        {"cylinder 3", MakeCylinder(1.0f, 0.5f, 3), PolygonArea(3, 1.0f) * 0.5f, {0, 0.5f, 0}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.mesh.Valid());
        EXPECT_EQ(ClosedAndOriented(c.mesh), "");
        EXPECT_EQ(FacesAgreeWithNormals(c.mesh), "");
        EXPECT_NEAR(SignedVolume(c.mesh), c.volume, 1e-4f);
        Bounds b = c.mesh.bounds();
        EXPECT_NEAR(b.center().y, 0.0f, 1e-5f);
        if (c.size.x > 0) {
            EXPECT_NEAR(b.size().x, c.size.x, 1e-5f);
        }
        EXPECT_NEAR(b.size().y, c.size.y, 1e-5f);
    }
}

TEST(RenderMesh, EveryShapeIsWoundTowardItsNormals) {
    HeightFieldDesc hills;
    hills.columns = 6;
    hills.rows = 5;
    hills.cellSize = {2.0f, 3.0f};
    // Six columns by five rows need exactly 30 heights.
    for (int i = 0; i < 30; ++i) hills.heights.push_back(std::sin(i * 0.7f) * 2.0f);
    RoadDesc bend;
    bend.centreLine = {{0, 0, 0}, {0, 1, 20}, {15, 2, 35}, {30, 0, 35}};
    bend.wallHeight = 1.0f;
    struct Case {
        const char* name;
        MeshData mesh;
    } cases[] = {
        {"box", MakeBox({2, 1, 4})},         {"open cylinder", MakeCylinder(1, 3, 12, false)},
        {"plane", MakePlane({4, 6}, 3)},     {"height field", MakeHeightField(hills)},
        {"road with walls", MakeRoad(bend)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.mesh.Valid());
        // A mesh without triangles would pass FacesAgreeWithNormals with nothing examined.
        ASSERT_FALSE(c.mesh.empty());
        EXPECT_EQ(FacesAgreeWithNormals(c.mesh), "");
    }
}

TEST(RenderMesh, BadParametersGiveAnEmptyMeshAndALogLine) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    HeightFieldDesc wrongCount{3, 3, {1, 1}, {1, 2, 3}, {1, 1}};
    HeightFieldDesc oneColumn{1, 4, {1, 1}, {0, 0, 0, 0}, {1, 1}};
    HeightFieldDesc flatCells{2, 2, {0, 1}, {0, 0, 0, 0}, {1, 1}};
    RoadDesc onePoint;
    // The two points are the same, so just one distinct point remains, which is too few for a
    // road.
    onePoint.centreLine = {{0, 0, 0}, {0, 0, 0}};
    RoadDesc noWidth;
    noWidth.centreLine = {{0, 0, 0}, {0, 0, 10}};
    noWidth.width = 0;
    // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits and would then match the empty list of
    // heights. The count has to be done in a wider type to be refused.
    HeightFieldDesc hugeGrid{65536, 65536, {1, 1}, {}, {1, 1}};
    RoadDesc hugeRoad;
    hugeRoad.centreLine = {{0, 0, 0}, {0, 0, 10}, {5, 0, 20}};
    // Two segments with 2147483647 samples each make 4294967295 stations, and two vertices at each
    // give the 8589934590 named in the expected message.
    hugeRoad.samplesPerSegment = std::numeric_limits<int>::max();
    struct Case {
        const char* name;
        // A function rather than a finished mesh, so the builder runs inside the loop while that
        // case's LogCapture is listening.
        std::function<MeshData()> make;
        const char* logged;
    } cases[] = {
        {"flat box",
         [] {
             return MakeBox({1, 0, 1});
         },
         "MakeBox"},
        {"NaN box",
         [=] {
             return MakeBox({nan, 1, 1});
         },
         "MakeBox"},
        {"negative cylinder", [] { return MakeCylinder(-1, 2); }, "MakeCylinder"},
        {"zero plane",
         [] {
             return MakePlane({0, 5});
         },
         "MakePlane"},
        {"height count", [&] { return MakeHeightField(wrongCount); }, "needs 9 heights; got 3"},
        {"one column", [&] { return MakeHeightField(oneColumn); }, "at least 2 x 2"},
        {"flat cells", [&] { return MakeHeightField(flatCells); }, "cell size"},
        {"repeated point", [&] { return MakeRoad(onePoint); }, "at least 2 distinct points"},
        {"no width", [&] { return MakeRoad(noWidth); }, "width must be positive"},
        // Sizes that would exhaust memory or overflow are refused before anything is built.
        {"huge cylinder", [] { return MakeCylinder(1, 1, std::numeric_limits<int>::max()); },
         "MakeCylinder: the mesh would have 8589934592 vertices; at most 1048576 are allowed"},
        {"huge plane",
         [] {
             return MakePlane({1, 1}, 100000);
         },
         "MakePlane: the mesh would have 10000200001"},
        {"huge grid", [&] { return MakeHeightField(hugeGrid); },
         "65536 x 65536 grid needs 4294967296 heights; got 0"},
        {"huge road", [&] { return MakeRoad(hugeRoad); },
         "MakeRoad: the mesh would have 8589934590 vertices"},
    };
    SetLogEcho(false);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        MeshData m = c.make();
        EXPECT_TRUE(m.empty());
        EXPECT_TRUE(log.Contains(c.logged)) << (log.lines().empty() ? "(no log)" : log.lines().back());
    }
    SetLogEcho(true);
}

TEST(RenderMesh, CountedSizesMatchWhatIsBuilt) {
    RoadDesc open;
    // The third and fourth points are equal, leaving four distinct points out of five.
    open.centreLine = {{0, 0, 0}, {0, 0, 10}, {5, 0, 20}, {5, 0, 20}, {9, 1, 30}};
    open.samplesPerSegment = 5;
    RoadDesc walled = open;
    walled.wallHeight = 1;
    walled.wallThickness = 0;
    RoadDesc thick = walled;
    thick.wallThickness = 0.5f;
    thick.closed = true;
    HeightFieldDesc grid{4, 3, {1, 1}, std::vector<float>(12, 0.5f), {1, 1}};
    struct Case {
        const char* name;
        MeshData built;
        // For roads this is counted from all five points, repeats included, so it is an upper
        // bound on what gets built.
        MeshSize counted;
        bool exact;  // a road's repeated points make it smaller than counted
    } cases[] = {
        {"cylinder", MakeCylinder(1, 2, 7), CylinderSize(7), true},
        {"open cylinder", MakeCylinder(1, 2, 7, false), CylinderSize(7, false), true},
        {"plane", MakePlane({2, 2}, 6), PlaneSize(6), true},
        {"height field", MakeHeightField(grid), HeightFieldSize(4, 3), true},
        {"road", MakeRoad(open), RoadSize(5, false, 5, 0, 0), false},
        {"walled road", MakeRoad(walled), RoadSize(5, false, 5, 1, 0), false},
        {"closed thick walls", MakeRoad(thick), RoadSize(5, true, 5, 1, 0.5f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.built.empty());
        if (c.exact) {
            EXPECT_EQ(c.built.vertexCount(), c.counted.vertices);
            EXPECT_EQ(c.built.triangleCount(), c.counted.triangles);
        } else {
            EXPECT_LE(c.built.vertexCount(), c.counted.vertices);
            EXPECT_LE(c.built.triangleCount(), c.counted.triangles);
        }
    }
    // Four distinct points of the open road: exactly the count for them.
    EXPECT_EQ(MakeRoad(walled).vertexCount(), RoadSize(4, false, 5, 1, 0).vertices);
}

TEST(RenderMesh, FewSegmentsAreRaisedToTheMinimumWithAWarning) {
    LogCapture log;
    SetLogEcho(false);
    MeshData c = MakeCylinder(1, 1, 1);
    MeshData p = MakePlane({1, 1}, 0);
    SetLogEcho(true);
    // A closed surface needs at least three sides, so passing this shows that the single segment
    // asked for was raised.
    EXPECT_EQ(ClosedAndOriented(c), "");
    // Two triangles are one cell, the least a plane can have.
    EXPECT_EQ(p.triangleCount(), 2u);
    EXPECT_EQ(log.Count("too few"), 2u);
}

TEST(RenderMesh, HeightFieldSamplingMatchesTheDrawnTriangles) {
    HeightFieldDesc d;
    d.columns = 5;
    d.rows = 4;
    d.cellSize = {2.0f, 1.5f};
    // The fixed seed gives the same heights on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> h(-3, 3);
    for (int i = 0; i < d.columns * d.rows; ++i) d.heights.push_back(h(rng));
    MeshData m = MakeHeightField(d);
    ASSERT_EQ(m.vertexCount(), 20u);
    ASSERT_EQ(m.triangleCount(), 2u * 4u * 3u);

    // The height of the mesh straight above (x, z), found by testing every triangle.
    auto meshHeight = [&](float x, float z) {
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                 c = m.positions[m.indices[t + 2]];
            Vec2 p(x, z), pa(a.x, a.z), pb(b.x, b.z), pc(c.x, c.z);
            // Weights of the three corners seen from above, where Vec2's y holds z. The divisor is
            // twice the signed area, so its sign cancels and the winding does not matter.
            float den = (pb.y - pc.y) * (pa.x - pc.x) + (pc.x - pb.x) * (pa.y - pc.y);
            float wa = ((pb.y - pc.y) * (p.x - pc.x) + (pc.x - pb.x) * (p.y - pc.y)) / den;
            float wb = ((pc.y - pa.y) * (p.x - pc.x) + (pa.x - pc.x) * (p.y - pc.y)) / den;
            float wc = 1 - wa - wb;
            // The small negative allowance keeps points on a shared edge from being missed by both
            // triangles through rounding.
            if (wa >= -1e-5f && wb >= -1e-5f && wc >= -1e-5f) return wa * a.y + wb * b.y + wc * c.y;
        }
        // NaN is near nothing, so a point that no triangle covers fails the comparison.
        return std::numeric_limits<float>::quiet_NaN();
    };
    // The extent of the grid: 4 cells of 2 and 3 cells of 1.5.
    std::uniform_real_distribution<float> ux(0, 8), uz(0, 4.5f);
    for (int i = 0; i < 200; ++i) {
        float x = ux(rng), z = uz(rng);
        ASSERT_NEAR(SampleHeightField(d, x, z), meshHeight(x, z), 1e-4f) << x << ", " << z;
    }
    // Samples sit on the grid; outside it the edge holds.
    EXPECT_FLOAT_EQ(SampleHeightField(d, 2.0f * 3, 1.5f * 2), d.heights[2 * 5 + 3]);
    // Heights are stored row by row. x = -10 holds at column 0 and z = 100 at row 3, which is
    // index 15.
    EXPECT_FLOAT_EQ(SampleHeightField(d, -10.0f, 100.0f), d.heights[3 * 5 + 0]);
}

TEST(RenderMesh, HeightFieldNormalsFollowTheSlope) {
    HeightFieldDesc d;
    d.columns = 4;
    d.rows = 3;
    d.cellSize = {1.0f, 2.0f};
    for (int r = 0; r < d.rows; ++r)
        for (int c = 0; c < d.columns; ++c)
            d.heights.push_back(0.5f * c * d.cellSize.x - 0.25f * r * d.cellSize.y);
    MeshData m = MakeHeightField(d);
    // The heights form the plane y = 0.5x - 0.25z, whose upward normal is (-dy/dx, 1, -dy/dz).
    // Being flat, it must give the same normal at the borders, where a vertex has neighbours on
    // one side only.
    const Vec3 expected = glm::normalize(Vec3(-0.5f, 1.0f, 0.25f));
    for (Vec3 n : m.normals) EXPECT_NEAR(glm::dot(n, expected), 1.0f, 1e-5f);
    EXPECT_EQ(m.uvs.front(), Vec2(0, 0));
    EXPECT_EQ(m.uvs.back(), Vec2(1, 1));
}

TEST(RenderMesh, SplinePassesThroughItsPoints) {
    const std::vector<Vec3> pts = {{0, 0, 0}, {10, 0, 5}, {10, 0, 5}, {20, 3, 0}, {25, 0, 20}};
    const std::vector<Vec3> distinct = {{0, 0, 0}, {10, 0, 5}, {20, 3, 0}, {25, 0, 20}};
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        auto s = SampleSpline(pts, closed, 6);
        const size_t segments = closed ? distinct.size() : distinct.size() - 1;
        // Six samples for each segment plus the end point: 3 * 6 + 1 = 19 when open and 4 * 6 + 1
        // = 25 when closed. The repeated input point adds no segment.
        ASSERT_EQ(s.size(), segments * 6 + 1);
        for (size_t k = 0; k < distinct.size(); ++k) EXPECT_EQ(s[k * 6], distinct[k]);
        // A closed spline repeats its first point at the end, so code walking along the samples
        // needs no special step to close the loop.
        EXPECT_EQ(s.back(), closed ? distinct.front() : distinct.back());
        // Smooth: within a segment the samples are spread along it, none far off the chord.
        for (size_t i = 1; i < s.size(); ++i) {
            // Sample i ends a step that lies in segment (i - 1) / 6: steps 1 to 6 belong to
            // segment 0 and step 7 begins segment 1.
            size_t k = (i - 1) / 6;
            float chord = glm::length(distinct[(k + 1) % distinct.size()] - distinct[k]);
            // A step may be up to 1.6 times an even sixth of the chord, which leaves room for the
            // curve but not for a large overshoot.
            EXPECT_LT(glm::length(s[i] - s[i - 1]), chord / 6 * 1.6f) << i;
        }
    }
    EXPECT_EQ(SampleSpline({{1, 2, 3}}, false, 4).size(), 1u);
    EXPECT_TRUE(SampleSpline({}, true, 4).empty());
}

TEST(RenderMesh, StraightRoadSpansItsWidthAndTilesAlongItsLength) {
    RoadDesc d;
    d.centreLine = {{0, 0, 0}, {0, 0, 40}};
    d.width = 6;
    d.uvLength = 10;
    d.samplesPerSegment = 4;
    MeshData m = MakeRoad(d);
    // One segment with four samples has 4 + 1 = 5 stations, with a left and a right vertex at
    // each.
    ASSERT_EQ(m.vertexCount(), 10u);
    for (size_t i = 0; i < m.vertexCount(); ++i) {
        Vec3 p = m.positions[i];
        // Going +Z, right is +X: u runs 0 on the left edge to 1 on the right.
        EXPECT_NEAR(p.x, m.uvs[i].x == 0 ? -3.0f : 3.0f, 1e-5f);
        EXPECT_NEAR(p.y, 0.0f, 1e-6f);
        // v grows with distance along the road, one repeat every uvLength, so the 40 units here
        // end at v = 4.
        EXPECT_NEAR(m.uvs[i].y, p.z / 10.0f, 1e-5f);
        EXPECT_NEAR(m.normals[i].y, 1.0f, 1e-6f);
    }
}

TEST(RenderMesh, ClosedRoadMeetsItselfAndItsWallsFaceTheRoad) {
    const float R = 50, w = 8, th = 0.5f;
    RoadDesc d;
    for (int i = 0; i < 16; ++i) {
        float a = i * 2 * math::kPi / 16;
        // Sixteen points around a circle about the origin, so distance from the origin tells which
        // wall a vertex belongs to.
        d.centreLine.push_back({R * std::sin(a), 0, R * std::cos(a)});
    }
    d.closed = true;
    d.width = w;
    d.wallHeight = 1.2f;
    d.wallThickness = th;
    MeshData m = MakeRoad(d);
    ASSERT_TRUE(m.Valid());
    // The number of stations, counting the last one that repeats the first.
    const size_t ring = SampleSpline(d.centreLine, true, d.samplesPerSegment).size();
    // The ribbon's first and last stations coincide, so the loop has no gap.
    EXPECT_LT(glm::length(m.positions[0] - m.positions[2 * (ring - 1)]), 1e-4f);
    EXPECT_LT(glm::length(m.positions[1] - m.positions[2 * (ring - 1) + 1]), 1e-4f);

    int inner = 0, outer = 0;
    for (size_t i = 0; i < m.vertexCount(); ++i) {
        Vec3 n = m.normals[i];
        if (std::abs(n.y) > 1e-3f) continue;  // road surface and wall tops
        Vec3 p(m.positions[i].x, 0, m.positions[i].z);
        // The four faces stand near radius 54 and 46 on the road's edges and near 54.5 and 45.5
        // behind them. The tolerance of 0.25 is half the wall thickness, so the bands do not
        // overlap.
        float r = glm::length(p);
        // Near 1 when the face looks away from the centre of the loop and near -1 when it looks
        // toward it. The road therefore lies toward the centre from the outer wall and away from
        // it from the inner wall.
        float radial = glm::dot(n, p / r);
        // Faces on the road's edges look onto it; faces one wall thickness out look away.
        if (std::abs(r - (R + w / 2)) < 0.25f) {
            EXPECT_LT(radial, -0.9f);
            ++inner;
        } else if (std::abs(r - (R - w / 2)) < 0.25f) {
            EXPECT_GT(radial, 0.9f);
            ++inner;
        } else if (std::abs(r - (R + w / 2 + th)) < 0.25f) {
            EXPECT_GT(radial, 0.9f);
            ++outer;
        } else if (std::abs(r - (R - w / 2 - th)) < 0.25f) {
            EXPECT_LT(radial, -0.9f);
            ++outer;
        } else {
            ADD_FAILURE() << "wall vertex at radius " << r;
        }
    }
    // Two walls with a bottom and a top vertex at each station make four per station, for the road
    // side and again for the back.
    EXPECT_EQ(inner, static_cast<int>(4 * ring));
    EXPECT_EQ(outer, static_cast<int>(4 * ring));
}

TEST(RenderMesh, AppendMovesTheMeshAndKeepsItFacingOutUnderAMirror) {
    MeshData m = MakeBox({1, 1, 1});
    const size_t firstCount = m.vertexCount();
    // The scale applies before the move, so the box spans x from 4 to 6, clear of the first one.
    // The negative factor mirrors it, which turns its winding inside out unless Append reverses
    // the triangles.
    Mat4 mirrored = glm::translate(Mat4(1), Vec3(5, 0, 0)) * glm::scale(Mat4(1), Vec3(-2, 1, 1));
    m.Append(MakeBox({1, 1, 1}), mirrored);
    ASSERT_TRUE(m.Valid());
    EXPECT_EQ(m.vertexCount(), 2 * firstCount);
    EXPECT_EQ(ClosedAndOriented(m), "");
    EXPECT_EQ(FacesAgreeWithNormals(m), "");
    // Left inside out, the second box would count as -2 and the sum would be -1.
    EXPECT_NEAR(SignedVolume(m), 1.0f + 2.0f, 1e-4f);
    Bounds b = m.bounds();
    EXPECT_NEAR(b.max.x, 6.0f, 1e-5f);

    // A triangle naming a vertex its mesh lacks is left out rather than pointing into ours.
    MeshData broken = MakeBox({1, 1, 1});
    // The box has far fewer than 100 vertices, so 99 names none of them, while 0 and 1 are valid.
    broken.indices.insert(broken.indices.end(), {0, 1, 99});
    MeshData whole;
    // Append still reports success with a triangle dropped; the twelve triangles of the box
    // remain.
    ASSERT_TRUE(whole.Append(broken));
    EXPECT_TRUE(whole.Valid());
    EXPECT_EQ(whole.triangleCount(), 12u);

    MeshData turned;
    turned.Append(MakeBox({2, 1, 1}), glm::mat4_cast(math::FromEuler(0, 90, 0)));
    // A quarter turn to the right takes the box's length from X onto Z.
    EXPECT_NEAR(turned.bounds().size().z, 2.0f, 1e-5f);
    EXPECT_EQ(FacesAgreeWithNormals(turned), "");
}
