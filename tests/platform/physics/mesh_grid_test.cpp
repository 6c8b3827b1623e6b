// The grid walk of a static mesh against the tree walk: the same nearest triangle (the earlier one in
// the tree's leaf order where two are hit at the very same fraction), at the same fraction with the
// same normal, for random rays of every length and direction, rays along edges and through
// vertices, and rays down shared edges of level triangles, over a hilly terrain, a level tiled floor
// and a mesh of stacked and repeated triangles; and no grid where it would not pay.
#include "platform/physics/mesh_grid.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "hill_grid.h"
#include "physics_fixture.h"
#include "platform/core/mesh_data.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/ray_test.h"

namespace {

using platform::physics_detail::MeshGrid;
using platform::physics_detail::MeshHit;
using platform::physics_detail::WalkMesh;
using platform::physics_detail::WalkMeshGrid;

// Keeps the last triangle reported, as a nearest-hit query does.
struct Nearest : btTriangleRaycastCallback {
    Nearest(const btVector3& from, const btVector3& to, btScalar known, unsigned flags)
        : btTriangleRaycastCallback(from, to, flags) {
        m_hitFraction = known;
    }
    int part = -1, triangle = -1;
    btVector3 normal{0, 0, 0};
    btScalar reportHit(const btVector3& n, btScalar fraction, int partId, int triangleIndex) override {
        part = partId;
        triangle = triangleIndex;
        normal = n;
        return fraction;
    }
};

// A mesh built from its own vertices and triangles.
struct Mesh {
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> arrays;
    std::unique_ptr<btBvhTriangleMeshShape> shape;

    int Vertex(btVector3 p) {
        vertices.insert(vertices.end(), {p.x(), p.y(), p.z()});
        return static_cast<int>(vertices.size() / 3) - 1;
    }
    void Triangle(int a, int b, int c) { indices.insert(indices.end(), {a, b, c}); }
    void Finish() {
        arrays = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(indices.size() / 3), indices.data(), 3 * static_cast<int>(sizeof(int)),
            static_cast<int>(vertices.size() / 3), vertices.data(), 3 * static_cast<int>(sizeof(btScalar)));
        shape = std::make_unique<btBvhTriangleMeshShape>(arrays.get(), true);
    }
};

// n x n level tiles of `size` metres at height y, two triangles each (shared edges along both axes
// and the tiles' diagonals), from `base`.
void Floor(Mesh& m, btVector3 base, int n, btScalar size) {
    const int first = static_cast<int>(m.vertices.size() / 3);
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) m.Vertex(base + btVector3(x * size, 0, z * size));
    const int row = n + 1;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const int i = first + z * row + x;
            m.Triangle(i, i + row, i + 1);
            m.Triangle(i + 1, i + row, i + row + 1);
        }
}

struct Terrain {
    std::string name;
    btVector3 base;  // the corner the rays are aimed about
    btScalar span;   // how far across
    btScalar ground;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    std::unique_ptr<physicstest::HillGrid> hills;
    std::unique_ptr<Mesh> mesh;
};

std::vector<Terrain> Terrains() {
    std::vector<Terrain> out;
    {
        Terrain t{"hills", btVector3(1500, 20, -800), 40, 20, nullptr, nullptr, nullptr};
        t.hills = std::make_unique<physicstest::HillGrid>(40, t.base, 10, 20, 0.4f, 0.3f);
        t.shape = std::make_unique<btBvhTriangleMeshShape>(t.hills->arrays.get(), true);
        out.push_back(std::move(t));
    }
    {
        Terrain t{"level floor", btVector3(-12, 4, -12), 24, 4, nullptr, nullptr, nullptr};
        t.mesh = std::make_unique<Mesh>();
        Floor(*t.mesh, t.base, 24, 1);
        t.mesh->Finish();
        t.shape = std::move(t.mesh->shape);
        out.push_back(std::move(t));
    }
    {
        // A floor of large tiles, the same floor again (every triangle twice, at the very same
        // place), a smaller floor lying on it, a ramp through them and a few standing walls.
        Terrain t{"stacked and repeated", btVector3(100, 0, 100), 30, 0, nullptr, nullptr, nullptr};
        auto m = std::make_unique<Mesh>();
        Floor(*m, t.base, 6, 5);
        Floor(*m, t.base, 6, 5);
        Floor(*m, t.base + btVector3(7.5f, 0, 7.5f), 10, 1.5f);
        const int r0 = m->Vertex(t.base + btVector3(0, -1, 10)),
                  r1 = m->Vertex(t.base + btVector3(30, 3, 10));
        const int r2 = m->Vertex(t.base + btVector3(0, -1, 20)),
                  r3 = m->Vertex(t.base + btVector3(30, 3, 20));
        m->Triangle(r0, r2, r1);
        m->Triangle(r1, r2, r3);
        for (int w = 0; w < 4; ++w) {
            const btVector3 at = t.base + btVector3(5.0f + 6 * w, 0, 3);
            const int w0 = m->Vertex(at), w1 = m->Vertex(at + btVector3(4, 0, 0));
            const int w2 = m->Vertex(at + btVector3(0, 3, 0)), w3 = m->Vertex(at + btVector3(4, 3, 0));
            m->Triangle(w0, w1, w2);
            m->Triangle(w1, w3, w2);
        }
        m->Finish();
        t.shape = std::move(m->shape);
        t.mesh = std::move(m);
        out.push_back(std::move(t));
    }
    return out;
}

struct Case {
    std::string name;
    btVector3 from, to;
};

// Rays of every kind about a terrain: random ones 0.1-40 m long in every direction, rays straight
// down through vertices and onto shared edges (whole and half metres across it), level rays along
// edge lines at the ground's height and a hair above it, and slanted rays through vertices.
std::vector<Case> Rays(const Terrain& t, unsigned seed) {
    std::vector<Case> cases;
    const btVector3& o = t.base;
    const btScalar g = t.ground - o.y();  // the ground's height above the base
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> across(-2, t.span + 2), height(g - 2, g + 4), unit(-1, 1);
    std::uniform_real_distribution<float> lengthLog(std::log(0.1f), std::log(40.0f));
    for (int i = 0; i < 400; ++i) {
        const btVector3 from = o + btVector3(across(rng), height(rng), across(rng));
        btVector3 d(unit(rng), unit(rng), unit(rng));
        if (i % 4 == 0) d = btVector3(unit(rng) * 0.05f, -1, unit(rng) * 0.05f);  // wheel-like
        if (i % 4 == 1) d.setY(d.y() * 0.1f);                                     // nearly level
        if (d.length2() < 1e-6f) d = btVector3(0, -1, 0);
        cases.push_back(
            {"random " + std::to_string(i), from, from + d.normalized() * std::exp(lengthLog(rng))});
    }
    std::uniform_int_distribution<int> whole(0, static_cast<int>(t.span));
    for (int i = 0; i < 120; ++i) {
        const btScalar x = btScalar(whole(rng)), z = btScalar(whole(rng));
        const btScalar dx = i % 3 == 1 ? btScalar(0.5) : 0, dz = i % 3 == 2 ? btScalar(0.5) : 0;
        const btVector3 top = o + btVector3(x + dx, g + 3, z + dz);
        cases.push_back({"down at " + std::to_string(x + dx) + "," + std::to_string(z + dz), top,
                         top - btVector3(0, 6, 0)});
        const btVector3 edge = o + btVector3(x, g + (i % 2 ? 0 : btScalar(1e-3)), -3);
        cases.push_back({"level along x=" + std::to_string(x), edge, edge + btVector3(0, 0, t.span + 6)});
        const btVector3 diagonal = o + btVector3(x - 3, g + 1.5f, z - 3);
        cases.push_back({"slanted through " + std::to_string(x) + "," + std::to_string(z), diagonal,
                         diagonal + btVector3(6, -3, 6)});
    }
    return cases;
}

size_t TriangleCount(const btBvhTriangleMeshShape& shape) {
    const btStridingMeshInterface& meshes = *shape.getMeshInterface();
    size_t count = 0;
    for (int part = 0; part < meshes.getNumSubParts(); ++part) {
        const unsigned char *vertices, *indices;
        int vertexCount, stride, indexStride, faces;
        PHY_ScalarType vertexType, indexType;
        meshes.getLockedReadOnlyVertexIndexBase(&vertices, vertexCount, vertexType, stride, &indices,
                                                indexStride, faces, indexType, part);
        count += static_cast<size_t>(faces);
        meshes.unLockReadOnlyVertexBase(part);
    }
    return count;
}

// The mesh's answer as a world ray gets it: through the grid, or through the tree when the grid hands
// the ray back (`handedBack` then counts it).
MeshHit Answer(const MeshGrid& grid, const btBvhTriangleMeshShape& shape, const btVector3& from,
               const btVector3& end, const btVector3& to, unsigned flags, btScalar length, btScalar known,
               int& handedBack) {
    MeshHit ours;
    ours.fraction = known;
    if (WalkMeshGrid(grid, shape, from, end, to, flags, length, ours)) return ours;
    ++handedBack;
    Nearest tree(from, to, known, flags);
    EXPECT_TRUE(WalkMesh(shape, from, end, length, tree));
    ours.fraction = tree.m_hitFraction;
    ours.part = tree.part;
    ours.triangle = tree.triangle;
    ours.normal = tree.normal;
    return ours;
}

TEST(MeshGrid, NearestTriangleIsTheTreeWalks) {
    for (const Terrain& t : Terrains()) {
        SCOPED_TRACE(t.name);
        const std::unique_ptr<MeshGrid> grid = MeshGrid::Build(*t.shape);
        ASSERT_TRUE(grid);
        EXPECT_EQ(grid->triangles.size(), TriangleCount(*t.shape));  // each once
        int hits = 0, rays = 0, ties = 0, handedBack = 0;
        for (const Case& c : Rays(t, 5)) {
            // Whether two triangles are hit at the nearest fraction, which one wins then mattering.
            struct Every : btTriangleRaycastCallback {
                using btTriangleRaycastCallback::btTriangleRaycastCallback;
                btScalar nearest = 2;
                int atNearest = 0;
                btScalar reportHit(const btVector3&, btScalar f, int, int) override {
                    if (f < nearest) atNearest = 0, nearest = f;
                    if (f == nearest) ++atNearest;
                    return 1;  // keep every hit coming
                }
            } every(c.from, c.to);
            t.shape->performRaycast(&every, c.from, c.to);
            ties += every.atNearest > 1 ? 1 : 0;
            for (const unsigned flags : {0u, unsigned(btTriangleRaycastCallback::kF_FilterBackfaces)})
                for (const btScalar known : {btScalar(1), btScalar(0.5), btScalar(0.2)})
                    for (const btScalar part : {btScalar(1), btScalar(0.6)}) {
                        SCOPED_TRACE(c.name + ", nearest known at " + std::to_string(known) + ", walked to " +
                                     std::to_string(part) + ", flags " + std::to_string(flags));
                        // As the world casts it: the whole ray measured, the walk cut short.
                        const btVector3 end = part < 1 ? c.from + (c.to - c.from) * part : c.to;
                        const btScalar length = (c.to - c.from).length();
                        Nearest tree(c.from, c.to, known, flags);
                        ASSERT_TRUE(WalkMesh(*t.shape, c.from, end, length, tree));
                        const MeshHit ours =
                            Answer(*grid, *t.shape, c.from, end, c.to, flags, length, known, handedBack);
                        EXPECT_EQ(ours.fraction, tree.m_hitFraction);
                        EXPECT_EQ(ours.part, tree.part);
                        EXPECT_EQ(ours.triangle, tree.triangle);
                        EXPECT_EQ(ours.normal, tree.normal);
                        ++rays;
                        hits += tree.triangle >= 0 ? 1 : 0;
                    }
        }
        // The cases are no use unless plenty of them hit and plenty miss.
        EXPECT_GT(hits, rays / 10);
        EXPECT_LT(hits, rays - rays / 5);
        EXPECT_GT(ties, 20);
        // Many of these rays aim at edges and corners, where hits lie on leaf boxes' faces; still the
        // grid answers most of them itself.
        EXPECT_LT(handedBack, rays / 2) << handedBack << " of " << rays;
    }
}

// A hit just outside its leaf's box (Bullet takes hits a hair beyond a triangle's edge) is one the
// tree walk may or may not test, depending on what the leaves before it hit: two level triangles
// share an edge, a post stands before it, and nearly level rays come down on the far triangle's
// overhang. The answer is the tree walk's, to the triangle and the normal's zero sign.
TEST(MeshGrid, HitsOverALeafBoxFaceAreTheTreeWalks) {
    int rays = 0, handedBack = 0;
    for (int i = 0; i < 8000; ++i) {
        const btScalar x = 3.0f + btScalar(i) * 0.000137f;
        Mesh m;
        const int a = m.Vertex({x, 0, 0}), b = m.Vertex({x, 0, 1});
        m.Triangle(a, b, m.Vertex({x + 10, 0, 0.5f}));
        m.Triangle(a, m.Vertex({x - 10, 0, 0.5f}), b);
        m.Triangle(m.Vertex({x - 0.6f, 0, 0.25f}), m.Vertex({x - 0.5f, 0, 0.25f}),
                   m.Vertex({x - 0.55f, 1, 0.25f}));
        for (int k = 0; k < 30; ++k)
            m.Triangle(m.Vertex({k * 0.6f - 9, 0, 5}), m.Vertex({k * 0.6f - 8.6f, 0, 5}),
                       m.Vertex({k * 0.6f - 8.8f, 0, 5.5f}));
        m.Finish();
        const std::unique_ptr<MeshGrid> grid = MeshGrid::Build(*m.shape);
        ASSERT_TRUE(grid);
        // Only where the far triangle's leaf box starts right at the shared edge.
        btScalar boxStart = 0;
        for (const MeshGrid::Triangle& t : grid->triangles)
            if (t.index == 0) boxStart = t.innerLo.x();
        if (x - boxStart > 0.0002f) continue;
        for (const btScalar before : {0.0005f, 0.0007f, 0.0009f})
            for (const btScalar slope : {0.0005f, 0.0002f}) {
                const btScalar at = x - before;
                const btVector3 from(at - 3, 3 * slope, 0.5f), to(at + 0.5f, -0.5f * slope, 0.5f);
                const btScalar length = (to - from).length();
                Nearest tree(from, to, 1, 0);
                ASSERT_TRUE(WalkMesh(*m.shape, from, to, length, tree));
                const MeshHit ours = Answer(*grid, *m.shape, from, to, to, 0, length, 1, handedBack);
                SCOPED_TRACE("edge at " + std::to_string(x));
                EXPECT_EQ(ours.triangle, tree.triangle);
                EXPECT_EQ(ours.fraction, tree.m_hitFraction);
                EXPECT_EQ(std::memcmp(&ours.normal[0], &tree.normal[0], 3 * sizeof(btScalar)), 0);
                ++rays;
            }
    }
    EXPECT_GT(rays, 100);
    EXPECT_GT(handedBack, 0);
}

// Rays are taken into a mesh's space with the bits of the pose's inverse, zeros' signs included,
// whether the mesh stands at the identity or anywhere else.
TEST(MeshGrid, RaysTakenIntoTheMeshKeepTheInversesBits) {
    using platform::physics_detail::ToLocal;
    const btScalar zeros[] = {0.0f, -0.0f};
    std::vector<btVector3> points;
    for (btScalar x : zeros)
        for (btScalar y : zeros)
            for (btScalar z : zeros) {
                points.emplace_back(x, y, z);
                points.emplace_back(x, -2.5f, z);
                points.emplace_back(3, y, -z);
                points.emplace_back(x, y, 1e-40f);
            }
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> any(-2000, 2000);
    for (int i = 0; i < 50; ++i) points.emplace_back(any(rng), any(rng) * 1e-3f, any(rng));
    btTransform turned(btQuaternion(btVector3(0, 1, 0), 0.7f), btVector3(3, -2, 5));
    btTransform negativeZero = btTransform::getIdentity();
    negativeZero.setOrigin(btVector3(-0.0f, 0, 0));
    btTransform offDiagonal = btTransform::getIdentity();
    offDiagonal.getBasis()[0][1] = -0.0f;
    const btTransform poses[] = {btTransform::getIdentity(), negativeZero, offDiagonal, turned,
                                 btTransform(btMatrix3x3::getIdentity(), btVector3(0, 1, 0))};
    const auto bits = [](const btVector3& v) {
        uint32_t out[3];
        std::memcpy(out, &v[0], sizeof(out));
        return std::vector<uint32_t>(out, out + 3);
    };
    for (size_t k = 0; k < std::size(poses); ++k)
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            SCOPED_TRACE("pose " + std::to_string(k) + ", point " + std::to_string(i));
            btVector3 p, q;
            ToLocal(poses[k], points[i], points[i + 1], p, q);
            const btTransform inverse = poses[k].inverse();
            EXPECT_EQ(bits(p), bits(inverse * points[i]));
            EXPECT_EQ(bits(q), bits(inverse * points[i + 1]));
        }
}

// Where a grid would not pay, there is none: the tree walk stays.
TEST(MeshGrid, NoneForFewOrPiledUpTriangles) {
    Mesh few;
    Floor(few, btVector3(0, 0, 0), 3, 1);  // 18 triangles
    few.Finish();
    EXPECT_FALSE(MeshGrid::Build(*few.shape));

    Mesh tower;  // 400 level triangles stacked over one spot
    for (int level = 0; level < 200; ++level) {
        const btScalar y = btScalar(level) * 0.1f;
        const int a = tower.Vertex(btVector3(0, y, 0)), b = tower.Vertex(btVector3(1, y, 0));
        const int c = tower.Vertex(btVector3(0, y, 1)), d = tower.Vertex(btVector3(1, y, 1));
        tower.Triangle(a, c, b);
        tower.Triangle(b, c, d);
    }
    tower.Finish();
    EXPECT_FALSE(MeshGrid::Build(*tower.shape));

    Mesh floor;
    Floor(floor, btVector3(0, 0, 0), 8, 1);
    floor.Finish();
    EXPECT_TRUE(MeshGrid::Build(*floor.shape));
}

// In the world: nearest-hit rays (through the grid) meet a turned, moved and scaled terrain collider
// at the very point where a cast that keeps every hit (through the tree) finds its nearest one, and
// a box standing on the terrain still comes first where it is nearer.
TEST(MeshGrid, WorldRaysMeetTheTerrainWhereEveryHitCastsDo) {
    using namespace platform;
    physicstest::Fixture f;
    physicstest::HillGrid hills(40, btVector3(-20, 0, -20), 10, 20, 0.4f, 0.3f);
    auto data = std::make_shared<MeshData>();
    for (size_t i = 0; i + 2 < hills.vertices.size(); i += 3)
        data->positions.push_back(Vec3(hills.vertices[i], hills.vertices[i + 1], hills.vertices[i + 2]));
    data->indices.assign(hills.indices.begin(), hills.indices.end());
    Node* ground = f.Make("Terrain", Vec3(3, -2, 5));
    ground->SetRotation(glm::angleAxis(glm::radians(30.0f), Vec3(0, 1, 0)));
    ground->SetLocalScale(Vec3(1.5f, 1, 0.8f));
    auto* terrain = ground->AddComponent<MeshCollider>();
    terrain->SetMesh(data);
    Node* post = f.Box("Post", Vec3(4, 0, 6), Vec3(0.5f, 4, 0.5f));
    f.Steps(1);
    const physics_detail::ColliderState* state = physics_detail::Access::State(*terrain);
    ASSERT_TRUE(state && state->build.grid);

    std::mt19937 rng(11);
    std::uniform_real_distribution<float> across(-30, 36), height(-3, 4), unit(-1, 1), length(0.1f, 40);
    int hits = 0, posts = 0;
    for (int i = 0; i < 600; ++i) {
        const Vec3 from(across(rng), height(rng), across(rng));
        Vec3 dir(unit(rng), unit(rng), unit(rng));
        if (i % 3 == 0) dir = Vec3(unit(rng) * 0.05f, -1, unit(rng) * 0.05f);
        if (glm::length(dir) < 1e-3f) dir = Vec3(0, -1, 0);
        const float reach = length(rng);
        SCOPED_TRACE(i);
        RaycastHit nearest;
        const bool got = f.world.Raycast(from, dir, reach, nearest);
        const std::vector<RaycastHit> every = f.world.RaycastAll(from, dir, reach);
        ASSERT_EQ(got, !every.empty());
        if (!got) continue;
        EXPECT_EQ(nearest.collider, every[0].collider);
        EXPECT_EQ(nearest.distance, every[0].distance);
        EXPECT_EQ(nearest.point, every[0].point);
        ++hits;
        posts += nearest.node() == post ? 1 : 0;
    }
    EXPECT_GT(hits, 100);
    EXPECT_GT(posts, 0);
}

}  // namespace
