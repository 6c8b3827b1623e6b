// Queries: ray casts (nearest, all, masks, the Ignore Raycast layer, triggers, the caller's
// filter, compound parts), sphere casts and overlap tests, and what they see between steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "physics_fixture.h"
#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/physics/mesh_collider.h"

using namespace physicstest;

namespace {

// `car`, standing between the origin and a wall called "Wall" along +z, is destroyed between
// steps: the very next cast already passes through where it was, and so does one after a step.
void ExpectGoneAtOnce(Fixture& f, Node* car) {
    Engine::Destroy(car);
    RaycastHit hit;
    ASSERT_TRUE(f.world.Raycast(Vec3(0), Vec3(0, 0, 1), 100, hit));
    EXPECT_EQ(hit.node()->name(), "Wall");
    f.Steps(1);
    ASSERT_TRUE(f.world.Raycast(Vec3(0), Vec3(0, 0, 1), 100, hit));
    EXPECT_EQ(hit.node()->name(), "Wall");
}

TEST(Raycast, NearestHitCarriesColliderPointNormalAndDistance) {
    Fixture f;
    Node* near = f.Box("Near", Vec3(0, 0, 10), Vec3(2));
    f.Box("Far", Vec3(0, 0, 20), Vec3(2));
    RaycastHit hit;
    ASSERT_TRUE(f.world.Raycast(Vec3(0), Vec3(0, 0, 3), 100, hit));  // direction need not be unit
    EXPECT_EQ(hit.collider, near->GetComponent<Collider>());
    EXPECT_EQ(hit.node(), near);
    EXPECT_EQ(hit.rigidbody(), nullptr);
    EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 9.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    EXPECT_FALSE(f.world.Raycast(Vec3(0), Vec3(0, 0, 1), 8.5f, hit));  // too short
    EXPECT_EQ(hit.collider, nullptr);
    EXPECT_FALSE(f.world.Raycast(Vec3(0), Vec3(0, 0, -1), kInfiniteDistance, hit));
}

TEST(Raycast, UnlimitedLengthReachesAcrossTheWorld) {
    Fixture f;
    f.Box("Wall", Vec3(0, 0, 2500), Vec3(10));
    RaycastHit hit;
    ASSERT_TRUE(f.world.Raycast(Vec3(0), Vec3(0, 0, 1), kInfiniteDistance, hit));
    EXPECT_NEAR(hit.distance, 2495.0f, 0.05f);
}

TEST(Raycast, ExactOnVeryLargeBoxes) {
    // Wheels cast short rays down onto ground boxes kilometres wide.
    for (float size : {40.0f, 400.0f, 4000.0f}) {
        Fixture f;
        f.Box("Ground", Vec3(0, -0.5f, 0), Vec3(size, 1, size));
        RaycastHit hit;
        ASSERT_TRUE(f.world.Raycast(Vec3(3, 0.726f, 7), Vec3(0, -1, 0), 2.0f, hit)) << size;
        EXPECT_NEAR(hit.distance, 0.726f, 2e-3f) << "ground box of " << size << " m";
    }
}

// Rays against a box of size 2, in the box's own space: edges grazed from inside and outside,
// corners, runs parallel to faces, starts inside, rays that stop short.
struct BoxRayCase {
    const char* name;
    Vec3 origin, direction;
    float maxDistance;
    bool hits;
    float distance;
    Vec3 normal;
};

const BoxRayCase kBoxRays[] = {
    {"straight onto a face", {0.3f, 0.2f, -5}, {0, 0, 1}, 10, true, 4, {0, 0, -1}},
    {"grazing an edge from inside", {0, 0.999f, -5}, {0, 0, 1}, 10, true, 4, {0, 0, -1}},
    {"passing just outside an edge", {0, 1.001f, -5}, {0, 0, 1}, 10, false, 0, {}},
    {"cutting a corner", {1.999f, 0, 0}, {-1, 0, -1}, 10, true, 0.999f * std::sqrt(2.0f), {1, 0, 0}},
    {"just missing a corner", {2.001f, 0, 0}, {-1, 0, -1}, 10, false, 0, {}},
    {"parallel between two faces", {-5, 0.5f, 0.5f}, {1, 0, 0}, 10, true, 4, {-1, 0, 0}},
    {"parallel beside the box", {-5, 1.5f, 0}, {1, 0, 0}, 10, false, 0, {}},
    {"starting inside", {0, 0, 0.5f}, {0, 0, 1}, 10, false, 0, {}},
    {"stopping short of the face", {0, 0, -5}, {0, 0, 1}, 3.9f, false, 0, {}},
    {"down onto the top like a wheel", {0.7f, 1.5f, -0.7f}, {0, -1, 0}, 0.66f, true, 0.5f, {0, 1, 0}},
};

// The same rays on a static box at the origin and on a turned part of a turned body kilometres out.
TEST(Raycast, BoxesAreMetExactlyByTheirFaces) {
    Fixture f;
    Node* cube = f.Box("Cube", Vec3(0), Vec3(2));
    Node* body = f.Make("Body", Vec3(2000, 3, -1500));
    body->SetEulerAngles(Vec3(0, 30, 0));
    auto* rb = body->AddComponent<RigidBody>();
    rb->isKinematic = true;
    Node* part = f.Make("Part", Vec3(0), body);
    part->SetLocalPosition(Vec3(0, 0, 2));
    part->SetLocalEulerAngles(Vec3(0, 45, 0));
    part->AddComponent<BoxCollider>(Vec3(2));
    Node* tail = f.Make("Tail", Vec3(0), body);
    tail->SetLocalPosition(Vec3(0, 0, -20));
    tail->AddComponent<BoxCollider>(Vec3(2));
    f.Steps(1);
    for (Node* target : {cube, part}) {
        for (const BoxRayCase& c : kBoxRays) {
            SCOPED_TRACE(std::string(c.name) + " on " + target->name());
            const Vec3 origin = target->TransformPoint(c.origin);
            const Vec3 dir = target->TransformDirection(glm::normalize(c.direction));
            RaycastHit hit;
            const bool hits = f.world.Raycast(origin, dir, c.maxDistance, hit);
            ASSERT_EQ(hits, c.hits);
            if (!hits) continue;
            EXPECT_EQ(hit.node(), target);
            EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
            const Vec3 normal = target->InverseTransformDirection(hit.normal);
            EXPECT_NEAR(glm::length(normal - c.normal), 0.0f, 1e-3f);
            EXPECT_NEAR(glm::length(hit.point - (origin + dir * c.distance)), 0.0f, 2e-3f);
        }
    }
    // From inside one part the ray still finds the next part of the same body.
    RaycastHit hit;
    ASSERT_TRUE(f.world.Raycast(part->position(), body->TransformDirection(Vec3(0, 0, -1)), 100, hit));
    EXPECT_EQ(hit.node(), tail);
    EXPECT_EQ(hit.rigidbody(), rb);
    EXPECT_NEAR(hit.distance, 21.0f, 1e-3f);
    // Every part a long ray crosses, each once, nearest first.
    const Vec3 from = body->TransformPoint(Vec3(0, 0, 10));
    const auto all = f.world.RaycastAll(from, body->TransformDirection(Vec3(0, 0, -1)), 100);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].node(), part);
    EXPECT_NEAR(all[0].distance, 8.0f - std::sqrt(2.0f), 1e-3f);
    EXPECT_EQ(all[1].node(), tail);
    EXPECT_NEAR(all[1].distance, 29.0f, 1e-3f);
}

struct MaskCase {
    const char* name;
    LayerMask mask;
    const char* expect;  // node hit, or "" for none
};

class RaycastMasks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(RaycastMasks, SkipLayersOutsideTheMask) {
    Fixture f;
    f.Box("OnIgnoreRaycast", Vec3(0, 0, 5))->SetLayer(kIgnoreRaycastLayer);
    f.Box("OnLayer8", Vec3(0, 0, 10))->SetLayer(8);
    f.Box("OnLayer0", Vec3(0, 0, 15));
    RaycastHit hit;
    const bool found = f.world.Raycast(Vec3(0), Vec3(0, 0, 1), 100, hit, GetParam().mask);
    EXPECT_EQ(found ? hit.node()->name() : std::string(), GetParam().expect);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RaycastMasks,
    ::testing::Values(MaskCase{"DefaultSkipsIgnoreRaycast", kDefaultRaycastLayers, "OnLayer8"},
                      MaskCase{"AllLayersHitsIt", kAllLayers, "OnIgnoreRaycast"},
                      MaskCase{"OnlyLayer0", 1u << 0, "OnLayer0"},
                      MaskCase{"OnlyLayer8", 1u << 8, "OnLayer8"}, MaskCase{"Nothing", 0u, ""},
                      MaskCase{"UnusedLayer", 1u << 20, ""}),
    [](const auto& i) { return std::string(i.param.name); });

struct TriggerCase {
    const char* name;
    bool globalHitsTriggers;
    QueryTriggers choice;
    bool hitsTrigger;
};

class RaycastTriggers : public ::testing::TestWithParam<TriggerCase> {};

TEST_P(RaycastTriggers, CountOnlyWhenAsked) {
    Fixture f;
    f.Box("Trigger", Vec3(0, 0, 5))->GetComponent<Collider>()->isTrigger = true;
    f.Box("Solid", Vec3(0, 0, 10));
    f.world.queriesHitTriggers = GetParam().globalHitsTriggers;
    RaycastHit hit;
    ASSERT_TRUE(f.world.Raycast(Vec3(0), Vec3(0, 0, 1), 100, hit, kAllLayers, GetParam().choice));
    EXPECT_EQ(hit.node()->name(), GetParam().hitsTrigger ? "Trigger" : "Solid");
    EXPECT_EQ(hit.collider->isTrigger, GetParam().hitsTrigger);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RaycastTriggers,
    ::testing::Values(TriggerCase{"GlobalOn", true, QueryTriggers::UseGlobal, true},
                      TriggerCase{"GlobalOff", false, QueryTriggers::UseGlobal, false},
                      TriggerCase{"IgnoreBeatsGlobal", true, QueryTriggers::Ignore, false},
                      TriggerCase{"CollideBeatsGlobal", false, QueryTriggers::Collide, true}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Raycast, TheCallersFilterLeavesOutItsOwnColliders) {
    Fixture f;
    f.Ground();
    // A car body with its hull and a trigger sensor on its roof; a ray comes down from above.
    Node* car = f.Make("Car", Vec3(0, 1, 0));
    auto* rb = car->AddComponent<RigidBody>();
    rb->isKinematic = true;
    f.Box("Hull", Vec3(0, 1, 0), Vec3(2, 1, 4), car);
    Node* sensor = f.Box("Sensor", Vec3(0, 2.5f, 0), Vec3(2, 1, 2), car);
    sensor->GetComponent<Collider>()->isTrigger = true;
    f.Steps(1);
    RaycastHit hit;
    ASSERT_TRUE(
        f.world.Raycast(Vec3(0, 3.5f, 0), Vec3(0, -1, 0), 10, hit, kAllLayers, QueryTriggers::Collide));
    EXPECT_EQ(hit.node(), sensor);
    EXPECT_EQ(hit.rigidbody(), rb);
    ASSERT_TRUE(
        f.world.Raycast(Vec3(0, 3.5f, 0), Vec3(0, -1, 0), 10, hit, kAllLayers, QueryTriggers::Ignore));
    EXPECT_EQ(hit.node()->name(), "Hull");
    const ColliderFilter notMine = [rb](const Collider& c) { return c.attachedRigidbody() != rb; };
    ASSERT_TRUE(f.world.Raycast(Vec3(0, 3.5f, 0), Vec3(0, -1, 0), 10, hit, kAllLayers, QueryTriggers::Collide,
                                notMine));
    EXPECT_EQ(hit.node()->name(), "Ground");
    EXPECT_NEAR(hit.distance, 3.5f, 1e-3f);
}

TEST(Raycast, HitsNameTheCompoundPartTheyStruck) {
    Fixture f;
    Node* body = f.Make("Body", Vec3(0, 0, 10));
    auto* rb = body->AddComponent<RigidBody>();
    rb->useGravity = false;
    Node* left = f.Box("Left", Vec3(-2, 0, 10), Vec3(1), body);
    Node* right = f.Box("Right", Vec3(2, 0, 10), Vec3(1), body);
    right->SetLayer(8);
    f.Steps(1);
    RaycastHit hit;
    ASSERT_TRUE(f.world.Raycast(Vec3(2, 0, 0), Vec3(0, 0, 1), 100, hit, kAllLayers));
    EXPECT_EQ(hit.node(), right);
    EXPECT_EQ(hit.rigidbody(), rb);
    ASSERT_TRUE(f.world.Raycast(Vec3(-2, 0, 0), Vec3(0, 0, 1), 100, hit, kAllLayers));
    EXPECT_EQ(hit.node(), left);
    // The mask applies to each part: a ray along both parts sees only the one on an allowed layer.
    ASSERT_TRUE(f.world.Raycast(Vec3(5, 0, 10), Vec3(-1, 0, 0), 100, hit, 1u << 0));
    EXPECT_EQ(hit.node(), left);
}

// Where a ray enters an unturned box [lo, hi], worked out on its own in doubles; negative when it
// misses within `reach` or starts inside.
double EntryDistance(Vec3 o, Vec3 d, Vec3 lo, Vec3 hi, double reach) {
    double enter = -1e300, exit = 1e300;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0) {
            if (o[i] < lo[i] || o[i] > hi[i]) return -1;
            continue;
        }
        double t0 = (double(lo[i]) - o[i]) / d[i], t1 = (double(hi[i]) - o[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        exit = std::min(exit, t1);
    }
    if (enter > exit || enter < 0 || enter > reach) return -1;
    return enter;
}

// A crowd of boxes of many sizes kilometres from the origin, some of them kinematic bodies moved
// between casts, and rays of every kind through it: along the axes (both ways), slanted, short and
// long, ending just before or just past a face. The nearest hit is always the box a plain search
// of every box finds first.
TEST(Raycast, NearestAmongACrowdOfBoxesIsTheOneAPlainSearchFinds) {
    Fixture f;
    const Vec3 base(1800, 40, -2200);
    struct Placed {
        Node* node;
        Vec3 size;
    };
    std::vector<Placed> boxes;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int i = 0; i < 200; ++i) {
        const Vec3 at = base + Vec3(unit(rng), unit(rng), unit(rng)) * 60.0f;
        // Mostly small, a few long and flat like fences and road pieces.
        Vec3 size = Vec3(0.5f) + Vec3(unit(rng), unit(rng), unit(rng)) * 3.0f;
        if (i % 10 == 0) size.x = 60;
        if (i % 10 == 5) size = Vec3(size.x, 0.3f, 50);
        const std::string name = "Box" + std::to_string(i);
        boxes.push_back({i % 6 == 0 ? f.BodyBox(name, at, size, true) : f.Box(name, at, size), size});
    }
    f.Steps(1);
    const Vec3 axes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    int hits = 0;
    for (int i = 0; i < 600; ++i) {
        if (i % 50 == 0) {
            // Kinematic boxes move (some far, some a little) between casts, with no step between.
            for (size_t k = 0; k < boxes.size(); k += 6)
                boxes[k].node->SetPosition(boxes[k].node->position() +
                                           Vec3(unit(rng) - 0.5f, 0, unit(rng)) * 6.0f);
        }
        const Vec3 origin = base + Vec3(unit(rng), unit(rng), unit(rng)) * 60.0f;
        Vec3 dir =
            i % 3 == 0 ? axes[i % 6] : glm::normalize(Vec3(unit(rng), unit(rng), unit(rng)) - Vec3(0.5f));
        if (i % 3 == 1) dir = glm::normalize(dir * Vec3(1, 0, 1));  // level, like look-ahead rays
        const float length = i % 4 == 0 ? 3.0f : 60.0f;
        // The plain search: nearest entry, and how close the runner-up comes.
        double best = -1, second = -1;
        const Placed* nearest = nullptr;
        bool inside = false;
        for (const Placed& b : boxes) {
            const Vec3 p = b.node->position(), h = b.size * 0.5f;
            if (glm::all(glm::greaterThan(origin, p - h)) && glm::all(glm::lessThan(origin, p + h)))
                inside = true;
            const double d = EntryDistance(origin, dir, p - h, p + h, length);
            if (d < 0) continue;
            if (best < 0 || d < best) {
                second = best;
                best = d;
                nearest = &b;
            } else if (second < 0 || d < second) {
                second = d;
            }
        }
        // Too close to call in floats: a start inside or within a hair of a box, two boxes level.
        if (inside || (best >= 0 && best < 1e-3) || (second >= 0 && second - best < 1e-3)) continue;
        SCOPED_TRACE("ray " + std::to_string(i));
        RaycastHit hit;
        const bool found = f.world.Raycast(origin, dir, length, hit);
        ASSERT_EQ(found, nearest != nullptr);
        if (!found) continue;
        ++hits;
        EXPECT_EQ(hit.node(), nearest->node);
        EXPECT_NEAR(hit.distance, best, 2e-3);
        // Exactly as long as the distance to the face, or a little shorter.
        RaycastHit edge;
        EXPECT_TRUE(f.world.Raycast(origin, dir, float(best) + 2e-3f, edge));
        EXPECT_EQ(edge.node(), nearest->node);
        EXPECT_FALSE(f.world.Raycast(origin, dir, float(best) - 2e-3f, edge) && edge.node() == nearest->node);
    }
    EXPECT_GT(hits, 100);  // the crowd is dense enough for the comparison to mean something
}

TEST(Raycast, AllHitsNearestFirstOncePerCollider) {
    Fixture f;
    f.Box("C", Vec3(0, 0, 30), Vec3(2));
    f.Box("A", Vec3(0, 0, 10), Vec3(2));
    f.Box("Skipped", Vec3(0, 0, 15), Vec3(2))->SetLayer(8);
    f.Box("B", Vec3(0, 0, 20), Vec3(2));
    auto hits = f.world.RaycastAll(Vec3(0), Vec3(0, 0, 1), 100, ~(1u << 8));
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].node()->name(), "A");
    EXPECT_EQ(hits[1].node()->name(), "B");
    EXPECT_EQ(hits[2].node()->name(), "C");
    EXPECT_NEAR(hits[1].distance, 19.0f, 1e-3f);
}

TEST(Raycast, SeesNodesMovedSinceTheLastStep) {
    Fixture f;
    Node* wall = f.Box("Wall", Vec3(0, 0, 10), Vec3(2));
    Node* door = f.BodyBox("Door", Vec3(0, 0, 50), Vec3(2), true);
    f.Steps(1);
    RaycastHit hit;
    ASSERT_TRUE(f.world.Raycast(Vec3(0), Vec3(0, 0, 1), 100, hit));
    EXPECT_EQ(hit.node(), wall);
    wall->SetPosition(Vec3(0, 0, 30));
    door->SetPosition(Vec3(0, 0, 20));
    ASSERT_TRUE(f.world.Raycast(Vec3(0), Vec3(0, 0, 1), 100, hit));
    EXPECT_EQ(hit.node(), door);
    EXPECT_NEAR(hit.distance, 19.0f, 1e-3f);
    // Added and removed colliders too.
    Node* post = f.Box("Post", Vec3(0, 0, 5), Vec3(1));
    ASSERT_TRUE(f.world.Raycast(Vec3(0), Vec3(0, 0, 1), 100, hit));
    EXPECT_EQ(hit.node(), post);
    Engine::Destroy(post);
    ASSERT_TRUE(f.world.Raycast(Vec3(0), Vec3(0, 0, 1), 100, hit));
    EXPECT_EQ(hit.node(), door);
}

// A kinematic car moved several times between steps, with casts in between: every cast sees it
// where it is now, however far from where the last step left it, and one taken out meanwhile is
// gone from the next cast.
TEST(Raycast, KinematicBodyMovedAgainAndAgainBetweenSteps) {
    Fixture f;
    f.Box("Wall", Vec3(0, 0, 60), Vec3(2));
    Node* car = f.BodyBox("Car", Vec3(0, 0, 40), Vec3(2), true);
    Node* other = f.BodyBox("Other", Vec3(30, 0, 0), Vec3(2), true);
    f.Steps(1);
    struct Move {
        Vec3 to;
        float distance;  // to the nearest hit along +z from the origin
        const char* hit;
    };
    const Move moves[] = {
        {Vec3(0, 0, 20), 19.0f, "Car"},   // nearer than before
        {Vec3(0, 0, 5), 4.0f, "Car"},     // nearer again, far outside its old box
        {Vec3(50, 0, 5), 59.0f, "Wall"},  // out of the way
        {Vec3(0, 0, 10), 9.0f, "Car"},    // back
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.to.z + m.to.x);
        car->SetPosition(m.to);
        other->SetPosition(other->position() + Vec3(0, 0, 1));
        RaycastHit hit;
        ASSERT_TRUE(f.world.Raycast(Vec3(0), Vec3(0, 0, 1), 100, hit));
        EXPECT_EQ(hit.node()->name(), m.hit);
        EXPECT_NEAR(hit.distance, m.distance, 1e-3f);
        const std::vector<RaycastHit> all = f.world.RaycastAll(Vec3(0), Vec3(0, 0, 1), 100);
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.front().node()->name(), m.hit);
        EXPECT_EQ(all.size(), m.hit == std::string("Car") ? 2u : 1u);
        // The other car, moved too, is found crosswise.
        ASSERT_TRUE(f.world.Raycast(Vec3(0, 0, other->position().z), Vec3(1, 0, 0), 100, hit));
        EXPECT_EQ(hit.node(), other);
        EXPECT_NEAR(hit.distance, 29.0f, 1e-3f);
    }
    // Casts that read the broadphase boxes see the car where it is too.
    RaycastHit hit;
    ASSERT_TRUE(f.world.SphereCast(Vec3(0), 0.5f, Vec3(0, 0, 1), 100, hit));
    EXPECT_EQ(hit.node(), car);
    EXPECT_NEAR(hit.distance, 8.5f, 1e-2f);
    car->SetPosition(Vec3(0, 0, 30));
    ASSERT_TRUE(f.world.Raycast(Vec3(0), Vec3(0, 0, 1), 100, hit));
    EXPECT_EQ(hit.node(), car);
    EXPECT_EQ(f.world.OverlapSphere(Vec3(0, 0, 30), 0.5f).size(), 1u);
    car->SetPosition(Vec3(0, 0, 20));
    ASSERT_TRUE(f.world.Raycast(Vec3(0), Vec3(0, 0, 1), 100, hit));
    ExpectGoneAtOnce(f, car);
}

// Every way the game moves a body between steps, each followed by casts with no step between:
// the cast finds the body where it now is, and no longer where it was.
struct BodyMoveCase {
    const char* name;
    bool kinematic;
    float halfLength;                                                        // along the ray once moved
    std::function<void(Node& rig, Node& car, RigidBody& rb, float z)> move;  // brings the car to z
};

const BodyMoveCase kBodyMoves[] = {
    {"its node placed", true, 2,
     [](Node&, Node& car, RigidBody&, float z) { car.SetPosition(Vec3(0, 0, z)); }},
    {"the node it rides on moved", true, 2,
     [](Node& rig, Node&, RigidBody&, float z) { rig.SetPosition(Vec3(0, 0, z - 40)); }},
    {"teleported", true, 2, [](Node&, Node&, RigidBody& rb, float z) { rb.SetPosition(Vec3(0, 0, z)); }},
    {"moved toward a target", true, 2,
     [](Node&, Node&, RigidBody& rb, float z) { rb.MovePosition(Vec3(0, 0, z)); }},
    {"a solid body teleported", false, 2,
     [](Node&, Node&, RigidBody& rb, float z) { rb.SetPosition(Vec3(0, 0, z)); }},
    {"a solid body moved toward a target", false, 2,
     [](Node&, Node&, RigidBody& rb, float z) { rb.MovePosition(Vec3(0, 0, z)); }},
    {"made solid and placed", true, 2,
     [](Node&, Node& car, RigidBody& rb, float z) {
         rb.isKinematic = false;
         car.SetPosition(Vec3(0, 0, z));
     }},
    {"turned side on and placed", true, 1,
     [](Node&, Node& car, RigidBody&, float z) {
         car.SetPositionAndRotation(Vec3(0, 0, z), math::FromEuler(Vec3(0, 90, 0)));
     }},
};

TEST(Raycast, SeesBodiesHoweverTheyWereMovedSinceTheLastStep) {
    for (const BodyMoveCase& c : kBodyMoves) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.Box("Wall", Vec3(0, 0, 60), Vec3(2));
        Node* rig = f.Make("Rig", Vec3(0));
        Node* car = f.Make("Car", Vec3(0, 0, 40), rig);
        auto* rb = car->AddComponent<RigidBody>();
        rb->isKinematic = c.kinematic;
        rb->useGravity = false;
        car->AddComponent<BoxCollider>(Vec3(2, 2, 4));
        // A second body, registered later and moved in the same breath, is seen as well.
        Node* other = f.BodyBox("Other", Vec3(30, 0, 0), Vec3(2), true);
        f.Steps(1);
        RaycastHit hit;
        ASSERT_TRUE(f.world.Raycast(Vec3(0), Vec3(0, 0, 1), 100, hit));
        EXPECT_EQ(hit.node(), car);
        EXPECT_NEAR(hit.distance, 38.0f, 1e-3f);
        for (float z : {20.0f, 45.0f}) {
            SCOPED_TRACE(z);
            other->SetPosition(Vec3(30, 0, z));
            c.move(*rig, *car, *rb, z);
            ASSERT_TRUE(f.world.Raycast(Vec3(0), Vec3(0, 0, 1), 100, hit));
            EXPECT_EQ(hit.node(), car);
            EXPECT_NEAR(hit.distance, z - c.halfLength, 1e-3f);
            ASSERT_TRUE(f.world.Raycast(Vec3(0, 10, z), Vec3(0, -1, 0), 20, hit));
            EXPECT_EQ(hit.node(), car);
            EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);
            ASSERT_TRUE(f.world.Raycast(Vec3(0, 0, z), Vec3(1, 0, 0), 100, hit));
            EXPECT_EQ(hit.node(), other);
            // Where it was, nothing is left.
            EXPECT_FALSE(f.world.Raycast(Vec3(0, 10, 40), Vec3(0, -1, 0), 20, hit));
        }
        // Taken out while it waits to be looked at: gone from the next cast.
        c.move(*rig, *car, *rb, 10);
        ExpectGoneAtOnce(f, car);
    }
}

TEST(Raycast, ChildColliderMovedWithinItsBody) {
    Fixture f;
    Node* body = f.Make("Body", Vec3(0));
    body->AddComponent<RigidBody>()->isKinematic = true;
    Node* part = f.Box("Part", Vec3(0, 0, 10), Vec3(1), body);
    f.Steps(1);
    part->SetLocalPosition(Vec3(0, 0, 20));
    f.Steps(1);
    RaycastHit hit;
    ASSERT_TRUE(f.world.Raycast(Vec3(0), Vec3(0, 0, 1), 100, hit));
    EXPECT_NEAR(hit.distance, 19.5f, 1e-3f);
}

// A part's own edits count however its body moves: the body's scale, the part's layer, the part
// leaving the body.
TEST(Raycast, EditsOfAMovingBodysPartsCountFromTheNextStep) {
    Fixture f;
    Node* body = f.Make("Body", Vec3(1500, 0, 1500));
    auto* rb = body->AddComponent<RigidBody>();
    rb->isKinematic = true;
    Node* part = f.Box("Part", Vec3(1500, 0, 1510), Vec3(2), body);
    const Vec3 from(1500, 0, 1490);
    RaycastHit hit;
    auto step = [&](float dz) {
        body->SetPosition(body->position() + Vec3(0, 0, dz));
        f.Steps(1);
    };
    step(1);
    ASSERT_TRUE(f.world.Raycast(from, Vec3(0, 0, 1), 100, hit));
    EXPECT_NEAR(hit.distance, 20.0f, 1e-3f);
    body->SetLocalScale(Vec3(2));
    step(1);
    ASSERT_TRUE(f.world.Raycast(from, Vec3(0, 0, 1), 100, hit));
    EXPECT_NEAR(hit.distance, 30.0f, 1e-3f);  // now 20 m out from the body and 4 m wide
    part->SetLayer(8);
    step(1);
    EXPECT_FALSE(f.world.Raycast(from, Vec3(0, 0, 1), 100, hit, ~(1u << 8)));
    part->SetParent(nullptr);
    step(1);
    ASSERT_TRUE(f.world.Raycast(from, Vec3(0, 0, 1), 100, hit, kAllLayers));
    EXPECT_EQ(hit.node(), part);
    EXPECT_EQ(hit.rigidbody(), nullptr);
}

TEST(Raycast, EditsOfAStaticColliderCountFromTheNextStep) {
    Fixture f;
    Node* wall = f.Box("Wall", Vec3(0, 0, 10), Vec3(2));
    auto* box = wall->GetComponent<BoxCollider>();
    f.Steps(1);
    RaycastHit hit;
    ASSERT_TRUE(f.world.Raycast(Vec3(0), Vec3(0, 0, 1), 100, hit));
    EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);
    box->size = Vec3(6);
    f.Steps(1);
    ASSERT_TRUE(f.world.Raycast(Vec3(0), Vec3(0, 0, 1), 100, hit));
    EXPECT_NEAR(hit.distance, 7.0f, 1e-3f);
    wall->SetLayer(8);
    f.Steps(1);
    EXPECT_FALSE(f.world.Raycast(Vec3(0), Vec3(0, 0, 1), 100, hit, ~(1u << 8)));
    box->isTrigger = true;
    f.Steps(1);
    EXPECT_FALSE(f.world.Raycast(Vec3(0), Vec3(0, 0, 1), 100, hit, kAllLayers, QueryTriggers::Ignore));
    EXPECT_TRUE(f.world.Raycast(Vec3(0), Vec3(0, 0, 1), 100, hit, kAllLayers, QueryTriggers::Collide));
}

TEST(Raycast, BadInputIsReportedNotCast) {
    Fixture f;
    f.Box("Wall", Vec3(0, 0, 10), Vec3(2));
    struct Case {
        const char* name;
        Vec3 origin, direction;
        const char* says;
    };
    const Case cases[] = {
        {"no direction", Vec3(0), Vec3(0), "direction is zero"},
        {"origin not a number", Vec3(NAN, 0, 0), Vec3(0, 0, 1), "not a number"},
        {"direction not a number", Vec3(0), Vec3(0, NAN, 1), "not a number"},
        {"direction infinite", Vec3(0), Vec3(0, 0, INFINITY), "not a number"},
        {"origin infinite", Vec3(0, -INFINITY, 0), Vec3(0, 0, 1), "not a number"},
    };
    RaycastHit hit;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        EXPECT_FALSE(f.world.Raycast(c.origin, c.direction, 100, hit));
        const RayCast rays[] = {{c.origin, c.direction, 100}, {Vec3(0), Vec3(0, 0, 1), 100}};
        RaycastHit hits[2];
        EXPECT_EQ(f.world.Raycasts(rays, hits), 1u);
        EXPECT_EQ(hits[0].collider, nullptr);
        EXPECT_NE(hits[1].collider, nullptr);  // the good ray beside it is still cast
        EXPECT_FALSE(f.world.SphereCast(c.origin, 0.5f, c.direction, 100, hit));
        EXPECT_EQ(capture.Count(c.says), 3u);
    }
    LogCapture capture;
    EXPECT_FALSE(f.world.Raycast(Vec3(0), Vec3(0, 0, 1), -1, hit));
    EXPECT_FALSE(f.world.SphereCast(Vec3(0), -1, Vec3(0, 0, 1), 100, hit));
    EXPECT_TRUE(capture.Contains("radius"));
    EXPECT_TRUE(f.world.OverlapSphere(Vec3(0), 0).empty());
}

TEST(SphereCast, ReportsHowFarTheCentreTravelled) {
    Fixture f;
    f.Ground();
    Node* post = f.Box("Post", Vec3(3, 0.5f, 0), Vec3(1, 1, 1));
    RaycastHit hit;
    ASSERT_TRUE(f.world.SphereCast(Vec3(0, 5, 0), 0.5f, Vec3(0, -1, 0), 100, hit));
    EXPECT_EQ(hit.node()->name(), "Ground");
    EXPECT_NEAR(hit.distance, 4.5f, 0.02f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    EXPECT_NEAR(hit.point.y, 0.0f, 0.02f);
    // A thin ray along x misses the post's top; a ball of radius 0.6 grazes it.
    EXPECT_FALSE(f.world.Raycast(Vec3(0, 1.3f, 0), Vec3(1, 0, 0), 10, hit, kAllLayers));
    ASSERT_TRUE(f.world.SphereCast(Vec3(0, 1.3f, 0), 0.6f, Vec3(1, 0, 0), 10, hit));
    EXPECT_EQ(hit.node(), post);
    auto all = f.world.SphereCastAll(Vec3(3, 5, 0), 0.4f, Vec3(0, -1, 0), 100);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].node(), post);
    EXPECT_EQ(all[1].node()->name(), "Ground");
}

// A ball sliding along a tilted surface, just inside or just beyond its radius from it: tilted
// shapes have world boxes far larger than themselves, so only the shape itself can tell.
TEST(SphereCast, GrazesTiltedShapesExactlyAtItsRadius) {
    enum class Kind { StaticBox, MeshQuad, BodyPart };
    struct Case {
        const char* name;
        Kind kind;
        float gap;  // from the surface to the ball's path, against the radius of 0.5
        bool hits;
    };
    const Case cases[] = {
        {"box inside", Kind::StaticBox, 0.45f, true}, {"box beyond", Kind::StaticBox, 0.65f, false},
        {"mesh inside", Kind::MeshQuad, 0.45f, true}, {"mesh beyond", Kind::MeshQuad, 0.65f, false},
        {"part inside", Kind::BodyPart, 0.45f, true}, {"part beyond", Kind::BodyPart, 0.65f, false},
    };
    auto quad = std::make_shared<MeshData>();
    quad->positions = {{-2, 0, -2}, {-2, 0, 2}, {2, 0, 2}, {2, 0, -2}};
    quad->indices = {0, 1, 2, 0, 2, 3};
    Assets::Add<MeshData>("tilted-quad", quad);
    const Quat tilt = glm::angleAxis(glm::radians(30.0f), Vec3(0, 0, 1));
    const Vec3 centre(5, 3, 0);
    const float half = 0.5f;  // boxes are 4 x 1 x 4: the top face is half a metre above the centre
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        Node* target = nullptr;
        float surface = half;
        switch (c.kind) {
            case Kind::StaticBox:
                target = f.Box("Target", centre, Vec3(4, 1, 4));
                break;
            case Kind::MeshQuad:
                target = f.Make("Target", centre);
                target->AddComponent<MeshCollider>("tilted-quad");
                surface = 0;
                break;
            case Kind::BodyPart:
                target = f.BodyBox("Target", centre, Vec3(4, 1, 4), true);
                break;
        }
        target->SetRotation(tilt);
        const Vec3 up = tilt * Vec3(0, 1, 0);
        const Vec3 start = centre + up * (surface + c.gap) - Vec3(0, 0, 10);
        RaycastHit hit;
        const bool got = f.world.SphereCast(start, 0.5f, Vec3(0, 0, 1), 20, hit);
        EXPECT_EQ(got, c.hits);
        if (got) {
            EXPECT_EQ(hit.node(), target);
        }
        EXPECT_EQ(f.world.SphereCastAll(start, 0.5f, Vec3(0, 0, 1), 20).size(), c.hits ? 1u : 0u);
    }
}

TEST(Overlap, FindsWhatTouchesTheVolumeInSerialOrder) {
    Fixture f;
    f.Box("A", Vec3(0, 0, 0), Vec3(1));
    f.Box("FarAway", Vec3(50, 0, 0), Vec3(1));
    Node* trig = f.Box("Trig", Vec3(1.2f, 0, 0), Vec3(1));
    trig->GetComponent<Collider>()->isTrigger = true;
    Node* body = f.Make("Body", Vec3(0, 1.2f, 0));
    body->AddComponent<RigidBody>()->isKinematic = true;
    f.Box("Part", Vec3(0, 1.2f, 0), Vec3(1), body)->SetLayer(8);

    auto names = [](const std::vector<Collider*>& cs) {
        std::string s;
        for (Collider* c : cs) s += (s.empty() ? "" : " ") + c->node()->name();
        return s;
    };
    EXPECT_EQ(names(f.world.OverlapSphere(Vec3(0.4f, 0.4f, 0), 0.6f)), "A Trig Part");
    EXPECT_EQ(names(f.world.OverlapSphere(Vec3(0.4f, 0.4f, 0), 0.6f, kAllLayers, QueryTriggers::Ignore)),
              "A Part");
    EXPECT_EQ(names(f.world.OverlapSphere(Vec3(0.4f, 0.4f, 0), 0.6f, ~(1u << 8))), "A Trig");
    EXPECT_EQ(names(f.world.OverlapBox(Vec3(0, 5, 0), Vec3(0.5f))), "");
    EXPECT_EQ(names(f.world.OverlapBox(Vec3(0.6f, 0, 0), Vec3(0.2f, 0.2f, 0.2f))), "A Trig");
    // A thin bar turned 45 degrees about Z reaches only the part above.
    EXPECT_EQ(names(f.world.OverlapBox(Vec3(0.6f, 2.5f, 0), Vec3(2, 0.1f, 0.1f), math::FromEuler(0, 0, 45))),
              "Part");
}

// Rays cast together give, ray by ray, exactly what each gives cast alone: through layer masks,
// trigger choices and filters (a new filter each batch), after bodies and static colliders moved
// since the last step and after a collider was taken out, for a fan from one origin, wheel rays
// straight down, rays of length 0, a zero direction, misses and rays ending exactly at a face.
TEST(Raycasts, EachRayGivesWhatItGivesCastAlone) {
    Fixture f;
    f.Ground();
    Node* wall = f.Box("Wall", Vec3(0, 1, 12), Vec3(8, 2, 1));
    f.Box("Pillar", Vec3(-6, 1, 6), Vec3(1, 2, 1))->SetLayer(8);
    Node* zone = f.Box("Zone", Vec3(4, 1, 5), Vec3(3, 2, 3));
    zone->GetComponent<Collider>()->isTrigger = true;
    Node* ball = f.Make("Ball", Vec3(6, 1, 9));
    ball->AddComponent<SphereCollider>(1.0f);
    Node* car = f.Make("Car", Vec3(0, 0.8f, 0));
    auto* rb = car->AddComponent<RigidBody>();
    rb->isKinematic = true;
    f.Box("Hull", Vec3(0, 0.8f, 0), Vec3(2, 1, 4), car);
    f.Box("Roof", Vec3(0, 1.6f, -0.5f), Vec3(1.8f, 0.6f, 2), car);
    Node* other = f.BodyBox("Other", Vec3(-2, 1, 8), Vec3(2, 1, 4), true);
    f.Steps(1);

    const Vec3 nose(0, 0.8f, 2.5f);
    std::vector<RayCast> rays;
    for (float deg : {-60.f, -25.f, -8.f, 0.f, 8.f, 25.f, 60.f}) {
        const float a = deg * math::kDeg2Rad;
        rays.push_back({nose, Vec3(std::sin(a), 0, std::cos(a)), 20});
    }
    for (Vec3 wheel :
         {Vec3(-0.9f, 0.8f, 1.4f), Vec3(0.9f, 0.8f, 1.4f), Vec3(-0.9f, 0.8f, -1.4f), Vec3(0.9f, 0.8f, -1.4f)})
        rays.push_back({wheel, Vec3(0, -1, 0), 1.2f});
    rays.push_back({Vec3(0, 2, 30), Vec3(0, -1, 0), 2});     // ends exactly on the ground's top face
    rays.push_back({Vec3(0, 2, 30), Vec3(0, -1, 0), 0});     // length 0
    rays.push_back({Vec3(0, 2, 30), Vec3(0, 0, 0), 5});      // no direction
    rays.push_back({Vec3(0, 5, 0), Vec3(0, 1, 0), 50});      // meets nothing
    rays.push_back({Vec3(-10, 1, 6), Vec3(1, 0, 0), 30});    // pillar, then the other car
    rays.push_back({Vec3(6, 1, -3), Vec3(0, 0, 1), 30});     // zone, then the ball
    rays.push_back({Vec3(0, 4, 0), Vec3(0, -1, 0.1f), 10});  // roof from above

    const ColliderFilter notMine = [rb](const Collider& c) { return c.attachedRigidbody() != rb; };
    const ColliderFilter notOther = [other](const Collider& c) { return c.node() != other; };
    struct Case {
        LayerMask mask;
        QueryTriggers triggers;
        const ColliderFilter* filter;
    };
    const ColliderFilter none;
    const Case cases[] = {
        {kAllLayers, QueryTriggers::Collide, &none},
        {kAllLayers, QueryTriggers::Ignore, &notMine},
        {~(1u << 8), QueryTriggers::Collide, &notMine},
        {kAllLayers, QueryTriggers::Collide, &notOther},
        {kDefaultRaycastLayers, QueryTriggers::UseGlobal, &notMine},
        {1u << 8, QueryTriggers::Ignore, &none},
    };
    const auto compare = [&](const std::string& when) {
        for (size_t c = 0; c < std::size(cases); ++c) {
            const Case& k = cases[c];
            std::vector<RaycastHit> together(rays.size());
            std::map<const Collider*, int> asked;
            const ColliderFilter counted = [&](const Collider& col) {
                ++asked[&col];
                return !*k.filter || (*k.filter)(col);
            };
            const size_t n = f.world.Raycasts(rays, together, k.mask, k.triggers, counted);
            size_t alone = 0;
            for (size_t i = 0; i < rays.size(); ++i) {
                SCOPED_TRACE(when + ", case " + std::to_string(c) + ", ray " + std::to_string(i));
                RaycastHit hit;
                const bool got = f.world.Raycast(rays[i].origin, rays[i].direction, rays[i].maxDistance, hit,
                                                 k.mask, k.triggers, *k.filter);
                alone += got ? 1 : 0;
                ASSERT_EQ(together[i].collider, got ? hit.collider : nullptr);
                if (!got) continue;
                EXPECT_EQ(together[i].distance, hit.distance);
                EXPECT_EQ(together[i].point, hit.point);
                EXPECT_EQ(together[i].normal, hit.normal);
            }
            EXPECT_EQ(n, alone) << when << ", case " << c;
            for (const auto& [col, times] : asked) EXPECT_EQ(times, 1) << col->node()->name();
        }
    };
    compare("after a step");
    // Moved since the step: both cars, a static wall; then a part taken out.
    car->SetPosition(Vec3(0.5f, 0.9f, 1));
    car->SetRotation(math::FromEuler(0, 10, 0));
    other->SetPosition(Vec3(1, 1, 9));
    f.world.Raycasts(std::span(rays.data(), 1), std::span<RaycastHit>());  // no room: casts nothing
    f.world.Raycasts(rays, std::span<RaycastHit>());
    wall->SetPosition(Vec3(0, 1, 10));
    compare("after moves");
    Engine::Destroy(other);
    compare("after a removal");
}

}  // namespace
