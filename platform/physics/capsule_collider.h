// CapsuleCollider: a capsule of `radius` and total length `height` (caps included) along one of
// the node's axes (0 X, 1 Y, 2 Z).
#pragma once

#include "platform/physics/collider.h"

namespace platform {

class CapsuleCollider : public Collider {
public:
    CapsuleCollider() = default;
    CapsuleCollider(float r, float h, int dir = 1) : radius(r), height(h), direction(dir) {}

    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;

protected:
    uint64_t ShapeKey() const override;
    bool BuildShape(physics_detail::ShapeBuild& out, Vec3 scale, bool convexOnly) const override;
};

}  // namespace platform
