// The parking outcome on the shipped scene: one outcome per attempt, what each pays, where Next
// and Replay lead, stale indexes, the gear buttons through the vehicle package's hook, and hits.
#include <fstream>
#include <sstream>
#include <vector>

#include "app/runtime.h"
#include "parking/parking_fixture.h"
#include "platform/audio/audio_source.h"
#include "platform/content/content.h"
#include "platform/core/log.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_renderer.h"
#include "platform/vehicle/chase_camera.h"
#include "platform/vehicle/vehicle_controller.h"

namespace parkingtest {
namespace {

// The first call settles the attempt. The second Win must not pay again or move on another level,
// and the three hits after it, enough to lose a running attempt, change only the counter.
TEST_F(ParkingTest, AWinPaysOnceUnlocksTheNextLevelAndLaterHitsOnlyCount) {
    ASSERT_TRUE(OpenParking(0));
    EXPECT_EQ(Hits(), "0/3");
    // The wallet is a stored total, so payments are measured as differences from this value.
    const int before = Wallet();
    manager->Win();
    manager->Win();  // the spot entered a second time
    EXPECT_EQ(Title(), "LEVEL WIN");
    EXPECT_TRUE(PanelShown());
    EXPECT_TRUE(NextShown());
    // The win itself moves the selection on to the next level, before Next is pressed.
    EXPECT_EQ(MyGlobalValues::selectedMap, 1);
    EXPECT_EQ(SettingsStore::Current().GetInt(Keys::ParkingLevelUnlock(1)), 1);
    const int paid = Wallet() - before;
    EXPECT_GE(paid, 75);
    EXPECT_LE(paid, 129);
    EXPECT_FLOAT_EQ(Time::timeScale(), ParkingGameManager::kWinTimeScale);

    for (int i = 0; i < 3; ++i) manager->Fail();
    EXPECT_EQ(Hits(), "3/3");
    EXPECT_EQ(Title(), "LEVEL WIN");
    EXPECT_EQ(Wallet() - before, paid);
    EXPECT_EQ(manager->outcome(), ParkingGameManager::Outcome::Won);
}

TEST_F(ParkingTest, TheThirdHitLosesOncePaysOnceAndNoWinFollows) {
    ASSERT_TRUE(OpenParking(2));
    const int before = Wallet();
    manager->Fail();
    manager->Fail();
    EXPECT_EQ(Hits(), "2/3");
    EXPECT_FALSE(PanelShown());
    manager->Fail();
    EXPECT_EQ(Title(), "TRY AGAIN");
    EXPECT_TRUE(PanelShown());
    EXPECT_FALSE(NextShown());
    const int paid = Wallet() - before;
    EXPECT_GE(paid, 10);
    EXPECT_LE(paid, 24);
    // A fourth hit still shows on the counter, past its limit of three, but the loss is already
    // settled and pays nothing more.
    manager->Fail();
    EXPECT_EQ(Hits(), "4/3");
    EXPECT_EQ(Wallet() - before, paid);
    manager->Win();  // the car rolls into the spot after losing
    EXPECT_EQ(Title(), "TRY AGAIN");
    // Neither the selection nor the unlock of level 3 moves, because the late Win is ignored once
    // the attempt is lost.
    EXPECT_EQ(MyGlobalValues::selectedMap, 2);
    EXPECT_EQ(SettingsStore::Current().GetInt(Keys::ParkingLevelUnlock(3)), 0);
    EXPECT_EQ(Wallet() - before, paid);
}

TEST_F(ParkingTest, TheLossRunsItsActionListOnce) {
    ASSERT_TRUE(OpenParking(0));
    Node* offer = engine->FindByPath("/Env")->CreateChild("Offer");
    offer->SetActive(false);
    // The action is plain data: a node path, the name of a call and its argument. Running it makes
    // the hidden node active, which is how the test sees that the list ran.
    Action show;
    show.target = "/Env/Offer";
    show.call = "SetActive";
    show.arg = true;
    manager->onFailActions.actions.push_back(show);
    manager->Fail();
    manager->Fail();
    EXPECT_FALSE(offer->activeSelf());
    manager->Fail();
    EXPECT_TRUE(offer->activeSelf());
    // Hidden again so that a second run of the list on the fourth hit would show.
    offer->SetActive(false);
    manager->Fail();
    EXPECT_FALSE(offer->activeSelf());
}

TEST_F(ParkingTest, TheLastLevelDoesNotAdvanceAndNextLeadsToTheLevelList) {
    ASSERT_TRUE(OpenParking(9));
    ASSERT_EQ(manager->totalLvlsCount, 10);
    // Level 9 is the last of ten, so there is no level 10 to select or unlock.
    manager->Win();
    EXPECT_EQ(MyGlobalValues::selectedMap, 9);
    EXPECT_EQ(SettingsStore::Current().GetInt(Keys::ParkingLevelUnlock(10)), 0);
    manager->Next();
    engine->RunFor(1.0, kFrame);
    EXPECT_EQ(engine->activeSceneName(), "LevelSelection") << "Next after the last level goes to the level list";
}

TEST_F(ParkingTest, NextPlaysTheFollowingLevelAndReplayTheSameOne) {
    ASSERT_TRUE(OpenParking(0));
    manager->Win();
    manager->Next();
    // The old manager is passed in so that the wait ends only when the reloaded scene has its own
    // manager and car. Without it, the scene just left could pass for the new one.
    ASSERT_TRUE(WaitForParking(manager));
    EXPECT_EQ(manager->currentLevel(), 1);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);

    manager->Win();
    EXPECT_EQ(MyGlobalValues::selectedMap, 2);
    // The win has already moved selectedMap to 2, so Replay has to go back to the manager's own
    // level, 1, and not to the selection.
    manager->Replay();
    ASSERT_TRUE(WaitForParking(manager));
    EXPECT_EQ(manager->currentLevel(), 1) << "replay after a win is of the level just won";
    EXPECT_EQ(Hits(), "0/3");
}

// Level and car are checked separately: level 10 with car 2 falls back to level 0 but keeps car 2,
// and level 4 with car 5 keeps the level but takes car 0. A bad index never quits the game.
TEST_F(ParkingTest, StaleIndexesFallBackToTheFirstLevelAndCar) {
    struct Case {
        int level, car, wantLevel, wantCar;
    };
    for (Case c :
         std::vector<Case>{{-1, 0, 0, 0}, {10, 2, 0, 2}, {99, -3, 0, 0}, {4, 5, 4, 0}, {3, 77, 3, 0}}) {
        LogCapture log;
        ASSERT_TRUE(OpenParking(c.level, c.car)) << c.level << "/" << c.car;
        EXPECT_EQ(manager->currentLevel(), c.wantLevel);
        EXPECT_EQ(manager->player.get(), At("/players")->GetChild(c.wantCar));
        // The warning is expected exactly when one of the two indexes was replaced.
        EXPECT_EQ(log.Contains("outside"), c.level != c.wantLevel || c.car != c.wantCar);
        EXPECT_FALSE(Application::quitRequested());
    }
}

// The gear buttons act through the vehicle package's global direction: throttle backs the car up
// in reverse and drives it on in drive.
TEST_F(ParkingTest, TheGearsTurnTheThrottleIntoDriveOrReverse) {
    ASSERT_TRUE(OpenParking(0));
    VehicleController* vc = manager->playerController.get();
    ASSERT_NE(vc, nullptr);
    vc->externalInput = true;
    vc->throttleInput = 0.3f;
    // The throttle stays positive in both gears. Only the gear decides the sign of the forward
    // speed.
    manager->GearManager(-1);
    engine->RunFor(1.0, kFrame);
    EXPECT_LT(vc->forwardSpeed(), -2.0f);
    auto* chase = engine->FindComponent<ChaseCamera>();
    ASSERT_NE(chase, nullptr);
    EXPECT_FLOAT_EQ(chase->yawAngle, manager->reverseViewYaw) << "backing up, the view looks the way back";
    EXPECT_EQ(Text("/ParkingUI/HUDCanvas/GearText"), "R");
    // The car is still rolling backwards, so it is braked for a second before drive is chosen.
    // Otherwise the next second of throttle would first have to cancel the reverse speed.
    vc->throttleInput = 0;
    vc->brakeInput = 1;
    engine->RunFor(1.0, kFrame);
    vc->brakeInput = 0;
    vc->throttleInput = 0.3f;
    manager->GearManager(1);
    engine->RunFor(1.0, kFrame);
    EXPECT_GT(vc->forwardSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(chase->yawAngle, 0.0f);
    EXPECT_EQ(Text("/ParkingUI/HUDCanvas/GearText"), "D");
}

TEST_F(ParkingTest, TheFenceCountsAsAHitTheFloorNever) {
    ASSERT_TRUE(OpenParking(0));
    // Two seconds at rest come first, so that the hit counted later can only come from the drive
    // into the fence.
    engine->RunFor(2.0, kFrame);
    EXPECT_EQ(Player()->hits(), 0) << "a car at rest on the floor";
    VehicleController* vc = manager->playerController.get();
    vc->externalInput = true;
    vc->throttleInput = 0.4f;
    manager->GearManager(-1);  // back into the fence behind the start
    // A negative result means that 600 frames passed without a hit.
    ASSERT_GE(RunUntil([this] { return Player()->hits() > 0; }, 600), 0);
    EXPECT_EQ(Hits(), "1/3");
}

}  // namespace
}  // namespace parkingtest

namespace parkingtest {
namespace {

// What counts as a hit: anything solid but the ground layers, the car itself and its own parts;
// trigger volumes never.
TEST_F(ParkingTest, OnlySolidObstaclesCountAsHits) {
    ASSERT_TRUE(OpenParking(0));
    Node* car = manager->player.get();
    Node* env = At("/Env");
    struct Case {
        const char* what;
        Node* parent;
        int layer;
        bool trigger;
        bool hit;
    };
    // A mask with one bit set, for the ground layer. A solid box on layer 10 is outside it and
    // still counts.
    const LayerMask ground = 1u << MyParkingPlayer::kGroundLayer;
    // Each row that is no hit differs from the plain wall in one respect: its layer, its trigger
    // flag or its parent. The last row is as solid as the wall and on the same layer, so only
    // being under the car spares it.
    for (const Case& c : std::vector<Case>{{"a wall", env, 0, false, true},
                                           {"a wall on another layer", env, 10, false, true},
                                           {"the floor", env, MyParkingPlayer::kGroundLayer, false, false},
                                           {"a trigger volume", env, 0, true, false},
                                           {"the car's own part", car, 0, false, false}}) {
        Node* n = c.parent->CreateChild(c.what);
        n->SetLayer(c.layer);
        auto* box = n->AddComponent<BoxCollider>();
        box->isTrigger = c.trigger;
        EXPECT_EQ(MyParkingPlayer::IsObstacle(car, *box, ground), c.hit) << c.what;
    }
    // The loop covered a child of the car; this is a collider on the car's own node.
    auto* own = car->GetComponent<Collider>();
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(MyParkingPlayer::IsObstacle(car, *own, ground));
}

// A car thrown on its roof lands on the floor: the chassis touches the ground, which is no hit.
TEST_F(ParkingTest, TheChassisOnTheFloorIsNoHit) {
    ASSERT_TRUE(OpenParking(0));
    Node* car = manager->player.get();
    // Half a turn about z puts the roof down, 2 units up, so the body and not the wheels meets the
    // floor.
    car->SetPositionAndRotation(Vec3(0, 2.0f, 0), math::FromEuler(Vec3(0, 0, 180)));
    engine->RunFor(3.0, kFrame);
    // Without this check, a car that never came down would also pass with no hits.
    EXPECT_LT(car->position().y, 1.5f) << "the car came down on the floor";
    EXPECT_EQ(Player()->hits(), 0);
    EXPECT_EQ(Hits(), "0/3");
}

// The parking cars are the race's roster: the same cars in the same order, bodies and tuning.
TEST_F(ParkingTest, TheParkingCarsAreTheRacesCars) {
    ASSERT_TRUE(OpenParking(0));
    // The race scene is built from its file into this list, beside the parking scene that is
    // loaded, so that both rosters exist at once. The list owns the race's nodes, and raceCars is
    // valid only as long as it lives.
    std::vector<std::unique_ptr<Node>> race;
    std::string error;
    BuildOptions o;
    o.library = engine->FindSystem<ContentSystem>();
    std::ifstream in(velmor::ContentRoot(velmor::AppOptions{}) + "/scenes/Racing.json");
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_TRUE(BuildScene(text.str(), "scenes/Racing.json", race, error, o)) << error;
    Node* raceCars = nullptr;
    for (auto& r : race)
        if (r->name() == "cars") raceCars = r.get();
    ASSERT_NE(raceCars, nullptr);
    Node* cars = At("/players");
    ASSERT_EQ(cars->childCount(), raceCars->childCount());
    // Compared index by index because the parking scene picks its car by its place under the
    // players node. A car moved in one list alone would change what a stored choice means.
    for (int i = 0; i < cars->childCount(); ++i) {
        Node* a = cars->GetChild(i);
        Node* b = raceCars->GetChild(i);
        EXPECT_EQ(a->name(), b->name());
        auto* va = a->GetComponent<VehicleController>();
        auto* vb = b->GetComponent<VehicleController>();
        ASSERT_TRUE(va && vb) << a->name();
        EXPECT_EQ(va->engineTorque, vb->engineTorque) << a->name();
        EXPECT_EQ(va->steerAngle, vb->steerAngle) << a->name();
        EXPECT_EQ(va->tyreGrip, vb->tyreGrip) << a->name();
        EXPECT_EQ(a->GetComponent<RigidBody>()->mass, b->GetComponent<RigidBody>()->mass) << a->name();
        Node* bodyA = a->Find("Body");
        Node* bodyB = b->Find("Body");
        ASSERT_TRUE(bodyA && bodyB) << a->name();
        // Equal counts are required before the loop, which uses one index for both bodies.
        ASSERT_EQ(bodyA->childCount(), bodyB->childCount()) << a->name();
        for (int k = 0; k < bodyA->childCount(); ++k) {
            auto* ma = bodyA->GetChild(k)->GetComponent<MeshRenderer>();
            auto* mb = bodyB->GetChild(k)->GetComponent<MeshRenderer>();
            ASSERT_TRUE(ma && mb) << a->name();
            EXPECT_EQ(ma->color, mb->color) << a->name() << " " << bodyA->GetChild(k)->name();
        }
        // Asked of the parking cars only: it is the component that counts their hits.
        EXPECT_NE(a->GetComponent<MyParkingPlayer>(), nullptr) << a->name();
    }
}

}  // namespace
}  // namespace parkingtest

namespace parkingtest {
namespace {

TEST_F(ParkingTest, TheCarsSoundsAreSilencedAMomentAfterTheStart) {
    ASSERT_TRUE(OpenParking(1, 3));
    Node* container = manager->player->Find(VehicleController::kAudioContainerName);
    ASSERT_NE(container, nullptr);
    // With no sources at all, the last check would compare zero with zero and pass.
    ASSERT_GT(container->childCount(), 0);
    // Counts the children whose source is muted. A child without an AudioSource adds nothing, so a
    // total equal to the child count also means that each child has one.
    auto muted = [container] {
        int n = 0;
        for (int i = 0; i < container->childCount(); ++i)
            if (auto* s = container->GetChild(i)->GetComponent<AudioSource>()) n += s->mute ? 1 : 0;
        return n;
    };
    // Read before any more time runs, which shows that the muting comes after the car is placed
    // and not along with it. Half a second later every source is muted.
    EXPECT_EQ(muted(), 0);
    engine->RunFor(0.5, kFrame);
    EXPECT_EQ(muted(), container->childCount());
}

}  // namespace
}  // namespace parkingtest
