// Bullet-side state behind the physics components. Private to platform/physics: nothing outside
// this folder includes Bullet headers.
#pragma once

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/node.h"
#include "platform/math/math.h"
#include "platform/physics/collider.h"
#include "platform/physics/mesh_grid.h"
#include "platform/physics/physics_defs.h"
#include "platform/physics/rigid_body.h"

namespace platform {

class PhysicsWorld;

namespace physics_detail {

struct BodyState;
struct ColliderState;

inline btVector3 ToBt(Vec3 v) {
    return btVector3(v.x, v.y, v.z);
}
inline Vec3 FromBt(const btVector3& v) {
    return Vec3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(Quat q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quat FromBt(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}
inline btTransform MakeTransform(Vec3 p, Quat q) {
    return btTransform(ToBt(q), ToBt(p));
}

// What a collision object's user pointer names.
struct ObjectInfo {
    enum class Kind { Body, Single };
    Kind kind = Kind::Single;
    BodyState* body = nullptr;          // the body it belongs to (bodies and their satellites)
    ColliderState* collider = nullptr;  // Single objects: the one collider
    LayerMask layers = 0;               // layers of the colliders in it
    LayerMask collidesWith = 0;         // layers any of those collide with
    bool trigger = false;
    bool dynamic = false;  // moved by the solver
};

// A built shape and the data it points into.
struct ShapeBuild {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::vector<float> heights;
    Vec3 offset{0, 0, 0};    // extra shift in the collider's axes (height fields centre their box)
    Vec3 centroid{0, 0, 0};  // centre of the solid in the shape's own space
    bool concave = false;
    // Static meshes: finds a ray's triangles without walking the tree.
    std::unique_ptr<MeshGrid> grid;
};

// Where a collider lives in the Bullet world.
enum class ColliderMode {
    None,       // not in the world (no usable shape)
    Static,     // its own static object
    Child,      // a child of its body's compound shape
    Satellite,  // its own kinematic object that follows its body (triggers, concave parts)
};

// Hears when its collider's node (or a parent) moves and puts itself on the world's list of
// colliders to bring up to date.
struct ColliderState final : TransformListener {
    void OnTransformChanged(Node&) override {
        if (queued || !movedQueue) return;
        queued = true;
        movedQueue->push_back(this);
    }

    Collider* owner = nullptr;
    PhysicsWorld* world = nullptr;
    const uint32_t* layerRows = nullptr;  // the world's collision matrix
    uint64_t serial = 0;

    ShapeBuild build;
    bool built = false;
    uint64_t shapeKey = 0;
    Vec3 scale{1, 1, 1};  // |lossy scale| of the node

    ColliderMode mode = ColliderMode::None;
    BodyState* body = nullptr;
    std::unique_ptr<btCollisionObject> object;  // Static and Satellite
    ObjectInfo info;
    btTransform rel = btTransform::getIdentity();  // pose relative to the body's node
    // What `rel` was worked out from: the newest local-transform stamp between the collider's node
    // and its body's node, and the collider's centre (static colliders: the centre they were placed
    // with). Moving the body changes neither.
    uint64_t relStamp = 0;
    Vec3 relCenter{0, 0, 0};
    Vec3 bodyScale{0, 0, 0};  // lossy scale of the body's node when the part was last looked at

    uint64_t seenVersion = 0;
    int layer = 0;
    bool trigger = false;
    bool attachDirty = true;

    std::vector<ColliderState*>* movedQueue = nullptr;  // the world's list
    bool queued = false;
    // What the shape was built from: the collider's own fields, the node's scale, convex or not.
    uint64_t fieldKey = 0;
    Vec3 keyScale{0, 0, 0};
    bool keyConvex = false;
    // A batch of rays asks its filter once per collider: the batch's stamp and the verdict.
    uint64_t filterStamp = 0;
    bool filterVerdict = false;
};

// Hears when its body's node (or a parent) moves, and is told when the body is moved or teleported
// through its own calls: it then puts itself on the world's list of bodies whose pose to look at.
struct BodyState final : TransformListener {
    void OnTransformChanged(Node&) override { Touch(); }
    void Touch() {
        if (queued || !movedQueue) return;
        queued = true;
        movedQueue->push_back(this);
    }

    RigidBody* owner = nullptr;
    PhysicsWorld* world = nullptr;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> rb;
    ObjectInfo info;
    std::vector<ColliderState*> children;    // compound order
    std::vector<ColliderState*> satellites;  // registration order

    btTransform comFrame = btTransform::getIdentity();  // body frame relative to the node
    btVector3 inertia{1, 1, 1};

    // What was last handed to Bullet.
    float mass = -1, drag = -1, angularDrag = -1;
    bool useGravity = true, kinematic = false, continuous = false;
    int constraints = -1;
    Vec3 centerOfMass{0, 0, 0};
    Vec3 gravity{0, 0, 0};

    // Motion before the last step's solver, for contact reports.
    btVector3 lastLinear{0, 0, 0};
    btVector3 lastAngular{0, 0, 0};
    btVector3 lastCom{0, 0, 0};

    bool compoundDirty = true;
    bool massDirty = true;
    bool* partsChanged = nullptr;  // the world's note that some body's parts or mass changed
    void MarkPartsChanged() {
        compoundDirty = true;
        if (partsChanged) *partsChanged = true;
    }
    void MarkMassChanged() {
        massDirty = true;
        if (partsChanged) *partsChanged = true;
    }
    bool poseDirty = true;
    bool satellitesDirty = true;  // a satellite's pose relative to the body changed
    bool teleport = false;        // kinematic: the next pose is a jump, not a motion
    uint64_t seenVersion = 0;

    bool hasMovePosition = false, hasMoveRotation = false;
    Vec3 movePosition{0, 0, 0};
    Quat moveRotation{1, 0, 0, 0};

    uint64_t serial = 0;                            // registration order
    std::vector<BodyState*>* movedQueue = nullptr;  // the world's list
    bool queued = false;
    // A kinematic body moved since it was synced, left for the step by the queries so far: it is on
    // the world's list of parked bodies with a box around where Bullet has it and where it is headed.
    bool parked = false;
    btVector3 parkLo{0, 0, 0}, parkHi{0, 0, 0};
    uint64_t parkedBy = 0;  // the query that parked it last
    // How far its parts (satellites too) reach from its node's origin.
    float reach = 0;
    bool reachStale = true;
};

// Factors Bullet multiplies linear and angular motion by, from freeze flags.
inline btVector3 LinearFactor(int c) {
    return btVector3(c & kFreezePositionX ? 0 : 1, c & kFreezePositionY ? 0 : 1,
                     c & kFreezePositionZ ? 0 : 1);
}
inline btVector3 AngularFactor(int c) {
    return btVector3(c & kFreezeRotationX ? 0 : 1, c & kFreezeRotationY ? 0 : 1,
                     c & kFreezeRotationZ ? 0 : 1);
}

// The components' private parts, for the world and the shape builders.
struct Access {
    static std::unique_ptr<ColliderState>& Slot(Collider& c) { return c.state_; }
    static ColliderState* State(const Collider& c) { return c.state_.get(); }
    static std::unique_ptr<BodyState>& Slot(RigidBody& b) { return b.state_; }
    static BodyState* State(const RigidBody& b) { return b.state_.get(); }
    static void RefreshSource(Collider& c) { c.RefreshSource(); }
    static uint64_t ShapeKey(const Collider& c) { return c.ShapeKey(); }
    static bool BuildShape(const Collider& c, ShapeBuild& out, Vec3 scale, bool convexOnly) {
        return c.BuildShape(out, scale, convexOnly);
    }
    static bool& AutoCenterOfMass(RigidBody& b) { return b.autoCenterOfMass_; }
    static Vec3& AutoCenterWritten(RigidBody& b) { return b.autoCenterWritten_; }
    static Vec3& PendingVelocity(RigidBody& b) { return b.pendingVelocity_; }
    static Vec3& PendingAngularVelocity(RigidBody& b) { return b.pendingAngularVelocity_; }
};

// World pose of a collider's shape: its node's pose, shifted by its centre and the shape's offset.
btTransform ShapeWorldTransform(const Collider& c, const ShapeBuild& build);

}  // namespace physics_detail
}  // namespace platform
