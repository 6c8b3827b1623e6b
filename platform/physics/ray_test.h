// The world's ray test. Boxes, alone or as parts of a body, are met by their faces (exact however
// large the box); every other shape goes through Bullet's own per-shape test. Private to
// platform/physics.
#pragma once

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

namespace platform::physics_detail {

// A ray query that may turn parts away before any narrow-phase work: the part `index` of a body's
// compound, or -1 for an object of a single shape.
struct RayQuery : btCollisionWorld::RayResultCallback {
    virtual bool WantsPart(const btCollisionObject* object, int index) const = 0;
    // Whether the query keeps only the nearest hit, each hit it is handed becoming its fraction (or
    // every hit of one object refused alike): a mesh may then hand it its nearest triangle alone.
    bool nearestOnly = false;
};

// Where the segment from `from` to `to` (in the box's own space) enters the box of half extents
// `half`, as a fraction of the segment below `maxFraction`, and the face's outward normal there.
// A segment that starts inside, or only touches the box beyond `maxFraction`, does not hit it.
bool RayEntersBox(const btVector3& from, const btVector3& to, const btVector3& half, btScalar maxFraction,
                  btScalar& fraction, btVector3& normal);

// Bullet's own walk of a mesh's quantized tree along the segment from `a` to `end`, handing `hits`
// the triangles in Bullet's order, but leaving out parts of the tree that start beyond the nearest
// hit so far; `fullLength` is the length of the ray `hits` measures its fractions along. The same
// nearest hit as Bullet's walk. False (nothing walked) when the mesh has no quantized tree.
bool WalkMesh(const btBvhTriangleMeshShape& mesh, const btVector3& a, const btVector3& end,
              btScalar fullLength, btTriangleRaycastCallback& hits);

// The points p and q taken into the space of an object at `pose`, with the very bits of
// pose.inverse() * p (an object left where it was made, at the identity, costs next to nothing).
void ToLocal(const btTransform& pose, const btVector3& p, const btVector3& q, btVector3& pLocal,
             btVector3& qLocal);

struct MeshGrid;

// The nearest triangle hit of a grid walk. Going in, `fraction` is the nearest hit so far; a triangle
// hit nearer sets all four (`triangle` stays -1 otherwise).
struct MeshHit {
    btScalar fraction = 1;
    btVector3 normal{0, 0, 0};  // as Bullet's triangle test reports it, in the mesh's space
    int part = -1, triangle = -1;
};

// The nearest triangle Bullet's triangle test hits on the ray from `a` to `b` (its fractions), looked
// for through the mesh's grid along the segment from `a` to `end` (a part of it, `fullLength` being
// the whole ray's length): the same triangle, fraction and normal as the last one WalkMesh would hand
// its callback. False, `nearest` untouched, when the mesh has no quantized tree or a hit lies where
// only the tree walk can judge it (near its leaf box's face): the caller walks the tree then.
bool WalkMeshGrid(const MeshGrid& grid, const btBvhTriangleMeshShape& mesh, const btVector3& a,
                  const btVector3& end, const btVector3& b, unsigned flags, btScalar fullLength,
                  MeshHit& nearest);

// Every object the segment meets, handed to `query` (which keeps the nearest or collects all).
void CastRay(const btDbvtBroadphase& broadphase, const btVector3& from, const btVector3& to, RayQuery& query);

}  // namespace platform::physics_detail
