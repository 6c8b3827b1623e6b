// Small levels for the navigation tests: floors, walls with a gap, separate islands.
#pragma once

#include <cmath>
#include <vector>

#include "platform/nav/nav_mesh.h"

namespace navtest {

using platform::NavBuildSettings;
using platform::NavGeometry;
using platform::Vec3;

// A coarse, quick build: these levels are metres across.
inline NavBuildSettings QuickSettings() {
    NavBuildSettings s;
    s.cellSize = 0.25f;
    s.cellHeight = 0.1f;
    s.agentRadius = 0.5f;
    s.agentHeight = 2.0f;
    s.agentMaxClimb = 0.4f;
    s.tileSize = 16.0f;
    s.buildThreads = 2;
    return s;
}

// A flat floor at height y, wound to face up.
inline void AddFloor(NavGeometry& g, Vec3 minCorner, Vec3 maxCorner, bool walkable = true) {
    const float y = minCorner.y;
    const Vec3 v[4] = {{minCorner.x, y, minCorner.z},
                       {minCorner.x, y, maxCorner.z},
                       {maxCorner.x, y, maxCorner.z},
                       {maxCorner.x, y, minCorner.z}};
    const uint32_t i[6] = {0, 1, 2, 0, 2, 3};
    g.Add(v, i, platform::Mat4(1.0f), walkable);
}

// A 30 x 30 floor cut by a wall along z = 0 from x = -15 to x = 10, leaving a gap at x > 10.
inline NavGeometry WallWithGap() {
    NavGeometry g;
    AddFloor(g, Vec3(-15, 0, -15), Vec3(15, 0, 15));
    g.AddBox(Vec3(-2.5f, 1.5f, 0), Vec3(12.5f, 1.5f, 0.5f), platform::math::Identity(), false);
    return g;
}

// Two 10 x 10 floors with a 10 m drop-free gap between them (x in [-15,-5] and [5,15]).
inline NavGeometry TwoIslands() {
    NavGeometry g;
    AddFloor(g, Vec3(-15, 0, -5), Vec3(-5, 0, 5));
    AddFloor(g, Vec3(5, 0, -5), Vec3(15, 0, 5));
    return g;
}

// A closed ring road of radius `radius` and width `width`, walls of `wallHeight` on both edges.
inline NavGeometry RingRoad(float radius, float width, float wallHeight, int segments) {
    NavGeometry g;
    auto ring = [](float a, float r, float y) { return Vec3(std::cos(a) * r, y, std::sin(a) * r); };
    // A strip between (r0, y0) and (r1, y1) all round; faces up for r1 > r0 on a flat strip.
    auto strip = [&](float r0, float y0, float r1, float y1) {
        std::vector<Vec3> v;
        std::vector<uint32_t> idx;
        for (int i = 0; i <= segments; ++i) {
            const float a = 2.0f * platform::math::kPi * static_cast<float>(i) / static_cast<float>(segments);
            v.push_back(ring(a, r0, y0));
            v.push_back(ring(a, r1, y1));
        }
        for (uint32_t i = 0; i < static_cast<uint32_t>(segments); ++i) {
            const uint32_t a = i * 2, b = a + 1, c = a + 2, d = a + 3;
            idx.insert(idx.end(), {a, d, b, a, c, d});
        }
        g.Add(v, idx);
    };
    const float inner = radius - width / 2, outer = radius + width / 2;
    strip(inner, 0, outer, 0);
    for (float edge : {inner - 0.5f, outer}) {
        strip(edge, wallHeight, edge + 0.5f, wallHeight);
        strip(edge, 0, edge, wallHeight);
        strip(edge + 0.5f, 0, edge + 0.5f, wallHeight);
    }
    return g;
}

}  // namespace navtest
