/*
 * Builds a Bullet capsule along one node axis from a radius and a total height, with the node's
 * scale applied.
 */
#include "platform/physics/capsule_collider.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/physics/physics_internal.h"

namespace platform {

uint64_t CapsuleCollider::ShapeKey() const {
    // The leading 3 keeps this key apart from a box's, which starts with 1.
    return HashValues({3, radius, height, double(direction)});
}

bool CapsuleCollider::BuildShape(physics_detail::ShapeBuild& out, Vec3 scale, bool) const {
    int axis = direction;
    if (axis < 0 || axis > 2) {
        LogWarning("CapsuleCollider on '" + (node() ? node()->name() : std::string("?")) + "': direction " +
                   std::to_string(direction) + " is not 0, 1 or 2; using 1 (Y)");
        axis = 1;
    }
    const float along = scale[axis];
    // The cross-section has to stay round, so the larger of the two cross scales wins.
    const float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
    // At scale 1, radius 0.5 and height 2 leave a straight part of 1; height 0.8 would give -0.2,
    // which becomes 0, a sphere.
    const float r = std::max(std::abs(radius) * across, 0.0005f);
    // The given height includes both caps; Bullet wants the straight part only.
    const float straight = std::max(std::abs(height) * along - 2.0f * r, 0.0f);
    switch (axis) {
        case 0:
            out.shape = std::make_unique<btCapsuleShapeX>(r, straight);
            break;
        case 2:
            out.shape = std::make_unique<btCapsuleShapeZ>(r, straight);
            break;
        default:
            out.shape = std::make_unique<btCapsuleShape>(r, straight);
            break;
    }
    return true;
}

}  // namespace platform
