// RigidBody: puts its node under the physics simulation. The colliders on its node and below it
// (down to the next rigid body) form its shape. Dynamic bodies are moved by forces and contacts and
// write their pose back to the node after each step; kinematic bodies follow their node (or
// MovePosition/MoveRotation) and push dynamic bodies out of the way.
//
// Mass spreads over the colliders by their volume; that gives the inertia and, until code or content
// sets `centerOfMass`, the centre of mass (which the world then writes into the field).
#pragma once

#include <memory>

#include "platform/core/component.h"
#include "platform/math/math.h"
#include "platform/physics/physics_defs.h"

namespace platform {

class PhysicsWorld;

namespace physics_detail {
struct Access;
struct BodyState;
}  // namespace physics_detail

class RigidBody : public Component {
public:
    RigidBody();
    ~RigidBody() override;

    // Fields are read at the next physics step, so content and code may set them directly.
    float mass = 1.0f;          // kg
    float drag = 0.0f;          // linear damping per second (0: none)
    float angularDrag = 0.05f;  // angular damping per second
    bool useGravity = true;
    bool isKinematic = false;
    int constraints = kFreezeNone;     // RigidBodyConstraints flags
    Vec3 centerOfMass{0, 0, 0};        // node space; writing it fixes the centre there
    bool continuousCollision = false;  // sweep fast bodies so they do not pass through thin walls

    Vec3 velocity() const;  // m/s, of the centre of mass
    void SetVelocity(Vec3 v);
    Vec3 angularVelocity() const;  // rad/s, world axes
    void SetAngularVelocity(Vec3 w);

    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(Vec3 localForce, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(Vec3 localTorque, ForceMode mode = ForceMode::Force);

    // Kinematic: moves there over the next step (bodies in the way are pushed). Dynamic: placed
    // there at the next step, keeping its velocity.
    void MovePosition(Vec3 position);
    void MoveRotation(Quat rotation);
    // Pose of the body (its node's world pose). Setting it teleports: a dynamic body keeps its velocity,
    // a kinematic one arrives at rest instead of sweeping there (moving its node sweeps).
    Vec3 position() const;
    Quat rotation() const;
    void SetPosition(Vec3 p);
    void SetRotation(Quat q);

    Vec3 worldCenterOfMass() const;
    // Velocity of the body at a world point (linear plus the spin's share).
    Vec3 GetPointVelocity(Vec3 worldPoint) const;
    // Principal moments of inertia (kg·m²); zero for kinematic bodies.
    Vec3 inertiaTensor() const;

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    // Whether the centre of mass follows the colliders; ResetCenterOfMass makes it follow them again.
    bool automaticCenterOfMass() const { return autoCenterOfMass_; }
    void ResetCenterOfMass();

    // For action lists: replaces the freeze flags.
    void SetConstraints(int flags) { constraints = flags; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    friend struct physics_detail::Access;
    bool autoCenterOfMass_ = true;
    Vec3 autoCenterWritten_{0, 0, 0};  // what the world last wrote into centerOfMass
    Vec3 pendingVelocity_{0, 0, 0};
    Vec3 pendingAngularVelocity_{0, 0, 0};
    std::unique_ptr<physics_detail::BodyState> state_;
};

}  // namespace platform
