/*
 * Connects a collider to the physics world: enabling adds it to the current world, and disabling
 * or destroying removes it from the world its state points at. Queries answer from that state
 * where they can and fall back to the node otherwise. The hash helper folds a shape's parameters
 * into one number.
 */
#include "platform/physics/collider.h"

#include <cstring>

#include "platform/core/node.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/physics_world.h"

namespace platform {

namespace {
uint64_t g_nextColliderSerial = 1;
}

Collider::Collider() : serial_(g_nextColliderSerial++) {}

Collider::~Collider() {
    // Normally OnDisable has already left the world; this covers a component torn down without it.
    if (state_ && state_->world) state_->world->RemoveCollider(*this, false);
}

RigidBody* Collider::attachedRigidbody() const {
    // The stored body counts only while the attachment is up to date; otherwise the body is looked
    // up from the node.
    if (state_ && state_->world && !state_->attachDirty && state_->mode != physics_detail::ColliderMode::None)
        return state_->body ? state_->body->owner : nullptr;
    return PhysicsWorld::FindBodyFor(node());
}

int Collider::layer() const {
    return node() ? node()->layer() : 0;
}

bool Collider::inWorld() const {
    return state_ && state_->world && state_->mode != physics_detail::ColliderMode::None;
}

Bounds Collider::bounds() const {
    Bounds b;
    Node* n = node();
    if (!n) return b;
    if (!state_ || !state_->built || !state_->build.shape) {
        // A box of no size; the collider's center is not added.
        b.min = b.max = n->position();
        return b;
    }
    btVector3 lo, hi;
    state_->build.shape->getAabb(physics_detail::ShapeWorldTransform(*this, state_->build), lo, hi);
    b.min = physics_detail::FromBt(lo);
    b.max = physics_detail::FromBt(hi);
    return b;
}

void Collider::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->AddCollider(*this);
}

void Collider::OnDisable() {
    if (state_ && state_->world) state_->world->RemoveCollider(*this, true);
}

uint64_t Collider::HashValues(std::initializer_list<double> values, uint64_t seed) {
    // Runs for every collider every step: one multiply and fold per value, a full mix at the end.
    uint64_t h = seed;
    for (double v : values) {
        uint64_t bits;
        // Hashes the bits, so 0.0 and -0.0 give different keys; the order of the values matters
        // too.
        std::memcpy(&bits, &v, sizeof bits);
        h = (h ^ bits) * 0x9e3779b97f4a7c15ull;
        h ^= h >> 32;
    }
    h *= 0xff51afd7ed558ccdull;
    return h ^ (h >> 33);
}

}  // namespace platform
