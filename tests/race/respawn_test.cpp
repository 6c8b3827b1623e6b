// Respawn: back on the last respawn point passed, the check two seconds after a hit, the computer
// car told it was hit, and the hint pulse on the respawn button.
#include "opponents/MyAI.h"
#include "platform/tween/tween.h"
#include "player_fixture.h"

namespace racetest {
namespace {

class Respawn : public PlayerTest {
protected:
    Node* button = nullptr;

    void SetUp() override {
        PlayerTest::SetUp();
        DressPlayer([this](RaceParts& p) {
            button = p.root->Find("UI")->CreateChild("RespawnBtn");
            p.manager->respawnBtnTrans = button;
        });
    }
    // The race is on: the car is free, game time stands still so only the race code moves it.
    void Running() {
        LoadRace();
        Frames(1);
        parts.bodies[0]->constraints = kFreezeNone;
        HoldGameTime();
    }
    Node* PassZone(Vec3 at, float yaw) {
        Node* zone = Zone("RespawnZone", "Respawn", at);
        zone->SetEulerAngles({0, yaw, 0});
        Enter(zone);
        return zone;
    }
};

TEST_F(Respawn, BeforeAnyZoneNothingHappens) {
    Running();
    const Vec3 at = pp.car->position();
    parts.bodies[0]->SetVelocity({1, 0, 2});
    parts.manager->RespawnPlayer();
    EXPECT_NEAR(glm::distance(pp.car->position(), at), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(parts.bodies[0]->velocity(), Vec3(1, 0, 2)), 0.0f, 1e-5f);
}

TEST_F(Respawn, PutsTheCarThreeUnitsAboveThePointHeadingAlongItAt30) {
    struct Case {
        const char* how;
        bool byCar;
    } cases[] = {{"passed by the car", true}, {"set through UpdateRespawnZone", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        SetUp();  // a fresh engine per case
        Running();
        Node* zone = Zone("RespawnZone", "Respawn", {20, 1, 50});
        zone->SetEulerAngles({0, 90, 0});
        if (c.byCar)
            Enter(zone);
        else
            parts.manager->UpdateRespawnZone(zone);
        parts.manager->RespawnPlayer();
        EXPECT_NEAR(glm::distance(pp.car->position(), Vec3(20, 4, 50)), 0.0f, 1e-4f);
        EXPECT_NEAR(Degrees(pp.car->rotation(), zone->rotation()), 0.0f, 0.01f);
        EXPECT_NEAR(glm::distance(parts.bodies[0]->velocity(), Vec3(30, 0, 0)), 0.0f, 1e-3f);
        TearDown();
    }
}

TEST_F(Respawn, TwoSecondsAfterAHitOnlyAnAlmostStoppedCarIsRespawned) {
    struct Case {
        float kmh;
        bool respawned;
    } cases[] = {{0, true}, {9.99f, true}, {10.01f, false}, {40, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kmh);
        SetUp();  // a fresh engine per case
        Running();
        Node* zone = PassZone({0, 0, 200}, 0);
        SetCarSpeed(c.kmh);
        Frames(1);
        const Vec3 at = pp.car->position();
        parts.manager->PlayerHitAnim("Track", pp.track, {0, 0, 0});
        RunFor(1.95);  // real time: the held game time does not stop the check
        EXPECT_NEAR(glm::distance(pp.car->position(), at), 0.0f, 1e-5f);
        RunFor(0.1);
        const Vec3 want = c.respawned ? zone->position() + Vec3(0, 3, 0) : at;
        EXPECT_NEAR(glm::distance(pp.car->position(), want), 0.0f, 1e-4f);
        TearDown();
    }
}

TEST_F(Respawn, AHitComputerCarIsToldOnlyWhenItIsOne) {
    struct Case {
        const char* tag;
        float wantSpeed;  // the hit car doubles its speed
    } cases[] = {{"AI", 10}, {"Walls", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        SetUp();  // a fresh engine per case
        LoadRace();
        Node* ai = pp.track->CreateChild("AICar");
        ai->SetPosition({300, 0, 0});
        auto* aiBody = ai->AddComponent<RigidBody>();
        aiBody->useGravity = false;
        ai->AddComponent<BoxCollider>();
        ai->AddComponent<MyAI>();
        Frames(1);
        HoldGameTime();
        aiBody->SetVelocity({5, 0, 0});
        parts.manager->PlayerHitAnim(c.tag, ai, {0, 0, 0});
        EXPECT_NEAR(aiBody->velocity().x, c.wantSpeed, 1e-4f);
        TearDown();
    }
}

TEST_F(Respawn, HintPulsesLastTwoSecondsOfRealTimeAndAlwaysEndAtScaleOne) {
    Running();
    parts.manager->RespawnBtnAnim();
    RunFor(0.05);
    EXPECT_LT(button->localScale().x, 1.0f);
    RunFor(0.3);
    parts.manager->RespawnBtnAnim();  // a second contact while the first pulse runs
    EXPECT_EQ(Tweens::CountOn(button), 2);
    float smallest = 1.0f;
    for (int i = 0; i < 96; ++i) {  // 1.5 s
        Frames(1);
        smallest = std::min(smallest, button->localScale().x);
    }
    EXPECT_GE(smallest, 0.7f - 1e-4f);
    EXPECT_LT(smallest, 0.75f);
    EXPECT_EQ(Tweens::CountOn(button), 2);  // the first ends 2 s after it began
    RunFor(0.2);
    EXPECT_EQ(Tweens::CountOn(button), 1);
    RunFor(0.4);
    EXPECT_EQ(Tweens::CountOn(button), 0);
    EXPECT_EQ(button->localScale(), Vec3(1));
}

TEST_F(Respawn, OnceTheButtonWasPressedContactsNoLongerPulseIt) {
    Running();
    Node* wall = pp.track->CreateChild("Wall");
    wall->SetTag("Walls");
    wall->SetPosition({300, 0, 300});
    wall->AddComponent<BoxCollider>();
    Touch(wall);
    EXPECT_EQ(Tweens::CountOn(button), 1);
    Leave(wall);
    RunFor(2.1);

    parts.manager->IsFirstTimeRespawnPressed();
    EXPECT_TRUE(parts.manager->isRespawnBtnPressed);
    Touch(wall);
    parts.manager->RespawnBtnAnim();
    EXPECT_EQ(Tweens::CountOn(button), 0);
    EXPECT_EQ(button->localScale(), Vec3(1));
}

}  // namespace
}  // namespace racetest

namespace racetest {
namespace {

// The automatic pick-up: a car left on its side or roof, or run off the road, is put back on its
// wheels at the last respawn point after a few seconds of game time; an upright car on the road
// is left alone, and a paused race picks nothing up.
TEST_F(Respawn, AnUpsetOrStrayedCarIsPutBackOnItsWheels) {
    struct Case {
        const char* label;
        Vec3 euler;
        Vec3 at;
        bool paused;
        double seconds;        // until the pick-up, or -1 for never
        float upsetAngle = 0;  // set once the race has been watched a frame (0: left as it is)
    } cases[] = {
        {"on its roof", {0, 0, 180}, {0, 1, 10}, false, 2.0},
        {"on its side", {0, 30, 90}, {0, 1, 10}, false, 2.0},
        {"upright on the road", {0, 20, 0}, {3, 1, 10}, false, -1},
        {"off the road", {0, 0, 0}, {40, 1, 10}, false, 1.0},
        {"on its roof while paused", {0, 0, 180}, {0, 1, 10}, true, -1},
        {"leaning 70 degrees, the angle raised to 80 mid-race", {0, 0, 70}, {0, 1, 10}, false, -1, 80},
        {"leaning 50 degrees, the angle lowered to 40 mid-race", {0, 0, 50}, {0, 1, 10}, false, 2.0, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        options.edit = [prev = options.edit](RaceParts& p) {
            if (prev) prev(p);
            // The active path set's centre line: a straight road along +Z.
            Node* set = p.waypoints->GetChild(0);
            Node* lane = set->CreateChild("CentreLane");
            auto* line = lane->AddComponent<FollowerPath>();
            line->closed = false;
            for (int i = 0; i < 4; ++i)
                lane->CreateChild("W" + std::to_string(i))->SetLocalPosition({0, 0, 40.0f * i});
        };
        LoadRace();
        Frames(1);
        parts.bodies[0]->constraints = kFreezeAll;
        parts.controls->SetEnabled(true);
        Node* zone = PassZone({0, 1, 60}, 0);
        pp.car->SetPositionAndRotation(c.at, math::FromEuler(c.euler));
        if (c.paused) engine->SetTimeScale(0);
        if (c.upsetAngle > 0) {
            Frames(1);
            parts.manager->upsetAngle = c.upsetAngle;
        }
        const double start = engine->time();
        double picked = -1;
        for (int i = 0; i < 4 * 60 && picked < 0; ++i) {
            Frames(1);
            if (glm::distance(pp.car->position(), zone->position() + Vec3(0, 3, 0)) < 1e-3f)
                picked = engine->time() - start;
        }
        if (c.seconds < 0) {
            EXPECT_LT(picked, 0) << "picked up after " << picked << " s";
        } else {
            ASSERT_GE(picked, 0) << "never picked up";
            EXPECT_NEAR(picked, c.seconds, 0.12);  // the road is looked at ten times a second
            EXPECT_GT(pp.car->up().y, 0.99f);
        }
        TearDown();
    }
}

}  // namespace
}  // namespace racetest
