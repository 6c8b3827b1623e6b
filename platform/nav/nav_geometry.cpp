/*
 * Gathers triangles into one world-space list for the mesh build, and measures the length of a
 * path. Indices are checked in full before anything is appended, so a refused call leaves the
 * geometry as it was. A box is twelve more triangles passed through the same Add.
 */
#include <string>

#include "platform/core/log.h"
#include "platform/nav/nav_mesh.h"

namespace platform {

// --- NavGeometry ------------------------------------------------------------------------------

bool NavGeometry::Add(std::span<const Vec3> verts, std::span<const uint32_t> idx, const Mat4& toWorld,
                      bool walkableSurface) {
    if (idx.size() % 3 != 0) {
        LogError("NavGeometry: index count " + std::to_string(idx.size()) + " is not a multiple of 3");
        return false;
    }
    for (uint32_t i : idx) {
        if (i >= verts.size()) {
            LogError("NavGeometry: index " + std::to_string(i) + " is past the " +
                     std::to_string(verts.size()) + " vertices");
            return false;
        }
    }
    if (vertices.size() + verts.size() > UINT32_MAX) {
        LogError("NavGeometry: too many vertices");
        return false;
    }
    // Keep the per-triangle flags in step once any triangle is not walkable.
    if (!walkableSurface && walkable.empty()) walkable.assign(TriangleCount(), 1);
    // Incoming indices count from the caller's own first vertex, so they shift by what is already
    // stored: with 8 vertices held, index 2 becomes 10.
    const auto base = static_cast<uint32_t>(vertices.size());
    vertices.reserve(vertices.size() + verts.size());
    for (const Vec3& v : verts) vertices.push_back(Vec3(toWorld * Vec4(v, 1.0f)));
    indices.reserve(indices.size() + idx.size());
    for (uint32_t i : idx) indices.push_back(base + i);
    if (!walkable.empty()) walkable.resize(TriangleCount(), walkableSurface ? 1 : 0);
    return true;
}

void NavGeometry::AddBox(Vec3 center, Vec3 halfSize, Quat rotation, bool walkableSurface) {
    // A negative half size could mirror the corners and turn the winding below inside out.
    const Vec3 h = glm::abs(halfSize);
    const Vec3 corners[8] = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z},
                             {-h.x, h.y, -h.z},  {h.x, h.y, -h.z},  {h.x, h.y, h.z},  {-h.x, h.y, h.z}};
    // Wound so (b - a) x (c - a) points out of the box on every face: the top is a floor, the bottom is not.
    static constexpr uint32_t kFaces[36] = {4, 6, 5, 4, 7, 6, 0, 1, 2, 0, 2, 3, 0, 4, 5, 0, 5, 1,
                                            3, 2, 6, 3, 6, 7, 0, 3, 7, 0, 7, 4, 1, 5, 6, 1, 6, 2};
    Add(corners, kFaces, math::TRS(center, rotation, Vec3(1.0f)), walkableSurface);
}

void NavGeometry::Clear() {
    vertices.clear();
    indices.clear();
    walkable.clear();
}

// Adds up the straight pieces between neighbouring corners; with no corner or just one the loop
// does not run and the length is 0.
float NavPath::Length() const {
    float length = 0;
    for (size_t i = 1; i < corners.size(); ++i) length += glm::length(corners[i] - corners[i - 1]);
    return length;
}

}  // namespace platform
