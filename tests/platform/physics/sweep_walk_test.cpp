// The world's sphere sweep against Bullet's own: over a scene of a bumpy mesh, boxes (one tilted),
// a ball, a capsule, a hull and a two-part body, every result Bullet's sweep hands on comes in the
// same order with the same bits, whether the query keeps the nearest or collects all, leaves
// objects or parts out, or a static object moved; and a triangle is only called far from a segment
// when it is.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "hill_grid.h"
#include "platform/physics/sweep_test.h"

namespace {

using platform::physics_detail::SegmentFarFromTriangle;
using platform::physics_detail::SweepQuery;
using platform::physics_detail::SweepSphere;

// One reported hit, compared exactly with no tolerance: a last-digit difference in a fraction,
// normal or point makes two results unequal.
struct Result {
    const btCollisionObject* object;
    int part, triangle;
    btScalar fraction;
    btVector3 normal, point;
    bool operator==(const Result& o) const {
        return object == o.object && part == o.part && triangle == o.triangle && fraction == o.fraction &&
               normal == o.normal && point == o.point;
    }
};

// Keeps the nearest (or every) result, as the world's queries do; objects and parts left out are
// refused when they report, and turned away beforehand when asked.
struct Journal : SweepQuery {
    // Only references to the two sets are kept, so they must outlive the journal.
    // ExpectSameAsBullet holds them for its whole call, temporaries such as {} included.
    Journal(bool a, const std::set<const btCollisionObject*>& objects, const std::set<int>& parts)
        : all(a), leftOut(objects), partsLeftOut(parts) {}
    bool all;
    const std::set<const btCollisionObject*>& leftOut;
    const std::set<int>& partsLeftOut;  // compound part indexes no query counts
    // In nearest mode this holds each hit reported on the way to the nearest, not just the last
    // one, so a different visiting order can show in the list.
    std::vector<Result> results;

    // Decides from the left-out set alone. The base class's group and mask test is not called, so
    // collision groups play no part. The cast relies on Bullet storing the collision object in the
    // proxy's m_clientObject.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return !leftOut.count(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    // Part indexes mean something for compounds alone. With partsLeftOut {0} the compound's first
    // child is refused, while triangle 0 of the mesh still counts because the shape type is
    // checked first.
    bool Counts(const btCollisionObject* o, int part) const {
        return o->getCollisionShape()->getShapeType() != COMPOUND_SHAPE_PROXYTYPE ||
               !partsLeftOut.count(part);
    }
    bool WantsPart(const btCollisionObject* o, int index) const override { return Counts(o, index); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        // A plain convex shape reports no shape info. The -2 marks that and stays apart from the
        // -1 Bullet puts in m_shapePart for a compound's child.
        const int part = r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : -2;
        const int triangle = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -2;
        // For a compound, Bullet passes the child index in m_triangleIndex, hence triangle rather
        // than part here. A refused hit leaves the closest fraction as it was, so a left-out part
        // can't hide what lies behind it.
        if (!Counts(r.m_hitCollisionObject, triangle)) return m_closestHitFraction;
        results.push_back(
            {r.m_hitCollisionObject, part, triangle, r.m_hitFraction, r.m_hitNormalLocal, r.m_hitPointLocal});
        // Collecting all leaves the fraction at its starting value, so no hit shortens the sweep.
        // In nearest mode it drops to this hit's, and farther things can then be passed over.
        if (all) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

// The config, dispatcher and broadphase are declared before the world because its constructor is
// handed their addresses.
struct Scene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    // A 20 x 20 m grid, hilly with a flat strip, turned and lifted off the origin.
    physicstest::HillGrid terrain{20, btVector3(0, 0, 0), 5, 12, 0.5f, 0.4f};
    // Bullet's objects and compounds hold bare pointers to shapes and don't delete them, so each
    // shape goes in here, the compound's children included.
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    btCollisionObject* mesh = nullptr;
    btCollisionObject* tilted = nullptr;
    btCollisionObject* body = nullptr;

    // Takes ownership of the shape. The pose is set before the object joins the world, because
    // joining computes its broadphase bounds from the current transform.
    btCollisionObject* Add(btCollisionShape* shape, const btTransform& pose) {
        shapes.emplace_back(shape);
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape);
        o->setWorldTransform(pose);
        world.addCollisionObject(o.get());
        objects.push_back(std::move(o));
        return objects.back().get();
    }

    Scene() {
        // The shape reads its triangles through terrain.arrays instead of copying them, so the
        // terrain has to stay in place while the mesh is swept.
        mesh = Add(new btBvhTriangleMeshShape(terrain.arrays.get(), true),
                   btTransform(btQuaternion(btVector3(0, 1, 0), 0.3f), btVector3(-10, 0, -10)));
        // Bullet takes half extents, so this box spans 1 to 3 on each axis. The sweeps over its
        // top rely on that: a ball of radius 0.5 just touches it with its centre at y = 3.5.
        Add(new btBoxShape(btVector3(1, 1, 1)), btTransform(btQuaternion::getIdentity(), btVector3(2, 2, 2)));
        tilted =
            Add(new btBoxShape(btVector3(3, 0.5f, 2)),
                btTransform(btQuaternion(btVector3(0.3f, 0.2f, 1).normalized(), 0.6f), btVector3(-4, 3, 4)));
        // With a swept radius of 0.5 the reach is 0.8 + 0.5 = 1.3. The sweep "a hair off the ball"
        // runs at z = -4.3005, which is 0.0005 beyond it.
        Add(new btSphereShape(0.8f), btTransform(btQuaternion::getIdentity(), btVector3(5, 1.5f, -3)));
        Add(new btCapsuleShape(0.4f, 2.0f),
            btTransform(btQuaternion(btVector3(1, 0, 0), 1.2f), btVector3(-3, 2, -5)));
        auto* hull = new btConvexHullShape();
        for (const btVector3& p : {btVector3(0, 0, 0), btVector3(1.5f, 0, 0), btVector3(0, 1.2f, 0.3f),
                                   btVector3(0.2f, 0.4f, 1.4f)})
            hull->addPoint(p);
        Add(hull, btTransform(btQuaternion::getIdentity(), btVector3(6, 2, 5)));
        auto* compound = new btCompoundShape();
        // The order of the children gives the indexes that partsLeftOut uses: this box is 0, the
        // ball below is 1.
        shapes.emplace_back(new btBoxShape(btVector3(1, 0.4f, 2)));
        compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.4f, 0)),
                                shapes.back().get());
        shapes.emplace_back(new btSphereShape(0.5f));
        compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 1.2f, 1)),
                                shapes.back().get());
        // Added once both children are in place, so that the bounds computed on joining cover
        // them.
        body = Add(compound, btTransform(btQuaternion(btVector3(0, 1, 0), -0.7f), btVector3(0, 1, 8)));
        world.updateAabbs();
    }
};

struct Sweep {
    std::string name;
    btVector3 from, to;
    btScalar radius;
};

std::vector<Sweep> Sweeps() {
    // The named cases are tied to the sizes and poses in Scene, so a change there has to be
    // matched here. In "past the box's edge" the centre runs 0.3 above and 0.3 beside the edge,
    // about 0.424 away: radius 0.5 meets it although the centre is outside both faces.
    std::vector<Sweep> s = {
        {"down onto the flat patch", btVector3(-2, 3, -3), btVector3(-2, -1, -3), 0.4f},
        {"level just above the flat patch", btVector3(-4, 0.41f, -8), btVector3(0, 0.41f, 2), 0.4f},
        {"level just touching the flat patch", btVector3(-4, 0.399f, -8), btVector3(0, 0.399f, 2), 0.4f},
        {"over a grid vertex", btVector3(-9, 1.5f, -9), btVector3(12, 1.5f, 12), 0.5f},
        {"grazing the box's top", btVector3(-1, 3.45f, 2), btVector3(5, 3.45f, 2), 0.5f},
        {"just over the box's top", btVector3(-1, 3.55f, 2), btVector3(5, 3.55f, 2), 0.5f},
        {"a hair over the box's top", btVector3(-1, 3.5005f, 2), btVector3(5, 3.5005f, 2), 0.5f},
        {"a hair into the box's top", btVector3(-1, 3.4995f, 2), btVector3(5, 3.4995f, 2), 0.5f},
        {"a hair off the ball", btVector3(3, 1.5f, -4.3005f), btVector3(7, 1.5f, -4.3005f), 0.5f},
        {"past the box's edge", btVector3(-1, 3.3f, 3.3f), btVector3(5, 3.3f, 3.3f), 0.5f},
        {"starting inside the box", btVector3(2, 2, 2), btVector3(2, 8, 2), 0.3f},
        {"starting inside the ball's reach", btVector3(5, 2.6f, -3), btVector3(9, 5, -3), 0.4f},
        {"along the capsule", btVector3(-3, 2.8f, -9), btVector3(-3, 1.0f, -1), 0.3f},
        {"into the tilted box", btVector3(-12, 6, 4), btVector3(0, 2, 4), 0.4f},
        {"through the body's parts", btVector3(-6, 2, 8), btVector3(6, 2.5f, 9), 0.4f},
        {"high over everything", btVector3(-10, 12, -10), btVector3(10, 12, 10), 0.5f},
    };
    // The fixed seed gives the same list on each call, so the tests differ only in poses and
    // leave-outs. Another standard library may draw other numbers, as its distributions may work
    // differently.
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> across(-12, 12), height(-0.5f, 6), dir(-1, 1), length(0.5f, 12),
        radius(0.1f, 1.0f);
    for (int i = 0; i < 400; ++i) {
        const btVector3 from(across(rng), height(rng), across(rng));
        // Halving the vertical part before normalising makes the paths lean towards level.
        // Normalising makes length(rng) the real distance travelled.
        const btVector3 d = btVector3(dir(rng), dir(rng) * 0.5f, dir(rng)).normalized();
        s.push_back({"random " + std::to_string(i), from, from + d * length(rng), radius(rng)});
    }
    return s;
}

// Runs every sweep both ways under the given leave-outs and compares what each handed on.
void ExpectSameAsBullet(Scene& scene, const std::set<const btCollisionObject*>& leftOut,
                        const std::set<int>& partsLeftOut, int& met, int& missed) {
    for (const Sweep& w : Sweeps())
        for (bool all : {false, true}) {
            SCOPED_TRACE(w.name + (all ? ", all" : ", nearest"));
            const btSphereShape ball(w.radius);
            const btTransform from(btQuaternion::getIdentity(), w.from),
                to(btQuaternion::getIdentity(), w.to);
            // A fresh pair for each sweep: the closest fraction may shrink during one, and a
            // reused journal would start the next already shortened.
            Journal bullet(all, leftOut, partsLeftOut), ours(all, leftOut, partsLeftOut);
            scene.world.convexSweepTest(&ball, from, to, bullet);
            SweepSphere(scene.broadphase, ball, from, to, ours);
            // A failure here leaves the function at once, so the later sweeps aren't run and met
            // and missed stop short.
            ASSERT_EQ(ours.results.size(), bullet.results.size());
            EXPECT_TRUE(ours.results == bullet.results);
            EXPECT_EQ(ours.m_closestHitFraction, bullet.m_closestHitFraction);
            (bullet.results.empty() ? missed : met) += 1;
        }
}

TEST(SphereSweep, HandsOnWhatBulletsSweepHandsOn) {
    Scene scene;
    // Each sweep counts once per mode, so the two add up to (16 + 400) * 2 = 832 after one full
    // call.
    int met = 0, missed = 0;
    ExpectSameAsBullet(scene, {}, {}, met, missed);
    // Only worth anything if plenty of sweeps meet something and plenty meet nothing.
    EXPECT_GT(met, 150);
    EXPECT_GT(missed, 150);
}

TEST(SphereSweep, ObjectsAndPartsLeftOutAreLeftOutAlike) {
    Scene scene;
    int met = 0, missed = 0;
    ExpectSameAsBullet(scene, {scene.mesh}, {}, met, missed);
    ExpectSameAsBullet(scene, {scene.tilted}, {0}, met, missed);
    // With both children out the body still passes needsCollision, so the refusal has to happen
    // part by part.
    ExpectSameAsBullet(scene, {}, {0, 1}, met, missed);
}

TEST(SphereSweep, StaticObjectsMovedAreMetWhereTheyAreNow) {
    Scene scene;
    int met = 0, missed = 0;
    scene.tilted->setWorldTransform(btTransform(btQuaternion(btVector3(1, 0, 0), 0.4f), btVector3(3, 1, -6)));
    scene.mesh->setWorldTransform(btTransform(btQuaternion(btVector3(0, 0, 1), 0.2f), btVector3(-8, 1, -12)));
    // Setting a transform doesn't touch the broadphase. Without these updates both sweeps would
    // look for the objects by their old bounds.
    scene.world.updateSingleAabb(scene.tilted);
    scene.world.updateSingleAabb(scene.mesh);
    ExpectSameAsBullet(scene, {}, {}, met, missed);
}

// The shortest distance from a segment to a triangle by brute force: a fine grid over both.
btScalar BruteDistance(const btVector3& a, const btVector3& b, const btVector3* t) {
    // This gives 41 points on the segment against 861 on the triangle, ends and corners included.
    constexpr int kSteps = 40;
    btScalar best = BT_LARGE_FLOAT;
    for (int i = 0; i <= kSteps; ++i) {
        const btVector3 p = a + (b - a) * (btScalar(i) / kSteps);
        for (int u = 0; u <= kSteps; ++u)
            for (int v = 0; u + v <= kSteps; ++v) {
                // Keeping u + v within kSteps keeps q inside the triangle: (0, 0) is t[0], (40, 0)
                // is t[1] and (0, 40) is t[2].
                const btVector3 q =
                    t[0] + (t[1] - t[0]) * (btScalar(u) / kSteps) + (t[2] - t[0]) * (btScalar(v) / kSteps);
                best = std::min(best, (p - q).length());
            }
    }
    return best;
}

TEST(SphereSweep, TrianglesAreCalledFarOnlyWhenTheyAre) {
    // A right triangle in the plane y = 0 with legs 4 and 3, so its long edge is 5. The point (3,
    // 0, 3) lies (3 * 3 + 4 * 3 - 12) / 5 = 1.8 from that edge, as its case says.
    const btVector3 tri[3] = {btVector3(0, 0, 0), btVector3(4, 0, 0), btVector3(0, 0, 3)};
    const btVector3 flat[3] = {btVector3(0, 0, 0), btVector3(2, 0, 0), btVector3(4, 0, 0)};  // no area
    struct Case {
        const char* name;
        const btVector3* t;
        btVector3 a, b;
        btScalar distance;  // the true distance
    };
    const Case cases[] = {
        {"level above the face", tri, btVector3(0.5f, 1, 0.5f), btVector3(1.5f, 1, 1), 1},
        {"down through the face", tri, btVector3(1, 2, 1), btVector3(1, -2, 1), 0},
        {"ending above the face", tri, btVector3(1, 5, 1), btVector3(1, 0.7f, 1), 0.7f},
        {"level across, ends outside", tri, btVector3(-3, 0.6f, 1), btVector3(7, 0.6f, 1), 0.6f},
        {"beside an edge", tri, btVector3(2, 0, -0.8f), btVector3(3, 0, -0.8f), 0.8f},
        {"beyond a vertex", tri, btVector3(5, 0, 0), btVector3(6, 0, 0), 1},
        {"off the long edge", tri, btVector3(3, 0, 3), btVector3(3, 0, 5), 1.8f},
        {"crossing beyond a vertex", tri, btVector3(4.5f, 1, -1), btVector3(4.5f, -1, 1), 0.5f},
        {"beside a line of a triangle", flat, btVector3(1, 0.5f, 0), btVector3(3, 0.5f, 0), 0.5f},
        {"past a line's end", flat, btVector3(5, 0, 0), btVector3(5, 0, 4), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The brute force vouches for the distance written in the table before the function is
        // held to it.
        EXPECT_NEAR(BruteDistance(c.a, c.b, c.t), c.distance, 0.05f);
        EXPECT_FALSE(SegmentFarFromTriangle(c.a, c.b, c.t, c.distance + 0.01f));
        // A limit just under the true distance must be called far. The case at distance 0 is
        // excused, since its limit would be negative.
        EXPECT_TRUE(SegmentFarFromTriangle(c.a, c.b, c.t, c.distance - 0.05f) || c.distance < 0.05f);
    }
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> at(-2, 2);
    for (int i = 0; i < 100; ++i) {
        const btVector3 t[3] = {btVector3(at(rng), at(rng), at(rng)), btVector3(at(rng), at(rng), at(rng)),
                                btVector3(at(rng), at(rng), at(rng))};
        const btVector3 a(at(rng), at(rng), at(rng)), b(at(rng), at(rng), at(rng));
        const btScalar d = BruteDistance(a, b, t);
        SCOPED_TRACE("random " + std::to_string(i));
        // The brute force comes out a little long: its grid points lie near, not on, the nearest ones
        // (or exactly on them, when a corner is nearest: a hair more for the rounding).
        EXPECT_FALSE(SegmentFarFromTriangle(a, b, t, d + 1e-4f));
        // Points in this cube are at most 4 * sqrt(3), about 6.93, apart, so grid steps reach
        // about 0.17 and d can overshoot noticeably. The limit is lowered by 0.3 to allow for
        // that.
        EXPECT_TRUE(SegmentFarFromTriangle(a, b, t, d - 0.3f) || d < 0.3f);
    }
}

}  // namespace
