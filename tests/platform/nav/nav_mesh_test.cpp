/*
 * Builds meshes from small made-up levels and checks points, paths and failures against the known
 * geometry. Most tests call NavMesh::Build and keep the mesh to themselves; the last one works on
 * the program's shared current mesh. Expected edges follow from the settings: a floor ending at x
 * = 10 with an agent radius of 0.5 gives a mesh ending near 9.5, give or take a cell of 0.25. A
 * failed build returns null and explains itself in the log, so those tests hold a LogCapture while
 * building.
 */
#include "platform/nav/nav_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/nav/nav_fixtures.h"
#include "platform/nav/nav_world.h"

namespace {

using namespace platform;
using namespace navtest;

// Echo is off because some tests make builds fail on purpose; LogCapture still sees the lines.
// Clearing the current mesh afterwards lets a later test start with none.
class NavMeshTest : public ::testing::Test {
protected:
    void SetUp() override { SetLogEcho(false); }
    void TearDown() override {
        SetLogEcho(true);
        ClearCurrentNavMesh();
    }
};

// Does segment a-b (on the XZ plane) cross the wall footprint x in [-15, 10], |z| < 0.5?
bool CrossesWall(Vec3 a, Vec3 b) {
    // Tests 101 points along the segment. A 30 m segment is sampled every 0.3 m, well below the
    // wall's depth of 1 m, so a path straight through it is noticed.
    for (int i = 0; i <= 100; ++i) {
        const Vec3 p = a + (b - a) * (static_cast<float>(i) / 100.0f);
        if (p.x > -15.0f && p.x < 10.0f && std::abs(p.z) < 0.5f) return true;
    }
    return false;
}

TEST_F(NavMeshTest, FlatFloorIsOnMeshAndEmptySpaceIsNot) {
    NavGeometry g;
    AddFloor(g, Vec3(-10, 0, -10), Vec3(10, 0, 10));
    auto mesh = NavMesh::Build(g, QuickSettings());
    ASSERT_TRUE(mesh);
    EXPECT_GT(mesh->PolygonCount(), 0);

    // The second argument of IsOnMesh is how far the point may be from the mesh. A point 0.3 above
    // the floor is within 0.5, while x = 10.4 is about 0.9 past the mesh's edge near 9.5.
    struct Case {
        Vec3 point;
        bool onMesh;
    } cases[] = {
        {{0, 0, 0}, true},      {{0, 0.3f, 0}, true},  // a little above the floor
        {{9, 0, 9}, true},                             // near a corner, inside the agent-radius margin
        {{0, 5, 0}, false},                            // far above
        {{0, -5, 0}, false},                           // far below
        {{30, 0, 0}, false},                           // no floor there
        {{10.4f, 0, 0}, false},  // beyond the edge: the walkable area keeps the radius in
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mesh->IsOnMesh(c.point, 0.5f), c.onMesh)
            << "at " << c.point.x << "," << c.point.y << "," << c.point.z;
    }
    std::optional<Vec3> nearest = mesh->NearestPoint(Vec3(0, 1, 0));
    ASSERT_TRUE(nearest);
    EXPECT_NEAR(nearest->x, 0, 1e-3);
    // Height gets a looser bound than x and z because the surface is built from cells 0.1 high.
    EXPECT_NEAR(nearest->y, 0, 0.15);
    EXPECT_NEAR(nearest->z, 0, 1e-3);
}

TEST_F(NavMeshTest, NearestPointAnswersEachMeshPointAndBoxAskedInAnyOrder) {
    // Asked back to back, as agents do: the same point with another box, the same point on
    // another mesh, a miss between two hits.
    NavGeometry near, far;
    AddFloor(near, Vec3(-10, 0, -10), Vec3(10, 0, 10));
    AddFloor(far, Vec3(20, 0, -10), Vec3(40, 0, 10));
    auto a = NavMesh::Build(near, QuickSettings());
    auto b = NavMesh::Build(far, QuickSettings());
    ASSERT_TRUE(a && b);
    // Halfway between the meshes, which end near 9.5 and begin near 20.5, so 5.5 from either. The
    // box is given as half sizes: 1 reaches x from 14 to 16 and finds nothing, 8 reaches from 7 to
    // 23 and finds the edge of whichever mesh is asked.
    const Vec3 edge(15, 0, 0);
    struct Case {
        // Borrowed from a and b, which outlive the table.
        const NavMesh* mesh;
        Vec3 point, box;
        bool found;
        float x;  // of the answer, when found
    } cases[] = {
        {a.get(), edge, Vec3(1, 1, 1), false, 0},         {a.get(), edge, Vec3(8, 1, 8), true, 9.5f},
        {b.get(), edge, Vec3(8, 1, 8), true, 20.5f},      {a.get(), edge, Vec3(8, 1, 8), true, 9.5f},
        {a.get(), Vec3(0, 0, 0), Vec3(1, 1, 1), true, 0}, {a.get(), Vec3(0, 9, 0), Vec3(1, 1, 1), false, 0},
        {a.get(), Vec3(0, 0, 0), Vec3(1, 1, 1), true, 0}, {b.get(), Vec3(0, 0, 0), Vec3(1, 1, 1), false, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::optional<Vec3> p = c.mesh->NearestPoint(c.point, c.box);
        ASSERT_EQ(p.has_value(), c.found) << "case " << i;
        if (p) {
            EXPECT_NEAR(p->x, c.x, QuickSettings().cellSize + 1e-3f) << "case " << i;
        }
    }
}

TEST_F(NavMeshTest, AgentRadiusKeepsTheMeshAwayFromEdges) {
    NavGeometry g;
    AddFloor(g, Vec3(-10, 0, -10), Vec3(10, 0, 10));
    for (float radius : {0.5f, 2.0f}) {
        NavBuildSettings s = QuickSettings();
        s.agentRadius = radius;
        auto mesh = NavMesh::Build(g, s);
        ASSERT_TRUE(mesh);
        // The search box reaches 5 m to each side, enough to find the edge for both radii: near
        // 9.5 for 0.5 and near 8 for 2.
        std::optional<Vec3> edge = mesh->NearestPoint(Vec3(10, 0, 0), Vec3(5, 1, 5));
        ASSERT_TRUE(edge);
        EXPECT_NEAR(edge->x, 10.0f - radius, s.cellSize + 1e-3f) << "radius " << radius;
    }
}

TEST_F(NavMeshTest, PathGoesAroundTheWallThroughTheGap) {
    auto mesh = NavMesh::Build(WallWithGap(), QuickSettings());
    ASSERT_TRUE(mesh);
    const Vec3 start(-10, 0, -5), end(-10, 0, 5);
    NavPath path = mesh->FindPath(start, end);
    ASSERT_EQ(path.status, NavPathStatus::Complete);
    // Start and end count as corners, so a path that turns at least once has three or more.
    ASSERT_GE(path.corners.size(), 3u);
    EXPECT_NEAR(glm::length(path.corners.front() - start), 0, 0.2);
    EXPECT_NEAR(glm::length(path.corners.back() - end), 0, 0.2);
    // Around the wall end at x = 10: at least 2 x 20 m sideways plus the crossing.
    EXPECT_GT(path.Length(), 40.0f);
    // Corners clear of the wall don't prove that the line between them is, so every leg is
    // checked.
    for (size_t i = 1; i < path.corners.size(); ++i) {
        EXPECT_FALSE(CrossesWall(path.corners[i - 1], path.corners[i])) << "segment " << i;
    }
    std::optional<Vec3> next = mesh->NextCorner(start, end);
    ASSERT_TRUE(next);
    EXPECT_GT(next->x, 9.0f);  // heads for the gap, not straight at the goal
    // The first corner is still on the start's side of the wall; the crossing comes after it.
    EXPECT_LT(next->z, 0.0f);
}

TEST_F(NavMeshTest, UnreachableDestinationGivesPartialPathAndOffMeshGivesNone) {
    auto mesh = NavMesh::Build(TwoIslands(), QuickSettings());
    ASSERT_TRUE(mesh);
    // Each island's mesh stops about 0.5 short of its floor, so the path should end near x = -5.5,
    // the closest it can get to the other island.
    NavPath partial = mesh->FindPath(Vec3(-10, 0, 0), Vec3(10, 0, 0));
    EXPECT_EQ(partial.status, NavPathStatus::Partial);
    ASSERT_FALSE(partial.corners.empty());
    EXPECT_LT(partial.corners.back().x, -5.0f);  // stops on the start island, at its near edge
    EXPECT_GT(partial.corners.back().x, -7.0f);

    EXPECT_EQ(mesh->FindPath(Vec3(0, 0, 0), Vec3(10, 0, 0)).status,
              NavPathStatus::Invalid);  // start in the gap
    // Both ends must lie near some mesh. A goal on the other island gives a partial path, but one
    // 50 m up has no mesh near it and makes the request invalid.
    EXPECT_EQ(mesh->FindPath(Vec3(-10, 0, 0), Vec3(10, 50, 0)).status, NavPathStatus::Invalid);
    EXPECT_FALSE(mesh->NextCorner(Vec3(0, 0, 0), Vec3(10, 0, 0)));
    // Comparisons with NaN are false, so a plain range check can let it through. Such a point must
    // be refused, not searched for.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(mesh->FindPath(Vec3(nan, 0, 0), Vec3(10, 0, 0)).status, NavPathStatus::Invalid);
    EXPECT_FALSE(mesh->IsOnMesh(Vec3(nan, 0, 0)));
}

TEST_F(NavMeshTest, TiledAndSingleTileBuildsAgree) {
    NavGeometry g;
    AddFloor(g, Vec3(-50, 0, -8), Vec3(50, 0, 8));
    // A tile size of 0 builds the whole level as one tile. With 12 the 100 m floor needs at least
    // 9 tiles along x, hence more than 8.
    for (float tileSize : {0.0f, 12.0f}) {
        NavBuildSettings s = QuickSettings();
        s.tileSize = tileSize;
        auto mesh = NavMesh::Build(g, s);
        ASSERT_TRUE(mesh) << "tile size " << tileSize;
        if (tileSize > 0)
            EXPECT_GT(mesh->TileCount(), 8);
        else
            EXPECT_EQ(mesh->TileCount(), 1);
        NavPath path = mesh->FindPath(Vec3(-45, 0, 0), Vec3(45, 0, 3));
        ASSERT_EQ(path.status, NavPathStatus::Complete) << "tile size " << tileSize;
        // Only the start and end: a tile seam must not add a corner on open floor.
        EXPECT_EQ(path.corners.size(), 2u) << "open floor: a straight line across tile seams";
        EXPECT_NEAR(path.Length(), std::hypot(90.0f, 3.0f), 0.5f);
    }
}

TEST_F(NavMeshTest, ClosedTrackIsOneDrivableRingBetweenItsWalls) {
    const float radius = 50.0f;
    NavBuildSettings s = QuickSettings();
    s.agentRadius = 1.0f;
    // The road runs from radius 44 to 56 with walls 0.5 thick just outside it. An agent radius of
    // 1 leaves a walkable ring from about 45 to 55.
    auto mesh = NavMesh::Build(RingRoad(radius, 12.0f, 1.2f, 120), s);
    ASSERT_TRUE(mesh);
    for (int i = 0; i < 36; ++i) {
        const float a = 2.0f * math::kPi * static_cast<float>(i) / 36.0f;
        const Vec3 dir(std::cos(a), 0, std::sin(a));
        EXPECT_TRUE(mesh->IsOnMesh(dir * radius, 0.3f)) << "road centre at " << i * 10 << " deg";
        // 56.25 is the middle of the outer wall's top, which is too narrow for the agent. On the
        // next line, 55.5 is on the road but only 0.5 from the wall, and a reach of 0.3 gets no
        // nearer than 55.2.
        EXPECT_FALSE(mesh->IsOnMesh(dir * (radius + 6.25f) + Vec3(0, 1.2f, 0), 0.3f)) << "wall top";
        EXPECT_FALSE(mesh->IsOnMesh(dir * (radius + 5.5f), 0.3f)) << "within the radius of the wall";
        EXPECT_FALSE(mesh->IsOnMesh(dir * (radius - 20.0f), 0.3f)) << "infield";
    }
    // Half a lap either way round: the path hugs the inside wall.
    NavPath path = mesh->FindPath(Vec3(radius, 0, 0), Vec3(-radius, 0, 0.5f));
    ASSERT_EQ(path.status, NavPathStatus::Complete);
    // Half a circle along the inner edge at radius 45 is about 141 m, and 1 m is allowed for
    // cutting across. The upper bound is half a lap on the centre line, about 157 m.
    EXPECT_GT(path.Length(), math::kPi * (radius - 6.0f + 1.0f) - 1.0f);
    EXPECT_LT(path.Length(), math::kPi * radius);
    for (const Vec3& c : path.corners) {
        const float r = std::hypot(c.x, c.z);
        EXPECT_GE(r, radius - 6.0f + 0.9f);
        EXPECT_LE(r, radius + 6.0f - 0.9f);
    }
}

TEST_F(NavMeshTest, SlopeLimitDecidesWhetherARampIsWalkable) {
    // A 10 m long ramp at 30 degrees, on its own.
    const float rise = 10.0f * std::tan(30.0f * math::kDeg2Rad);
    NavGeometry g;
    const Vec3 v[4] = {{0, 0, 0}, {0, rise, 10}, {4, rise, 10}, {4, 0, 0}};
    // Wound like AddFloor's triangles, so the ramp faces up and only its slope decides.
    const uint32_t i[6] = {0, 1, 2, 0, 2, 3};
    g.Add(v, i);
    // The ramp's 30 degrees are under a limit of 45 and over one of 20. In the second case no
    // walkable triangle is left, so the build fails rather than returning an empty mesh.
    struct Case {
        float maxSlope;
        bool builds;
    } cases[] = {{45.0f, true}, {20.0f, false}};
    for (const Case& c : cases) {
        NavBuildSettings s = QuickSettings();
        s.agentMaxSlope = c.maxSlope;
        LogCapture capture;
        auto mesh = NavMesh::Build(g, s);
        EXPECT_EQ(mesh != nullptr, c.builds) << "slope limit " << c.maxSlope;
        if (mesh) {
            EXPECT_TRUE(mesh->IsOnMesh(Vec3(2, rise / 2, 5), 0.5f));
        } else {
            EXPECT_TRUE(capture.Contains("no walkable surface"));
        }
    }
}

TEST_F(NavMeshTest, NonWalkableGeometryBlocksButCarriesNoFloor) {
    NavGeometry g;
    AddFloor(g, Vec3(-10, 0, -10), Vec3(10, 0, 10));
    // Centre and half sizes: the crate spans -2 to 2 in x and z and 0 to 2 in height, so the point
    // at y = 2 is on its top and the one at y = 0 is beneath it.
    g.AddBox(Vec3(0, 1, 0), Vec3(2, 1, 2), math::Identity(), false);  // a low crate: its top is not a floor
    auto mesh = NavMesh::Build(g, QuickSettings());
    ASSERT_TRUE(mesh);
    EXPECT_FALSE(mesh->IsOnMesh(Vec3(0, 2, 0), 0.5f));
    EXPECT_FALSE(mesh->IsOnMesh(Vec3(0, 0, 0), 0.5f));  // under the crate
    EXPECT_TRUE(mesh->IsOnMesh(Vec3(5, 0, 5), 0.5f));

    NavGeometry walkableCrate;
    AddFloor(walkableCrate, Vec3(-10, 0, -10), Vec3(10, 0, 10));
    // Without the last argument a box is walkable, so this crate's top becomes a floor.
    walkableCrate.AddBox(Vec3(0, 1, 0), Vec3(4, 1, 4));
    mesh = NavMesh::Build(walkableCrate, QuickSettings());
    ASSERT_TRUE(mesh);
    EXPECT_TRUE(mesh->IsOnMesh(Vec3(0, 2, 0), 0.5f));   // its top is
    EXPECT_FALSE(mesh->IsOnMesh(Vec3(0, 0, 0), 0.5f));  // its underside is not
}

TEST_F(NavMeshTest, BadInputFailsWithALogLine) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Makes a good floor of 4 vertices and 2 triangles, then lets the case spoil it. The edit must
    // come after AddFloor, since it overwrites entries that AddFloor creates.
    auto floorWith = [](auto edit) {
        NavGeometry g;
        AddFloor(g, Vec3(-5, 0, -5), Vec3(5, 0, 5));
        edit(g);
        return g;
    };
    auto settingsWith = [](auto edit) {
        NavBuildSettings s = QuickSettings();
        edit(s);
        return s;
    };
    // Each row breaks one thing, or sets a size that can't work, and names a piece of the log line
    // it should cause. Radius 6 leaves nothing of a floor only 5 m from centre to edge, and 1 m
    // tiles over a level a million metres each way would need about 10^12 tiles.
    struct Case {
        const char* name;
        NavGeometry geometry;
        NavBuildSettings settings;
        const char* expected;
    } cases[] = {
        {"empty", NavGeometry{}, QuickSettings(), "no triangles"},
        {"index past the vertices", floorWith([](NavGeometry& g) { g.indices[4] = 99; }), QuickSettings(),
         "past the"},
        {"dangling index", floorWith([](NavGeometry& g) { g.indices.push_back(0); }), QuickSettings(),
         "multiple of 3"},
        {"not a number", floorWith([&](NavGeometry& g) { g.vertices[1].y = nan; }), QuickSettings(),
         "finite"},
        {"flags out of step", floorWith([](NavGeometry& g) { g.walkable = {1}; }), QuickSettings(),
         "walkable flags"},
        {"floor facing down", floorWith([](NavGeometry& g) {
             // Swapping two corners of a triangle reverses its winding, so both halves of the
             // floor now face down and neither can be walked on.
             std::swap(g.indices[1], g.indices[2]);
             std::swap(g.indices[4], g.indices[5]);
         }),
         QuickSettings(), "no walkable surface"},
        {"zero cell size", floorWith([](NavGeometry&) {}),
         settingsWith([](NavBuildSettings& s) { s.cellSize = 0; }), "cell size"},
        {"slope of 90", floorWith([](NavGeometry&) {}),
         settingsWith([](NavBuildSettings& s) { s.agentMaxSlope = 90; }), "slope"},
        {"agent wider than the floor", floorWith([](NavGeometry&) {}),
         settingsWith([](NavBuildSettings& s) { s.agentRadius = 6; }), "no walkable surface"},
        {"tiny tiles over a huge level",
         floorWith([](NavGeometry& g) { g.vertices[2] = Vec3(1e6f, 0, 1e6f); }),
         settingsWith([](NavBuildSettings& s) { s.tileSize = 1; }), "too large"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so a line logged by an earlier case can't satisfy this one.
        LogCapture capture;
        EXPECT_EQ(NavMesh::Build(c.geometry, c.settings), nullptr) << c.name;
        EXPECT_TRUE(capture.Contains("NavMesh: build failed")) << c.name;
        EXPECT_TRUE(capture.Contains(c.expected))
            << c.name << ": " << (capture.lines().empty() ? "" : capture.lines()[0]);
    }
}

TEST_F(NavMeshTest, GeometryAddRejectsBadIndicesAndTransformsVertices) {
    NavGeometry g;
    const Vec3 v[3] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    // Three vertices allow indices 0 to 2. A refused Add must leave the geometry empty, with no
    // vertices left behind to shift the next batch.
    const uint32_t bad[3] = {0, 1, 3};
    LogCapture capture;
    EXPECT_FALSE(g.Add(v, bad));
    EXPECT_TRUE(g.Empty());
    EXPECT_TRUE(capture.Contains("past the"));

    const uint32_t ok[3] = {0, 1, 2};
    ASSERT_TRUE(g.Add(v, ok, math::TRS(Vec3(10, 2, 0), math::Identity(), Vec3(1))));
    ASSERT_TRUE(g.Add(v, ok, Mat4(1.0f), false));
    EXPECT_EQ(g.TriangleCount(), 2u);
    // The vertex (0, 0, 1) moved by (10, 2, 0).
    EXPECT_EQ(g.vertices[1], Vec3(10, 2, 1));
    // The batch's own index 0 is stored as 3 because three vertices were already there.
    EXPECT_EQ(g.indices[3], 3u);  // second batch indexes its own vertices
    EXPECT_EQ(g.walkable, (std::vector<uint8_t>{1, 0}));
}

TEST_F(NavMeshTest, CurrentMeshFollowsTheLevel) {
    EXPECT_EQ(CurrentNavMesh(), nullptr);
    NavGeometry g;
    AddFloor(g, Vec3(-5, 0, -5), Vec3(5, 0, 5));
    ASSERT_TRUE(BuildCurrentNavMesh(g, QuickSettings()));
    ASSERT_NE(CurrentNavMesh(), nullptr);
    const uint64_t first = CurrentNavMesh()->id();
    EXPECT_TRUE(CurrentNavMesh()->IsOnMesh(Vec3(0, 0, 0)));

    ASSERT_TRUE(BuildCurrentNavMesh(g, QuickSettings()));
    // The id changes even though geometry and settings are the same, so an id kept from before a
    // rebuild no longer matches.
    EXPECT_NE(CurrentNavMesh()->id(), first);  // a rebuilt mesh is a different mesh

    {
        // The scope ends this capture before the next one starts. Unlike NavMesh::Build, which
        // logs a failure for empty geometry, this call treats a level without geometry as normal:
        // it returns false, leaves no current mesh and logs nothing.
        LogCapture capture;
        EXPECT_FALSE(BuildCurrentNavMesh(NavGeometry{}, QuickSettings()));  // a level without one
        EXPECT_EQ(CurrentNavMesh(), nullptr);
        EXPECT_TRUE(capture.lines().empty());
    }
    // A good mesh is put in place first, so the failing build below has something to remove.
    ASSERT_TRUE(BuildCurrentNavMesh(g, QuickSettings()));
    NavBuildSettings broken = QuickSettings();
    broken.cellHeight = -1;
    LogCapture capture;
    EXPECT_FALSE(BuildCurrentNavMesh(g, broken));
    EXPECT_EQ(CurrentNavMesh(), nullptr);  // never the previous level's mesh
    EXPECT_TRUE(capture.Contains("NavMesh: build failed"));
}

}  // namespace
