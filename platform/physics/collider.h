// Collider: the shape a node has for physics. It becomes part of the nearest enabled rigid body at
// or above its node (one compound body per rigid body); without one it is static. A trigger reports
// overlaps (OnTriggerEnter/Exit) and never pushes anything.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "platform/core/component.h"
#include "platform/core/mesh_data.h"
#include "platform/math/math.h"
#include "platform/physics/physics_defs.h"

namespace platform {

class RigidBody;
class PhysicsWorld;

namespace physics_detail {
struct Access;
struct ColliderState;
struct ShapeBuild;
}  // namespace physics_detail

class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    bool isTrigger = false;
    Vec3 center{0, 0, 0};  // centre of the shape in the node's local space
    // The surface of a collider without a body of its own (walls, ground): how it grips what
    // slides on it, multiplied with the other side's. Read when the collider enters the world.
    float friction = 0.5f;

    // The body this collider moves with; null when static.
    RigidBody* attachedRigidbody() const;
    // The node's layer; it decides what this collider meets and which queries see it.
    int layer() const;
    // World-space box around the shape (around the node's position while the shape is not built).
    Bounds bounds() const;
    Vec3 ClosestPointOnBounds(Vec3 p) const { return platform::ClosestPointOnBounds(bounds(), p); }
    // Creation order; contacts are delivered in the order of the pairs' serials.
    uint64_t serial() const { return serial_; }
    // Whether the physics world holds a shape for it right now.
    bool inWorld() const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    // Called before each shape check (mesh colliders look their mesh up by name here).
    virtual void RefreshSource() {}
    // Changes whenever the shape must be rebuilt.
    virtual uint64_t ShapeKey() const = 0;
    // Builds the shape for a node of absolute scale `scale`. `convexOnly` asks for a shape a dynamic
    // body can carry. False (with a log line) when no shape can be made.
    virtual bool BuildShape(physics_detail::ShapeBuild& out, Vec3 scale, bool convexOnly) const = 0;

    static uint64_t HashValues(std::initializer_list<double> values, uint64_t seed = 1469598103934665603ull);

private:
    friend class PhysicsWorld;
    friend struct physics_detail::Access;
    uint64_t serial_;
    std::unique_ptr<physics_detail::ColliderState> state_;
};

}  // namespace platform
