// SphereCollider: a ball of `radius` around the collider's centre. A non-uniformly scaled node
// scales the radius by its largest axis.
#pragma once

#include "platform/physics/collider.h"

namespace platform {

class SphereCollider : public Collider {
public:
    SphereCollider() = default;
    explicit SphereCollider(float r) : radius(r) {}

    float radius = 0.5f;

protected:
    uint64_t ShapeKey() const override;
    bool BuildShape(physics_detail::ShapeBuild& out, Vec3 scale, bool convexOnly) const override;
};

}  // namespace platform
