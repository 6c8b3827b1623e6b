/*
 * Leads from a contact or hit to its collider's attached body and node, giving null when the
 * collider pointer is null, as in a default-constructed record.
 */
#include "platform/physics/physics_defs.h"

#include "platform/physics/collider.h"

namespace platform {

RigidBody* Contact::otherRigidbody() const {
    return otherCollider ? otherCollider->attachedRigidbody() : nullptr;
}
Node* Contact::otherNode() const {
    return otherCollider ? otherCollider->node() : nullptr;
}

RigidBody* RaycastHit::rigidbody() const {
    return collider ? collider->attachedRigidbody() : nullptr;
}
Node* RaycastHit::node() const {
    return collider ? collider->node() : nullptr;
}

}  // namespace platform
