// A test terrain of 1 m cells for the mesh walks: hills in half-metre steps (level triangles and
// shared edges at whole-metre heights) with a flat strip across it, two triangles a cell.
#pragma once

#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include <cmath>
#include <memory>
#include <vector>

namespace physicstest {

struct HillGrid {
    int cells = 0;
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> arrays;

    // Heights round(2 sin(x kx) cos(z kz)) / 2, except flat (0) where flatFrom < x < flatTo; the
    // grid's corner at `base`.
    HillGrid(int cellCount, btVector3 base, int flatFrom, int flatTo, float kx, float kz) : cells(cellCount) {
        for (int z = 0; z <= cells; ++z)
            for (int x = 0; x <= cells; ++x) {
                const float h = x > flatFrom && x < flatTo
                                    ? 0.0f
                                    : std::round(2 * std::sin(x * kx) * std::cos(z * kz)) * 0.5f;
                vertices.insert(vertices.end(), {base.x() + x, base.y() + h, base.z() + z});
            }
        const int row = cells + 1;
        for (int z = 0; z < cells; ++z)
            for (int x = 0; x < cells; ++x) {
                const int i = z * row + x;
                indices.insert(indices.end(), {i, i + row, i + 1, i + 1, i + row, i + row + 1});
            }
        arrays = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(indices.size() / 3), indices.data(), 3 * static_cast<int>(sizeof(int)),
            static_cast<int>(vertices.size() / 3), vertices.data(), 3 * static_cast<int>(sizeof(btScalar)));
    }
};

}  // namespace physicstest
