// The race manager's driving extras: steering scheme and camera yaw, the side rays and the
// steering-button lock, the read-out and arrows, the control cluster, brake and time scale,
// pause, scene changes, the car tuning, the music and the car sounds.
#include "ads/AdNetworkManager.h"
#include "ads/PkgManager.h"
#include "frontend/MyLoading.h"
#include "frontend/MySettingsManager.h"
#include "opponents/AICarsManager.h"
#include "platform/core/assets.h"
#include "platform/input/input_feed.h"
#include "platform/render/render_data.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_image.h"
#include "platform/vehicle/mobile_control_panel.h"
#include "player_fixture.h"
#include "race/RaysCollisionManager.h"
#include "state/StoredKeys.h"

namespace racetest {
namespace {

// The rays' mask is built by shifting 1 by this number, so bit 8 is set and other layers are not
// hit.
constexpr int kObstacleLayer = 8;

class Controls : public PlayerTest {
protected:
    MobileControlPanel* panel = nullptr;
    UiImage* leftBtn = nullptr;
    UiImage* rightBtn = nullptr;
    RaysCollisionManager* rays = nullptr;
    UiText* readOut = nullptr;

    void SetUp() override {
        PlayerTest::SetUp();
        Dress();
    }
    // The callback keeps its own copy of more, so it stays valid after Dress returns. Pointers the
    // tests use, such as panel and rays, are filled in when it runs.
    void Dress(std::function<void(RaceParts&)> more = {}) {
        DressPlayer([this, more](RaceParts& p) {
            Node* ui = p.root->Find("UI");
            panel = ui->CreateChild("MobileControls")->AddComponent<MobileControlPanel>();
            p.manager->mobileControls = panel;
            leftBtn = ui->CreateChild("Left")->AddComponent<UiImage>();
            rightBtn = ui->CreateChild("Right")->AddComponent<UiImage>();
            p.manager->leftRightBtnImgs = {leftBtn, rightBtn};
            readOut = ui->CreateChild("Speed")->AddComponent<UiText>();
            p.manager->lvlText = readOut;

            // A yaw of -90 turns the ray point's forward axis to the car's left and +90 to its
            // right. Each ray starts 1.5 m out and is 10 m long, so it reaches 11.5 m from the
            // car's centre.
            Node* left = pp.car->CreateChild("LeftRay");
            left->SetLocalPosition({-1.5f, 0.5f, 0});
            left->SetLocalEulerAngles({0, -90, 0});
            Node* right = pp.car->CreateChild("RightRay");
            right->SetLocalPosition({1.5f, 0.5f, 0});
            right->SetLocalEulerAngles({0, 90, 0});
            rays = pp.car->AddComponent<RaysCollisionManager>();
            rays->myPlayer = pp.player;
            rays->leftRayPoint = left;
            rays->rightRayPoint = right;
            rays->rayLength = 10;
            rays->collisionDetectLayers = 1u << kObstacleLayer;
            // Runs last, so a test can add to or replace anything set above.
            if (more) more(p);
        });
    }
    // For tests that need different dressing from what SetUp gave, and for tables that need a new
    // run per case. Call it before LoadRace.
    void FreshControls(std::function<void(RaceParts&)> more = {}) {
        Fresh();
        Dress(std::move(more));
    }
};

TEST_F(Controls, ChoosingTiltStoresZeroAndTheCameraYawFollowsOneAndAHalfTimesTheTilt) {
    LoadRace();
    Frames(1);
    parts.manager->SwitchCarCtrl(true);
    // The stored value is the reverse of what the key's name suggests: tilt is 0 and touch is 1.
    // The key's presence is checked too, so that a 0 counts only if it was really written.
    EXPECT_TRUE(SettingsStore::Current().HasKey(Keys::isTiltCtrl));
    EXPECT_EQ(SettingsStore::Current().GetInt(Keys::isTiltCtrl), 0);
    EXPECT_EQ(VehicleController::controlScheme(), ControlScheme::Gyro);

    InputFeed::SetTilt({0.2f, 0, 0});
    parts.manager->TouchCtrlYawInput(-30);  // not heard while tilting
    Frames(2);
    const float tilt = panel->tiltInput;
    ASSERT_NEAR(tilt, 0.4f, 1e-5f);
    // Starting from 0 makes the single step easy to work out: the target is 1.5 times 0.4, that is
    // 0.6, and 0.025 of that is 0.015.
    parts.chase->yawAngle = 0;
    Frames(1);
    EXPECT_NEAR(parts.chase->yawAngle, 0.025f * 1.5f * tilt, 1e-6f);  // 0.025 of the way per frame
    // Each frame leaves 0.975 of the gap. After 800 frames about two billionths of it remain, well
    // within the tolerance.
    Frames(800);
    EXPECT_NEAR(parts.chase->yawAngle, 1.5f * tilt, 1e-4f);

    parts.manager->SwitchCarCtrl(false);
    EXPECT_EQ(SettingsStore::Current().GetInt(Keys::isTiltCtrl), 1);
    EXPECT_EQ(VehicleController::controlScheme(), ControlScheme::TouchScreen);
    // The -30 sent while tilting was kept, not lost: once touch steering is back it becomes the
    // camera's target without being sent again.
    Frames(800);
    EXPECT_NEAR(parts.chase->yawAngle, -30.0f, 1e-3f);
}

TEST_F(Controls, SideRaysLockTheButtonTowardTheNearestObstacleLeftFirst) {
    LoadRace();
    Frames(1);
    // With the car unrotated its side rays run along world X, so the obstacles can be placed by
    // simple offsets from its centre.
    pp.car->SetRotation(math::Identity());
    const Vec3 c = pp.car->position();
    auto obstacle = [&](const char* name, Vec3 at, int layer) {
        Node* n = pp.track->CreateChild(name);
        n->SetLayer(layer);
        n->SetPosition(at);
        n->AddComponent<BoxCollider>(Vec3(1, 4, 4));
        n->SetActive(false);
        return n;
    };
    Node* leftWall = obstacle("LeftWall", c + Vec3(-6, 0.5f, 0), kObstacleLayer);
    Node* rightWall = obstacle("RightWall", c + Vec3(6, 0.5f, 0), kObstacleLayer);
    // Its near face is 12.5 m from the car's centre, one metre past the ray's end. The closer
    // walls have their faces at 5.5 m, well inside.
    Node* farLeft = obstacle("FarLeft", c + Vec3(-13, 0.5f, 0), kObstacleLayer);  // beyond rayLength
    Node* leftBush = obstacle("LeftBush", c + Vec3(-6, 0.5f, 0), kObstacleLayer + 1);
    Node* rightBush = obstacle("RightBush", c + Vec3(6, 0.5f, 0), kObstacleLayer + 1);

    // want is -1 for left, 1 for right and 0 for none. With walls at equal distance on both sides
    // the left one wins.
    struct Case {
        const char* name;
        std::vector<Node*> present;
        int want;
    } cases[] = {
        {"nothing near", {}, 0},          {"left", {leftWall}, -1},
        {"right", {rightWall}, 1},        {"both sides", {leftWall, rightWall}, -1},
        {"beyond the ray", {farLeft}, 0}, {"other layers", {leftBush, rightBush}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Everything is switched off first, so no obstacle from an earlier case is left standing.
        for (Node* n : {leftWall, rightWall, farLeft, leftBush, rightBush}) n->SetActive(false);
        for (Node* n : k.present) n->SetActive(true);
        Frames(2);
        EXPECT_EQ(rays->playerRotDirection, k.want);
        // The button toward the obstacle stops taking touches and the other keeps working. With
        // -1, left is locked and right is free; with 0 both are free.
        EXPECT_EQ(leftBtn->raycastTarget, k.want != -1);
        EXPECT_EQ(rightBtn->raycastTarget, k.want != 1);
    }
}

TEST_F(Controls, AnObstacleOnTheLeftNudgesTheCarBackAlongTheTrack) {
    LoadRace();
    RunFor(0.2);
    Node* zone = Zone("RespawnZone", "Respawn");
    // The zone's 40 degrees stand for the track's direction here. The car is turned back to 0
    // after entering, so the heading it ends with must come from the nudge.
    zone->SetEulerAngles({0, 40, 0});
    Enter(zone);
    pp.car->SetRotation(math::Identity());
    Node* wall = pp.track->CreateChild("Wall");
    wall->SetLayer(kObstacleLayer);
    wall->SetPosition(pp.car->position() + Vec3(-6, 0.5f, 0));
    wall->AddComponent<BoxCollider>(Vec3(1, 4, 40));  // long enough to stay beside the turning car
    RunFor(0.3);
    // The result is 5 degrees beyond the zone's 40, to the right, which is away from the wall on
    // the left.
    EXPECT_NEAR(pp.car->eulerAngles().y, 45.0f, 0.01f);
}

TEST_F(Controls, TheSpeedReadOutShowsTheUnroundedValue) {
    // The text is the shortest decimal form of the float: no padding zeros, 0.1 without its binary
    // tail, and small values written out in full instead of with an exponent.
    struct Case {
        float kmh;
        const char* text;
    } cases[] = {{87.5f, "87.5"},       {0, "0"},          {120, "120"}, {0.1f, "0.1"},
                 {123.456f, "123.456"}, {1e-5f, "0.00001"}};
    for (const Case& c : cases) EXPECT_EQ(GameManager::SpeedText(c.kmh), c.text) << c.kmh;

    LoadRace();
    Frames(1);
    HoldGameTime();
    SetCarSpeed(87.5f);
    Frames(2);  // the car reads its speed back in its own update
    // Compared with the controller's own reading and not with the literal 87.5: the unrounded text
    // would show even a tiny difference from the trip through the body, which the next check
    // allows for.
    EXPECT_EQ(readOut->text, GameManager::SpeedText(parts.controllers[0]->speed));
    EXPECT_NEAR(parts.controllers[0]->speed, 87.5f, 1e-4f);
}

TEST_F(Controls, TheDirectionArrowsScrollOneTextureWidthPerSecondOfGameTime) {
    auto arrows = std::make_shared<Material>();
    // The manager is given only a name, so the material must be in Assets under it. The test keeps
    // its own pointer to the same object and can read the offset written to it.
    Assets::Add<Material>("TestDirectionArrows", arrows);
    FreshControls([](RaceParts& p) { p.manager->directionArrowMat = "TestDirectionArrows"; });
    LoadRace();
    Frames(1);
    // The offset is measured against its value after the first frame, so the test does not depend
    // on where scrolling begins.
    const float start = parts.manager->arrowMatOffset;
    // 64 frames make one second here, so the offset falls by exactly 1. At half time scale the
    // next 64 frames add only another half, which gives 1.5 in all.
    Frames(64);
    EXPECT_FLOAT_EQ(parts.manager->arrowMatOffset, start - 1.0f);
    EXPECT_EQ(arrows->textureOffset, Vec2(start - 1.0f, 1.0f));
    engine->SetTimeScale(0.5f);
    Frames(64);
    EXPECT_FLOAT_EQ(arrows->textureOffset.x, start - 1.5f);
    EXPECT_FLOAT_EQ(arrows->textureOffset.y, 1.0f);
}

TEST_F(Controls, AMissingArrowMaterialIsReportedOnce) {
    FreshControls([](RaceParts& p) { p.manager->directionArrowMat = "NoSuchArrows"; });
    LogCapture log;
    LoadRace();
    Frames(30);
    // Thirty frames pass and the message may appear once, so a failed lookup must not be reported
    // again on each update.
    EXPECT_EQ(log.Count("no material named 'NoSuchArrows'"), 1u);
}

TEST_F(Controls, TheControlClusterTakesThePlaceOfItsAutoOrManualMarker) {
    RectTransform *cluster = nullptr, *leftPlace = nullptr, *rightPlace = nullptr;
    FreshControls([&](RaceParts& p) {
        Node* ui = p.root->Find("UI");
        auto place = [&](const char* name, Vec2 anchored, Vec3 offset) {
            Node* n = ui->CreateChild(name);
            // Each marker has its own node offset besides its anchored position. The cluster has
            // to take over both; copying one alone would fail one of the two checks.
            n->SetLocalPosition(offset);
            auto* r = n->AddComponent<RectTransform>();
            r->anchorMin = r->anchorMax = {1, 1};
            r->anchoredPosition = anchored;
            return r;
        };
        cluster = place("CarRightCtrl", {-100, -100}, {0, 0, 0});
        leftPlace = place("LeftPos", {-400, -120}, {3, 0, 0});
        rightPlace = place("RightPos", {-150, -120}, {0, 5, 0});
        p.manager->carRightCtrl = cluster->node();
        p.manager->carRightCtrlLeftPos = leftPlace->node();
        p.manager->carRightCtrlRightPos = rightPlace->node();
    });
    LoadRace();
    // Going back to true after false shows that the cluster is set to the marker's place each
    // time, not shifted from where it last stood.
    for (bool isAuto : {true, false, true}) {
        parts.manager->HandleRaceBrakeBtns(isAuto);
        RectTransform* want = isAuto ? rightPlace : leftPlace;
        EXPECT_EQ(cluster->anchoredPosition, want->anchoredPosition) << isAuto;
        EXPECT_EQ(cluster->node()->position(), want->node()->position()) << isAuto;
    }
}

TEST_F(Controls, TheChaseCameraFollowsTheChosenCar) {
    // A target that is not on the chosen car gives way to that car's node. One that already sits
    // on it, like the look point in the third case, is kept.
    struct Case {
        int vehicle;
        bool contentTargetOnCar;
    } cases[] = {{0, false}, {1, false}, {1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vehicle);
        Node* lookPoint = nullptr;
        FreshControls([&](RaceParts& p) {
            p.chase->target = p.carNodes[0];  // whatever the content left there
            if (c.contentTargetOnCar) {
                lookPoint = p.carNodes[c.vehicle]->CreateChild("LookPoint");
                p.chase->target = lookPoint;
            }
        });
        // Set after the new run has been prepared and before the race loads, because the chosen
        // car is picked up during loading.
        MyGlobalValues::selectedVehicle = c.vehicle;
        LoadRace();
        EXPECT_EQ(parts.chase->target.get(), c.contentTargetOnCar ? lookPoint : parts.carNodes[c.vehicle]);
        // Each round ends its own run, and the test framework calls TearDown once more after the
        // last one, so TearDown has to put up with being called twice in a row.
        TearDown();
    }
}

TEST_F(Controls, BrakeSetsTheCarsDragAndTheTimeScaleIsTheButtonsValue) {
    LoadRace();
    Frames(1);
    parts.manager->Brake(2.5f);
    EXPECT_FLOAT_EQ(parts.bodies[0]->drag, 2.5f);
    parts.manager->Brake(0);
    EXPECT_FLOAT_EQ(parts.bodies[0]->drag, 0.0f);
    parts.manager->HandleTimescale(0);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
    // Besides checking the second value, this brings time back to normal speed after the 0 above.
    parts.manager->HandleTimescale(1);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

// A press must deliver two things to the player: the side, here -1, and the flag saying that a
// drift button is held.
TEST_F(Controls, DriftButtonsReachTheCar) {
    LoadRace();
    Frames(1);
    parts.manager->PlayerDriftFactor(-1);
    EXPECT_EQ(pp.player->playerDriftFactor, -1);
    EXPECT_TRUE(pp.player->isDriftBtnsPressed);
}

TEST_F(Controls, ThePauseButtonOpensOnePanelTheSettingsOverlayFirst) {
    LoadRace();
    Frames(1);
    {
        LogCapture log;
        parts.manager->ShowPausePanel();  // neither panel in this run: a warning, nothing else
        EXPECT_TRUE(log.Contains("no settings overlay and no pausePanel"));
    }
    Node* own = engine->CreateNode("PausePanel");
    own->SetActive(false);
    parts.manager->pausePanel = own;
    parts.manager->ShowPausePanel();  // a race started on its own: the race's panel
    EXPECT_TRUE(own->activeSelf());
    // Closed again by hand, so that finding it closed at the end proves that the last call did not
    // open it.
    own->SetActive(false);

    Node* overlay = engine->CreateNode("Settings");
    auto* canvas = overlay->AddComponent<Canvas>();
    canvas->SetEnabled(false);
    overlay->AddComponent<MySettingsManager>();
    Frames(1);
    parts.manager->ShowPausePanel();
    EXPECT_TRUE(canvas->enabled());
    EXPECT_FALSE(own->activeSelf()) << "never two pause panels";
}

class SceneChanges : public Controls {
protected:
    VelmorPkg::PkgManager* ads = nullptr;
    // Call it after LoadRace. The frame lets the advert manager find its network manager, which
    // the check confirms. A failed ASSERT leaves only this helper, not the calling test.
    void AddAdverts() {
        Node* n = engine->CreateNode("Ads");
        n->AddComponent<VelmorPkg::AdNetworkManager>();
        ads = n->AddComponent<VelmorPkg::PkgManager>();
        Frames(1);
        ASSERT_TRUE(ads->adNetworkManager);
    }
};

TEST_F(SceneChanges, NextReloadsTheActiveSceneWithoutAnAdvert) {
    LoadRace();
    AddAdverts();
    parts.manager->Next();
    Frames(3);
    EXPECT_EQ(ads->adCounter, 0);
    // The first build came from LoadRace and the second from Next. The advert manager is read
    // after the reload, so its node has to outlive the old scene.
    EXPECT_EQ(racingBuilds, 2);
    EXPECT_EQ(engine->activeSceneName(), "Racing");
}

TEST_F(SceneChanges, RestartAndSwitchSceneShowAnAdvertFirst) {
    struct Case {
        const char* name;
        bool restart;
        int racing, gameover;
    } cases[] = {{"restart", true, 2, 0}, {"switch to results", false, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshControls();
        LoadRace();
        AddAdverts();
        MyGlobalValues::currentSceneName = "Racing";
        if (c.restart)
            parts.manager->Restart();
        else
            parts.manager->SwitchScene("Gameover");
        // Read before any frame has run: the advert is counted inside the call itself, ahead of
        // the scene change that the following frames carry out.
        EXPECT_EQ(ads->adCounter, 1);
        Frames(3);
        EXPECT_EQ(racingBuilds, c.racing);
        EXPECT_EQ(gameoverLoads, c.gameover);
        TearDown();
    }
}

TEST_F(SceneChanges, WithTheLoadingOverlayTheSceneLoadsThroughIt) {
    LoadRace();
    Node* overlay = engine->CreateNode("Loading");
    overlay->AddComponent<Canvas>()->SetEnabled(false);
    auto* loading = overlay->AddComponent<MyLoading>();
    Frames(1);
    MyGlobalValues::currentSceneName = "Racing";
    parts.manager->Restart();  // no advert manager in this run
    EXPECT_TRUE(overlay->GetComponent<Canvas>()->enabled());
    // Two frames in, the load must still be under way, so the overlay has something to show. The
    // two seconds after that let it finish and build the race a second time.
    Frames(2);
    EXPECT_TRUE(loading->currentLoad());
    RunFor(2.0);
    EXPECT_EQ(racingBuilds, 2);
}

using CarTuning = Controls;

TEST_F(CarTuning, AppliedTwoSecondsOfRealTimeAfterTheFirstFrameWhateverTheTimeScale) {
    // The expected speeds follow 320 plus 100 per car number: 2 gives 520 and 5 gives 820. A
    // number that was never stored counts as 0.
    struct Case {
        int selectedCar;  // -1: never stored
        float topSpeed;
    } cases[] = {{2, 520}, {-1, 320}, {0, 320}, {5, 820}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selectedCar);
        FreshControls();
        if (c.selectedCar >= 0) SettingsStore::Current().SetInt(Keys::SelectedCar, c.selectedCar);
        LoadRace();
        // At a tenth of normal speed, two seconds of game time would take twenty real ones. The
        // tuning arriving after two therefore shows that the wait ignores the time scale.
        engine->SetTimeScale(0.1f);
        VehicleController* car = parts.controllers[0];
        const float before = car->maxSpeed;
        Frames(1);  // the manager's first frame
        // The two waits bracket the moment: at 1.95 s the speed is still the old one, and at 2.05
        // s the new one is in place.
        RunFor(1.95);
        EXPECT_FLOAT_EQ(car->maxSpeed, before);
        RunFor(0.1);
        EXPECT_FLOAT_EQ(car->maxSpeed, c.topSpeed);
        EXPECT_FLOAT_EQ(car->clutchInertia, 0.9f);
        EXPECT_FLOAT_EQ(car->gearShiftDelay, 0.5f);
        TearDown();
    }
}

using RaceSounds = Controls;

TEST_F(RaceSounds, TheRaceMusicPlaysOnTheAudioNodesFirstChild) {
    AudioSource* music = nullptr;
    FreshControls([&](RaceParts& p) {
        p.manager->gameMusic = "music_loop";
        Node* audio = p.root->CreateChild("AudioManager");
        audio->SetTag("AudioManager");
        audio->AddComponent<AudioSource>()->playOnEnable = false;  // the clicks
        music = audio->CreateChild("Music")->AddComponent<AudioSource>();
        // Neither source starts by itself, so if the child is heard, the manager must have started
        // it.
        music->playOnEnable = false;
    });
    LoadRace();
    Frames(1);
    EXPECT_EQ(music->clip, "music_loop");
    EXPECT_TRUE(music->IsPlaying());
}

TEST_F(RaceSounds, WithoutAnAudioNodeTheRaceRunsSilently) {
    LogCapture log;
    LoadRace();
    Frames(1);
    // The plain dressing has no node tagged AudioManager. That costs one log line and must not end
    // the application.
    EXPECT_EQ(log.Count("no music source"), 1u);
    EXPECT_FALSE(Application::quitRequested());
}

TEST_F(RaceSounds, TheRaceStartPlacesThreeCarSoundsPartlyInTheWorld) {
    LoadRace();
    Frames(1);
    Node* container = pp.car->Find(VehicleController::kAudioContainerName);
    ASSERT_NE(container, nullptr);
    auto blend = [&](int i) { return container->GetChild(i)->GetComponent<AudioSource>()->spatialBlend; };
    // Remembered from before the start, so the last check can show that a sound outside the three
    // keeps its blend.
    const float skidBefore = blend(VehicleController::kSkid);
    parts.manager->StartGame();
    RunFor(2.6);
    EXPECT_EQ(parts.manager->playerAllAudios.get(), container);
    // These plain numbers are positions in the car's sound container, where 8 is Crash Low and 12
    // is Turbo. If the container's order changed, the wrong sounds would be placed in the world.
    EXPECT_FLOAT_EQ(blend(8), 0.75f);
    EXPECT_FLOAT_EQ(blend(9), 0.5f);
    EXPECT_FLOAT_EQ(blend(12), 0.5f);
    EXPECT_FLOAT_EQ(blend(VehicleController::kSkid), skidBefore);
}

TEST_F(RaceSounds, MutingSwitchesTheCarsAudioAndTheOpponentsTogether) {
    AudioSource *poolSound = nullptr, *opponentSound = nullptr;
    FreshControls([&](RaceParts& p) {
        Node* pool = p.root->CreateChild("AICars");
        poolSound = pool->AddComponent<AudioSource>();
        poolSound->playOnEnable = false;
        opponentSound = pool->CreateChild("AI0")->AddComponent<AudioSource>();
        opponentSound->playOnEnable = false;
        // Disabled: it still publishes itself, but sets up no field in this scene.
        pool->AddComponent<AICarsManager>()->SetEnabled(false);
    });
    LoadRace();
    Frames(1);
    parts.manager->MuteVechicleAudio(true);  // before the race start: no audio container yet
    // Until the race start has supplied the car's container, muting leaves the opponents alone as
    // well, so the two cannot get out of step.
    EXPECT_TRUE(poolSound->enabled());

    parts.manager->StartGame();
    RunFor(2.6);
    Node* container = parts.manager->playerAllAudios.get();
    ASSERT_NE(container, nullptr);
    parts.manager->MuteVechicleAudio(true);
    // The two sides are muted differently: the car's container node is deactivated, while the
    // opponents keep their nodes active and have their audio sources disabled, on the pool node
    // and on its child alike.
    EXPECT_FALSE(container->activeSelf());
    EXPECT_FALSE(poolSound->enabled());
    EXPECT_FALSE(opponentSound->enabled());
    parts.manager->MuteVechicleAudio(false);
    EXPECT_TRUE(container->activeSelf());
    EXPECT_TRUE(poolSound->enabled());
    EXPECT_TRUE(opponentSound->enabled());
}

}  // namespace
}  // namespace racetest
