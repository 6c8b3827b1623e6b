// The player car while driving: contacts with walls, computer cars and the ground, the drift
// zones and drift buttons, the face-forward correction and the steer angle at speed.
#include "platform/tween/tween.h"
#include "player_fixture.h"

namespace racetest {
namespace {

using PlayerContacts = PlayerTest;

// Each case builds its own race, touches one obstacle and checks two separate outcomes: the turn
// to the respawn zone's heading, seen at once, and the respawn, seen after 2 s. The rock shows
// that the first can happen without the second.
TEST_F(PlayerContacts, WhatWasTouchedDecidesHitReportAndReorientation) {
    struct Case {
        const char* name;
        bool reported;  // a hit: 2 s later the stopped car is respawned
        bool reoriented;
    } cases[] = {
        {"wall", true, true},
        {"computer car", true, true},
        {"untagged obstacle", false, true},
        {"top-level terrain", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* button = nullptr;
        // The lambda runs inside LoadRace, so button is still null here and is filled before it is
        // first used.
        FreshPlayer([&](RaceParts& p) {
            button = p.root->CreateChild("RespawnBtn");
            p.manager->respawnBtnTrans = button;
        });
        LoadRace();
        Frames(1);
        // A contact turns the car to the heading of the last respawn zone, so one has to be
        // entered before the touch. Its 60 degrees set a turned car apart from one left at 0.
        Node* zone = Zone("RespawnZone", "Respawn", {0, 0, 200});
        zone->SetEulerAngles({0, 60, 0});
        Enter(zone);

        Node* other = nullptr;
        const std::string name = c.name;
        if (name == "wall") {
            other = pp.track->CreateChild("Wall");
            other->SetTag("Walls");
        } else if (name == "computer car") {
            // The tag sits on the parent and the collider on the child, so the car has to look
            // above the touched node to recognise a computer car.
            Node* ai = pp.track->CreateChild("AICar");
            ai->SetTag("AI");
            other = ai->CreateChild("Shell");
        } else if (name == "untagged obstacle") {
            other = pp.track->CreateChild("Rock");
        } else {
            // Unlike the rock, the terrain has no parent node; the other obstacles hang under the
            // track.
            other = engine->CreateNode("Terrain");
        }
        // Far from the car, so the physics world reports no contact of its own and Touch delivers
        // the only one.
        other->SetPosition({300, 0, 300});
        other->AddComponent<BoxCollider>();

        HoldGameTime();  // the car's speed stays 0 and nothing moves it but the race code
        const Vec3 before = pp.car->position();
        pp.car->SetEulerAngles({0, 0, 0});
        Touch(other, {1, 2, 3});
        EXPECT_TRUE(pp.player->_collOnce);
        EXPECT_EQ(parts.bodies[0]->constraints, kFreezeRotationX | kFreezeRotationZ);
        EXPECT_GT(Tweens::CountOn(button), 0);  // the respawn hint pulses at every contact
        EXPECT_NEAR(Degrees(pp.car->rotation(), zone->rotation()), c.reoriented ? 0.0f : 60.0f, 0.01f);

        // Game time is held, so a respawn within these 2.1 s shows that the two-second wait runs
        // on real time.
        RunFor(2.1);
        if (c.reported)
            EXPECT_NEAR(glm::distance(pp.car->position(), zone->position() + Vec3(0, 3, 0)), 0.0f, 1e-4f);
        else
            EXPECT_NEAR(glm::distance(pp.car->position(), before), 0.0f, 1e-4f);
        // Called by hand to end this case's race before the next one is built. GoogleTest calls it
        // again after the test body, so TearDown has to bear a repeated call.
        TearDown();
    }
}

TEST_F(PlayerContacts, LeavingAWallPushesTheCarForwardAt70) {
    LoadRace();
    Frames(1);
    HoldGameTime();
    Node* wall = pp.track->CreateChild("Wall");
    wall->SetTag("Walls");
    wall->SetPosition({300, 0, 300});
    wall->AddComponent<BoxCollider>();
    pp.car->SetEulerAngles({0, 90, 0});  // heading +X

    // No respawn zone has been entered, so the touch does not turn the car and it still heads
    // along +X when it leaves.
    Touch(wall);
    // Set after the touch and pointing away from the heading, so the 70 along +X can only come
    // from the end of the contact.
    parts.bodies[0]->SetVelocity({-3, 0, 1});
    Leave(wall);
    EXPECT_FALSE(pp.player->_collOnce);
    EXPECT_EQ(parts.bodies[0]->constraints, kFreezeNone);
    EXPECT_NEAR(glm::distance(parts.bodies[0]->velocity(), Vec3(70, 0, 0)), 0.0f, 1e-3f);
}

TEST_F(PlayerContacts, LeavingAComputerCarTakesItsHeadingLevel) {
    LoadRace();
    Frames(1);
    HoldGameTime();
    Node* ai = pp.track->CreateChild("AICar");
    ai->SetTag("AI");
    ai->SetPosition({300, 0, 300});
    // The computer car is pitched by 10 and rolled by 5, the player's car by 4 and -7. The
    // expected (0, 135, 0) shows that only the yaw is taken over and the player's own tilt is
    // cleared.
    ai->SetEulerAngles({10, 135, 5});
    ai->AddComponent<RigidBody>()->isKinematic = true;
    Node* shell = ai->CreateChild("Shell");
    shell->AddComponent<BoxCollider>();
    pp.car->SetEulerAngles({4, 20, -7});

    Touch(shell);
    Leave(shell);
    EXPECT_NEAR(Degrees(pp.car->rotation(), math::FromEuler(0, 135, 0)), 0.0f, 0.01f);
}

// The tweens on the respawn button serve as a counter: each contact that is accepted adds one
// pulse, an ignored one adds none.
TEST_F(PlayerContacts, OneContactAtATimeAndNoneAfterTheRace) {
    Node* button = nullptr;
    FreshPlayer([&](RaceParts& p) {
        button = p.root->CreateChild("RespawnBtn");
        p.manager->respawnBtnTrans = button;
    });
    LoadRace();
    Frames(1);
    HoldGameTime();
    Node* wall = pp.track->CreateChild("Wall");
    wall->SetTag("Walls");
    wall->SetPosition({300, 0, 300});
    wall->AddComponent<BoxCollider>();
    Node* rock = pp.track->CreateChild("Rock");
    rock->SetPosition({320, 0, 300});
    rock->AddComponent<BoxCollider>();

    Touch(wall);
    Touch(rock);  // the first contact has not ended: ignored
    EXPECT_EQ(Tweens::CountOn(button), 1);
    // Ending the first contact clears _collOnce, which lets the rock count now.
    Leave(wall);
    Touch(rock);
    EXPECT_EQ(Tweens::CountOn(button), 2);
    Leave(rock);

    MyGlobalValues::isRaceFinish = true;
    parts.bodies[0]->SetVelocity({0, 0, 5});
    Touch(wall);
    EXPECT_FALSE(pp.player->_collOnce);
    EXPECT_EQ(Tweens::CountOn(button), 2);
    // Set by hand because the ignored touch left it false. Only from true can the test see that
    // Leave does nothing after the race; the speed staying at 5 instead of 70 shows the same.
    pp.player->_collOnce = true;
    Leave(wall);
    EXPECT_TRUE(pp.player->_collOnce);
    EXPECT_NEAR(glm::distance(parts.bodies[0]->velocity(), Vec3(0, 0, 5)), 0.0f, 1e-3f);
}

using PlayerSteering = PlayerTest;

TEST_F(PlayerSteering, HighSpeedSteerAngleSwitchesJustAbove100Kmh) {
    LoadRace();
    Frames(1);
    HoldGameTime();  // no physics step changes the speed
    VehicleController* car = parts.controllers[0];
    struct Case {
        float speed, want;
    } cases[] = {{0, 5}, {99.9f, 5}, {100, 5}, {100.1f, 20}, {180, 20}, {99, 5}};
    for (const Case& c : cases) {
        SetCarSpeed(c.speed);
        // The vehicle takes its speed from the body once a frame, so the new speed has no effect
        // on the angle before this.
        Frames(1);
        EXPECT_FLOAT_EQ(car->highSpeedSteerAngle, c.want) << "at " << c.speed << " km/h";
    }
}

// The target is the zone's yaw minus 5 times the side: with the zone at 40, side -1 gives 45 and
// side 1 gives 35. The car's own yaw, reset to 0, plays no part in it.
TEST_F(PlayerSteering, FaceForwardTurnsFiveDegreesAwayFromTheObstacleAtMostEveryDelay) {
    struct Case {
        int side;
        float wantYaw;
    } cases[] = {{-1, 45}, {1, 35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        FreshPlayer();
        LoadRace();
        RunFor(0.2);  // past the first delay of game time
        pp.car->SetEulerAngles({0, 0, 0});
        pp.player->MakePlayerFaceForward(0.1f, c.side);
        Frames(10);
        EXPECT_NEAR(pp.car->eulerAngles().y, 0.0f, 1e-3f);  // no respawn zone passed yet

        Node* zone = Zone("RespawnZone", "Respawn");
        zone->SetEulerAngles({0, 40, 0});
        Enter(zone);
        // From here the delay cannot run out, because it is measured in game time, while the turn
        // still finishes because it runs on real time.
        HoldGameTime();
        pp.player->MakePlayerFaceForward(0.1f, c.side);
        EXPECT_FLOAT_EQ(pp.player->lastCollTime, static_cast<float>(engine->time()));
        RunFor(0.12);  // the turn takes 0.1 s of real time
        EXPECT_NEAR(pp.car->eulerAngles().y, c.wantYaw, 0.01f);

        // Back to 0, so that a refused call shows as a yaw that stays there rather than one that
        // was already right.
        pp.car->SetEulerAngles({0, 0, 0});
        pp.player->MakePlayerFaceForward(0.1f, c.side);  // game time stood still: too soon
        RunFor(0.12);
        EXPECT_NEAR(pp.car->eulerAngles().y, 0.0f, 1e-3f);

        engine->SetTimeScale(1);
        // 0.11 s of game time is just more than the 0.1 s delay, so the next call is accepted
        // again.
        RunFor(0.11);
        pp.player->MakePlayerFaceForward(0.1f, c.side);
        RunFor(0.12);
        EXPECT_NEAR(pp.car->eulerAngles().y, c.wantYaw, 0.01f);
        TearDown();
    }
}

using PlayerDrift = PlayerTest;

// Order matters: the first child's name gives the waypoint to start from, the second child's name
// the drift factor. An empty name adds no child.
Node* DriftMarker(Node* zone, const std::string& first, const std::string& second) {
    if (!first.empty()) zone->CreateChild(first);
    if (!second.empty()) zone->CreateChild(second);
    return zone;
}

TEST_F(PlayerDrift, EnteringFollowsTheDriftPathAndTurnsTheBody) {
    LoadRace();
    Frames(1);
    HoldGameTime();
    RigidBody* body = parts.bodies[0];
    body->constraints = kFreezeNone;
    // The follower takes over the car's speed at the moment of entry, so this 12 comes back as its
    // speed below.
    body->SetVelocity({0, 0, 12});
    Node* enter = DriftMarker(Zone("RespawnZone", "EnterDriftZone"), "2", "-1");

    Enter(enter);
    EXPECT_TRUE(pp.player->isDriftZone);
    EXPECT_EQ(pp.player->lastSpawnPointTrans.get(), enter);  // still a respawn point
    EXPECT_EQ(pp.follower->startWaypoint, 2);
    EXPECT_TRUE(pp.follower->enabled());
    EXPECT_TRUE(pp.follower->isMoving());
    EXPECT_NEAR(pp.follower->speed, 12.0f, 1e-3f);
    EXPECT_EQ(pp.player->playerDriftFactor, -1);

    Frames(1);
    EXPECT_EQ(body->constraints, kFreezeRotationZ);
    // The factor -1 aims at a yaw of -30, and each frame covers a tenth of what is left: 3 degrees
    // in the first frame, 27 to go. After 200 frames the rest is far below the tolerance. Held
    // game time does not stop it, as the step goes by frames.
    EXPECT_NEAR(Degrees(pp.body->localRotation(), math::Identity()), 3.0f, 0.05f);  // 0.1 of the way
    Frames(200);
    EXPECT_NEAR(Degrees(pp.body->localRotation(), math::FromEuler(0, -30, 0)), 0.0f, 0.01f);
    EXPECT_TRUE(pp.follower->joinFromCurrentPosition);

    // The drift buttons: the skid sounds only while a direction is held in the zone.
    pp.player->PlayerDriftFactor(1);
    EXPECT_TRUE(pp.skid->IsPlaying());
    EXPECT_TRUE(pp.player->isDriftBtnsPressed);
    Frames(200);
    EXPECT_NEAR(Degrees(pp.body->localRotation(), math::FromEuler(0, 30, 0)), 0.0f, 0.01f);
    pp.player->PlayerDriftFactor(0);
    EXPECT_FALSE(pp.skid->IsPlaying());
}

TEST_F(PlayerDrift, LeavingStopsTheFollowerTurnsToTheMarkerAndFreesTheBody) {
    LoadRace();
    Frames(1);
    HoldGameTime();
    RigidBody* body = parts.bodies[0];
    body->constraints = kFreezeNone;
    Enter(DriftMarker(Zone("RespawnZone", "EnterDriftZone"), "1", "1"));
    // Holding a direction starts the skid sound and turns the body, so leaving the zone has
    // something to stop and to undo.
    pp.player->PlayerDriftFactor(1);
    Frames(100);
    ASSERT_TRUE(pp.skid->IsPlaying());
    // Starting at 0 puts the car exactly 80 degrees from the exit marker, the figure the turn is
    // measured against.
    pp.car->SetEulerAngles({0, 0, 0});

    Node* exit = Zone("RespawnZone", "ExitDriftZone");
    exit->SetEulerAngles({0, 80, 0});
    Enter(exit);
    EXPECT_FALSE(pp.player->isDriftZone);
    EXPECT_FALSE(pp.follower->isMoving());
    EXPECT_FALSE(pp.follower->enabled());
    EXPECT_EQ(pp.player->playerDriftFactor, 0);
    EXPECT_FALSE(pp.skid->IsPlaying());

    RunFor(0.2);  // real time: the turn and the release run while game time stands still
    EXPECT_EQ(body->constraints, kFreezeRotationZ);
    // The turn takes 0.5 s, so after 0.2 s three fifths of it remain: 80 * 0.3 / 0.5 = 48 degrees.
    // The 3 degrees of tolerance allow for whole frames.
    EXPECT_NEAR(Degrees(pp.car->rotation(), exit->rotation()), 80.0f * 0.3f / 0.5f, 3.0f);
    // The body is still held at 0.2 s and free at 0.3 s, so the release comes before the turn has
    // ended.
    RunFor(0.1);
    EXPECT_EQ(body->constraints, kFreezeNone);
    RunFor(0.25);
    EXPECT_NEAR(Degrees(pp.car->rotation(), exit->rotation()), 0.0f, 0.01f);
    Frames(300);  // outside the zone the body turns back straight
    EXPECT_NEAR(Degrees(pp.body->localRotation(), math::Identity()), 0.0f, 0.01f);
}

// The marker is read in order: waypoint, follower start, factor. A bad first name leaves the
// follower off and the second name unread, as with 'A' and '1'. A bad second name leaves the
// follower running and the factor as it was. Spaces and a plus sign are accepted.
TEST_F(PlayerDrift, AMarkerChildThatIsNoWholeNumberStopsTheSetUpThere) {
    struct Case {
        const char* first;
        const char* second;
        bool following;
        int wantFactor;  // 7 = unchanged from before the marker
    } cases[] = {
        {"3", "1", true, 1},    {" +3 ", "-2", true, -2}, {"A", "1", false, 7},
        {"3", "left", true, 7}, {"3", "", true, 7},       {"2.5", "1", false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.first + "' '" + c.second + "'");
        FreshPlayer();
        LoadRace();
        Frames(1);
        HoldGameTime();
        // None of the names would set 7, so finding it afterwards means the factor was not
        // written.
        pp.player->playerDriftFactor = 7;
        // Capturing starts after the race has loaded, so only warnings from entering the marker
        // are counted.
        LogCapture log;
        Enter(DriftMarker(Zone("RespawnZone", "EnterDriftZone"), c.first, c.second));
        EXPECT_TRUE(pp.player->isDriftZone);
        EXPECT_EQ(pp.follower->isMoving(), c.following);
        EXPECT_EQ(pp.follower->enabled(), c.following);
        if (c.following) {
            EXPECT_EQ(pp.follower->startWaypoint, 3);
        }
        EXPECT_EQ(pp.player->playerDriftFactor, c.wantFactor);
        EXPECT_EQ(log.Count("Warning"), c.wantFactor == 7 ? 1u : 0u);
        TearDown();
    }
}

TEST_F(PlayerDrift, DriftButtonsOutsideAZoneOnlyStoreTheFactor) {
    LoadRace();
    Frames(1);
    HoldGameTime();
    pp.player->PlayerDriftFactor(-1);
    EXPECT_EQ(pp.player->playerDriftFactor, -1);
    EXPECT_FALSE(pp.skid->IsPlaying());
    // Inside a zone 100 frames would bring the body close to -30 degrees, so staying straight
    // shows that the stored factor is not applied here.
    Frames(100);  // the body stays straight outside a zone
    EXPECT_NEAR(Degrees(pp.body->localRotation(), math::Identity()), 0.0f, 0.01f);
}

}  // namespace
}  // namespace racetest
