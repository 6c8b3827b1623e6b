/*
 * Turns a grid of height samples into a Bullet height field and answers height queries on the same
 * grid. SampleHeight reads the samples without the node's scale, while BuildShape scales them into
 * a copy of its own for Bullet. If the sample count does not match the grid's dimensions, the
 * query returns 0 and the build logs an error and makes no shape.
 */
#include "platform/physics/height_field_collider.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/physics/physics_internal.h"

namespace platform {

void HeightFieldCollider::SetHeights(int columns, int rows, std::vector<float> values) {
    samplesX = columns;
    samplesZ = rows;
    heights = std::move(values);
    // The key holds the vector's size and address but no height values, so the version is what
    // reveals new values in a grid of the same size.
    ++version_;
}

uint64_t HeightFieldCollider::ShapeKey() const {
    return HashValues({6, double(samplesX), double(samplesZ), size.x, size.y, size.z, double(version_),
                       double(heights.size()), double(reinterpret_cast<uintptr_t>(heights.data()))});
}

float HeightFieldCollider::SampleHeight(float x, float z) const {
    if (samplesX < 2 || samplesZ < 2 || heights.size() != size_t(samplesX) * size_t(samplesZ)) return 0.0f;
    const float dx = size.x / float(samplesX - 1), dz = size.z / float(samplesZ - 1);
    const float gx = std::clamp(dx != 0 ? x / dx : 0.0f, 0.0f, float(samplesX - 1));
    const float gz = std::clamp(dz != 0 ? z / dz : 0.0f, 0.0f, float(samplesZ - 1));
    // The last cell starts at samples - 2, so the far edge belongs to it: with 5 columns, gx = 4
    // gives cx = 3 and u = 1, and h never reads past the grid.
    const int cx = std::min(int(gx), samplesX - 2), cz = std::min(int(gz), samplesZ - 2);
    const float u = gx - float(cx), v = gz - float(cz);
    auto h = [&](int c, int r) { return heights[size_t(r) * size_t(samplesX) + size_t(c)] * size.y; };
    // Each cell is split along the diagonal from (1,0) to (0,1), as the collision triangles are.
    if (u + v <= 1.0f) return h(cx, cz) + u * (h(cx + 1, cz) - h(cx, cz)) + v * (h(cx, cz + 1) - h(cx, cz));
    // The other triangle is measured back from corner (1,1): u = v = 0.75 takes a quarter of each
    // slope. Both formulas agree on the diagonal.
    return h(cx + 1, cz + 1) + (1.0f - u) * (h(cx, cz + 1) - h(cx + 1, cz + 1)) +
           (1.0f - v) * (h(cx + 1, cz) - h(cx + 1, cz + 1));
}

bool HeightFieldCollider::BuildShape(physics_detail::ShapeBuild& out, Vec3 scale, bool convexOnly) const {
    const std::string who = "HeightFieldCollider on '" + (node() ? node()->name() : std::string("?")) + "'";
    if (convexOnly) {
        LogWarning(who + ": a dynamic body cannot carry a height field; it is left out");
        return false;
    }
    if (samplesX < 2 || samplesZ < 2) {
        LogError(who + ": needs at least 2 x 2 samples (has " + std::to_string(samplesX) + " x " +
                 std::to_string(samplesZ) + ")");
        return false;
    }
    if (heights.size() != size_t(samplesX) * size_t(samplesZ)) {
        LogError(who + ": " + std::to_string(heights.size()) + " heights for " + std::to_string(samplesX) +
                 " x " + std::to_string(samplesZ) + " samples");
        return false;
    }
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(size.x > 0) || !(size.z > 0)) {
        LogError(who + ": size x and z must be positive");
        return false;
    }
    // Bullet keeps a pointer to these heights instead of copying them, so they are stored in the
    // build beside the shape.
    out.heights.resize(heights.size());
    float lo = 0, hi = 0;
    for (size_t i = 0; i < heights.size(); ++i) {
        const float h = heights[i] * size.y * scale.y;
        if (!std::isfinite(h)) {
            LogError(who + ": height " + std::to_string(i) + " is not a number");
            return false;
        }
        out.heights[i] = h;
        // Seeded from the first sample so that 0 does not slip into the range: heights from 5 to 8
        // give a middle of 6.5, which the offset below relies on.
        lo = i == 0 ? h : std::min(lo, h);
        hi = i == 0 ? h : std::max(hi, h);
    }
    auto shape =
        std::make_unique<btHeightfieldTerrainShape>(samplesX, samplesZ, out.heights.data(), lo, hi, 1, false);
    // n samples span n - 1 gaps: 5 columns over 20 units stand 5 apart. Height is already scaled,
    // so its factor below stays 1.
    const float dx = size.x * scale.x / float(samplesX - 1), dz = size.z * scale.z / float(samplesZ - 1);
    shape->setLocalScaling(btVector3(dx, 1.0f, dz));
    // Bullet centres the field on its bounding box; the grid starts at our origin instead.
    out.offset = Vec3(size.x * scale.x * 0.5f, (lo + hi) * 0.5f, size.z * scale.z * 0.5f);
    out.shape = std::move(shape);
    out.concave = true;
    return true;
}

}  // namespace platform
