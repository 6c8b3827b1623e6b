// BoxCollider: a box of `size` around the collider's centre, in node space.
#pragma once

#include "platform/physics/collider.h"

namespace platform {

class BoxCollider : public Collider {
public:
    BoxCollider() = default;
    explicit BoxCollider(Vec3 s) : size(s) {}

    Vec3 size{1, 1, 1};

protected:
    uint64_t ShapeKey() const override;
    bool BuildShape(physics_detail::ShapeBuild& out, Vec3 scale, bool convexOnly) const override;
};

}  // namespace platform
