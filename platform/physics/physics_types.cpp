/*
 * Binds the physics components' public members to the names content uses, each type under a
 * qualified name with a short alias. Shapes name Collider as their base and list only their own
 * fields. Fields point straight at members, so writing one calls nothing; the world notices by
 * comparing values when it syncs.
 */
#include "platform/physics/physics_types.h"

#include "platform/core/registry.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/height_field_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_settings.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sphere_collider.h"

namespace platform {

void RegisterPhysicsTypes(Registry& reg) {
    reg.Type<PhysicsSettings>("Physics.PhysicsSettings")
        .Field("ignoredLayerPairs", &PhysicsSettings::ignoredLayerPairs);
    reg.Alias("PhysicsSettings", "Physics.PhysicsSettings");
    // `constraints` holds RigidBodyConstraints bits: 8 | 32 = 40 freezes rotation about x and z. A
    // `centerOfMass` that differs from what ComputeMass last wrote stops the centre following the
    // colliders.
    reg.Type<RigidBody>("Physics.RigidBody")
        .Field("mass", &RigidBody::mass)
        .Field("drag", &RigidBody::drag)
        .Field("angularDrag", &RigidBody::angularDrag)
        .Field("useGravity", &RigidBody::useGravity)
        .Field("isKinematic", &RigidBody::isKinematic)
        .Field("constraints", &RigidBody::constraints)
        .Field("centerOfMass", &RigidBody::centerOfMass)
        .Field("continuousCollision", &RigidBody::continuousCollision)
        .Op("WakeUp", &RigidBody::WakeUp)
        .Op("Sleep", &RigidBody::Sleep)
        .Op("SetConstraints", &RigidBody::SetConstraints)
        .Cost([](const RigidBody&) {
            ContentCost cost;
            cost.bodies = 1;
            return cost;
        });
    reg.Alias("RigidBody", "Physics.RigidBody");

    // The base, so references like "path#Collider" accept any shape.
    reg.Type<Collider>("Physics.Collider")
        .Field("isTrigger", &Collider::isTrigger)
        .Field("center", &Collider::center)
        .Field("friction", &Collider::friction);
    reg.Alias("Collider", "Physics.Collider");

    // Sizes are given before node scale: SyncCollider passes the node's absolute lossy scale to
    // the shape builder and rebuilds when it changes.
    reg.Type<BoxCollider>("Physics.BoxCollider").Base<Collider>().Field("size", &BoxCollider::size);
    reg.Alias("BoxCollider", "Physics.BoxCollider");

    reg.Type<SphereCollider>("Physics.SphereCollider")
        .Base<Collider>()
        .Field("radius", &SphereCollider::radius);
    reg.Alias("SphereCollider", "Physics.SphereCollider");

    reg.Type<CapsuleCollider>("Physics.CapsuleCollider")
        .Base<Collider>()
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction);
    reg.Alias("CapsuleCollider", "Physics.CapsuleCollider");

    // Apart from `convex`, SyncCollider asks for a convex-only shape when a solid part belongs to
    // a non-kinematic body. A part built concave becomes a satellite, which ComputeMass leaves
    // out.
    reg.Type<MeshCollider>("Physics.MeshCollider")
        .Base<Collider>()
        .Field("mesh", &MeshCollider::mesh)
        .Field("convex", &MeshCollider::convex)
        .Field("inflateMesh", &MeshCollider::inflateMesh)
        .Field("skinWidth", &MeshCollider::skinWidth);
    reg.Alias("MeshCollider", "Physics.MeshCollider");

    // As with other shapes, a changed ShapeKey is noticed at the next full Sync, which each step
    // runs; queries between steps usually skip that comparison.
    reg.Type<HeightFieldCollider>("Physics.HeightFieldCollider")
        .Base<Collider>()
        .Field("samplesX", &HeightFieldCollider::samplesX)
        .Field("samplesZ", &HeightFieldCollider::samplesZ)
        .Field("heights", &HeightFieldCollider::heights)
        .Field("size", &HeightFieldCollider::size);
    reg.Alias("HeightFieldCollider", "Physics.HeightFieldCollider");
}

}  // namespace platform
