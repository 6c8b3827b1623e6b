// HeightFieldCollider: terrain from a grid of heights. The grid starts at the collider's centre
// (node space) and runs `size.x` along +X over `samplesX` columns and `size.z` along +Z over
// `samplesZ` rows; heights[row * samplesX + column] × size.y is the sample's height. Static or
// kinematic only.
#pragma once

#include <vector>

#include "platform/physics/collider.h"

namespace platform {

class HeightFieldCollider : public Collider {
public:
    HeightFieldCollider() = default;

    int samplesX = 0;
    int samplesZ = 0;
    std::vector<float> heights;
    Vec3 size{1, 1, 1};

    // Replaces the grid; the shape is rebuilt at the next step.
    void SetHeights(int columns, int rows, std::vector<float> values);
    // Height of the surface (node space, before the node's scale) at (x, z) from the grid's start,
    // matching the collision triangles; outside the grid the nearest edge is used.
    float SampleHeight(float x, float z) const;

protected:
    uint64_t ShapeKey() const override;
    bool BuildShape(physics_detail::ShapeBuild& out, Vec3 scale, bool convexOnly) const override;

private:
    uint64_t version_ = 0;
};

}  // namespace platform
