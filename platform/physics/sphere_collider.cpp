/*
 * Builds a Bullet sphere from the scaled radius, and hashes the unscaled radius into a key.
 */
#include "platform/physics/sphere_collider.h"

#include <algorithm>

#include "platform/physics/physics_internal.h"

namespace platform {

uint64_t SphereCollider::ShapeKey() const {
    return HashValues({2, radius});
}

bool SphereCollider::BuildShape(physics_detail::ShapeBuild& out, Vec3 scale, bool) const {
    const float s = std::max({scale.x, scale.y, scale.z});
    // A negative radius counts as positive; a zero one still gives a 0.0005 ball.
    out.shape = std::make_unique<btSphereShape>(std::max(std::abs(radius) * s, 0.0005f));
    return true;
}

}  // namespace platform
