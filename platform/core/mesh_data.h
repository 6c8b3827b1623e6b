// CPU triangle geometry, shared by renderers, mesh colliders and navigation builds.
//
// Triangles are wound so that cross(b - a, c - a) points out of the front face (clockwise seen
// from the front in our left-handed space).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math/math.h"

namespace platform {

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
    // Appends `other` moved by `transform` (normals follow the rotation and scale).
    void Append(const MeshData& other, const Mat4& transform = Mat4(1.0f));
};

}  // namespace platform
