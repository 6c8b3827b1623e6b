// Shapes: sizes and node scale, capsule axes, triangle and convex meshes, height fields, shapes
// rebuilt when their fields change, and the registry entries content uses.
#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.h"
#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/height_field_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_types.h"

using namespace physicstest;

namespace {

// Distance from `origin` along `dir` to the first surface, or -1.
float Probe(PhysicsWorld& w, Vec3 origin, Vec3 dir) {
    // The reach of 1000 far exceeds the distances used in these tests. `hit` is read only after a
    // hit, so a miss gives -1, which no real distance can equal.
    RaycastHit hit;
    return w.Raycast(origin, dir, 1000, hit, kAllLayers) ? hit.distance : -1.0f;
}

// One row of the size table. `add` attaches the collider, so each row can pick its own type and
// constructor arguments. `name` becomes part of the test name, so it must be unique and hold only
// characters googletest accepts there.
struct ShapeCase {
    const char* name;
    std::function<void(Node*)> add;
    Vec3 scale;
    float halfX, halfY, halfZ;  // extents a ray along each axis finds from the centre
};

class ShapeSizes : public ::testing::TestWithParam<ShapeCase> {};

// Fires a ray inward from 50 units out on each axis; 50 minus the hit distance is the half extent.
// For BoxScaled, size (2, 4, 6) times scale (2, 1, 0.5) is (4, 4, 3), so the halves are 2, 2 and
// 1.5. A miss returns -1 and gives 51, which fails against every row.
TEST_P(ShapeSizes, MatchTheirFieldsAndTheNodeScale) {
    const ShapeCase& c = GetParam();
    Fixture f;
    Node* n = f.Make("Shape", Vec3(0));
    n->SetLocalScale(c.scale);
    c.add(n);
    const float far = 50;
    EXPECT_NEAR(far - Probe(f.world, Vec3(far, 0, 0), Vec3(-1, 0, 0)), c.halfX, 0.02f);
    EXPECT_NEAR(far - Probe(f.world, Vec3(0, far, 0), Vec3(0, -1, 0)), c.halfY, 0.02f);
    EXPECT_NEAR(far - Probe(f.world, Vec3(0, 0, far), Vec3(0, 0, -1)), c.halfZ, 0.02f);
}

// The last capsule argument picks the axis: 0 for X, 1 for Y, 2 for Z. The height includes the
// caps, so radius 0.5 and height 3 reach 1.5 along the axis and 0.5 across it. With height 1 and
// radius 1 the caps alone need 2, so the expected shape is a ball of radius 1.
INSTANTIATE_TEST_SUITE_P(
    Table, ShapeSizes,
    ::testing::Values(
        ShapeCase{"Box", [](Node* n) { n->AddComponent<BoxCollider>(Vec3(2, 4, 6)); }, Vec3(1), 1, 2, 3},
        ShapeCase{"BoxScaled", [](Node* n) { n->AddComponent<BoxCollider>(Vec3(2, 4, 6)); }, Vec3(2, 1, 0.5f),
                  2, 2, 1.5f},
        ShapeCase{"Sphere", [](Node* n) { n->AddComponent<SphereCollider>(1.5f); }, Vec3(1), 1.5f, 1.5f,
                  1.5f},
        // A ball stays round: the largest axis of the scale wins.
        ShapeCase{"SphereScaled", [](Node* n) { n->AddComponent<SphereCollider>(1.0f); }, Vec3(1, 3, 2), 3, 3,
                  3},
        ShapeCase{"CapsuleY", [](Node* n) { n->AddComponent<CapsuleCollider>(0.5f, 3.0f, 1); }, Vec3(1), 0.5f,
                  1.5f, 0.5f},
        ShapeCase{"CapsuleX", [](Node* n) { n->AddComponent<CapsuleCollider>(0.5f, 3.0f, 0); }, Vec3(1), 1.5f,
                  0.5f, 0.5f},
        ShapeCase{"CapsuleZ", [](Node* n) { n->AddComponent<CapsuleCollider>(1.0f, 6.0f, 2); }, Vec3(1), 1, 1,
                  3},
        ShapeCase{"CapsuleShorterThanItsCaps",
                  [](Node* n) { n->AddComponent<CapsuleCollider>(1.0f, 1.0f, 1); }, Vec3(1), 1, 1, 1}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Shapes, CentreShiftsTheShapeInNodeSpace) {
    Fixture f;
    Node* n = f.Make("N", Vec3(0));
    n->SetLocalScale(Vec3(2));
    n->SetEulerAngles(Vec3(0, 90, 0));  // local +Z now points along world +X
    // The centre is scaled and rotated along with the node: (0, 0, 5) doubles to 10 and turns onto
    // world +X. The unit box doubles to 2, so its near face lies at 10 - 1 = 9.
    n->AddComponent<BoxCollider>(Vec3(1))->center = Vec3(0, 0, 5);
    EXPECT_NEAR(Probe(f.world, Vec3(0, 0, 0), Vec3(1, 0, 0)), 9.0f, 0.01f);
    const Bounds b = n->GetComponent<Collider>()->bounds();
    EXPECT_NEAR(b.center().x, 10.0f, 0.01f);
    EXPECT_NEAR(b.size().y, 2.0f, 0.1f);
    // The query point lies outside the bounds, so the answer is on the near face, at the same x as
    // the ray hit.
    const Vec3 p = n->GetComponent<Collider>()->ClosestPointOnBounds(Vec3(0, 0, 0));
    EXPECT_NEAR(p.x, 9.0f, 0.05f);
}

TEST(Shapes, ChangingAFieldRebuildsTheShape) {
    Fixture f;
    Node* n = f.Box("Wall", Vec3(0, 0, 10), Vec3(2));
    EXPECT_NEAR(Probe(f.world, Vec3(0), Vec3(0, 0, 1)), 9.0f, 1e-3f);
    n->GetComponent<BoxCollider>()->size = Vec3(6);
    // The new size is expected after a step: the half extent goes from 1 to 3, moving the near
    // face from 9 to 7. Doubling the scale below makes the half extent 6 and the face 4, with no
    // step in between.
    f.Steps(1);
    EXPECT_NEAR(Probe(f.world, Vec3(0), Vec3(0, 0, 1)), 7.0f, 1e-3f);
    n->SetLocalScale(Vec3(2));
    EXPECT_NEAR(Probe(f.world, Vec3(0), Vec3(0, 0, 1)), 4.0f, 1e-3f);  // scale is a transform change: at once
}

// A flat square in the XZ plane at y = 0, with sides of 2 * half, split into two triangles along
// the diagonal from corner 0 to corner 2. Every call returns a new mesh, so callers share no data.
std::shared_ptr<MeshData> Quad(float half) {
    auto m = std::make_shared<MeshData>();
    m->positions = {{-half, 0, -half}, {-half, 0, half}, {half, 0, half}, {half, 0, -half}};
    m->indices = {0, 1, 2, 0, 2, 3};
    return m;
}

TEST(Meshes, TriangleMeshIsAnExactSurface) {
    Fixture f;
    // Registered before the collider is created, because the collider refers to the mesh by name.
    Assets::Add<MeshData>("test-quad", Quad(5));
    Node* ground = f.Make("Ground", Vec3(0, 1, 0));
    ground->AddComponent<MeshCollider>("test-quad");
    EXPECT_NEAR(Probe(f.world, Vec3(4.9f, 10, 4.9f), Vec3(0, -1, 0)), 9.0f, 1e-3f);
    // The quad ends at x = 5, so a ray at 5.1 must miss, while the one at 4.9 above hits. This
    // shows that the surface has no margin at its edge.
    EXPECT_LT(Probe(f.world, Vec3(5.1f, 10, 0), Vec3(0, -1, 0)), 0.0f);
    // Both faces count: from below as well.
    EXPECT_NEAR(Probe(f.world, Vec3(0, -4, 0), Vec3(0, 1, 0)), 5.0f, 1e-3f);
    Node* box = f.BodyBox("Box", Vec3(0, 3, 0));
    f.Steps(100);
    EXPECT_NEAR(box->position().y, 1.5f, 0.03f);
    // Assets are reached through static calls rather than the fixture, so the entry is removed
    // here to keep it from later tests.
    Assets::Clear();
}

TEST(Meshes, ConvexHullOnADynamicBody) {
    Fixture f;
    f.Ground();
    // A tetrahedron, 1 m tall, apex up.
    auto tet = std::make_shared<MeshData>();
    // The base lies at y = 0 in node space, so the node's own height reads 0 once the body rests
    // on the ground.
    tet->positions = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0, 0, 0.5f}, {0, 1, 0}};
    tet->indices = {0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0};
    Node* n = f.Make("Tet", Vec3(0, 3, 0));
    n->AddComponent<RigidBody>();
    auto* mc = n->AddComponent<MeshCollider>();
    mc->convex = true;
    mc->SetMesh(tet);
    f.Steps(150);
    EXPECT_NEAR(n->position().y, 0.0f, 0.03f);  // sits on its base
    EXPECT_GT(n->up().y, 0.999f);
    EXPECT_NEAR(mc->bounds().max.y, 1.0f, 0.05f);
    // The centre of mass of a solid tetrahedron is the average of its corners: (0 + 0 + 0 + 1) / 4
    // = 0.25. The test never sets this field, so the value has to come from the shape.
    EXPECT_NEAR(n->GetComponent<RigidBody>()->centerOfMass.y, 0.25f, 1e-3f);
}

TEST(Meshes, FlatMeshInflatedMakesASolidSplinter) {
    Fixture f;
    f.Ground();
    auto tri = std::make_shared<MeshData>();
    tri->positions = {{-0.3f, 0, -0.3f}, {0.3f, 0, -0.3f}, {0, 0, 0.3f}};
    tri->indices = {0, 1, 2};
    Node* n = f.Make("Splinter", Vec3(0, 2, 0));
    auto* rb = n->AddComponent<RigidBody>();
    // A flat triangle encloses no volume, so the centre of mass is given by hand. It is the
    // centroid of the corners: z = (-0.3 - 0.3 + 0.3) / 3 = -0.1.
    rb->centerOfMass = Vec3(0, 0, -0.1f);
    auto* mc = n->AddComponent<MeshCollider>();
    mc->convex = true;
    mc->inflateMesh = true;
    mc->skinWidth = 0.02f;
    mc->SetMesh(tri);
    f.Steps(150);
    // The lower limit catches a splinter that sinks through the ground, the upper one a splinter
    // still hanging in the air or resting too high.
    EXPECT_GT(n->position().y, -0.01f);
    EXPECT_LT(n->position().y, 0.1f);
}

TEST(Meshes, NonConvexMeshOnADynamicBodyFallsBackToItsHull) {
    Fixture f;
    f.Ground();
    // Capturing starts before the collider exists, so a message logged at any point from its
    // creation onwards is seen.
    LogCapture capture;
    Node* n = f.Make("Slab", Vec3(0, 2, 0));
    n->AddComponent<RigidBody>();
    n->AddComponent<MeshCollider>()->SetMesh(Quad(1));
    f.Steps(100);
    EXPECT_TRUE(capture.Contains("convex hull"));
    EXPECT_GT(n->position().y, -0.05f);  // it did not fall through
}

TEST(Meshes, ProblemsAreReportedAndLeaveNoShape) {
    Fixture f;
    LogCapture capture;
    Node* missing = f.Make("Missing");
    auto* m1 = missing->AddComponent<MeshCollider>("no-such-mesh");
    auto bad = std::make_shared<MeshData>();
    bad->positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    // Three positions allow indices 0 to 2, so 7 points past the end and the mesh has to be
    // refused.
    bad->indices = {0, 1, 7};
    Node* broken = f.Make("Broken");
    auto* m2 = broken->AddComponent<MeshCollider>();
    m2->SetMesh(bad);
    // Several steps are needed for the count below to mean anything: a collider that retried and
    // logged on every step would give more than 1.
    f.Steps(3);
    EXPECT_TRUE(capture.Contains("no-such-mesh"));
    EXPECT_TRUE(capture.Contains("index 7"));
    EXPECT_EQ(capture.Count("no-such-mesh"), 1u);  // reported once, not every step
    EXPECT_FALSE(m1->inWorld());
    EXPECT_FALSE(m2->inWorld());
    // Once the asset arrives under that name and the field is set again, it works.
    Assets::Add<MeshData>("late-quad", Quad(2));
    // This is a different name from the first one, so the field's value really changes and the
    // collider has a reason to look again.
    m1->mesh = "late-quad";
    f.Steps(1);
    EXPECT_TRUE(m1->inWorld());
    Assets::Clear();
}

TEST(HeightFields, SurfaceMatchesTheSamples) {
    Fixture f;
    Node* n = f.Make("Terrain", Vec3(-10, 0, -10));
    auto* hf = n->AddComponent<HeightFieldCollider>();
    std::vector<float> h;
    const int cols = 5, rows = 4;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) h.push_back(0.1f * float(c) + 0.05f * float(r * r));
    hf->size = Vec3(20, 10, 15);
    hf->SetHeights(cols, rows, h);
    for (Vec2 p :
         {Vec2(0.01f, 0.01f), Vec2(19.99f, 14.99f), Vec2(5, 5), Vec2(7.3f, 11.2f), Vec2(13.9f, 2.1f)}) {
        // Sample points are relative to the node, which stands at (-10, 0, -10), so the ray start
        // is shifted by -10 on both axes. SampleHeight takes the unshifted values.
        const float d = Probe(f.world, Vec3(-10 + p.x, 50, -10 + p.y), Vec3(0, -1, 0));
        ASSERT_GE(d, 0.0f) << p.x << "," << p.y;
        EXPECT_NEAR(50 - d, hf->SampleHeight(p.x, p.y), 0.01f) << p.x << "," << p.y;
    }
    EXPECT_NEAR(hf->SampleHeight(20, 15), (0.4f + 0.45f) * 10, 1e-4f);
    Node* ball = f.Make("Ball", Vec3(-5, 20, -5));
    ball->AddComponent<RigidBody>();
    ball->AddComponent<SphereCollider>(0.5f);
    f.Steps(40);
    EXPECT_GT(ball->position().y, hf->SampleHeight(5, 5) - 0.1f);  // caught by the terrain
}

TEST(HeightFields, WrongSampleCountIsReported) {
    Fixture f;
    LogCapture capture;
    Node* n = f.Make("Terrain");
    auto* hf = n->AddComponent<HeightFieldCollider>();
    // A 3 x 3 grid needs 9 samples and gets 4. The same four-value count fits the 2 x 2 grid set
    // later, which shows the collider recovers once the numbers agree.
    hf->SetHeights(3, 3, {0, 1, 2, 3});
    f.Steps(1);
    EXPECT_TRUE(capture.Contains("4 heights for 3 x 3"));
    EXPECT_FALSE(hf->inWorld());
    hf->SetHeights(2, 2, {0, 0, 0, 0});
    f.Steps(1);
    EXPECT_TRUE(hf->inWorld());
}

TEST(Registry, ContentNamesFieldsAndOperations) {
    Registry& reg = Registry::Global();
    // Types must be registered before any lookup by name, including the one made by
    // AddComponentByName.
    RegisterPhysicsTypes(reg);
    for (const char* name : {"RigidBody", "Physics.RigidBody", "BoxCollider", "Physics.SphereCollider",
                             "CapsuleCollider", "MeshCollider", "HeightFieldCollider", "Collider"})
        EXPECT_NE(reg.Find(name), nullptr) << name;
    Fixture f;
    Node* n = f.Make("FromContent", Vec3(0, 0, 10));
    Component* box = n->AddComponentByName("BoxCollider");
    ASSERT_NE(dynamic_cast<BoxCollider*>(box), nullptr);
    const TypeInfo* boxType = reg.Find("BoxCollider");
    // Values go in through the type entries and come out through the C++ members further down, so
    // the two views must refer to the same data.
    boxType->FindField("size")->set(box, FieldValue(Vec3(4, 4, 4)));
    boxType->FindField("isTrigger")->set(box, FieldValue(true));
    EXPECT_TRUE(reg.Find("Collider")->isInstance(box));
    Component* body = n->AddComponentByName("RigidBody");
    const TypeInfo* bodyType = reg.Find("RigidBody");
    bodyType->FindField("isKinematic")->set(body, FieldValue(true));
    bodyType->FindField("constraints")->set(body, FieldValue(int64_t(kFreezeRotation)));
    // The operation replaces the value written through the field just before, so the result must
    // equal kFreezeAll.
    bodyType->FindOperation("SetConstraints")->invoke(body, FieldValue(int64_t(kFreezeAll)));
    EXPECT_EQ(static_cast<RigidBody*>(body)->constraints, kFreezeAll);
    EXPECT_TRUE(static_cast<RigidBody*>(body)->isKinematic);
    f.Steps(1);
    RaycastHit hit;
    // The box is now a trigger, so the query asks for triggers explicitly. With size 4 centred at
    // z = 10, the near face is at 8.
    ASSERT_TRUE(f.world.Raycast(Vec3(0), Vec3(0, 0, 1), 100, hit, kAllLayers, QueryTriggers::Collide));
    EXPECT_NEAR(hit.distance, 8.0f, 1e-3f);
    EXPECT_TRUE(hit.collider->isTrigger);
}

}  // namespace
