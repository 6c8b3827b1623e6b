// CPU triangle geometry, shared by renderers, mesh colliders and navigation builds.
//
// Triangles are wound so that cross(b - a, c - a) points out of the front face (clockwise seen
// from the front in our left-handed space).
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/math/math.h"

namespace platform {

// Generated geometry stays within these, so a hostile shape description gives a message instead
// of exhausting memory: a mesh of the largest size takes about 60 MB with its indices.
namespace mesh_limits {
constexpr uint64_t kMaxVertices = uint64_t{1} << 20;      // one generated mesh
constexpr uint64_t kMaxTriangles = uint64_t{1} << 21;     // one generated mesh
constexpr uint64_t kMaxLoadVertices = uint64_t{1} << 22;  // every mesh one content load generates
}  // namespace mesh_limits

// Counting sizes without overflow: results stop at the largest uint64_t, far past every limit,
// so a saturated count is simply refused.
constexpr uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}
constexpr uint64_t SaturatingMul(uint64_t a, uint64_t b) {
    if (a == 0 || b == 0) return 0;
    return a > std::numeric_limits<uint64_t>::max() / b ? std::numeric_limits<uint64_t>::max() : a * b;
}

struct Bounds {
    Vec3 min{0, 0, 0};
    Vec3 max{0, 0, 0};
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
};

struct MeshData {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<uint32_t> indices;  // three per triangle

    size_t vertexCount() const { return positions.size(); }
    size_t triangleCount() const { return indices.size() / 3; }
    bool empty() const { return indices.empty(); }
    Bounds bounds() const;
    // Attribute arrays agree in length and every index names a vertex.
    bool Valid() const;
    // Appends `other` moved by `transform` (normals follow the rotation and scale). False, leaving
    // this mesh as it was, when the result would have more vertices than 32-bit indices can name.
    bool Append(const MeshData& other, const Mat4& transform = Mat4(1.0f));
};

}  // namespace platform
