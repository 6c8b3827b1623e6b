#include "platform/physics/ray_test.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <LinearMath/btAabbUtil2.h>

#include <cmath>

namespace platform::physics_detail {

bool RayEntersBox(const btVector3& from, const btVector3& to, const btVector3& half, btScalar maxFraction,
                  btScalar& fraction, btVector3& normal) {
    const btVector3 d = to - from;
    const btScalar tiny = btScalar(1e-12) * (std::abs(d.x()) + std::abs(d.y()) + std::abs(d.z()));
    btScalar enter = -BT_LARGE_FLOAT, exit = maxFraction;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) <= tiny) {
            // Parallel to this pair of faces: inside the slab (touching counts) or never in.
            if (from[i] < -half[i] || from[i] > half[i]) return false;
            continue;
        }
        const btScalar inv = btScalar(1) / d[i];
        btScalar t0 = (-half[i] - from[i]) * inv, t1 = (half[i] - from[i]) * inv;
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) {
            enter = t0;
            axis = i;
        }
        if (t1 < exit) exit = t1;
        if (enter > exit) return false;
    }
    // No entry ahead: the segment starts inside (or is a point).
    if (axis < 0 || enter < 0 || !(enter < maxFraction)) return false;
    fraction = enter;
    normal.setZero();
    normal[axis] = d[axis] > 0 ? btScalar(-1) : btScalar(1);
    return true;
}

namespace {

// Hands a compound part's hits on with the part's index, as Bullet's compound test does.
struct PartHits : btCollisionWorld::RayResultCallback {
    PartHits(int i, RayQuery& q) : index(i), query(q) {
        m_closestHitFraction = q.m_closestHitFraction;
        m_flags = q.m_flags;
    }
    int index;
    RayQuery& query;
    bool needsCollision(btBroadphaseProxy* p) const override { return query.needsCollision(p); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = -1;
        info.m_triangleIndex = index;
        if (!r.m_localShapeInfo) r.m_localShapeInfo = &info;
        const btScalar out = query.addSingleResult(r, normalInWorldSpace);
        m_closestHitFraction = query.m_closestHitFraction;
        return out;
    }
};

struct Walker : btBroadphaseRayCallback {
    Walker(const btVector3& f, const btVector3& t, RayQuery& q) : from(f), to(t), query(q) {
        fromT.setIdentity();
        fromT.setOrigin(from);
        toT.setIdentity();
        toT.setOrigin(to);
        const btVector3 dir = (to - from).normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] =
                dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0 ? 1u : 0u;
        }
        m_lambda_max = dir.dot(to - from);
    }

    btVector3 from, to;
    btTransform fromT, toT;
    RayQuery& query;

    // How far along the ray (in metres) a hit can still come nearer than the nearest so far, with a
    // little slack so that rounding never drops a hit level with the nearest one.
    btScalar Reach() const {
        return m_lambda_max * query.m_closestHitFraction * btScalar(1.0001) + btScalar(1e-4);
    }
    // Whether the ray, cut short at the nearest hit so far, can reach the box; `enter` is where.
    bool Reaches(const btVector3& lo, const btVector3& hi, btScalar& enter) const {
        const btVector3 bounds[2] = {lo, hi};
        return btRayAabb2(from, m_rayDirectionInverse, m_signs, bounds, enter, 0, Reach());
    }
    bool Reaches(const btVector3& lo, const btVector3& hi) const {
        btScalar enter = 0;
        return Reaches(lo, hi, enter);
    }
    bool Reaches(const btDbvtNode* node, btScalar& enter) const {
        return Reaches(node->volume.Mins(), node->volume.Maxs(), enter);
    }

    void Report(const btCollisionObject* object, int part, const btVector3& worldNormal, btScalar fraction) {
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = -1;
        info.m_triangleIndex = part;
        btCollisionWorld::LocalRayResult r(object, part >= 0 ? &info : nullptr, worldNormal, fraction);
        query.addSingleResult(r, true);
    }

    void TestBox(const btCollisionObject* object, const btBoxShape& box, const btTransform& pose, int part) {
        btScalar fraction;
        btVector3 normal;
        if (RayEntersBox(pose.invXform(from), pose.invXform(to), box.getHalfExtentsWithMargin(),
                         query.m_closestHitFraction, fraction, normal))
            Report(object, part, pose.getBasis() * normal, fraction);
    }

    void TestCompound(const btCollisionObject* object, const btCompoundShape& compound,
                      const btTransform& pose) {
        for (int i = 0, n = compound.getNumChildShapes(); i < n; ++i) {
            if (query.m_closestHitFraction == 0) return;
            if (!query.WantsPart(object, i)) continue;
            const btCollisionShape* child = compound.getChildShape(i);
            const btTransform childPose = pose * compound.getChildTransform(i);
            if (child->getShapeType() == BOX_SHAPE_PROXYTYPE) {
                TestBox(object, *static_cast<const btBoxShape*>(child), childPose, i);
                continue;
            }
            btVector3 lo, hi;
            child->getAabb(childPose, lo, hi);
            if (!Reaches(lo, hi)) continue;
            btCollisionObjectWrapper wrap(nullptr, child, object, childPose, -1, i);
            PartHits hits(i, query);
            btCollisionWorld::rayTestSingleInternal(fromT, toT, &wrap, hits);
        }
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if (query.m_closestHitFraction == 0) return false;  // nothing can come nearer
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!query.needsCollision(object->getBroadphaseHandle())) return true;
        const btCollisionShape* shape = object->getCollisionShape();
        const btTransform& pose = object->getWorldTransform();
        switch (shape->getShapeType()) {
            case COMPOUND_SHAPE_PROXYTYPE:
                TestCompound(object, *static_cast<const btCompoundShape*>(shape), pose);
                break;
            case BOX_SHAPE_PROXYTYPE:
                if (query.WantsPart(object, -1))
                    TestBox(object, *static_cast<const btBoxShape*>(shape), pose, -1);
                break;
            default:
                if (query.WantsPart(object, -1))
                    btCollisionWorld::rayTestSingle(fromT, toT, object, shape, pose, query);
                break;
        }
        return true;
    }
};

// Walks one of the broadphase's trees nearer branch first, and leaves out every branch that starts
// beyond the nearest hit so far (the broadphase's own walk follows the whole ray to its end).
void Walk(const btDbvt& tree, Walker& walker,
          btAlignedObjectArray<std::pair<const btDbvtNode*, btScalar>>& stack) {
    btScalar enter = 0;
    if (!tree.m_root || !walker.Reaches(tree.m_root, enter)) return;
    stack.resize(0);
    stack.push_back({tree.m_root, enter});
    while (stack.size() > 0) {
        const auto [node, at] = stack[stack.size() - 1];
        stack.pop_back();
        if (at > walker.Reach()) continue;  // a nearer hit came in after it was put aside
        if (node->isleaf()) {
            if (!walker.process(static_cast<const btBroadphaseProxy*>(node->data))) return;
            continue;
        }
        btScalar e0 = 0, e1 = 0;
        const bool in0 = walker.Reaches(node->childs[0], e0);
        const bool in1 = walker.Reaches(node->childs[1], e1);
        if (in0 && in1) {
            const bool firstNearer = e0 <= e1;
            stack.push_back(firstNearer ? std::make_pair(node->childs[1], e1)
                                        : std::make_pair(node->childs[0], e0));
            stack.push_back(firstNearer ? std::make_pair(node->childs[0], e0)
                                        : std::make_pair(node->childs[1], e1));
        } else if (in0) {
            stack.push_back({node->childs[0], e0});
        } else if (in1) {
            stack.push_back({node->childs[1], e1});
        }
    }
}

}  // namespace

void CastRay(btCollisionWorld& world, const btVector3& from, const btVector3& to, RayQuery& query) {
    Walker walker(from, to, query);
    auto* dbvt = dynamic_cast<btDbvtBroadphase*>(world.getBroadphase());
    if (!dbvt) {
        world.getBroadphase()->rayTest(from, to, walker);
        return;
    }
    thread_local btAlignedObjectArray<std::pair<const btDbvtNode*, btScalar>> stack;
    // Moving objects first, as the broadphase itself does.
    Walk(dbvt->m_sets[0], walker, stack);
    Walk(dbvt->m_sets[1], walker, stack);
}

}  // namespace platform::physics_detail
