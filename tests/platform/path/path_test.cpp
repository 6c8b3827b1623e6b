// Path follower on a square loop of four waypoints 100 m apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/core/engine.h"
#include "platform/path/path_follower.h"

using namespace platform;

namespace {

struct Loop : ::testing::Test {
    Engine engine;
    FollowerPath* path = nullptr;
    PathFollower* car = nullptr;
    void SetUp() override {
        Node* p = engine.CreateNode("Path");
        const Vec3 corners[] = {{0, 0, 0}, {0, 0, 100}, {100, 0, 100}, {100, 0, 0}};
        for (int i = 0; i < 4; ++i) p->CreateChild("wp" + std::to_string(i))->SetPosition(corners[i]);
        path = p->AddComponent<FollowerPath>();
        Node* c = engine.CreateNode("Car");
        car = c->AddComponent<PathFollower>();
        car->path = path;
        car->speed = 20;
    }
};

TEST_F(Loop, ClosedSplinePassesThroughWaypoints) {
    EXPECT_GT(path->length(), 300.0f);
    EXPECT_LT(path->length(), 450.0f);  // a uniform spline bulges a little at the corners
    for (int i = 0; i < 4; ++i)
        EXPECT_LT(glm::length(path->PointAt(path->DistanceOfWaypoint(i)) - path->WaypointPosition(i)), 1e-3f);
    EXPECT_LT(glm::length(path->PointAt(path->length()) - path->PointAt(0)), 1e-3f);
    EXPECT_EQ(path->WaypointPosition(5), path->WaypointPosition(1));
}

TEST_F(Loop, ReshapesOnlyWhenTheWaypointsChange) {
    const float square = path->length();
    Node* p = path->node();
    struct Step {
        const char* what;
        std::function<void()> change;
        bool longer;
    };
    const Step steps[] = {
        {"a waypoint moved out",
         [p] {
             p->GetChild(2)->SetPosition({200, 0, 200});
         },
         true},
        {"the whole path moved",
         [p] {
             p->SetPosition({0, 50, 0});
         },
         false},
        {"a waypoint added",
         [p] {
             p->CreateChild("wp4")->SetPosition({300, 50, 300});
         },
         true},
        {"a waypoint removed", [p] { Engine::Destroy(p->GetChild(4)); }, false},
    };
    float before = square;
    for (const Step& s : steps) {
        s.change();
        engine.Frame();  // waypoints are looked at once a frame
        const float now = path->length();
        if (s.longer)
            EXPECT_GT(now, before + 1.0f) << s.what;
        else
            EXPECT_LE(now, before + 1e-3f) << s.what;
        before = now;
    }
    EXPECT_NEAR(path->WaypointPosition(0).y, 50.0f, 1e-4f);
    EXPECT_NEAR(path->PointAt(0).y, 50.0f, 1e-3f);  // the samples moved with the path's node
}

TEST_F(Loop, MovesAtSpeedInGameTimeFacingAlong) {
    engine.Frame();  // OnStart places it at waypoint 0; the same frame's update moves it on
    EXPECT_NEAR(car->distance(), 20.0f / 60.0f, 1e-3f);
    engine.Run(59);  // one second at 20 m/s
    EXPECT_NEAR(car->distance(), 20.0f, 0.01f);
    EXPECT_GT(car->node()->forward().z, 0.9f);  // heading from wp0 toward wp1 (+Z)
    engine.SetTimeScale(0);
    engine.Run(60);
    EXPECT_NEAR(car->distance(), 20.0f, 0.01f);
    EXPECT_FLOAT_EQ(car->currentSpeed(), 20.0f);
}

TEST_F(Loop, StartWaypointWrapsAndLastWaypointAdvances) {
    car->startWaypoint = 6;  // 6 mod 4 = 2
    std::vector<int> reached;
    car->onWaypointReached = [&](int w) { reached.push_back(w); };
    engine.Frame();
    EXPECT_EQ(car->lastWaypoint(), 2);
    EXPECT_LT(glm::length(car->node()->position() - Vec3(100, 0, 100)), 0.34f);
    engine.Run(60 * 12);  // 240 m: past waypoint 3 and round to 0
    EXPECT_GE(reached.size(), 2u);
    EXPECT_EQ(reached[0], 3);
    EXPECT_EQ(reached[1], 0);
}

TEST_F(Loop, PauseResumeJumpAndStop) {
    engine.Frame();
    engine.Run(30);
    float d = car->distance();
    car->Pause();
    engine.Run(30);
    EXPECT_FLOAT_EQ(car->distance(), d);
    EXPECT_FLOAT_EQ(car->currentSpeed(), 0.0f);
    car->Resume();
    engine.Run(30);
    EXPECT_GT(car->distance(), d + 5);
    car->JumpToWaypoint(-1);  // wraps to 3
    EXPECT_EQ(car->lastWaypoint(), 3);
    EXPECT_LT(glm::length(car->node()->position() - Vec3(100, 0, 0)), 1e-3f);
    car->Stop();
    car->Resume();  // a stopped follower stays stopped
    engine.Run(10);
    EXPECT_FALSE(car->isMoving());
}

TEST_F(Loop, JoinsFromCurrentPosition) {
    car->playOnStart = false;
    engine.Frame();
    car->node()->SetPosition({103, 0, 50});  // beside the far side, halfway along
    car->joinFromCurrentPosition = true;
    car->StartFollowing();
    EXPECT_EQ(car->lastWaypoint(), 2);
    EXPECT_LT(std::abs(car->node()->position().z - 50.0f), 2.0f);
    EXPECT_LT(car->node()->forward().z, -0.9f);  // going from wp2 (z 100) to wp3 (z 0)
}

TEST_F(Loop, NoPathDoesNothing) {
    car->path = nullptr;
    engine.Run(5);
    EXPECT_FALSE(car->isMoving());
    car->JumpToWaypoint(2);
    EXPECT_EQ(car->lastWaypoint(), 0);
}

}  // namespace

// A long winding closed path (a few hundred samples): the closest point found is as close as
// any point of the path, wherever the query stands (beside it, far off, at the middle of a
// bend where many parts are almost equally near).
TEST(PathClosest, FindsTheNearestPointOfALongWindingPath) {
    Engine engine;
    Node* p = engine.CreateNode("Path");
    constexpr int kWaypoints = 48;
    for (int i = 0; i < kWaypoints; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / kWaypoints;
        const float r = 300.0f + 120.0f * std::sin(3 * a);  // three lobes
        p->CreateChild("wp" + std::to_string(i))
            ->SetPosition({r * std::cos(a), 5 * std::sin(5 * a), r * std::sin(a)});
    }
    auto* path = p->AddComponent<FollowerPath>();
    const float length = path->length();
    std::vector<Vec3> dense;
    for (float d = 0; d < length; d += 0.25f) dense.push_back(path->PointAt(d));
    for (float x = -500; x <= 500; x += 62.5f)
        for (float z = -500; z <= 500; z += 62.5f) {
            const Vec3 q(x, 2, z);
            float nearest = 1e30f;
            for (const Vec3& v : dense) nearest = std::min(nearest, glm::length(q - v));
            const float d = path->ClosestDistance(q);
            ASSERT_GE(d, 0.0f);
            ASSERT_LE(d, length);
            ASSERT_LT(glm::length(q - path->PointAt(d)), nearest + 0.05f) << x << ", " << z;
        }
    // Moving a waypoint reshapes the path, and the search follows the new shape.
    Node* moved = p->Find("wp0");
    moved->SetPosition(moved->position() + Vec3(0, 0, 200));
    engine.Frame();
    const Vec3 q = moved->position() + Vec3(1, 0, 0);
    EXPECT_LT(glm::length(q - path->PointAt(path->ClosestDistance(q))), 1.5f);
}
