/*
 * Steers a single agent over small generated meshes and checks the velocity, target and distance
 * that NavSteering reports. SetDestination plans from the agent's position, Update then answers
 * for the position and time step it is given, and the tests read the results back through getters.
 * The later tests replay scripted calls on two agents, one stripped of its kept state before each
 * update, and demand identical answers. The suite's two meshes are built once and only queried,
 * while each test makes its own steering objects, so no agent state passes between tests.
 */
#include "platform/nav/nav_steering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/nav/nav_fixtures.h"

namespace platform {
struct NavSteeringProbe {
    // Reaches into NavSteering to drop what it kept from earlier updates, so that the next Update
    // has to work its answer out anew.
    static void Forget(NavSteering& s) { s.Changed(); }
};
}  // namespace platform

namespace {

using namespace platform;
using namespace navtest;

constexpr float kDt = 1.0f / 60.0f;

// The expected numbers below rest on these values: 4 m/s is the full speed they compare with, and
// 10 m/s² gives the braking curve, so changing either means recomputing the thresholds.
NavSteeringParams Walker() {
    NavSteeringParams p;
    p.radius = 0.5f;
    p.height = 2.0f;
    p.speed = 4.0f;
    p.acceleration = 10.0f;
    return p;
}

// Desired velocity is expected to be horizontal, so directions and arrival distances are compared
// with the height removed.
Vec3 Flat(Vec3 v) {
    return Vec3(v.x, 0, v.z);
}

class NavSteeringTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test. release() hands ownership to the raw static
    // pointers, and a build that yields nothing leaves a null there, which is why each test
    // asserts its mesh before dereferencing it. Log echo is off only while the meshes are built.
    static void SetUpTestSuite() {
        SetLogEcho(false);
        NavGeometry open;
        AddFloor(open, Vec3(-20, 0, -20), Vec3(20, 0, 20));
        openFloor = NavMesh::Build(open, QuickSettings()).release();
        wall = NavMesh::Build(WallWithGap(), QuickSettings()).release();
        SetLogEcho(true);
    }
    // Frees what release() handed over in the setup; deleting a null pointer after a failed build
    // does nothing.
    static void TearDownTestSuite() {
        delete openFloor;
        delete wall;
    }
    static NavMesh* openFloor;
    static NavMesh* wall;
};
NavMesh* NavSteeringTest::openFloor = nullptr;
NavMesh* NavSteeringTest::wall = nullptr;

TEST_F(NavSteeringTest, DesiredVelocityPointsAtAVisibleDestinationAtFullSpeed) {
    ASSERT_TRUE(openFloor);
    struct Case {
        Vec3 from, to;
    } cases[] = {
        {{0, 0, 0}, {10, 0, 0}},
        {{0, 0, 0}, {-6, 0, 8}},
        {{5, 1.0f, -5}, {-5, 0, 5}},  // agent a metre above the floor, as on a car body
    };
    for (const Case& c : cases) {
        NavSteering steering;
        ASSERT_TRUE(steering.SetDestination(*openFloor, c.from, c.to, Walker()));
        // One update is enough to expect full speed: the desired velocity is not ramped up from
        // rest. Were it limited by acceleration, a single frame would give only 10 / 60, about
        // 0.17 m/s.
        steering.Update(*openFloor, c.from, Walker(), kDt);
        const Vec3 v = steering.desiredVelocity();
        // For the second case the offset (-6, 0, 8) has length 10, so the direction is (-0.6, 0,
        // 0.8) and the velocity should come out near (-2.4, 0, 3.2).
        const Vec3 want = glm::normalize(Flat(c.to - c.from));
        EXPECT_NEAR(glm::length(v), Walker().speed, 1e-3f);
        EXPECT_GT(glm::dot(glm::normalize(v), want), 0.999f);
        EXPECT_FLOAT_EQ(v.y, 0.0f);
        EXPECT_EQ(steering.pathStatus(), NavPathStatus::Complete);
        // The tolerance also absorbs the raised agent's extra metre: its straight line is about
        // 14.18 m, against 14.14 m measured along the floor.
        EXPECT_NEAR(steering.remainingDistance(), glm::length(c.to - c.from), 0.2f);
    }
}

TEST_F(NavSteeringTest, SteersForTheGapWhenAWallIsInTheWay) {
    ASSERT_TRUE(wall);
    NavSteering steering;
    // The points are 10 m apart in a straight line, but the way round goes from x = -10 to x = 10
    // and back. That is at least 2 x 20 m, hence the 40 m bound on the remaining distance.
    const Vec3 start(-10, 0, -5), goal(-10, 0, 5);
    ASSERT_TRUE(steering.SetDestination(*wall, start, goal, Walker()));
    steering.Update(*wall, start, Walker(), kDt);
    const Vec3 v = steering.desiredVelocity();
    EXPECT_GT(v.x, 3.5f);  // mostly sideways toward the gap at x > 10
    EXPECT_GT(steering.steeringTarget().x, 9.0f);
    EXPECT_GT(steering.remainingDistance(), 40.0f);
}

TEST_F(NavSteeringTest, WalkingTheDesiredVelocityArrivesWithoutCrossingTheWall) {
    ASSERT_TRUE(wall);
    const NavSteeringParams p = Walker();
    NavSteering steering;
    Vec3 pos(-10, 0, -5), velocity(0);
    const Vec3 goal(-10, 0, 5);
    ASSERT_TRUE(steering.SetDestination(*wall, pos, goal, p));
    int frames = 0;
    float minSpeedNearEnd = p.speed;
    // The cap of 3600 frames, one minute of simulated time, ends the loop if the agent never
    // arrives; the checks after it then report the failure.
    for (; frames < 60 * 60 && !steering.arrived(); ++frames) {
        steering.Update(*wall, pos, p, kDt);
        const Vec3 d = steering.desiredVelocity();
        const Vec3 dv = d - velocity;
        // The test applies the acceleration limit itself, as the owner of an agent would. At about
        // 0.167 m/s per frame, reaching 4 m/s from rest takes 24 frames.
        const float maxDv = p.acceleration * kDt;
        // The division happens only when the change is longer than maxDv, which is positive, so a
        // zero change is never normalised.
        velocity += glm::length(dv) > maxDv ? dv / glm::length(dv) * maxDv : dv;
        // The wished position is passed through the mesh, and the returned one becomes the agent's
        // place, so cutting a corner cannot carry it into the wall unnoticed.
        const Vec3 next = steering.MoveAlongSurface(*wall, pos, pos + velocity * kDt, p);
        // Only the end of each step is tested. That suffices because a frame at 4 m/s covers about
        // 0.07 m, far less than the 1 m depth of the forbidden band.
        ASSERT_FALSE(next.x < 10.0f && std::abs(next.z) < 0.5f) << "inside the wall at frame " << frames;
        pos = next;
        // Zero is left out so that the standstill after arrival cannot pass for braking. If no
        // frame falls in this range the minimum stays at full speed and the check below fails.
        if (steering.remainingDistance() < 0.5f && steering.remainingDistance() > 0.0f)
            minSpeedNearEnd = std::min(minSpeedNearEnd, glm::length(d));
    }
    EXPECT_TRUE(steering.arrived());
    EXPECT_LT(glm::length(Flat(pos - goal)), 0.1f);
    EXPECT_LT(frames, 60 * 20);                      // ~50 m at 4 m/s
    EXPECT_LT(minSpeedNearEnd, 1.0f * p.speed / 2);  // brakes into the end
    EXPECT_EQ(glm::length(steering.desiredVelocity()), 0.0f);
}

TEST_F(NavSteeringTest, StoppingDistanceAndAutoBrakingShapeTheArrival) {
    ASSERT_TRUE(openFloor);
    struct Case {
        float distance, stoppingDistance;
        bool autoBraking;
        float expectedSpeed;
    } cases[] = {
        {10.0f, 0.0f, true, 4.0f}, {0.2f, 0.0f, true, std::sqrt(2.0f * 10.0f * 0.2f)},
        {0.2f, 0.0f, false, 4.0f}, {1.5f, 2.0f, true, 0.0f},  // inside the stopping distance
        {1.5f, 2.0f, false, 0.0f},
    };
    // Braking follows sqrt(2 * acceleration * distance), capped at full speed. At 0.2 m that is
    // sqrt(2 * 10 * 0.2) = 2 m/s; at 10 m it would be about 14 m/s, so 4 remains. Within the
    // stopping distance the speed is zero whether or not braking is on.
    for (const Case& c : cases) {
        NavSteeringParams p = Walker();
        p.stoppingDistance = c.stoppingDistance;
        p.autoBraking = c.autoBraking;
        NavSteering steering;
        ASSERT_TRUE(steering.SetDestination(*openFloor, Vec3(0), Vec3(c.distance, 0, 0), p));
        steering.Update(*openFloor, Vec3(0), p, kDt);
        EXPECT_NEAR(glm::length(steering.desiredVelocity()), c.expectedSpeed, 1e-3f)
            << "distance " << c.distance << " stop " << c.stoppingDistance << " braking " << c.autoBraking;
    }
}

TEST_F(NavSteeringTest, OffMeshAgentOrDestinationHasNoPath) {
    ASSERT_TRUE(openFloor);
    NavSteering steering;
    // The floor ends at 20 m on each side, so x = 100 here and z = 300 below are far outside it.
    // The first call fails on the agent's side, the second on the destination's.
    EXPECT_FALSE(steering.SetDestination(*openFloor, Vec3(100, 0, 0), Vec3(0, 0, 0), Walker()));
    EXPECT_FALSE(steering.hasPath());
    EXPECT_FALSE(steering.SetDestination(*openFloor, Vec3(0, 0, 0), Vec3(0, 0, 300), Walker()));
    // Updating after a failed SetDestination must be harmless: the agent stays put and the status
    // says Invalid.
    steering.Update(*openFloor, Vec3(0), Walker(), kDt);
    EXPECT_EQ(steering.desiredVelocity(), Vec3(0));
    EXPECT_EQ(steering.pathStatus(), NavPathStatus::Invalid);

    // A destination floating above the floor snaps down onto it.
    ASSERT_TRUE(steering.SetDestination(*openFloor, Vec3(0), Vec3(5, 8, 0), Walker()));
    EXPECT_NEAR(steering.pathEnd().y, 0.0f, 0.2f);
    steering.ResetPath();
    // An update after the reset must not bring the dropped destination back.
    steering.Update(*openFloor, Vec3(0), Walker(), kDt);
    EXPECT_EQ(steering.desiredVelocity(), Vec3(0));
}

TEST_F(NavSteeringTest, FollowsAMovedAgentAndAMovedDestination) {
    ASSERT_TRUE(wall);
    NavSteering steering;
    const Vec3 goal(-10, 0, 5);
    ASSERT_TRUE(steering.SetDestination(*wall, Vec3(-10, 0, -5), goal, Walker()));
    // Carried to the far side of the wall by something else (a car's physics): heads straight in.
    const Vec3 there(-10, 0, 10);
    // No new SetDestination is made, so Update itself has to notice that the agent is no longer
    // where the path was planned from.
    steering.Update(*wall, there, Walker(), kDt);
    EXPECT_LT(steering.desiredVelocity().z, -3.9f);
    EXPECT_NEAR(steering.remainingDistance(), 5.0f, 0.2f);

    // New destination behind the wall again: back round through the gap.
    ASSERT_TRUE(steering.SetDestination(*wall, there, Vec3(-10, 0, -5), Walker()));
    steering.Update(*wall, there, Walker(), kDt);
    // The bound is looser than in the earlier wall test because the agent starts 10 m from the
    // wall. Heading about (20, -10) gives roughly 3.6 m/s along x.
    EXPECT_GT(steering.desiredVelocity().x, 3.0f);
}

TEST_F(NavSteeringTest, ARebuiltMeshIsReplannedOn) {
    NavGeometry g;
    AddFloor(g, Vec3(-20, 0, -20), Vec3(20, 0, 20));
    SetLogEcho(false);
    auto first = NavMesh::Build(g, QuickSettings());
    // Built while the first mesh is still alive, so the two are certain to be distinct objects at
    // different addresses.
    auto second = NavMesh::Build(WallWithGap(), QuickSettings());
    SetLogEcho(true);
    ASSERT_TRUE(first && second);
    NavSteering steering;
    const Vec3 start(-10, 0, -5), goal(-10, 0, 5);
    ASSERT_TRUE(steering.SetDestination(*first, start, goal, Walker()));
    steering.Update(*first, start, Walker(), kDt);
    EXPECT_GT(steering.desiredVelocity().z, 3.9f);  // open floor: straight across
    // The old mesh is destroyed before the next update, so steering must replan on the mesh it is
    // handed without reading anything through the old one.
    first.reset();
    steering.Update(*second, start, Walker(), kDt);  // the same level, now with a wall
    EXPECT_TRUE(steering.hasPath());
    EXPECT_GT(steering.desiredVelocity().x, 3.5f);
}

// One call of a scripted run: where the agent stands, how long the step is, and optionally a new
// destination or another mesh to steer on from then on.
struct Call {
    Vec3 position;
    float dt;
    // Null keeps the current destination. The pointed-to value belongs to the caller and must
    // outlive the run; the same holds for the mesh below.
    const Vec3* destination = nullptr;
    const NavMesh* mesh = nullptr;
};

void ExpectSameSteering(const NavSteering& kept, const NavSteering& fresh, size_t call) {
    SCOPED_TRACE("call " + std::to_string(call));
    EXPECT_EQ(kept.hasPath(), fresh.hasPath());
    EXPECT_EQ(kept.pathStatus(), fresh.pathStatus());
    EXPECT_EQ(kept.arrived(), fresh.arrived());
    EXPECT_EQ(kept.pathEnd(), fresh.pathEnd());
    EXPECT_EQ(kept.steeringTarget(), fresh.steeringTarget());
    EXPECT_EQ(kept.desiredVelocity(), fresh.desiredVelocity());
    // Bit for bit, not within a tolerance: racing decisions hang on these.
    EXPECT_EQ(kept.remainingDistance(), fresh.remainingDistance());
}

// Runs the same calls on two agents, one of which forgets before each call whatever it kept from
// the last: each answer of the first must be the one a full search gives.
void ExpectSameAsFreshSearch(const NavMesh& mesh, Vec3 start, Vec3 goal, const std::vector<Call>& calls) {
    NavSteering kept, fresh;
    ASSERT_TRUE(kept.SetDestination(mesh, start, goal, Walker()));
    ASSERT_TRUE(fresh.SetDestination(mesh, start, goal, Walker()));
    // Stays on the last mesh a call named, so later calls without one keep using it.
    const NavMesh* on = &mesh;
    for (size_t i = 0; i < calls.size(); ++i) {
        const Call& c = calls[i];
        // The mesh changes before the destination is applied, so a call carrying both plans on the
        // new mesh.
        if (c.mesh) on = c.mesh;
        if (c.destination) {
            // The result is ignored on purpose: a failed request is a valid part of a script, and
            // the comparison then checks that both agents failed alike.
            kept.SetDestination(*on, c.position, *c.destination, Walker());
            fresh.SetDestination(*on, c.position, *c.destination, Walker());
        }
        // Comes after SetDestination and right before Update, so nothing kept from planning or
        // from the previous call can help this agent.
        NavSteeringProbe::Forget(fresh);
        kept.Update(*on, c.position, Walker(), c.dt);
        fresh.Update(*on, c.position, Walker(), c.dt);
        ExpectSameSteering(kept, fresh, i);
    }
}

// The game's pattern: each place asked about twice (once on setting the destination, once a frame),
// walking the desired velocity with a sideways drift so the agent crosses polygon edges.
std::vector<Call> WalkTwiceEach(const NavMesh& mesh, Vec3 start, Vec3 goal, int steps, float stepTime) {
    NavSteering guide;
    std::vector<Call> calls;
    // An empty list means no path was found; the caller's check on the number of calls turns that
    // into a failure.
    if (!guide.SetDestination(mesh, start, goal, Walker())) return calls;
    Vec3 at = start;
    for (int i = 0; i < steps; ++i) {
        guide.Update(mesh, at, Walker(), kDt);
        calls.push_back({at, 0.0f});
        calls.push_back({at, kDt});
        // The stride uses stepTime, not the kDt given to Update. At full speed 0.1 s moves the
        // agent 0.4 m and 0.02 s moves it 0.08 m, with up to 0.03 m of sideways drift added.
        at += guide.desiredVelocity() * stepTime + Vec3(0.03f * std::sin(0.7f * static_cast<float>(i)), 0, 0);
    }
    return calls;
}

TEST_F(NavSteeringTest, KeptQueriesAnswerAsAFreshSearchWhileWalkingRoundTheWall) {
    ASSERT_TRUE(wall);
    const Vec3 start(-10, 0, -5), goal(-10, 0, 5);
    // Long strides cross polygons nearly every step; short ones turn the corner within a polygon.
    for (const float stepTime : {0.1f, 0.02f}) {
        SCOPED_TRACE("step " + std::to_string(stepTime));
        // Twelve seconds of walking at 4 m/s is about 48 m, enough to get round the wall. It makes
        // about 120 long or 600 short steps, with two calls for each.
        const std::vector<Call> calls =
            WalkTwiceEach(*wall, start, goal, static_cast<int>(12.0f / stepTime), stepTime);
        ASSERT_GT(calls.size(), 100u);
        ExpectSameAsFreshSearch(*wall, start, goal, calls);
    }
}

TEST_F(NavSteeringTest, KeptQueriesAnswerAsAFreshSearchWhenThingsChange) {
    ASSERT_TRUE(wall && openFloor);
    SetLogEcho(false);
    // Same geometry as the shared wall mesh but a separate object, so equal positions on it must
    // not be answered from what was kept for the other.
    auto rebuilt = NavMesh::Build(WallWithGap(), QuickSettings());
    SetLogEcho(true);
    ASSERT_TRUE(rebuilt);
    const Vec3 start(-10, 0, -5), goal(-10, 0, 5), elsewhere(12, 0, -10), back(-10, 0, -12);
    // inWall lies within the wall's half metre either side of z = 0, while beside stands half a
    // metre clear of its face.
    const Vec3 inWall(-5, 0, 0.2f), beside(-5, 0, -1.0f), offMesh(-30, 0, -5);
    struct Case {
        const char* name;
        std::vector<Call> calls;
    };
    // Entries read position, time step, destination, mesh. A zero time step asks again without
    // time passing.
    const std::vector<Case> cases = {
        {"standing still, then a step within the polygon",
         {{start, 0},
          {start, kDt},
          {start, kDt},
          {start + Vec3(0.05f, 0, 0), 0},
          {start + Vec3(0.05f, 0, 0), kDt}}},
        {"pushed into the wall and held there (the corridor stops short of the point)",
         {{beside, kDt},
          {beside, 0},
          {inWall, kDt},
          {inWall, 0},
          {inWall, kDt},
          {beside, kDt},
          {beside, kDt}}},
        {"held against the wall frame after frame, let go and pushed in again",
         {{inWall, kDt},
          {inWall, 0},
          {inWall, kDt},
          {inWall, 0},
          {inWall, kDt},
          {beside, 0},
          {inWall, kDt},
          {inWall, kDt}}},
        {"the destination moved, then moved back",
         {{start, kDt},
          {start, 0, &elsewhere},
          {start, kDt},
          {start, 0, &back},
          {start, kDt},
          {start, kDt, &goal}}},
        {"the same place on another mesh, and back",
         {{start, kDt},
          {start, 0, nullptr, openFloor},
          {start, kDt},
          {start, kDt, nullptr, rebuilt.get()},
          {start, 0},
          {start, kDt, nullptr, wall}}},
        {"carried off the mesh and back",
         {{start, kDt}, {offMesh, 0}, {offMesh, kDt}, {start, 0}, {start, kDt}}},
        {"a path topology pass between two asks of one place",
         {{beside, 0.3f}, {beside, 0}, {beside, 0.3f}, {beside, 0}, {beside, 0.3f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameAsFreshSearch(*wall, start, goal, c.calls);
    }
}

// Wherever the corridor says the agent stands on the mesh, the mesh's own search agrees: on a ramp,
// a deck over a floor and the floor under it, at heights about the climb and the search box.
TEST_F(NavSteeringTest, StandingOnTheCorridorIsStandingOnTheMesh) {
    NavGeometry g;
    AddFloor(g, Vec3(-15, 0, -15), Vec3(15, 0, 15));
    AddFloor(g, Vec3(-5, 2.6f, -5), Vec3(5, 2.6f, 5));  // a deck, walkable above and below
    const Vec3 ramp[4] = {{8, 0, -12}, {8, 2.0f, 2}, {13, 2.0f, 2}, {13, 0, -12}};
    // Two triangles sharing the diagonal from corner 0 to corner 2 make up the ramp, which rises 2
    // m over 14 m.
    const uint32_t tris[6] = {0, 1, 2, 0, 2, 3};
    g.Add(ramp, tris, Mat4(1.0f), true);
    SetLogEcho(false);
    auto mesh = NavMesh::Build(g, QuickSettings());
    SetLogEcho(true);
    ASSERT_TRUE(mesh);
    // The mesh search gets the extents the agent itself uses, so both answers are about the same
    // reach.
    const Vec3 ext = NavSteering::AgentExtents(Walker());
    int standing = 0, notStanding = 0;
    const std::pair<Vec3, Vec3> walks[] = {
        {{-12, 0, -12}, {12, 0, 12}}, {{0, 2.6f, -4}, {0, 2.6f, 4}}, {{10.5f, 0, -11}, {10.5f, 2.0f, 1}}};
    for (const auto& [from, to] : walks) {
        NavSteering guide;
        ASSERT_TRUE(guide.SetDestination(*mesh, from, to, Walker()));
        Vec3 at = from;
        for (int i = 0; i < 120; ++i) {
            guide.Update(*mesh, at, Walker(), kDt);
            // The offsets cluster just below, at and above 0.4 m and near 3 m, where an answer is
            // likeliest to flip. With three sideways shifts this makes 39 probes per position.
            for (const float dy :
                 {-3.2f, -3.0f, -0.41f, -0.4f, -0.2f, 0.0f, 0.2f, 0.39f, 0.4f, 0.41f, 1.0f, 2.9f, 3.1f})
                for (const float dx : {0.0f, 0.3f, -0.9f}) {
                    const Vec3 p = at + Vec3(dx, dy, 0);
                    // Only a yes is compared with the mesh. A no proves nothing, since a point can
                    // be off this corridor and still be on the mesh.
                    if (guide.StandsOnCorridor(*mesh, p, Walker())) {
                        ++standing;
                        EXPECT_TRUE(mesh->IsOnMesh(p, ext.x, ext.y)) << p.x << " " << p.y << " " << p.z;
                    } else {
                        ++notStanding;
                    }
                }
            at += guide.desiredVelocity() * 0.05f;
        }
    }
    // Both answers were given, many times.
    EXPECT_GT(standing, 100);
    EXPECT_GT(notStanding, 100);
    NavSteering none;
    // With no destination set there is no corridor to stand on, even though the origin lies on the
    // floor.
    EXPECT_FALSE(none.StandsOnCorridor(*mesh, Vec3(0, 0, 0), Walker()));
}

}  // namespace
