// Procedural geometry on the CPU: boxes, cylinders, planes, height fields and road ribbons
// along a spline. Pure functions with no GL, so physics can build colliders from the same
// shapes that are drawn.
//
// Triangles are wound so that cross(b - a, c - a) points out of the front face (clockwise seen
// from the front in our left-handed space).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/mesh_data.h"
#include "platform/math/math.h"

namespace platform {

// Axis-aligned box centred on the origin; each face has its own vertices and 0..1 uvs.
MeshData MakeBox(Vec3 size = Vec3(1, 1, 1));

// Cylinder along +Y centred on the origin, with flat caps unless `caps` is false.
MeshData MakeCylinder(float radius = 0.5f, float height = 2.0f, int segments = 24, bool caps = true);

// Flat plane in XZ centred on the origin facing +Y, split into `subdivisions` squared cells.
MeshData MakePlane(Vec2 size = Vec2(10, 10), int subdivisions = 10);

// Terrain from a grid of heights. The grid starts at the origin and runs along +X (columns)
// and +Z (rows); heights[row * columns + column] is the sample's Y.
struct HeightFieldDesc {
    int columns = 0;
    int rows = 0;
    Vec2 cellSize{1, 1};  // spacing along X and Z
    std::vector<float> heights;
    Vec2 uvTiling{1, 1};  // texture repeats across the whole field
};
MeshData MakeHeightField(const HeightFieldDesc& desc);
// Height of the drawn surface at (x, z) in the field's space, matching its triangles.
// Outside the grid the nearest edge is used.
float SampleHeightField(const HeightFieldDesc& desc, float x, float z);

// A road ribbon along a centre line through `points` (a Catmull-Rom spline), `width` wide,
// with optional walls on both edges whose inner faces look onto the road.
struct RoadDesc {
    std::vector<Vec3> centreLine;
    float width = 8.0f;
    bool closed = false;
    int samplesPerSegment = 8;
    float uvLength = 8.0f;    // metres of road per texture repeat along it
    float wallHeight = 0.0f;  // 0: no walls
    float wallThickness = 0.3f;
};
MeshData MakeRoad(const RoadDesc& desc);

// Points along a centripetal Catmull-Rom spline through `points`. An open curve starts at the
// first point and ends at the last; a closed one returns to the first point.
// Empty, with an error line, when that would be more points than one mesh may have vertices.
std::vector<Vec3> SampleSpline(const std::vector<Vec3>& points, bool closed, int samplesPerSegment);

// What a shape will hold, counted without overflow from the same parameters the generators take
// (raised to their minimums as the generators raise them), so a description can be refused
// before anything is built. The generators refuse shapes beyond mesh_limits with an error line
// and an empty mesh.
struct MeshSize {
    uint64_t vertices = 0;
    uint64_t triangles = 0;
};
MeshSize CylinderSize(int segments, bool caps = true);
MeshSize PlaneSize(int subdivisions);
MeshSize HeightFieldSize(int columns, int rows);
// `points` as given (repeated points only make it smaller).
MeshSize RoadSize(size_t points, bool closed, int samplesPerSegment, float wallHeight, float wallThickness);
// True when the size is within mesh_limits; otherwise `why` says what is too large.
bool WithinMeshLimits(const MeshSize& size, std::string& why);

}  // namespace platform
