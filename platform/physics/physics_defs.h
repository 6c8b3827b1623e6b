// Value types shared by the physics components and queries: layers and masks, force modes,
// freeze flags, query options, contacts and query hits.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>

#include "platform/core/mesh_data.h"
#include "platform/math/math.h"

namespace platform {

class Collider;
class Node;
class RigidBody;

// Bit i selects node layer i (0..31).
using LayerMask = uint32_t;

constexpr int kLayerCount = 32;
constexpr int kIgnoreRaycastLayer = 2;
constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
// What ray and sphere casts test unless told otherwise: everything but "Ignore Raycast".
constexpr LayerMask kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);

constexpr float kInfiniteDistance = std::numeric_limits<float>::infinity();

// How AddForce and AddTorque read their argument.
enum class ForceMode {
    Force,           // newtons, over the next step (mass matters)
    Acceleration,    // m/s², over the next step (mass ignored)
    Impulse,         // N·s, at once (mass matters)
    VelocityChange,  // m/s, at once (mass ignored)
};

// Freeze flags of a rigid body: motion along / rotation about world axes that the body keeps at zero.
enum RigidBodyConstraints : int {
    kFreezeNone = 0,
    kFreezePositionX = 1 << 0,
    kFreezePositionY = 1 << 1,
    kFreezePositionZ = 1 << 2,
    kFreezeRotationX = 1 << 3,
    kFreezeRotationY = 1 << 4,
    kFreezeRotationZ = 1 << 5,
    kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
    kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
    kFreezeAll = kFreezePosition | kFreezeRotation,
};

// Whether a query reports trigger colliders.
enum class QueryTriggers {
    UseGlobal,  // the world's queriesHitTriggers
    Ignore,
    Collide,
};

// An extra test a query applies to each candidate collider; true keeps it. Callers use it to
// leave out their own colliders.
using ColliderFilter = std::function<bool(const Collider&)>;

// One side's view of a touching pair. The pointers are valid during the call only.
struct Contact {
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
    Vec3 point{0, 0, 0};             // world point between the two surfaces
    Vec3 normal{0, 0, 0};            // unit, from the other collider toward this one
    Vec3 relativeVelocity{0, 0, 0};  // this side's velocity minus the other's, at the point
    float impulse = 0;               // N·s the solver applied over the last step (0 on end)

    RigidBody* otherRigidbody() const;
    Node* otherNode() const;
};

// A ray or sphere-cast hit. The collider pointer is valid until the end of the frame.
struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point{0, 0, 0};   // world point on the collider's surface
    Vec3 normal{0, 0, 0};  // surface normal, facing the caster
    float distance = 0;    // along the cast from its origin (for sphere casts: of the sphere's centre)

    RigidBody* rigidbody() const;
    Node* node() const;
};

// One ray of a batch handed to PhysicsWorld::Raycasts (direction need not be unit).
struct RayCast {
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1};
    float maxDistance = 0;
};

// The point of `b` closest to `p` (p itself when inside).
inline Vec3 ClosestPointOnBounds(const Bounds& b, Vec3 p) {
    return glm::clamp(p, b.min, b.max);
}

}  // namespace platform
