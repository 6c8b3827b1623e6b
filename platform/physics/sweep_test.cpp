#include "platform/physics/sweep_test.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btConcaveShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btAabbUtil2.h>
#include <LinearMath/btTransformUtil.h>

#include "platform/physics/simd.h"
#if VELMOR_PHYSICS_SSE
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/physics/mesh_grid.h"

namespace platform::physics_detail {

namespace {

// Bullet's sweep stops a millimetre short of contact and its distances carry rounding; a tenth of
// a metre and a twentieth of the radius more keeps every skipped shape far clear of both.
constexpr btScalar kSlack = btScalar(0.1);
constexpr btScalar kRadiusSlack = btScalar(1.05);

// Whether the segment from `a` to `b` meets the box [lo, hi].
bool SegmentMeetsBox(const btVector3& a, const btVector3& b, const btVector3& lo, const btVector3& hi) {
    const btVector3 d = b - a;
    btScalar enter = 0, exit = 1;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < btScalar(1e-12)) {
            if (a[i] < lo[i] || a[i] > hi[i]) return false;
            continue;
        }
        btScalar t0 = (lo[i] - a[i]) / d[i], t1 = (hi[i] - a[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        exit = std::min(exit, t1);
        if (enter > exit) return false;
    }
    return true;
}

bool NearBox(const btVector3& a, const btVector3& b, const btVector3& lo, const btVector3& hi,
             btScalar reach) {
    const btVector3 grow(reach, reach, reach);
    return SegmentMeetsBox(a, b, lo - grow, hi + grow);
}

// Squared distance between the segments p1-q1 and p2-q2.
btScalar SegmentSegment2(const btVector3& p1, const btVector3& q1, const btVector3& p2, const btVector3& q2) {
    const btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
    constexpr btScalar kTiny = btScalar(1e-12);
    btScalar s = 0, t = 0;
    if (a <= kTiny && e <= kTiny) return r.length2();
    if (a <= kTiny) {
        t = std::clamp(f / e, btScalar(0), btScalar(1));
    } else {
        const btScalar c = d1.dot(r);
        if (e <= kTiny) {
            s = std::clamp(-c / a, btScalar(0), btScalar(1));
        } else {
            const btScalar b = d1.dot(d2), denom = a * e - b * b;
            s = denom > 0 ? std::clamp((b * f - c * e) / denom, btScalar(0), btScalar(1)) : btScalar(0);
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, btScalar(0), btScalar(1));
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, btScalar(0), btScalar(1));
            }
        }
    }
    return (p1 + d1 * s - (p2 + d2 * t)).length2();
}

// Squared distance from `p` to the segment a-b.
btScalar PointSegment2(const btVector3& p, const btVector3& a, const btVector3& b) {
    const btVector3 d = b - a;
    const btScalar len2 = d.length2();
    const btScalar s =
        len2 > btScalar(1e-12) ? std::clamp((p - a).dot(d) / len2, btScalar(0), btScalar(1)) : 0;
    return (a + d * s - p).length2();
}

// Whether `p`, on the plane of `t` with normal `n`, lies inside the triangle.
bool InsideTriangle(const btVector3& p, const btVector3* t, const btVector3& n) {
    return (t[1] - t[0]).cross(p - t[0]).dot(n) >= 0 && (t[2] - t[1]).cross(p - t[1]).dot(n) >= 0 &&
           (t[0] - t[2]).cross(p - t[2]).dot(n) >= 0;
}

// Whether the ball's path from `a` to `b` (world space) may come within `reach` of a shape: boxes,
// balls and capsules by their own form, anything else by the box round it.
bool ShapeNear(const btCollisionShape& shape, const btTransform& pose, const btVector3& a, const btVector3& b,
               btScalar reach) {
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            // By its faces in its own axes: a tilted road piece's world box is far larger.
            const btVector3 half = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
            return NearBox(pose.invXform(a), pose.invXform(b), -half, half, reach);
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            const btScalar r = static_cast<const btSphereShape&>(shape).getRadius() + reach;
            return PointSegment2(pose.getOrigin(), a, b) <= r * r;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& capsule = static_cast<const btCapsuleShape&>(shape);
            btVector3 tip(0, 0, 0);
            tip[capsule.getUpAxis()] = capsule.getHalfHeight();
            const btScalar r = capsule.getRadius() + reach;
            return SegmentSegment2(pose.invXform(a), pose.invXform(b), -tip, tip) <= r * r;
        }
        default:
            break;
    }
    btVector3 lo, hi;
    shape.getAabb(pose, lo, hi);
    return NearBox(a, b, lo, hi, reach);
}

// Whether a convex or compound object may come within `reach` of the path from `a` to `b`, counting
// only the parts the query wants.
bool ObjectNear(const SweepQuery& query, const btCollisionObject* object, const btCollisionShape& shape,
                const btTransform& pose, const btVector3& a, const btVector3& b, btScalar reach) {
    if (shape.getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
        // Bullet tests every part when it tests the body; it need only when a part it counts is near.
        const auto& compound = static_cast<const btCompoundShape&>(shape);
        for (int i = 0, n = compound.getNumChildShapes(); i < n; ++i) {
            if (!query.WantsPart(object, i)) continue;
            if (ShapeNear(*compound.getChildShape(i), pose * compound.getChildTransform(i), a, b, reach))
                return true;
        }
        return false;
    }
    if (shape.isConvex() && !ShapeNear(shape, pose, a, b, reach))
        return false;  // else a plane: Bullet's test
    return query.WantsPart(object, -1);
}

// A mesh's triangles handed to Bullet's per-triangle sweep, those out of reach left out; hits go
// to the query as Bullet's own mesh sweep hands them on.
struct Triangles : btTriangleConvexcastCallback {
    Triangles(const btConvexShape& ball, const btTransform& from, const btTransform& to, SweepQuery& q,
              const btCollisionObject* o, const btConcaveShape& mesh, const btTransform& pose)
        : btTriangleConvexcastCallback(&ball, from, to, pose, mesh.getMargin()), query(q), object(o) {}
    SweepQuery& query;
    const btCollisionObject* object;
    btVector3 a{0, 0, 0}, b{0, 0, 0};  // the path in the mesh's own space
    btScalar reach = 0;

    void processTriangle(btVector3* t, int part, int index) override {
        if (SegmentFarFromTriangle(a, b, t, reach)) return;
        btTriangleConvexcastCallback::processTriangle(t, part, index);
    }
    btScalar reportHit(const btVector3& normal, const btVector3& point, btScalar fraction, int part,
                       int index) override {
        if (!(fraction <= query.m_closestHitFraction)) return fraction;
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = part;
        info.m_triangleIndex = index;
        btCollisionWorld::LocalConvexResult r(object, &info, normal, point, fraction);
        return query.addSingleResult(r, true);
    }
};

// Stops at the first triangle of a mesh within reach of the path (in the mesh's own space).
struct AnyNear : btTriangleCallback {
    btVector3 a, b;
    btScalar reach;
    bool near = false;
    AnyNear(const btVector3& from, const btVector3& to, btScalar r) : a(from), b(to), reach(r) {}
    void processTriangle(btVector3* t, int, int) override {
        if (!near && !SegmentFarFromTriangle(a, b, t, reach)) near = true;
    }
};

// Whether a triangle of `mesh` within the box [lo, hi] (the mesh's own space) is within reach of
// the segment `test` holds: the triangles Bullet's walk of its quantized tree hands on for the box,
// asked until one is near. False for a mesh without a quantized tree (`walked` stays false).
bool MeshNear(const btBvhTriangleMeshShape& mesh, const btVector3& lo, const btVector3& hi,
              const AnyNear& test, bool& walked) {
    btOptimizedBvh* tree = const_cast<btBvhTriangleMeshShape&>(mesh).getOptimizedBvh();
    walked = tree && tree->isQuantized();
    if (!walked) return false;
    const int count = TreeParts::Count(*tree);
    if (count <= 0) return false;
    unsigned short qlo[3], qhi[3];
    tree->quantizeWithClamp(qlo, lo, 0);
    tree->quantizeWithClamp(qhi, hi, 1);
#if VELMOR_PHYSICS_SSE
    // A node is one 16-byte load: its three low corners, its three high ones, then its index. Lanes
    // 0-2 ask lo <= the box's hi, lanes 3-5 the box's lo <= hi (a <= b being a - b == 0 in
    // saturating arithmetic); the others always pass. Bullet's verdicts.
    static_assert(sizeof(btQuantizedBvhNode) == 16);
    const __m128i zero = _mm_setzero_si128();
    const __m128i boxHi = _mm_setr_epi16(static_cast<short>(qhi[0]), static_cast<short>(qhi[1]),
                                         static_cast<short>(qhi[2]), -1, -1, -1, -1, -1);
    const __m128i boxLo = _mm_setr_epi16(0, 0, 0, static_cast<short>(qlo[0]), static_cast<short>(qlo[1]),
                                         static_cast<short>(qlo[2]), 0, 0);
    auto overlaps = [&](const btQuantizedBvhNode& node) {
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&node));
        const __m128i apart = _mm_or_si128(_mm_subs_epu16(q, boxHi), _mm_subs_epu16(boxLo, q));
        return _mm_movemask_epi8(_mm_cmpeq_epi16(apart, zero)) == 0xFFFF;
    };
#else
    auto overlaps = [&](const btQuantizedBvhNode& node) {
        return testQuantizedAabbAgainstQuantizedAabb(qlo, qhi, node.m_quantizedAabbMin,
                                                     node.m_quantizedAabbMax) != 0;
    };
#endif
    const btQuantizedBvhNode* nodes = &tree->getQuantizedNodeArray()[0];
    const btStridingMeshInterface& meshes = *mesh.getMeshInterface();
    for (int i = 0; i < count;) {
        const btQuantizedBvhNode& node = nodes[i];
        const bool meets = overlaps(node);
        const bool leaf = node.isLeafNode();
        if (leaf && meets) {
            // The triangle as Bullet's walk hands it on.
            btVector3 triangle[3];
            FetchTriangle(meshes, node.getPartId(), node.getTriangleIndex(), triangle);
            if (!SegmentFarFromTriangle(test.a, test.b, triangle, test.reach)) return true;
        }
        i += (meets || leaf) ? 1 : node.getEscapeIndex();
    }
    return false;
}

// Whether a concave shape may come within reach of the path from `a` to `b` (world space).
bool ConcaveNear(const btConcaveShape& shape, const btTransform& pose, const btVector3& a, const btVector3& b,
                 btScalar radius) {
    const btScalar reach = SweepReach(radius, shape.getMargin());
    // In the shape's own space, where the path keeps its length and distances.
    AnyNear test(pose.invXform(a), pose.invXform(b), reach);
    btVector3 lo = test.a, hi = test.a;
    lo.setMin(test.b);
    hi.setMax(test.b);
    const btVector3 grow(reach, reach, reach);
    if (shape.getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
        bool walked = false;
        const bool near =
            MeshNear(static_cast<const btBvhTriangleMeshShape&>(shape), lo - grow, hi + grow, test, walked);
        if (walked) return near;
    }
    shape.processAllTriangles(&test, lo - grow, hi + grow);
    return test.near;
}

// The sweep's walk: the broadphase's trees depth first, as Bullet's sweep walks them (the first tree,
// then the second; a node's second child before its first), but through a box a little larger than
// the one Bullet's walk follows, and the objects met handed to Bullet's own tests only when they
// are within reach and Bullet's walk would have met them too.
struct Walk {
    Walk(const btSphereShape& s, const btTransform& f, const btTransform& t, SweepQuery& q, btScalar allowed)
        : ball(s),
          from(f),
          to(t),
          a(f.getOrigin()),
          b(t.getOrigin()),
          query(q),
          allowedPenetration(allowed),
          reach(SweepReach(s.getRadius(), 0)) {}
    const btSphereShape& ball;
    const btTransform& from;
    const btTransform& to;
    const btVector3 a, b;
    SweepQuery& query;
    btScalar allowedPenetration;
    btScalar reach;
    bool set = false;  // Bullet's walk's own figures below, worked out at the first leaf within reach
    btVector3 ballLo, ballHi, inverse;
    unsigned int signs[3];
    btScalar lambdaMax;

    void SetUp() {
        set = true;
        // The ball's box and the ray as Bullet's sweep works them out, so the same leaves pass.
        btVector3 linear, angular;
        btTransformUtil::calculateVelocity(from, to, btScalar(1), linear, angular);
        btTransform turn;
        turn.setIdentity();
        turn.setRotation(from.getRotation());
        ball.calculateTemporalAabb(turn, btVector3(0, 0, 0), angular, btScalar(1), ballLo, ballHi);
        const btVector3 path = b - a;
        const btVector3 dir = path.fuzzyZero() ? btVector3(0, 0, 0) : path.normalized();
        for (int i = 0; i < 3; ++i) {
            inverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            signs[i] = inverse[i] < btScalar(0);
        }
        lambdaMax = dir.dot(path);
    }

    // Bullet's own test of a leaf in its sweep's walk.
    bool BulletMeets(const btDbvtNode* leaf) {
        if (!set) SetUp();
        const btVector3 bounds[2] = {leaf->volume.Mins() - ballHi, leaf->volume.Maxs() - ballLo};
        btScalar tmin = 1;
        return btRayAabb2(a, inverse, signs, bounds, tmin, 0, lambdaMax);
    }

    void Run(const btDbvtBroadphase& broadphase) {
        btVector3 lo = a, hi = a;
        lo.setMin(b);
        hi.setMax(b);
        // Bullet's walk follows the path through boxes grown by the ball's: this one holds all of them.
        const btVector3 grow(reach, reach, reach);
        const btVector3 boxLo = lo - grow, boxHi = hi + grow;
#if VELMOR_PHYSICS_SSE
        const __m128 qlo = _mm_loadu_ps(&boxLo.x()), qhi = _mm_loadu_ps(&boxHi.x());
        // As btDbvt's Intersect of boxes (every bound compared, so a NaN never meets), three lanes at once.
        auto meets = [qlo, qhi](const btDbvtNode* n) {
            const __m128 nlo = _mm_loadu_ps(&n->volume.Mins().x()), nhi = _mm_loadu_ps(&n->volume.Maxs().x());
            return (_mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(nlo, qhi), _mm_cmpge_ps(nhi, qlo))) & 7) == 7;
        };
#else
        const btDbvtVolume box = btDbvtVolume::FromMM(boxLo, boxHi);
        auto meets = [&box](const btDbvtNode* n) { return Intersect(n->volume, box); };
#endif
        constexpr int kDepth = 128;
        const btDbvtNode* local[kDepth];
        std::vector<const btDbvtNode*> more;  // only for a tree deeper than the local stack
        const btDbvtNode** stack = local;
        int room = kDepth;
        for (const btDbvt& tree : broadphase.m_sets) {
            if (!tree.m_root || !meets(tree.m_root)) continue;
            int depth = 0;
            stack[depth++] = tree.m_root;
            // Nodes are met before they go on the stack, so the same leaves come off it in the
            // same order as when each is met as it comes off.
            while (depth > 0) {
                const btDbvtNode* node = stack[--depth];
                if (node->isinternal()) {
                    if (depth + 2 > room) {
                        if (stack == local) more.assign(local, local + depth);
                        room *= 2;
                        more.resize(static_cast<size_t>(room));
                        stack = more.data();
                    }
                    const btDbvtNode* first = node->childs[0];
                    const btDbvtNode* second = node->childs[1];
                    if (meets(first)) stack[depth++] = first;
                    if (meets(second)) stack[depth++] = second;
                    continue;
                }
                // Bullet's sweep passes over everything once a hit at the very start is known.
                if (query.m_closestHitFraction == btScalar(0)) return;
                Leaf(node);
            }
        }
    }

    void Leaf(const btDbvtNode* leaf) {
        auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!query.needsCollision(proxy)) return;
        const btCollisionShape* shape = object->getCollisionShape();
        const btTransform& pose = object->getWorldTransform();
        if (shape->isConcave() && shape->getShapeType() != STATIC_PLANE_PROXYTYPE) {
            const auto& concave = *static_cast<const btConcaveShape*>(shape);
            // A mesh (the ground) is nearly always wanted and seldom near the path: nearness is asked first.
            if (ConcaveNear(concave, pose, a, b, ball.getRadius()) && query.WantsPart(object, -1) &&
                BulletMeets(leaf))
                Concave(object, concave, pose);
        } else if (ObjectNear(query, object, *shape, pose, a, b, reach) && BulletMeets(leaf)) {
            btCollisionWorld::objectQuerySingle(&ball, from, to, object, shape, pose, query,
                                                allowedPenetration);
        }
    }

    // As Bullet's sweep of a mesh or other concave shape, with the triangles out of reach left out.
    void Concave(const btCollisionObject* object, const btConcaveShape& shape, const btTransform& pose) {
        const btTransform toObject = pose.inverse();
        const btVector3 la = toObject * a;
        const btVector3 lb = toObject * b;
        const btTransform turn(toObject.getBasis() * to.getBasis());
        Triangles triangles(ball, from, to, query, object, shape, pose);
        triangles.m_hitFraction = query.m_closestHitFraction;
        triangles.m_allowedPenetration = allowedPenetration;
        triangles.a = la;
        triangles.b = lb;
        triangles.reach = SweepReach(ball.getRadius(), shape.getMargin());
        btVector3 boxLo, boxHi;
        ball.getAabb(turn, boxLo, boxHi);
        auto& mesh = const_cast<btConcaveShape&>(shape);
        if (shape.getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
            static_cast<btBvhTriangleMeshShape&>(mesh).performConvexcast(&triangles, la, lb, boxLo, boxHi);
            return;
        }
        btVector3 lo = la, hi = la;
        lo.setMin(lb);
        hi.setMax(lb);
        mesh.processAllTriangles(&triangles, lo + boxLo, hi + boxHi);
    }
};

}  // namespace

btScalar SweepReach(btScalar radius, btScalar shapeMargin) {
    return radius * kRadiusSlack + shapeMargin + kSlack;
}

bool SegmentFarFromTriangle(const btVector3& a, const btVector3& b, const btVector3* t, btScalar reach) {
    // Cheapest first: both ends on one side of the plane (a road under the path), then the box.
    const btVector3 n = (t[1] - t[0]).cross(t[2] - t[0]);
    const btScalar len = n.length();
    const bool flat = !(len > btScalar(1e-9));
    btScalar da = 0, db = 0;
    if (!flat) {
        da = n.dot(a - t[0]) / len;
        db = n.dot(b - t[0]) / len;
        if ((da > reach && db > reach) || (da < -reach && db < -reach)) return true;
    }
    btVector3 lo = t[0], hi = t[0];
    lo.setMin(t[1]);
    lo.setMin(t[2]);
    hi.setMax(t[1]);
    hi.setMax(t[2]);
    if (!NearBox(a, b, lo, hi, reach)) return true;
    const btScalar reach2 = reach * reach;
    if (!flat) {
        // Through the face, or an end above it: the nearest point may lie inside the face.
        if ((da <= 0 && db >= 0) || (da >= 0 && db <= 0)) {
            if (da != db && InsideTriangle(a + (b - a) * (da / (da - db)), t, n)) return false;
        }
        if (std::abs(da) <= reach && InsideTriangle(a - n * (da / len), t, n)) return false;
        if (std::abs(db) <= reach && InsideTriangle(b - n * (db / len), t, n)) return false;
    }
    // Otherwise the nearest points lie on the triangle's edges.
    for (int i = 0; i < 3; ++i)
        if (SegmentSegment2(a, b, t[i], t[(i + 1) % 3]) <= reach2) return false;
    return true;
}

void SweepSphere(const btDbvtBroadphase& broadphase, const btSphereShape& sphere, const btTransform& from,
                 const btTransform& to, SweepQuery& query, btScalar allowedPenetration) {
    Walk walk(sphere, from, to, query, allowedPenetration);
    walk.Run(broadphase);
}

}  // namespace platform::physics_detail
