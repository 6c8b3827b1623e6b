// The AI driving controller on real physics cars: waypoint passing and laps, the obstacle rays,
// brake zones, stuck detection and reversing, chase candidates, its events, handing the car back,
// and a lap driven over a navigation mesh.
#include <gtest/gtest.h>

#include <vector>

#include "ai_car_fixture.h"
#include "opponents/AIBrakeZone.h"
#include "opponents/AICarController.h"
#include "opponents/AIWaypointsContainer.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/sphere_collider.h"

using namespace platform;
using namespace VelmorGameSet;

namespace {

// Puts physics cars with an AI controller into a bare engine and advances it one 0.02 s physics
// step per frame, so timings can be checked to the exact step. Scenery and waypoints are usually
// placed first; MakeAICar then builds the car and leaves car, ai and vc pointing at the newest
// one, and the tests read the controller's wishes and what reached the vehicle. Two derived
// fixtures prepare the obstacle ray and chase cases. The navigation mesh and the package's car
// list are shared between tests, so teardown resets both.
struct Controller : opptest::CarWorld {
    Node* car = nullptr;
    AICarController* ai = nullptr;
    VehicleController* vc = nullptr;
    AIWaypointsContainer* container = nullptr;

    void TearDown() override {
        ClearCurrentNavMesh();
        opptest::CarWorld::TearDown();
    }

    // The order of the points is the order in which they are driven. An empty list gives a
    // container without waypoints, which is a case of its own for the controller.
    AIWaypointsContainer* Waypoints(const std::vector<Vec3>& points) {
        Node* n = engine.CreateNode("Waypoints");
        auto* c = n->AddComponent<AIWaypointsContainer>();
        for (size_t i = 0; i < points.size(); ++i) {
            Node* w = n->CreateChild("wp" + std::to_string(i));
            w->SetPosition(points[i]);
            c->waypoints.push_back(w);
        }
        return c;
    }
    // The AI car at the origin facing +Z, optionally set up before it is created.
    void MakeAICar(std::function<void(AICarController&)> setup = {}, const char* tag = "AI") {
        // The callback runs while the car is still detached from the scene, so the tag and
        // whatever setup changes are in place before the controller starts.
        car = MakeCar("AICar", Vec3(0, 0.6f, 0), [&](Node& n) {
            n.SetTag(tag);
            ai = n.AddComponent<AICarController>();
            if (setup) setup(*ai);
        });
        vc = car->GetComponent<VehicleController>();
    }
};

TEST_F(Controller, WaypointCountsAsPassedInsideTheRadiusOnlyAndHeightDoesNotCount) {
    struct Case {
        float ahead;
        bool passed;
    };
    // The radius is 40 m and exclusive. The point hangs 30 m up, so a distance that included
    // height would be about 49.9 m in the first case and the point would not count. The second
    // waypoint, 900 m away, keeps the index from wrapping.
    for (Case c : {Case{39.9f, true}, Case{40.0f, false}}) {
        container = Waypoints({{0, 30, c.ahead}, {0, 0, 900}});
        MakeAICar([&](AICarController& a) { a.waypointsContainer = container; });
        Steps(1);
        EXPECT_EQ(ai->currentWaypoint, c.passed ? 1 : 0) << c.ahead;
        EXPECT_EQ(ai->totalWaypointPassed, c.passed ? 1 : 0) << c.ahead;
        // Both are removed before the next round, so the new car does not spawn inside the old one
        // or share the scene with old waypoints.
        Engine::Destroy(car);
        Engine::Destroy(container->node());
        Steps(1);
    }
}

TEST_F(Controller, PassingTheLastWaypointWrapsToTheFirstAndAddsALap) {
    container = Waypoints({{0, 0, 5}, {5, 0, 5}, {-5, 0, 5}});
    MakeAICar();  // finds the container in the scene by itself
    Steps(1);
    EXPECT_EQ(ai->waypointsContainer.get(), container);
    // All three points lie inside the 40 m radius and one is passed per step, so the index goes 1,
    // 2, 0. The lap is added at the wrap, while the total keeps counting: 3 here, 4 after the next
    // step.
    Steps(2);
    EXPECT_EQ(ai->currentWaypoint, 0);
    EXPECT_EQ(ai->lap, 1);
    EXPECT_EQ(ai->totalWaypointPassed, 3);
    Steps(1);
    EXPECT_EQ(ai->currentWaypoint, 1);
    EXPECT_EQ(ai->totalWaypointPassed, 4);
}

TEST_F(Controller, WithoutWaypointsTheCarIsHeldAndTheReasonLoggedOnce) {
    LogCapture log;
    MakeAICar();
    Steps(3);
    EXPECT_FLOAT_EQ(ai->gasInput, 0.0f);
    EXPECT_FLOAT_EQ(ai->steerInput, 0.0f);
    EXPECT_FLOAT_EQ(ai->brakeInput, 1.0f);
    // The same values must arrive at the vehicle, not just stand in the controller's own fields.
    EXPECT_FLOAT_EQ(vc->brakeInput, 1.0f);
    EXPECT_FLOAT_EQ(vc->throttleInput, 0.0f);
    EXPECT_EQ(log.Count("Waypoints Container Couldn't Found!"), 1u);

    // An empty container is a different reason from a missing one, so it gets its own message,
    // again once over several steps.
    ai->waypointsContainer = Waypoints({});
    Steps(2);
    EXPECT_EQ(log.Count("Waypoints Container Doesn't Have Any Waypoints!"), 1u);
    EXPECT_FLOAT_EQ(ai->brakeInput, 1.0f);
}

TEST_F(Controller, TakesTheCarOverAndGivesItBackWhenDisabled) {
    MakeAICar();
    EXPECT_FALSE(vc->externalInput);
    // Control passes to the AI on the first step, not when the component is added.
    Steps(1);
    EXPECT_TRUE(vc->externalInput);
    ASSERT_TRUE(ai->navigator);
    EXPECT_EQ(ai->navigator->node()->name(), "Navigator");
    EXPECT_FALSE(ai->navigator->updatePosition);
    EXPECT_EQ(ai->navigator->avoidancePriority, 99);
    ASSERT_TRUE(ai->detector);
    auto* sphere = ai->detector->GetComponent<SphereCollider>();
    ASSERT_NE(sphere, nullptr);
    EXPECT_TRUE(sphere->isTrigger);
    EXPECT_FLOAT_EQ(sphere->radius, 100.0f);
    Steps(1);
    // The agent rides the front axle.
    EXPECT_NEAR(ai->navigator->node()->localPosition().z, 1.3f, 1e-4f);

    // Switching the component off and on hands the car over at once, with no step in between.
    ai->SetEnabled(false);
    EXPECT_FALSE(vc->externalInput);
    ai->SetEnabled(true);
    EXPECT_TRUE(vc->externalInput);
}

TEST_F(Controller, EventsAnnounceTheCarToTheVehiclePackage) {
    AICarController::ConnectVehiclePackage();
    std::vector<AICarController*> spawned, destroyed;
    int owner = 0;
    // The address of a local serves as the key under which the handlers are registered and later
    // removed.
    AICarController::OnAISpawned.Add(&owner, [&](AICarController* a) { spawned.push_back(a); });
    AICarController::OnAIDestroyed.Add(&owner, [&](AICarController* a) { destroyed.push_back(a); });

    MakeAICar();
    // The spawn is announced while the car enters the scene, before any step has run.
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0], ai);
    ASSERT_EQ(VehicleController::aiCars().size(), 1u);
    EXPECT_EQ(VehicleController::aiCars()[0], vc);

    // Only the controller is destroyed here. The car and its VehicleController live on, yet the
    // car must leave the package's list of AI cars.
    Engine::Destroy(ai);
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0], ai);
    EXPECT_TRUE(VehicleController::aiCars().empty());

    // The events are static and the handlers capture local vectors by reference, so handlers left
    // registered would write to dead objects when a later test spawns a car.
    AICarController::OnAISpawned.Remove(&owner);
    AICarController::OnAIDestroyed.Remove(&owner);
    AICarController::DisconnectVehiclePackage();
}

// Ray origin: the front axle, 1.3 m ahead of the car's centre at (0, 0.6, 0).
struct Rays : Controller {
    void SetUp() override {
        Controller::SetUp();
        // A single waypoint far ahead, well outside the passing radius, so no waypoint is passed
        // while the rays are tested.
        container = Waypoints({{0, 0, 900}});
    }
    // Obstacles must be in place before this call: it builds the car and takes the single step in
    // which the rays are cast, while the car is still practically at its start.
    void Drive() {
        MakeAICar([&](AICarController& a) { a.waypointsContainer = container; });
        Steps(1);
    }
};

TEST_F(Rays, NothingAroundLeavesTheNavigationAlone) {
    Drive();
    EXPECT_FALSE(ai->raycasting);
    EXPECT_FLOAT_EQ(ai->rayInput, 0.0f);
    EXPECT_FALSE(ai->ignoreWaypointNow);
}

TEST_F(Rays, AnObstacleOnTheRightPushesLeftByItsDistance) {
    Box("Wall", Vec3(2.5f, 0.6f, 1.3f), Vec3(1, 2, 1));  // near face 2 m to the right
    Drive();
    EXPECT_TRUE(ai->raycasting);
    EXPECT_NEAR(ai->rayInput, -1.0f / 3.0f, 0.02f);  // side ray, 3 m long, hit at 2 m
    // A push of one third is below the 0.5 limit, so the waypoint keeps its share in the steering.
    EXPECT_FALSE(ai->ignoreWaypointNow);
}

TEST_F(Rays, TriggersAndTheCarsOwnCollidersNeverCount) {
    Box("Zone", Vec3(2.5f, 0.6f, 1.3f), Vec3(1, 2, 1), /*trigger=*/true);
    MakeAICar([&](AICarController& a) {
        a.waypointsContainer = container;
        // A bumper just ahead of the axle, in the tight rays' way.
        Node* bumper = a.node()->CreateChild("Bumper");
        bumper->SetLocalPosition(Vec3(0, 0.3f, 3.0f));
        bumper->AddComponent<BoxCollider>(Vec3(1.8f, 0.6f, 0.4f));
    });
    Steps(1);
    // The bumper is symmetrical, so hits on it from left and right would cancel in rayInput; this
    // flag is what would give them away.
    EXPECT_FALSE(ai->raycasting);
    EXPECT_FLOAT_EQ(ai->rayInput, 0.0f);
}

TEST_F(Rays, EqualHitsOnBothWideRaysCancel) {
    // Each post stands 10 m from the axle along a 25 degree ray, at x = 4.23 or -4.23 and z = 1.3
    // + 9.06.
    const float s = std::sin(25.0f * math::kDeg2Rad), c = std::cos(25.0f * math::kDeg2Rad);
    for (float side : {1.0f, -1.0f})
        Box("Post", Vec3(side * 10 * s, 0.6f, 1.3f + 10 * c), Vec3(0.6f, 2, 0.6f));
    Drive();
    EXPECT_TRUE(ai->raycasting);
    EXPECT_NEAR(ai->rayInput, 0.0f, 1e-4f);
    EXPECT_FALSE(ai->ignoreWaypointNow);
}

TEST_F(Controller, BrakeZoneIsEnteredAndLeftThroughItsTrigger) {
    container = Waypoints({{0, 0, 900}});
    Node* zone = Box("BrakeZone", Vec3(0, 1, 0), Vec3(12, 4, 12), /*trigger=*/true);
    zone->AddComponent<AIBrakeZone>()->targetSpeed = 35.0f;
    MakeAICar([&](AICarController& a) { a.waypointsContainer = container; });
    Steps(2);
    EXPECT_TRUE(ai->inBrakeZone);
    EXPECT_FLOAT_EQ(ai->maximumSpeedInBrakeZone, 35.0f);
    // Nearly still, well under the zone's speed: almost full gas and no brake.
    EXPECT_GT(ai->gasInput, 0.9f);
    EXPECT_FLOAT_EQ(ai->brakeInput, 0.0f);

    // The zone moves and the car stays, so only the trigger's exit can change the result. Leaving
    // must also clear the speed limit.
    zone->SetPosition(Vec3(0, 1, 2000));
    Steps(2);
    EXPECT_FALSE(ai->inBrakeZone);
    EXPECT_FLOAT_EQ(ai->maximumSpeedInBrakeZone, 0.0f);
}

TEST_F(Controller, AStillCarReversesAfterTwoSecondsAndDrivesOnAfterFour) {
    MakeAICar();             // no waypoints: held, so it stays still
    vc->canControl = false;  // settle on the suspension first
    // Without control the stuck timer does not run, so the count below starts from zero with the
    // car at rest.
    Steps(100);
    ASSERT_LT(vc->speed, 1.0f);
    vc->canControl = true;
    Steps(99);
    EXPECT_EQ(vc->direction, 1);
    Steps(1);  // 100 steps = 2 s
    EXPECT_EQ(vc->direction, -1);
    Steps(1);  // the next feed reverses
    EXPECT_FLOAT_EQ(vc->throttleInput, 0.0f);
    EXPECT_FLOAT_EQ(vc->brakeInput, ai->gasInput);  // the gas wish drives it backwards
    // The car is held with its gas wish at 0, so it stays still even in reverse and the timer runs
    // on. This reaches step 199; step 200, at 4 s, turns it forward again and clears the timer.
    Steps(98);
    EXPECT_EQ(vc->direction, -1);
    Steps(1);
    EXPECT_EQ(vc->direction, 1);
    EXPECT_FLOAT_EQ(ai->resetTime, 0.0f);
}

TEST_F(Controller, ACarAgainstAWallBacksAwayWithMirroredSteering) {
    Box("Wall", Vec3(0, 1, 3.0f), Vec3(20, 2, 1));  // touching the car's nose
    container = Waypoints({{30, 0, 200}});          // beyond the wall, to the right
    MakeAICar([&](AICarController& a) { a.waypointsContainer = container; });
    int steps = 0;
    // When the car comes to rest at the wall is not known exactly, so the loop waits up to 300
    // steps (6 s). Fewer than 100 steps would mean it reversed before 2 s of standing still.
    while (vc->direction == 1 && steps < 300) {
        Steps(1);
        ++steps;
    }
    ASSERT_EQ(vc->direction, -1) << "never reversed";
    EXPECT_GE(steps, 100);
    Steps(1);  // the reverse shows in the next feed
    EXPECT_FLOAT_EQ(vc->throttleInput, 0.0f);
    EXPECT_FLOAT_EQ(vc->brakeInput, ai->gasInput);
    const float zBefore = car->position().z;
    Steps(50);
    EXPECT_LT(car->position().z, zBefore - 0.2f);  // backing away from the wall
    int more = 0;
    // Reversing ends at 4 s on the timer or at 25 km/h, whichever comes first, so 400 steps (8 s)
    // leave ample room.
    while (vc->direction == -1 && more < 400) {
        Steps(1);
        ++more;
    }
    EXPECT_EQ(vc->direction, 1) << "never drove forward again";
}

struct Chase : Controller {
    Node* target = nullptr;
    void SetUp() override {
        Controller::SetUp();
        // The chasing car exists before the targets do, so each target enters a sensing sphere
        // that is already there.
        MakeAICar([](AICarController& a) { a._AIType = AIType::ChaseTarget; });
    }
    Node* Target(const char* tag, Vec3 at) {
        Node* t = MakeCar(std::string("Target") + tag, at, [&](Node& n) {
            n.SetTag(tag);
            // A kinematic body is not moved by gravity or contacts, so the target stays where
            // SetPosition puts it and the distances hold.
            n.GetComponent<RigidBody>()->isKinematic = true;
            // A second collider: entering twice must still list the car once.
            n.CreateChild("Cab")->AddComponent<BoxCollider>(Vec3(1.6f, 0.8f, 1.5f))->center =
                Vec3(0, 1.2f, 0);
        });
        return t;
    }
};

TEST_F(Chase, WithoutATargetTheCarIsHeld) {
    Steps(2);
    EXPECT_FALSE(ai->targetChase);
    EXPECT_FLOAT_EQ(ai->brakeInput, 1.0f);
    EXPECT_FLOAT_EQ(ai->gasInput, 0.0f);
}

TEST_F(Chase, CandidatesAreListedOnceAndDroppedBeyondOneAndAQuarterRadii) {
    target = Target("Player", Vec3(0, 0.6f, 50));
    // At about 28 m this car is nearer than the target at 50 m, so it would be the one chased if
    // the tag were ignored.
    Target("AI", Vec3(20, 0.6f, 20));  // wrong tag
    Steps(3);
    ASSERT_EQ(ai->targetsInZone.size(), 1u);
    EXPECT_EQ(ai->targetsInZone[0]->node(), target);
    EXPECT_EQ(ai->targetChase.get(), target);
    EXPECT_GT(ai->gasInput, 0.0f);  // chasing, not held

    // Leaving the 100 m sphere does not drop a candidate; the limit is 1.25 times the radius, 125
    // m. The gap keeps a car near the edge from being dropped and listed again over and over.
    target->SetPosition(Vec3(0, 0.6f, 120));  // out of the sphere, still within 125
    Steps(3);
    EXPECT_EQ(ai->targetsInZone.size(), 1u);
    EXPECT_EQ(ai->targetChase.get(), target);

    target->SetPosition(Vec3(0, 0.6f, 126));
    Steps(1);
    EXPECT_TRUE(ai->targetsInZone.empty());
    EXPECT_FALSE(ai->targetChase);
}

TEST_F(Chase, TheNearestCandidateIsChasedAndACarNeverChasesItself) {
    car->SetTag("Player");  // the autoplay drives the player's own car
    Node* far = Target("Player", Vec3(0, 0.6f, 80));
    // This one is about 32 m away against 80 m, although it was added second, so the choice must
    // come from distance and not from list order.
    Node* near = Target("Player", Vec3(-30, 0.6f, 10));
    Steps(3);
    EXPECT_EQ(ai->targetsInZone.size(), 2u);
    EXPECT_EQ(ai->targetChase.get(), near);
    // The chased car disappears in the middle of the chase; one step later the controller must
    // have moved on to the remaining candidate.
    Engine::Destroy(near);
    Steps(1);
    EXPECT_EQ(ai->targetChase.get(), far);
}

// A lap of four waypoints on a floor with a navigation mesh: the controller really drives.
TEST_F(Controller, DrivesALapOverTheNavigationMesh) {
    NavGeometry floor;
    const Vec3 v[4] = {{-300, 0, -300}, {-300, 0, 300}, {300, 0, 300}, {300, 0, -300}};
    const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    floor.Add(v, idx);
    NavBuildSettings nav;
    nav.cellSize = 1.0f;
    nav.cellHeight = 0.2f;
    nav.tileSize = 0;
    // The mesh must exist before the car does, since its navigation agent has to find itself on it
    // after the first step.
    ASSERT_TRUE(BuildCurrentNavMesh(floor, nav));

    // The last point is where the car starts. It does not count at the start, because waypoints
    // are passed in order only.
    container = Waypoints({{0, 0, 120}, {120, 0, 120}, {120, 0, 0}, {0, 0, 0}});
    MakeAICar([&](AICarController& a) { a.waypointsContainer = container; }, "Player");
    Steps(1);
    ASSERT_TRUE(ai->navigator->isOnNavMesh());
    int steps = 0;
    // The limit is 6000 steps, 120 s of simulated time, so a car that gets stuck fails the test
    // instead of hanging it.
    while (ai->lap < 1 && steps < 50 * 120) {
        Steps(1);
        ++steps;
    }
    EXPECT_EQ(ai->lap, 1) << "stuck at waypoint " << ai->currentWaypoint << " after " << steps << " steps";
    EXPECT_EQ(ai->totalWaypointPassed, 4);
}

}  // namespace

namespace {

// Sits on the racer's own node and counts finish lines touched by the racer's body, whichever of
// its colliders touched them.
struct TriggerCount : platform::Behaviour {
    int finishes = 0;
    void OnTriggerEnter(platform::Collider& other) override {
        if (other.node() && other.node()->CompareTag("FinishLine")) ++finishes;
    }
};

// A racer's sensing sphere is part of its body: in waypoint mode it must stay off, or a finish
// line 60 m away would count as crossed.
TEST_F(Controller, WaypointRacerDoesNotSenseTriggersFarAway) {
    for (auto mode : {VelmorGameSet::AIType::FollowWaypoints, VelmorGameSet::AIType::ChaseTarget}) {
        // The line is 60 m away: out of reach of the car's bodywork but inside the 100 m sensing
        // sphere. With no waypoints or target the car is held, so it cannot drive there.
        Node* finish = Box("Finish", {60, 1, 0}, {4, 4, 20}, true);
        finish->SetTag("FinishLine");
        TriggerCount* count = nullptr;
        MakeCar("Racer", {0, 0.6f, 0}, [&](Node& n) {
            auto* ai = n.AddComponent<VelmorGameSet::AICarController>();
            ai->_AIType = mode;
            count = n.AddComponent<TriggerCount>();
        });
        Steps(10);
        // Chase mode does count the line, which shows that the sphere would reach it and gives the
        // zero in waypoint mode its meaning.
        EXPECT_EQ(count->finishes, mode == VelmorGameSet::AIType::ChaseTarget ? 1 : 0);
        platform::Engine::Destroy(count->node());
        platform::Engine::Destroy(finish);
        Steps(1);
    }
}

}  // namespace
