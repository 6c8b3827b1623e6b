// PhysicsWorld: the per-engine physics system (Engine::System<PhysicsWorld>(), or Current()).
//
// Each physics step it reads the components (node transforms are the truth: a node moved by code
// moves its body), steps Bullet once by the fixed step, writes dynamic bodies' poses back to their
// nodes, then works out which collider pairs began or stopped touching and delivers
// OnContactBegin/End and OnTriggerEnter/Exit to both sides: to the components on each collider's
// node and on its body's node. Ends come before begins; each list is in the order of the pairs'
// collider serials, lower side first. A collider that leaves the world (disabled, deactivated,
// destroyed, or its body gone) ends its pairs at once; its own side hears nothing once destroyed.
//
// Layers: 32, with a symmetric collision matrix. Queries take a layer mask, a trigger choice and an
// optional filter. They see moved nodes, added or removed colliders and a body's kinematic switch and
// freeze flags at once; other edits (layers, trigger flags, shape sizes, a body's mass, drag and
// gravity) count from the next step or SyncTransforms().
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "platform/core/engine.h"
#include "platform/math/math.h"
#include "platform/physics/physics_defs.h"

namespace platform {

class Collider;
class RigidBody;
class Node;

class PhysicsWorld : public EngineSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    // The current engine's world, created on first use; null without an engine.
    static PhysicsWorld* Current();

    Vec3 gravity() const { return gravity_; }
    void SetGravity(Vec3 g) { gravity_ = g; }
    // What QueryTriggers::UseGlobal means.
    bool queriesHitTriggers = true;

    // Switches collisions between two layers off (or back on). Both orders mean the same pair.
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;

    // The nearest hit along a ray of `maxDistance` from `origin` (direction need not be unit).
    bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
                 LayerMask layerMask = kDefaultRaycastLayers,
                 QueryTriggers triggers = QueryTriggers::UseGlobal, const ColliderFilter& filter = {});
    // Several rays under one mask, trigger choice and filter, each giving what Raycast gives it:
    // hits[i] is ray i's nearest hit, with a null collider when it meets nothing. The world is
    // brought up to date once, and the filter is asked at most once per collider for all the rays.
    // Returns how many rays hit; extra hits are cleared, extra rays are not cast.
    size_t Raycasts(std::span<const RayCast> rays, std::span<RaycastHit> hits,
                    LayerMask layerMask = kDefaultRaycastLayers,
                    QueryTriggers triggers = QueryTriggers::UseGlobal, const ColliderFilter& filter = {});
    // Every collider the ray meets (its nearest point each), nearest first.
    std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance = kInfiniteDistance,
                                       LayerMask layerMask = kDefaultRaycastLayers,
                                       QueryTriggers triggers = QueryTriggers::UseGlobal,
                                       const ColliderFilter& filter = {});
    // A sphere of `radius` swept from `origin`; the hit distance is how far its centre travelled.
    bool SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, RaycastHit& hit,
                    LayerMask layerMask = kDefaultRaycastLayers,
                    QueryTriggers triggers = QueryTriggers::UseGlobal, const ColliderFilter& filter = {});
    std::vector<RaycastHit> SphereCastAll(Vec3 origin, float radius, Vec3 direction,
                                          float maxDistance = kInfiniteDistance,
                                          LayerMask layerMask = kDefaultRaycastLayers,
                                          QueryTriggers triggers = QueryTriggers::UseGlobal,
                                          const ColliderFilter& filter = {});
    // Colliders overlapping a sphere or a box, in serial order.
    std::vector<Collider*> OverlapSphere(Vec3 center, float radius, LayerMask layerMask = kAllLayers,
                                         QueryTriggers triggers = QueryTriggers::UseGlobal,
                                         const ColliderFilter& filter = {});
    std::vector<Collider*> OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation = Quat(1, 0, 0, 0),
                                      LayerMask layerMask = kAllLayers,
                                      QueryTriggers triggers = QueryTriggers::UseGlobal,
                                      const ColliderFilter& filter = {});

    // Brings the simulation up to date with the components now (steps and queries do it themselves).
    void SyncTransforms();

    size_t bodyCount() const;
    size_t colliderCount() const;
    // Collider pairs touching or overlapping after the last step.
    size_t activePairCount() const;

    int order() const override { return -100; }  // steps before other systems look at poses
    void OnPhysicsStep(float step) override;

    // The enabled rigid body at or above `node` that a collider there belongs to.
    static RigidBody* FindBodyFor(const Node* node);

private:
    friend class Collider;
    friend class RigidBody;
    struct Impl;

    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c, bool notify);
    void AddBody(RigidBody& b);
    void RemoveBody(RigidBody& b, bool notify);

    std::unique_ptr<Impl> impl_;
    Vec3 gravity_{0.0f, -9.81f, 0.0f};
};

}  // namespace platform
