// The world's sphere sweep. Bullet's own sweep, object by object and triangle by triangle in
// Bullet's order, run only where the ball's path comes within reach of a shape: whatever lies
// farther off could not be met, so its costly convex-cast test is left out and the results are
// the ones Bullet's sweep hands on. Private to platform/physics.
#pragma once

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletCollisionCommon.h>

namespace platform::physics_detail {

// A sweep query that may turn parts away before they are tested: the part `index` of a body's
// compound, or -1 for an object of a single shape. A part turned away must be one whose results
// the query would refuse anyway.
struct SweepQuery : btCollisionWorld::ConvexResultCallback {
    virtual bool WantsPart(const btCollisionObject* object, int index) const = 0;
};

// Sweeps `sphere`, unturned, from `from` to `to` through the objects of `broadphase`, handing
// `query` the same results in the same order as btCollisionWorld::convexSweepTest does. Objects'
// poses are turns and moves only (no scale), as the world sets them.
void SweepSphere(const btDbvtBroadphase& broadphase, const btSphereShape& sphere, const btTransform& from,
                 const btTransform& to, SweepQuery& query, btScalar allowedPenetration = 0);

// How far beyond a shape's surface Bullet's sweep can still report the ball touching it: the ball's
// radius, the margins Bullet rounds shapes with, and slack for its iterations.
btScalar SweepReach(btScalar radius, btScalar shapeMargin);

// Whether no point of the segment from `a` to `b` comes within `reach` of the triangle `t`
// (true only when that is certain; a degenerate triangle is measured by its edges).
bool SegmentFarFromTriangle(const btVector3& a, const btVector3& b, const btVector3* t, btScalar reach);

}  // namespace platform::physics_detail
