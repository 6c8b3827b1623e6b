// The ray walk of a triangle mesh's tree against Bullet's own walk: the same nearest triangle, at the
// same fraction with the same normal, for rays of every kind over a bumpy grid, whether or not a
// nearer hit is already known.
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "hill_grid.h"
#include "platform/physics/ray_test.h"

namespace {

using platform::physics_detail::WalkMesh;

// Keeps the last triangle reported, as a nearest-hit query does.
struct Nearest : btTriangleRaycastCallback {
    Nearest(const btVector3& from, const btVector3& to, btScalar known)
        : btTriangleRaycastCallback(from, to) {
        m_hitFraction = known;
    }
    int part = -1, triangle = -1, reports = 0;
    btVector3 normal{0, 0, 0};
    btScalar reportHit(const btVector3& n, btScalar fraction, int partId, int triangleIndex) override {
        ++reports;
        part = partId;
        triangle = triangleIndex;
        normal = n;
        return fraction;
    }
};

// A 40 x 40 m grid of 1 m cells with hills and flat patches (level triangles and shared edges at
// whole-metre heights), a few kilometres from the origin.
struct Grid {
    btVector3 base{1500, 20, -800};
    physicstest::HillGrid terrain{40, base, 10, 20, 0.4f, 0.3f};
    std::unique_ptr<btBvhTriangleMeshShape> shape =
        std::make_unique<btBvhTriangleMeshShape>(terrain.arrays.get(), true);
};

struct Case {
    std::string name;
    btVector3 from, to;
};

TEST(MeshWalk, NearestTriangleIsBulletsOwn) {
    Grid g;
    const btVector3& o = g.base;
    std::vector<Case> cases = {
        {"down onto a flat patch", o + btVector3(15.3f, 2, 7.7f), o + btVector3(15.3f, -2, 7.7f)},
        {"down onto a shared edge", o + btVector3(15, 2, 8), o + btVector3(15, -2, 8)},
        {"down onto a vertex", o + btVector3(14, 3, 9), o + btVector3(14, -3, 9)},
        {"ending exactly on a flat face", o + btVector3(12.5f, 2, 3.25f), o + btVector3(12.5f, 0, 3.25f)},
        {"ending short of the ground", o + btVector3(12.5f, 2, 3.25f), o + btVector3(12.5f, 0.5f, 3.25f)},
        {"level along a flat patch", o + btVector3(11, 0, 1), o + btVector3(19, 0, 39)},
        {"level through the hills", o + btVector3(-5, 0.4f, 20), o + btVector3(45, 0.4f, 21)},
        {"up from below", o + btVector3(30.2f, -5, 30.7f), o + btVector3(30.2f, 5, 30.7f)},
        {"over everything", o + btVector3(0, 5, 0), o + btVector3(40, 5, 40)},
        {"outside the grid", o + btVector3(-10, 1, -10), o + btVector3(-10, -1, -30)},
    };
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> across(-2, 42), height(-1.5f, 3), dir(-1, 1);
    for (int i = 0; i < 300; ++i) {
        const btVector3 from = o + btVector3(across(rng), height(rng), across(rng));
        const btVector3 d = i % 3 == 0 ? btVector3(0, -1, 0) : btVector3(dir(rng), dir(rng) * 0.3f, dir(rng));
        const float length = i % 3 == 0 ? 3.0f : 30.0f;
        cases.push_back({"random " + std::to_string(i), from, from + d.normalized() * length});
    }
    int hits = 0;
    for (const Case& c : cases)
        for (btScalar known : {btScalar(1), btScalar(0.5), btScalar(0.2)}) {
            SCOPED_TRACE(c.name + ", nearest known at " + std::to_string(known));
            Nearest bullet(c.from, c.to, known), ours(c.from, c.to, known);
            g.shape->performRaycast(&bullet, c.from, c.to);
            ASSERT_TRUE(WalkMesh(*g.shape, c.from, c.to, (c.to - c.from).length(), ours));
            EXPECT_EQ(ours.m_hitFraction, bullet.m_hitFraction);
            EXPECT_EQ(ours.part, bullet.part);
            EXPECT_EQ(ours.triangle, bullet.triangle);
            EXPECT_EQ(ours.normal, bullet.normal);
            EXPECT_LE(ours.reports, bullet.reports);
            hits += bullet.triangle >= 0 ? 1 : 0;
        }
    // The cases are no use unless plenty of them hit and plenty miss.
    EXPECT_GT(hits, 200);
    EXPECT_LT(hits, static_cast<int>(cases.size()) * 3 - 100);
}

}  // namespace
