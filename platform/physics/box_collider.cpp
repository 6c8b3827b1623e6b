#include "platform/physics/box_collider.h"

#include "platform/physics/physics_internal.h"

namespace platform {

uint64_t BoxCollider::ShapeKey() const {
    return HashValues({1, size.x, size.y, size.z});
}

bool BoxCollider::BuildShape(physics_detail::ShapeBuild& out, Vec3 scale, bool) const {
    // Tiny or negative sizes would make Bullet divide by zero; keep a millimetre.
    const Vec3 half = glm::max(glm::abs(size) * scale * 0.5f, Vec3(0.0005f));
    out.shape = std::make_unique<btBoxShape>(physics_detail::ToBt(half));
    return true;
}

}  // namespace platform
