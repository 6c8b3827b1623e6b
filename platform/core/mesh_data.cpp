/*
 * Measures, checks and merges triangle meshes held as parallel vertex arrays plus an index list.
 * Append fills gaps in the other mesh's normals and uvs, so each vertex it adds has an entry in
 * all three arrays.
 */
#include "platform/core/mesh_data.h"

#include <utility>

namespace platform {

Bounds MeshData::bounds() const {
    Bounds b;
    if (positions.empty()) return b;
    // Starting from a real vertex keeps the origin out of the box of a mesh that lies away from
    // it.
    b.min = b.max = positions[0];
    for (const Vec3& p : positions) {
        b.min = glm::min(b.min, p);
        b.max = glm::max(b.max, p);
    }
    return b;
}

bool MeshData::Valid() const {
    if (normals.size() != positions.size() || uvs.size() != positions.size()) return false;
    if (indices.size() % 3 != 0) return false;
    for (uint32_t i : indices)
        if (i >= positions.size()) return false;
    return true;
}

bool MeshData::Append(const MeshData& other, const Mat4& transform) {
    // Tested before anything is added, so a refusal leaves this mesh unchanged.
    if (SaturatingAdd(positions.size(), other.positions.size()) > std::numeric_limits<uint32_t>::max())
        return false;
    const uint32_t base = static_cast<uint32_t>(positions.size());
    // The inverse transpose keeps normals perpendicular under uneven scale: with x doubled,
    // (1,1,0) turns towards (0.5,1,0), not (2,1,0).
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    // A mirroring transform turns faces inside out; swap two corners to keep them facing out.
    const bool mirrored = glm::determinant(glm::mat3(transform)) < 0;
    for (size_t i = 0; i < other.positions.size(); ++i) {
        positions.push_back(Vec3(transform * Vec4(other.positions[i], 1.0f)));
        Vec3 n = i < other.normals.size() ? normalMatrix * other.normals[i] : Vec3(0, 1, 0);
        float len = glm::length(n);
        // A normal that has collapsed to almost nothing becomes straight up instead of being
        // divided by zero.
        normals.push_back(len > 1e-12f ? n / len : Vec3(0, 1, 0));
        uvs.push_back(i < other.uvs.size() ? other.uvs[i] : Vec2(0, 0));
    }
    const size_t count = other.positions.size();
    for (size_t i = 0; i + 2 < other.indices.size(); i += 3) {
        // A triangle naming a vertex the other mesh lacks would name one of ours.
        if (other.indices[i] >= count || other.indices[i + 1] >= count || other.indices[i + 2] >= count)
            continue;
        // With base 4, triangle 0 1 2 becomes 4 5 6, or 4 6 5 when mirrored.
        uint32_t a = base + other.indices[i], b = base + other.indices[i + 1],
                 c = base + other.indices[i + 2];
        if (mirrored) std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    }
    return true;
}

}  // namespace platform
