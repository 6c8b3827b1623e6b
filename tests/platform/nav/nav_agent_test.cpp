/*
 * Drives NavAgent over small meshes in fixed steps and checks where it wants to go, how it moves
 * and when it loses its mesh or path. A test places an agent on a node, usually runs a frame, sets
 * a destination and runs another frame before reading desiredVelocity. With position and rotation
 * updates off the agent only computes, and the test moves the node itself. The agents look to one
 * current mesh shared by the whole program, which the fixture builds before each test and clears
 * after it; some tests replace it midway.
 */
#include "platform/nav/nav_agent.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/nav/nav_fixtures.h"
#include "platform/nav/nav_types.h"
#include "platform/nav/nav_world.h"

namespace {

using namespace platform;
using namespace navtest;

// Speeds and accelerations are per second, so limits for one step are scaled by this: 8 m/s²
// allows about 0.133 m/s of gain per frame, and 90 degrees per second allows 1.5 degrees.
constexpr float kFrame = 1.0f / 60.0f;

// Drops the height, so the distance to a goal at y = 0 is measured along the ground and a small
// offset of the node above the surface doesn't count.
Vec3 Flat(Vec3 v) {
    return Vec3(v.x, 0, v.z);
}

// Gives each test a 40 x 40 floor at y = 0. If that build fails, the assertion in SetUp keeps the
// test body from running, but TearDown still clears the mesh and turns the log echo back on.
class NavAgentTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetLogEcho(false);
        NavGeometry floor;
        AddFloor(floor, Vec3(-20, 0, -20), Vec3(20, 0, 20));
        ASSERT_TRUE(BuildCurrentNavMesh(floor, QuickSettings()));
    }
    // The engine is a member and is destroyed after this, so agents are still alive when their
    // mesh goes away.
    void TearDown() override {
        ClearCurrentNavMesh();
        SetLogEcho(true);
    }
    // With moves false the node stays where the test puts it and only desiredVelocity shows the
    // agent's intent. The engine creates the node, so callers don't delete the returned agent.
    NavAgent* Spawn(Vec3 at, bool moves = false, const char* name = "Agent") {
        Node* n = engine.CreateNode(name);
        n->SetPosition(at);
        auto* agent = n->AddComponent<NavAgent>();
        agent->updatePosition = moves;
        agent->updateRotation = moves;
        return agent;
    }
    Engine engine;
};

TEST_F(NavAgentTest, OnAMeshItWantsToGoTowardItsDestinationAndOffItHasNoMesh) {
    NavAgent* on = Spawn(Vec3(0, 0.5f, 0));
    on->speed = 1.0f;
    engine.Frame(kFrame);
    EXPECT_TRUE(on->isOnNavMesh());
    ASSERT_TRUE(on->SetDestination(Vec3(10, 0, 5)));
    engine.Frame(kFrame);
    const Vec3 v = on->desiredVelocity();
    EXPECT_NEAR(glm::length(v), 1.0f, 1e-3f);
    // Nothing stands in the way, so the wish points straight at the goal. A dot product above
    // 0.999 allows about 2.5 degrees of error.
    EXPECT_GT(glm::dot(glm::normalize(v), glm::normalize(Vec3(10, 0, 5))), 0.999f);
    EXPECT_EQ(on->destination(), Vec3(10, 0, 5));
    EXPECT_TRUE(on->hasPath());
    EXPECT_EQ(on->node()->position(), Vec3(0, 0.5f, 0));  // updatePosition off: only computes

    NavAgent* off = Spawn(Vec3(100, 0, 0));
    engine.Frame(kFrame);
    EXPECT_FALSE(off->isOnNavMesh());
    LogCapture capture;
    EXPECT_FALSE(off->SetDestination(Vec3(0, 0, 0)));
    EXPECT_FALSE(off->SetDestination(Vec3(0, 0, 0)));
    EXPECT_EQ(capture.Count("SetDestination failed"), 1u);  // callers retry each step: logged once
    engine.Frame(kFrame);
    EXPECT_EQ(off->desiredVelocity(), Vec3(0));
    EXPECT_FALSE(off->hasPath());

    // Carried onto the mesh by something else, it plans again (and may log again later).
    off->node()->SetPosition(Vec3(5, 0, 5));
    // No frame runs between the move and this call, so the agent must look at where its node is
    // now, not at what the last frame found.
    EXPECT_TRUE(off->SetDestination(Vec3(0, 0, 0)));

    ClearCurrentNavMesh();  // a level without a mesh
    engine.Frame(kFrame);
    EXPECT_FALSE(on->isOnNavMesh());
    EXPECT_FALSE(on->hasPath());
    EXPECT_EQ(on->desiredVelocity(), Vec3(0));
    EXPECT_FALSE(on->SetDestination(Vec3(1, 0, 1)));
}

TEST_F(NavAgentTest, MovingAgentWalksRoundTheWallAccelerating) {
    // Replaces the fixture's open floor. Start and goal are 10 m apart across the wall, but the
    // way through the gap past x = 10 is over 40 m, a little over 10 seconds at 4 m/s.
    ASSERT_TRUE(BuildCurrentNavMesh(WallWithGap(), QuickSettings()));
    NavAgent* agent = Spawn(Vec3(-10, 0, -5), true);
    agent->speed = 4.0f;
    agent->acceleration = 8.0f;
    agent->angularSpeed = 90.0f;
    engine.Frame(kFrame);
    ASSERT_TRUE(agent->SetDestination(Vec3(-10, 0, 5)));
    const Quat before = agent->node()->rotation();
    engine.Frame(kFrame);
    EXPECT_LE(glm::length(agent->velocity()), 8.0f * kFrame + 1e-4f);  // acceleration bounds the start
    EXPECT_LE(math::AngleBetween(before, agent->node()->rotation()), 90.0f * kFrame + 0.01f);
    int frames = 0;
    // The loop gives up after 30 simulated seconds, so an agent that never arrives fails the test
    // instead of hanging it. The check after the loop is stricter and wants arrival within 20.
    while (frames++ < 60 * 30 && glm::length(Flat(agent->node()->position() - Vec3(-10, 0, 5))) > 0.05f) {
        engine.Frame(kFrame);
        const Vec3 p = agent->node()->position();
        ASSERT_FALSE(p.x < 10.0f && std::abs(p.z) < 0.5f) << "walked into the wall at frame " << frames;
        ASSERT_LE(glm::length(agent->velocity()), 4.0f + 1e-3f);
    }
    EXPECT_LT(frames, 60 * 20);
    EXPECT_NEAR(agent->node()->position().y, 0.0f, 0.2f);  // kept on the surface
    engine.Run(60);
    EXPECT_LT(glm::length(agent->velocity()), 0.05f);  // and stops there
}

TEST_F(NavAgentTest, ACarriedAgentSteersFromWhereItIsCarried) {
    ASSERT_TRUE(BuildCurrentNavMesh(WallWithGap(), QuickSettings()));
    Node* car = engine.CreateNode("Car");
    car->SetPosition(Vec3(-10, 0.5f, -5));
    Node* navigator = car->CreateChild("Navigator");
    // The agent sits on a child node, so its local position is not its place in the world: the car
    // at z = -5 puts it at z = -3.5. Planning from the local position would start on the wrong
    // spot.
    navigator->SetLocalPosition(Vec3(0, 0, 1.5f));
    auto* agent = navigator->AddComponent<NavAgent>();
    agent->updatePosition = false;
    agent->updateRotation = false;
    agent->speed = 1.0f;
    engine.Frame(kFrame);
    ASSERT_TRUE(agent->isOnNavMesh());
    ASSERT_TRUE(agent->SetDestination(Vec3(-10, 0, 5)));
    engine.Frame(kFrame);
    EXPECT_GT(agent->desiredVelocity().x, 0.9f);  // toward the gap
    EXPECT_EQ(navigator->localPosition(), Vec3(0, 0, 1.5f));

    // The destination is not set again. The agent is now at (12.5, 0.5, 6.5), on the goal's side
    // of the wall, so the way to (-10, 0, 5) runs almost straight along -x.
    car->SetPosition(Vec3(12.5f, 0.5f, 5));  // driven past the wall's end
    engine.Frame(kFrame);
    EXPECT_LT(agent->desiredVelocity().x, -0.9f);  // now straight back along the far side
}

// A lower number is more important. The stander is right on the walker's line, so giving way shows
// as sideways speed in z. Equal priorities give way too; a walker of 10 against a stander of 50
// keeps its full 2 m/s along x.
TEST_F(NavAgentTest, LessImportantAgentsGiveWay) {
    struct Case {
        int walkerPriority, standerPriority;
        bool givesWay;
    } cases[] = {{50, 10, true}, {50, 50, true}, {10, 50, false}};
    for (const Case& c : cases) {
        NavAgent* stander = Spawn(Vec3(0, 0, 0), false, "Stander");
        stander->avoidancePriority = c.standerPriority;
        NavAgent* walker = Spawn(Vec3(-3, 0, 0), false, "Walker");
        walker->avoidancePriority = c.walkerPriority;
        walker->speed = 2.0f;
        engine.Frame(kFrame);
        ASSERT_TRUE(walker->SetDestination(Vec3(6, 0, 0)));
        engine.Frame(kFrame);
        const Vec3 v = walker->desiredVelocity();
        if (c.givesWay) {
            EXPECT_GT(std::abs(v.z), 0.3f) << c.walkerPriority << " vs " << c.standerPriority;
        } else {
            EXPECT_NEAR(v.z, 0.0f, 1e-3f) << c.walkerPriority << " vs " << c.standerPriority;
            EXPECT_NEAR(v.x, 2.0f, 1e-3f);
        }
        // The pair is removed before the next case, since a stander left at the origin would also
        // be in the next walker's way.
        Engine::Destroy(stander->node());
        Engine::Destroy(walker->node());
        engine.Frame(kFrame);
    }
}

TEST_F(NavAgentTest, DisabledAgentIsOffTheMeshAndDropsItsPath) {
    NavAgent* agent = Spawn(Vec3(0, 0, 0));
    engine.Frame(kFrame);
    ASSERT_TRUE(agent->SetDestination(Vec3(5, 0, 0)));
    // The checks follow without a frame, so disabling must take effect at once. After enabling, a
    // new destination is accepted at once as well.
    agent->SetEnabled(false);
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(agent->desiredVelocity(), Vec3(0));
    EXPECT_FALSE(agent->SetDestination(Vec3(5, 0, 0)));
    agent->SetEnabled(true);
    EXPECT_TRUE(agent->SetDestination(Vec3(5, 0, 0)));
}

TEST_F(NavAgentTest, OnMeshFollowsTheLevelsMeshAndTheAgentsPlaceWhenAskedAgain) {
    NavAgent* agent = Spawn(Vec3(0, 0, 0));
    engine.Frame(kFrame);
    NavGeometry elsewhere;
    AddFloor(elsewhere, Vec3(30, 0, -10), Vec3(50, 0, 10));
    NavGeometry floor;
    AddFloor(floor, Vec3(-20, 0, -20), Vec3(20, 0, 20));
    // Each step asked twice, as a driver asks every physics step from where the agent stood.
    struct Step {
        const NavGeometry* rebuild;  // the level's mesh built anew from this first, if set
        Vec3 at;
        bool onMesh;
    } steps[] = {
        {nullptr, Vec3(0, 0, 0), true},  {&elsewhere, Vec3(0, 0, 0), false}, {nullptr, Vec3(40, 0, 0), true},
        {&floor, Vec3(40, 0, 0), false}, {nullptr, Vec3(0, 0, 0), true},     {nullptr, Vec3(0, 9, 0), false},
        {&floor, Vec3(0, 0, 0), true},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        if (s.rebuild) {
            ASSERT_TRUE(BuildCurrentNavMesh(*s.rebuild, QuickSettings()));
        }
        agent->node()->SetPosition(s.at);
        EXPECT_EQ(agent->isOnNavMesh(), s.onMesh) << "step " << i;
        EXPECT_EQ(agent->isOnNavMesh(), s.onMesh) << "step " << i << ", asked again";
    }
    ClearCurrentNavMesh();
    EXPECT_FALSE(agent->isOnNavMesh());
}

TEST_F(NavAgentTest, ContentCanAddAndTuneAnAgent) {
    // The type is registered before it is looked up or added by name.
    RegisterNavTypes(Registry::Global());
    const TypeInfo* type = Registry::Global().Find("NavAgent");
    ASSERT_NE(type, nullptr);
    Node* n = engine.CreateNode("FromContent");
    Component* c = n->AddComponentByName("NavAgent");
    ASSERT_NE(dynamic_cast<NavAgent*>(c), nullptr);
    struct Case {
        const char* field;
        FieldValue value;
    } cases[] = {{"radius", 1.0},
                 {"speed", 1.0},
                 {"angularSpeed", 100000.0},
                 {"acceleration", 100000.0},
                 {"height", 1.0},
                 {"avoidancePriority", int64_t{99}},
                 {"updatePosition", false}};
    for (const Case& k : cases) {
        const FieldInfo* f = type->FindField(k.field);
        ASSERT_NE(f, nullptr) << k.field;
        f->set(c, k.value);
        // Compared as text because the values are of different kinds: doubles, an integer and a
        // bool.
        EXPECT_EQ(f->get(c).ToString(), k.value.ToString()) << k.field;
    }
    // The cast was checked above. Reading the members directly shows that the setters reached the
    // agent itself, not just a value the getters hand back.
    auto* agent = static_cast<NavAgent*>(c);
    EXPECT_EQ(agent->avoidancePriority, 99);
    EXPECT_FALSE(agent->updatePosition);
    ASSERT_NE(type->FindOperation("ResetPath"), nullptr);
}

}  // namespace
