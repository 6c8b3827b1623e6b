// Navigation mesh: built with Recast from a level's static triangles, queried through Detour.
// Positions are world positions, +Y up (Recast's up axis too), so they pass through unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/math/math.h"

namespace platform {

// How the walkable voxels are cut into regions before they become polygons. Watershed gives the
// best polygons; monotone is the fastest; layers suits overlapping floors.
enum class NavPartition { Watershed, Monotone, Layers };

struct NavBuildSettings {
    float cellSize = 0.3f;        // horizontal voxel edge (m)
    float cellHeight = 0.2f;      // vertical voxel size (m)
    float agentRadius = 0.5f;     // the walkable area stays this far from walls and drops
    float agentHeight = 2.0f;     // clearance needed above a floor (at least 3 voxels are used)
    float agentMaxClimb = 0.9f;   // ledges up to this height are stepped over
    float agentMaxSlope = 45.0f;  // degrees, below 90
    float tileSize = 48.0f;       // tile edge (m); 0 or less builds one tile over everything
    float regionMinSize = 8.0f;   // voxels along the edge of the smallest island kept
    float regionMergeSize = 20.0f;
    float edgeMaxLength = 12.0f;        // longest polygon edge along walls (m); 0 = no limit
    float edgeMaxError = 1.3f;          // how far a simplified wall edge may stray (voxels)
    float detailSampleDistance = 6.0f;  // height detail sampling (voxels); below 0.9 none
    float detailSampleMaxError = 1.0f;  // height detail error (voxels of cellHeight)
    NavPartition partition = NavPartition::Watershed;
    int buildThreads = 0;  // tiles built in parallel; 0 = one per hardware thread
};

// A triangle soup for the builder. A triangle faces up when (b - a) x (c - a) points up, that is when
// it is wound clockwise seen from above; only upward faces flat enough become floors. Triangles not
// marked walkable still block (walls, kerbs, props) but never carry polygons themselves.
struct NavGeometry {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;  // three per triangle
    std::vector<uint8_t> walkable;  // one per triangle, or empty when every triangle may be walked on

    // Appends triangles transformed by `toWorld`. Bad indices are reported and the call adds nothing.
    bool Add(std::span<const Vec3> verts, std::span<const uint32_t> idx, const Mat4& toWorld = Mat4(1.0f),
             bool walkableSurface = true);
    // Appends the twelve triangles of a box (centre, half size, rotation).
    void AddBox(Vec3 center, Vec3 halfSize, Quat rotation = math::Identity(), bool walkableSurface = true);

    size_t TriangleCount() const { return indices.size() / 3; }
    bool Empty() const { return indices.empty(); }
    void Clear();
    // A hash of the triangles and the settings they would be built with: equal inputs, equal keys.
    uint64_t Key(const NavBuildSettings& settings) const;
};

enum class NavPathStatus {
    Complete,  // reaches the destination
    Partial,   // destination unreachable: ends at the nearest reachable point
    Invalid,   // no path (start or end not near the mesh)
};

struct NavPath {
    NavPathStatus status = NavPathStatus::Invalid;
    std::vector<Vec3> corners;  // the straightened path: start, turning points, end

    float Length() const;
};

class NavMesh {
public:
    // How far from the mesh a path's start and end may lie and still be snapped onto it.
    static constexpr Vec3 kDefaultSearchExtents{2.0f, 4.0f, 2.0f};

    // Builds the mesh, or logs why it cannot and returns null (bad input, no walkable surface).
    static std::unique_ptr<NavMesh> Build(const NavGeometry& geometry, const NavBuildSettings& settings = {});
    static std::unique_ptr<NavMesh> Build(std::span<const Vec3> vertices, std::span<const uint32_t> indices,
                                          const NavBuildSettings& settings = {});
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // The point on the mesh nearest to `point` within point +- halfExtents.
    std::optional<Vec3> NearestPoint(Vec3 point, Vec3 halfExtents = kDefaultSearchExtents) const;
    // Whether the mesh lies within `horizontal` metres sideways and `vertical` metres up or down.
    bool IsOnMesh(Vec3 point, float horizontal, float vertical) const;
    bool IsOnMesh(Vec3 point, float tolerance = 0.5f) const { return IsOnMesh(point, tolerance, tolerance); }

    NavPath FindPath(Vec3 start, Vec3 end, Vec3 searchExtents = kDefaultSearchExtents) const;
    // The first point to head for from `start` toward `end` (the end itself when in sight).
    std::optional<Vec3> NextCorner(Vec3 start, Vec3 end, Vec3 searchExtents = kDefaultSearchExtents) const;

    // The built mesh as bytes (tiles and placement), and a mesh made again from such bytes. Load
    // checks every size and the checksum and gives null (logged) for anything it did not write.
    std::vector<uint8_t> Save() const;
    static std::unique_ptr<NavMesh> Load(std::span<const uint8_t> bytes);

    int TileCount() const;
    int PolygonCount() const;
    Vec3 boundsMin() const { return boundsMin_; }
    Vec3 boundsMax() const { return boundsMax_; }
    const NavBuildSettings& settings() const { return settings_; }
    // Unique per built mesh, so holders of polygon handles can tell a rebuilt mesh from theirs.
    uint64_t id() const { return id_; }

private:
    friend class NavSteering;
    struct Impl;
    NavMesh();

    std::unique_ptr<Impl> impl_;
    NavBuildSettings settings_;
    Vec3 boundsMin_{0.0f};
    Vec3 boundsMax_{0.0f};
    uint64_t id_ = 0;
};

}  // namespace platform
