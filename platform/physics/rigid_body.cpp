/*
 * Puts a component's velocity, force, pose and sleep calls onto a Bullet body held in a shared
 * state_. While there is no state_, velocities wait in pending fields and moves go straight to the
 * node, whereas forces, torques and sleep calls are dropped. Once state_ exists, velocity, force
 * and sleep changes act on the Bullet body at once, while moves and teleports set flags on the
 * state and touch it. Enabling hands the component to the current world, and disabling or
 * destroying takes it out of the world recorded in the state.
 */
#include "platform/physics/rigid_body.h"

#include "platform/core/node.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/physics_world.h"

namespace platform {

using namespace physics_detail;

namespace {
// The Bullet body of a dynamic rigid body, or null (kinematic, or not in a world).
btRigidBody* Dynamic(const std::unique_ptr<BodyState>& s) {
    return s && s->rb && !s->kinematic ? s->rb.get() : nullptr;
}
}  // namespace

RigidBody::RigidBody() = default;

RigidBody::~RigidBody() {
    if (state_ && state_->world) state_->world->RemoveBody(*this, false);
}

void RigidBody::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->AddBody(*this);
}

void RigidBody::OnDisable() {
    if (state_ && state_->world) state_->world->RemoveBody(*this, true);
}

Vec3 RigidBody::velocity() const {
    return state_ ? FromBt(state_->rb->getLinearVelocity()) : pendingVelocity_;
}

// The pending value is stored raw, since constraints are applied only on the way into Bullet. With
// a state but a kinematic body, the call changes nothing, pending value included.
void RigidBody::SetVelocity(Vec3 v) {
    if (!state_) {
        pendingVelocity_ = v;
        return;
    }
    if (btRigidBody* rb = Dynamic(state_)) {
        rb->setLinearVelocity(ToBt(v) * LinearFactor(constraints));
        // A sleeping body is not integrated, so without this wake the new velocity would not move
        // it.
        rb->activate(true);
    }
}

Vec3 RigidBody::angularVelocity() const {
    return state_ ? FromBt(state_->rb->getAngularVelocity()) : pendingAngularVelocity_;
}

void RigidBody::SetAngularVelocity(Vec3 w) {
    if (!state_) {
        pendingAngularVelocity_ = w;
        return;
    }
    if (btRigidBody* rb = Dynamic(state_)) {
        rb->setAngularVelocity(ToBt(w) * AngularFactor(constraints));
        rb->activate(true);
    }
}

void RigidBody::AddForce(Vec3 force, ForceMode mode) {
    btRigidBody* rb = Dynamic(state_);
    if (!rb) return;
    const btVector3 f = ToBt(force);
    // An inverse mass of zero gives m = 0, so an Acceleration then adds no force instead of
    // dividing by zero.
    const float m = rb->getInvMass() > 0 ? 1.0f / rb->getInvMass() : 0.0f;
    switch (mode) {
        case ForceMode::Force:
            rb->applyCentralForce(f);
            break;
        case ForceMode::Acceleration:
            // Bullet divides force by mass, so multiplying first cancels it: mass 2 and
            // acceleration 3 give force 6, which speeds the body up by 3.
            rb->applyCentralForce(f * m);
            break;
        case ForceMode::Impulse:
            rb->applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            // Bullet's force and impulse calls apply the linear factor themselves, but
            // setLinearVelocity does not, so frozen axes must be masked here.
            rb->setLinearVelocity(rb->getLinearVelocity() + f * rb->getLinearFactor());
            break;
    }
    rb->activate(true);
}

void RigidBody::AddRelativeForce(Vec3 localForce, ForceMode mode) {
    // Only the rotation is applied, so the node's scale never changes the strength of the force.
    if (node()) AddForce(node()->rotation() * localForce, mode);
}

void RigidBody::AddForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode) {
    btRigidBody* rb = Dynamic(state_);
    if (!rb) return;
    const btVector3 f = ToBt(force);
    // Bullet wants the point of application relative to the centre of mass, in world axes; a zero
    // arm gives no spin.
    const btVector3 arm = ToBt(worldPoint - worldCenterOfMass());
    const float m = rb->getInvMass() > 0 ? 1.0f / rb->getInvMass() : 0.0f;
    switch (mode) {
        case ForceMode::Force:
            rb->applyForce(f, arm);
            break;
        case ForceMode::Acceleration:
            rb->applyForce(f * m, arm);
            break;
        case ForceMode::Impulse:
            rb->applyImpulse(f, arm);
            break;
        case ForceMode::VelocityChange:
            // The impulse f * m changes the linear velocity by f, while the spin it adds still
            // depends on the inertia.
            rb->applyImpulse(f * m, arm);
            break;
    }
    rb->activate(true);
}

void RigidBody::AddTorque(Vec3 torque, ForceMode mode) {
    btRigidBody* rb = Dynamic(state_);
    if (!rb) return;
    const btVector3 t = ToBt(torque);
    // Acceleration and velocity changes ignore the inertia: turn them into torques through it.
    const btMatrix3x3 basis = rb->getWorldTransform().getBasis();
    // R * diag(I) * R^T, the inertia in world axes. Unrotated, with 2 about x, an acceleration of
    // 3 about x becomes a torque of 6.
    const btMatrix3x3 inertiaWorld = basis.scaled(state_->inertia) * basis.transpose();
    switch (mode) {
        case ForceMode::Force:
            rb->applyTorque(t);
            break;
        case ForceMode::Acceleration:
            rb->applyTorque(inertiaWorld * t);
            break;
        case ForceMode::Impulse:
            rb->applyTorqueImpulse(t);
            break;
        case ForceMode::VelocityChange:
            rb->setAngularVelocity(rb->getAngularVelocity() + t * rb->getAngularFactor());
            break;
    }
    rb->activate(true);
}

void RigidBody::AddRelativeTorque(Vec3 localTorque, ForceMode mode) {
    if (node()) AddTorque(node()->rotation() * localTorque, mode);
}

void RigidBody::MovePosition(Vec3 p) {
    if (!state_) {
        if (node()) node()->SetPosition(p);
        return;
    }
    // The node keeps its pose here, so position() still returns the old one; a second call before
    // the target is used replaces it.
    state_->hasMovePosition = true;
    state_->movePosition = p;
    state_->Touch();
}

void RigidBody::MoveRotation(Quat q) {
    if (!state_) {
        if (node()) node()->SetRotation(q);
        return;
    }
    state_->hasMoveRotation = true;
    state_->moveRotation = glm::normalize(q);
    state_->Touch();
}

Vec3 RigidBody::position() const {
    return node() ? node()->position() : Vec3(0);
}
Quat RigidBody::rotation() const {
    return node() ? node()->rotation() : Quat(1, 0, 0, 0);
}
void RigidBody::SetPosition(Vec3 p) {
    if (node()) node()->SetPosition(p);
    if (state_) {
        state_->teleport = true;
        state_->Touch();
    }
}
void RigidBody::SetRotation(Quat q) {
    if (node()) node()->SetRotation(q);
    if (state_) {
        state_->teleport = true;
        state_->Touch();
    }
}

Vec3 RigidBody::worldCenterOfMass() const {
    const Node* n = node();
    if (!n) return Vec3(0);
    // Without a state the local centre is scaled by hand: (0, 1, 0) under a scale of 2 lies 2
    // units along the node's up axis. With one, comFrame's origin is used unscaled.
    if (!state_) return n->position() + n->rotation() * (centerOfMass * n->lossyScale());
    return n->position() + n->rotation() * FromBt(state_->comFrame.getOrigin());
}

Vec3 RigidBody::GetPointVelocity(Vec3 worldPoint) const {
    // Spin adds w x r: turning at 2 about z, a point 1 along x from the centre gains 2 along y.
    return velocity() + glm::cross(angularVelocity(), worldPoint - worldCenterOfMass());
}

void RigidBody::ResetCenterOfMass() {
    autoCenterOfMass_ = true;
    autoCenterWritten_ = centerOfMass;
    // No centre is computed here: centerOfMass keeps its value, and the state is only told that
    // its mass data changed.
    if (state_) state_->MarkMassChanged();
}

Vec3 RigidBody::inertiaTensor() const {
    return state_ ? FromBt(state_->inertia) : Vec3(0);
}

void RigidBody::Sleep() {
    if (btRigidBody* rb = Dynamic(state_)) {
        // Clearing both velocities first means that a later wake starts from rest instead of
        // resuming the old motion.
        rb->setLinearVelocity(btVector3(0, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
        rb->setActivationState(ISLAND_SLEEPING);
    }
}

void RigidBody::WakeUp() {
    if (btRigidBody* rb = Dynamic(state_)) rb->activate(true);
}

bool RigidBody::IsSleeping() const {
    btRigidBody* rb = Dynamic(state_);
    return rb && rb->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace platform
