// Navigation costs on a closed track: building the mesh of a 3 km ring road with its walls at scene
// load, a path across half the lap, and one agent's steering update.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "platform/core/log.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_steering.h"

namespace {

using namespace platform;

constexpr float kCircumference = 3000.0f;
constexpr float kRoadWidth = 12.0f;
constexpr float kWallHeight = 1.2f;
constexpr float kWallThickness = 0.5f;
constexpr int kSegments = 1500;  // a 2 m road segment, as a spline road is tessellated

const float kRadius = kCircumference / (2.0f * math::kPi);

Vec3 OnRing(float angle, float radius, float y) {
    return Vec3(std::cos(angle) * radius, y, std::sin(angle) * radius);
}

// Adds a closed strip between two rings (radius, height) pairs; `flip` turns its front the other way.
void AddRingStrip(NavGeometry& g, float r0, float y0, float r1, float y1, bool flip) {
    std::vector<Vec3> verts;
    std::vector<uint32_t> idx;
    for (int i = 0; i <= kSegments; ++i) {
        const float a = 2.0f * math::kPi * static_cast<float>(i) / kSegments;
        // A gentle rise and fall over the lap, like a real track.
        const float hill = 6.0f * std::sin(a * 3.0f);
        verts.push_back(OnRing(a, r0, y0 + hill));
        verts.push_back(OnRing(a, r1, y1 + hill));
    }
    for (uint32_t i = 0; i < kSegments; ++i) {
        const uint32_t a = i * 2, b = a + 1, c = a + 2, d = a + 3;
        if (flip)
            idx.insert(idx.end(), {a, b, d, a, d, c});
        else
            idx.insert(idx.end(), {a, d, b, a, c, d});
    }
    g.Add(verts, idx);
}

NavGeometry RingTrack() {
    NavGeometry g;
    const float inner = kRadius - kRoadWidth / 2, outer = kRadius + kRoadWidth / 2;
    AddRingStrip(g, inner, 0, outer, 0, false);  // road surface, facing up
    for (float edge : {inner - kWallThickness, outer}) {
        const float r0 = edge, r1 = edge + kWallThickness;
        AddRingStrip(g, r0, kWallHeight, r1, kWallHeight, false);  // wall top
        AddRingStrip(g, r0, 0, r0, kWallHeight, true);             // inner face
        AddRingStrip(g, r1, 0, r1, kWallHeight, false);            // outer face
    }
    return g;
}

NavBuildSettings TrackSettings(float cellSize, int threads) {
    NavBuildSettings s;
    s.cellSize = cellSize;
    s.cellHeight = 0.2f;
    s.agentRadius = 1.0f;
    s.agentHeight = 2.0f;
    s.agentMaxClimb = 0.5f;
    s.tileSize = 48.0f;
    s.buildThreads = threads;
    return s;
}

void BM_BuildRingTrack(benchmark::State& state) {
    SetLogEcho(false);
    const NavGeometry track = RingTrack();
    const float cellSize = static_cast<float>(state.range(0)) / 100.0f;
    const NavBuildSettings settings = TrackSettings(cellSize, static_cast<int>(state.range(1)));
    int polys = 0, tiles = 0;
    for (auto _ : state) {
        std::unique_ptr<NavMesh> mesh = NavMesh::Build(track, settings);
        if (!mesh) {
            state.SkipWithError("build failed");
            break;
        }
        polys = mesh->PolygonCount();
        tiles = mesh->TileCount();
        benchmark::DoNotOptimize(mesh.get());
    }
    state.counters["triangles"] = static_cast<double>(track.TriangleCount());
    state.counters["polygons"] = polys;
    state.counters["tiles"] = tiles;
    state.SetLabel("cell " + std::to_string(cellSize).substr(0, 4) + " m, threads " +
                   (state.range(1) == 0 ? std::string("all") : std::to_string(state.range(1))));
}
// Args: cell size in centimetres, build threads (0 = one per hardware thread).
BENCHMARK(BM_BuildRingTrack)
    ->Args({30, 0})
    ->Args({30, 1})
    ->Args({50, 0})
    ->Args({50, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

struct TrackFixture {
    TrackFixture() {
        SetLogEcho(false);
        mesh = NavMesh::Build(RingTrack(), TrackSettings(0.3f, 0));
    }
    std::unique_ptr<NavMesh> mesh;
};

TrackFixture& Track() {
    static TrackFixture fixture;
    return fixture;
}

void BM_PathHalfLap(benchmark::State& state) {
    const NavMesh* mesh = Track().mesh.get();
    if (!mesh) {
        state.SkipWithError("build failed");
        return;
    }
    const Vec3 from = OnRing(0.0f, kRadius, 0), to = OnRing(math::kPi * 0.98f, kRadius, 0);
    size_t corners = 0;
    for (auto _ : state) {
        NavPath path = mesh->FindPath(from, to, Vec3(4, 10, 4));
        corners = path.corners.size();
        benchmark::DoNotOptimize(path.corners.data());
    }
    state.counters["corners"] = static_cast<double>(corners);
}
BENCHMARK(BM_PathHalfLap)->Unit(benchmark::kMicrosecond);

// One AI agent heading for a waypoint 60 m up the road, as every race car does each frame.
void BM_SteeringUpdate(benchmark::State& state) {
    const NavMesh* mesh = Track().mesh.get();
    if (!mesh) {
        state.SkipWithError("build failed");
        return;
    }
    NavSteeringParams params;
    params.radius = 1.0f;
    params.height = 1.0f;
    params.speed = 1.0f;
    params.acceleration = 100000.0f;
    NavSteering steering;
    const float step = 60.0f / kRadius;
    Vec3 pos = OnRing(0.0f, kRadius, 0.5f);
    if (!steering.SetDestination(*mesh, pos, OnRing(step, kRadius, 0.5f), params)) {
        state.SkipWithError("no path");
        return;
    }
    for (auto _ : state) {
        steering.Update(*mesh, pos, params, 1.0f / 60.0f);
        benchmark::DoNotOptimize(steering.desiredVelocity());
    }
}
BENCHMARK(BM_SteeringUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
