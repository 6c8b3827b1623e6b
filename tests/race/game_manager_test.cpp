// The race manager's creation: level and path-set choice, lap count, player spawn, the failure
// cases of the set-up, the first frame and the singleton that outlives its scene.
#include "frontend/MyHeaderManager.h"
#include "opponents/MapManager.h"
#include "platform/core/time.h"
#include "race/CountDown.h"
#include "race/RaceTypes.h"
#include "race_fixture.h"
#include "state/StoredKeys.h"

namespace racetest {
namespace {

using GameManagerSetUp = RaceTest;

// The path set is the map index modulo the number of sets, so map 4 with a single set gives 0. The
// lap count is the chosen one except in mode 1.
TEST_F(GameManagerSetUp, PicksTheLevelPathSetLapsAndCar) {
    struct Case {
        // Rows are positional: {2, 0, 1, 1, 3, 2, 1} is map 2, mode 0, one lap, vehicle 1 and
        // three path sets, expecting path set 2 and one lap.
        int map, mode, laps, vehicle, pathSets;
        int wantPathSet, wantLaps;
    } cases[] = {
        {0, 0, 3, 0, 3, 0, 3},   {2, 0, 1, 1, 3, 2, 1},
        {1, 1, 3, 0, 3, 1, 100},  // mode 1 drives 100 laps whatever the choice
        {5, 0, 3, 1, 3, 2, 3},    // more maps than path sets: 5 mod 3
        {4, 0, 2, 0, 1, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("map " + std::to_string(c.map) + " mode " + std::to_string(c.mode));
        Fresh();
        // Six levels keep map 5 in range, so the wrap-around is tested on the path sets alone.
        options.levels = 6;
        options.pathSets = c.pathSets;
        MyGlobalValues::selectedMap = c.map;
        MyGlobalValues::selectedMode = c.mode;
        MyGlobalValues::totalLaps = c.laps;
        MyGlobalValues::selectedVehicle = c.vehicle;
        // These three hold leftovers of an earlier race; creating the manager must reset them, as
        // checked at the end of the case.
        MyGlobalValues::positionStatus = 4;
        MyGlobalValues::isRaceFinish = true;
        MyGlobalValues::isTimeup = true;
        LoadRace();
        GameManager* gm = parts.manager;

        EXPECT_FALSE(Application::quitRequested());
        EXPECT_EQ(GameManager::Instance.get(), gm);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(parts.levels[i]->activeSelf(), i == c.map) << "level " << i;
        for (int i = 0; i < c.pathSets; ++i)
            EXPECT_EQ(parts.pathSets[i]->activeSelf(), i == c.wantPathSet) << "path set " << i;
        EXPECT_EQ(parts.levelCfg[c.map]->totalLaps, c.wantLaps);
        EXPECT_EQ(GameManager::GameplayActiveLvl(), parts.levelCfg[c.map]);
        EXPECT_EQ(gm->_startLine.get(), parts.startLines[c.map]);
        EXPECT_EQ(gm->_lapLine.get(), parts.lapLines[c.map]);
        EXPECT_EQ(gm->_finishLine.get(), parts.finishLines[c.map]);
        EXPECT_EQ(gm->finishActionCam.get(), parts.finishCams[c.map]);
        EXPECT_EQ(gm->GetTotalLvls(), 6);

        Node* car = gm->GetPlayer();
        ASSERT_EQ(car, parts.carNodes[c.vehicle]);
        EXPECT_TRUE(car->activeSelf());
        // With two cars, 1 - vehicle is the index of the other one.
        EXPECT_FALSE(parts.carNodes[1 - c.vehicle]->activeSelf());  // the others keep their content state
        EXPECT_NEAR(glm::distance(car->position(), parts.spawns[c.map]->position()), 0.0f, 1e-4f);
        // A quaternion and its negative describe the same rotation, so the dot product may be 1 or
        // -1; the absolute value accepts both.
        EXPECT_NEAR(std::abs(glm::dot(car->rotation(), parts.spawns[c.map]->rotation())), 1.0f, 1e-5f);
        EXPECT_EQ(gm->GetPlayerBody(), parts.bodies[c.vehicle]);
        EXPECT_EQ(gm->GetPlayerController(), parts.controllers[c.vehicle]);
        EXPECT_EQ(gm->mainCam->node(), parts.camNode);
        EXPECT_EQ(gm->_chaseCam.get(), parts.chase);

        EXPECT_EQ(MyGlobalValues::positionStatus, 0);
        EXPECT_FALSE(MyGlobalValues::isRaceFinish);
        EXPECT_FALSE(MyGlobalValues::isTimeup);
        EXPECT_TRUE(parts.panel->activeSelf());
        EXPECT_TRUE(MyGlobalValues::isGameplayScene);
        // Ends this case's race before the next Fresh(). The test framework calls TearDown() once
        // more after the body, so it has to tolerate a repeated call.
        TearDown();
    }
}

// Each case breaks one precondition of the set-up. The load must then request a quit with a
// non-zero exit code, log a single error and leave the manager marked as not set up.
TEST_F(GameManagerSetUp, EachFailureQuitsWithOneLineNamingWhatIsMissing) {
    struct Case {
        const char* name;
        // A case either changes a global at once or stores an edit in the options, which is
        // applied to the built parts before the manager's set-up reads them.
        std::function<void(RaceOptions&)> setup;  // globals and scene options
        // Matched as part of a logged line, so a case may give just the start of the message, as
        // the negative map does.
        const char* message;
    } cases[] = {
        {"map out of range", [](RaceOptions&) { MyGlobalValues::selectedMap = 3; },
         "selectedMap 3 is out of range: lvlsData has 3 levels"},
        {"negative map", [](RaceOptions&) { MyGlobalValues::selectedMap = -1; },
         "selectedMap -1 is out of range"},
        {"no GameplayLevel", [](RaceOptions& o) { o.levelWithoutConfig = 0; },
         "level 'Level0' has no GameplayLevel"},
        {"no spawn point",
         [](RaceOptions& o) { o.edit = [](RaceParts& p) { p.spawns[0]->SetName("Spawn"); }; },
         "level 'Level0' has no child \"PlayerSpawnPoint\""},
        {"vehicle out of range", [](RaceOptions&) { MyGlobalValues::selectedVehicle = 2; },
         "selectedVehicle 2 is out of range: cars has 2 vehicles"},
        {"no path sets", [](RaceOptions& o) { o.pathSets = 0; }, "waypointManagers has no path sets"},
        {"no levels node",
         [](RaceOptions& o) { o.edit = [](RaceParts& p) { p.manager->lvlsData = nullptr; }; },
         "lvlsData is not set"},
        {"no cars node", [](RaceOptions& o) { o.edit = [](RaceParts& p) { p.manager->cars = nullptr; }; },
         "cars is not set"},
        {"no main camera",
         [](RaceOptions& o) { o.edit = [](RaceParts& p) { p.camNode->SetTag("Untagged"); }; },
         "no main camera"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        c.setup(options);
        // Created after the case is prepared and before the load, so the counts cover the load and
        // the frames that follow.
        LogCapture log;
        LoadRace();
        EXPECT_TRUE(Application::quitRequested());
        EXPECT_NE(Application::exitCode(), 0);
        EXPECT_EQ(log.Count("Error: "), 1u);
        // The last logged line is printed on a mismatch; the empty check is needed because back()
        // on an empty container is undefined.
        EXPECT_EQ(log.Count(c.message), 1u) << (log.lines().empty() ? "" : log.lines().back());
        // The scene keeps running until the application ends; nothing more goes wrong.
        Frames(30);
        // Still one error after 30 frames: the per-frame code must not act on, or report again, a
        // set-up that stopped halfway.
        EXPECT_EQ(log.Count("Error: "), 1u);
        EXPECT_FALSE(parts.manager->setUpDone());
        TearDown();
    }
}

// Loading creates the manager but runs none of its first-frame work, so the same state is checked
// on both sides of Frames(1).
TEST_F(GameManagerSetUp, FirstFrameClearsFinishersStoresAutoRaceAndSelectsMobileInput) {
    MyGlobalValues::aiPlayerInfo.push_back({"AI", "Truck", 40});
    // Begins with the other mode, so that the switch to Mobile is visible.
    VehicleController::SelectInputMode(InputMode::Keyboard);
    LoadRace();
    EXPECT_FALSE(MyGlobalValues::aiPlayerInfo.empty());  // not before the first frame
    EXPECT_FALSE(SettingsStore::Current().HasKey(Keys::isAutoRace));
    Frames(1);
    EXPECT_TRUE(MyGlobalValues::aiPlayerInfo.empty());
    EXPECT_EQ(SettingsStore::Current().GetInt(Keys::isAutoRace), 1);
    EXPECT_EQ(VehicleController::inputMode(), InputMode::Mobile);
    EXPECT_FALSE(Application::automaticCollection());
}

// Two delays run in sequence: five real seconds until the minimap starts, then two seconds of game
// time until it tracks the cars. At time scale 1 they add up to about 7 s.
TEST_F(GameManagerSetUp, HidesTheWalletHeaderOnTheFirstFrameAndStartsTheMinimapFiveRealSecondsLater) {
    Canvas* header = nullptr;
    MapManager* map = nullptr;
    // The lambda runs while the scene is built, so map stays null until LoadRace().
    options.edit = [&](RaceParts& p) { map = p.root->CreateChild("Minimap")->AddComponent<MapManager>(); };
    Node* headerNode = engine->CreateNode("Header");
    header = headerNode->AddComponent<Canvas>();
    headerNode->AddComponent<MyHeaderManager>();  // kept across loads, as the menus leave it
    LoadRace();
    EXPECT_TRUE(header->enabled());
    Frames(1);
    EXPECT_FALSE(header->enabled());

    // The minimap's icon routine tracks the cars 2 s of game time after it starts.
    RunFor(6.7);
    // About 6.7 s have passed, short of the 7 s total; the next 0.5 s brings it to 7.2 s, past
    // both delays.
    EXPECT_FALSE(map->shouldUpdateIcons);
    RunFor(0.5);
    EXPECT_TRUE(map->shouldUpdateIcons);
    EXPECT_EQ(map->_player.get(), parts.carNodes[0]);
}

// Counterpart of the first-frame test: with the editor flag set before the load, the same first
// frame must leave the keyboard mode and automatic collection as they were.
TEST_F(GameManagerSetUp, EditorKeepsInputModeAndCollection) {
    Application::SetEditor(true);
    VehicleController::SelectInputMode(InputMode::Keyboard);
    LoadRace();
    Frames(1);
    EXPECT_EQ(VehicleController::inputMode(), InputMode::Keyboard);
    EXPECT_TRUE(Application::automaticCollection());
}

// A time scale left slowed by whatever ran before must not carry into a new race, and the first
// manager keeps Instance while it is alive in the scene.
TEST_F(GameManagerSetUp, CreationSetsTimeScaleOneAndASecondManagerDoesNotTakeOver) {
    engine->SetTimeScale(0.25f);
    options.edit = [](RaceParts& p) {
        auto* second = p.root->CreateChild("SecondManager")->AddComponent<GameManager>();
        // The second manager shares the first one's cars, levels and path sets, so it lacks none
        // of these references and the Instance check turns on ownership alone.
        second->cars = p.cars;
        second->lvlsData = p.lvlsData;
        second->waypointManagers = p.waypoints;
    };
    LoadRace();
    EXPECT_EQ(engine->timeScale(), 1.0f);
    EXPECT_EQ(GameManager::Instance.get(), parts.manager);
}

// The results scene still needs the level's rules after the race scene is gone, so the active
// level must stay readable until a new race replaces it.
TEST_F(GameManagerSetUp, InstanceOutlivesItsSceneAndARestartTakesOver) {
    MyGlobalValues::selectedMap = 1;
    // The edit stays in the options and marks level 1 on the restart too. Choosing map 0 there
    // makes isTimeBase false only if the active level really changed.
    options.edit = [](RaceParts& p) {
        p.levelCfg[1]->isTimeBase = true;
        p.levelCfg[1]->winPosLimit = 2;
    };
    LoadRace();
    Frames(1);
    ASSERT_TRUE(engine->LoadScene("Gameover"));
    Frames(2);
    EXPECT_FALSE(MyGlobalValues::isGameplayScene);
    ASSERT_NE(GameManager::GameplayActiveLvl(), nullptr);
    EXPECT_TRUE(GameManager::GameplayActiveLvl()->isTimeBase);
    EXPECT_EQ(GameManager::GameplayActiveLvl()->winPosLimit, 2);

    MyGlobalValues::selectedMap = 0;
    LoadRace();
    // LoadRace() has refilled parts, so this compares with the new manager. Unlike a second
    // manager in the same scene, one from a later load does take over.
    EXPECT_EQ(GameManager::Instance.get(), parts.manager);
    EXPECT_EQ(GameManager::GameplayActiveLvl(), parts.levelCfg[0]);
    EXPECT_FALSE(GameManager::GameplayActiveLvl()->isTimeBase);
}

// StartGame() on the countdown must reach the manager, which raises isRaceStart within the 0.6 s
// run, and exactly once.
TEST_F(GameManagerSetUp, CountDownForwardsToTheManager) {
    options.edit = [](RaceParts& p) { p.root->CreateChild("Countdown")->AddComponent<CountDown>(); };
    LoadRace();
    Frames(1);
    int raised = 0;
    GameManager::isRaceStart.Add(this, [&] { ++raised; });
    parts.root->Find("Countdown")->GetComponent<CountDown>()->StartGame();
    RunFor(0.6);
    EXPECT_EQ(raised, 1);
    // The event is static and the listener holds a reference to the local raised, so it must be
    // removed before the test returns; this is also the key it was added under.
    GameManager::isRaceStart.Remove(this);
}

// Scene content finds types, fields and operations by these strings, so renaming one in code
// without its registered name in step would leave content unable to resolve it.
TEST(RaceTypes, ContentNamesFieldsAndOperationsAreRegistered) {
    Registry& reg = Registry::Global();
    RegisterRaceTypes(reg);
    for (const char* name : {"VelmorGameSet.GameManager", "VelmorGameSet.GameplayLevel",
                             "VelmorGameSet.PreparingLvl", "VelmorGameSet.CountDown", "VelmorGameSet.Timer",
                             "VelmorGameSet.ActionCam", "VelmorGameSet.FinishLine"})
        EXPECT_NE(reg.Find(name), nullptr) << name;
    const TypeInfo* gm = reg.Find("VelmorGameSet.GameManager");
    ASSERT_NE(gm, nullptr);
    for (const char* op :
         {"StartGame", "SetuAutoRace", "HandleAutoRace", "FinishRace", "ShowLapOrFinishLine"})
        EXPECT_NE(gm->FindOperation(op), nullptr) << op;
    // The argument and field kinds decide what content may pass: a bool for this operation, a list
    // for the images and a node reference for the camera.
    EXPECT_EQ(gm->FindOperation("SetuAutoRace")->argKind, FieldKind::Bool);
    EXPECT_EQ(gm->FindField("leftRightBtnImgs")->kind, FieldKind::List);
    const TypeInfo* lvl = reg.Find("VelmorGameSet.GameplayLevel");
    ASSERT_NE(lvl, nullptr);
    EXPECT_EQ(lvl->FindField("finishActionCam")->kind, FieldKind::NodeRef);

    // Content sets the inherited value fields through the registry.
    Engine engine;
    Node* n = engine.CreateNode("Lvl");
    // The lookup by name returns a general component, and the cast relies on that name being
    // registered for GameplayLevel; an unknown name is caught by the null check.
    auto* c = static_cast<GameplayLevel*>(n->AddComponentByName("VelmorGameSet.GameplayLevel"));
    ASSERT_NE(c, nullptr);
    // The registry carries integers as 64-bit values, and the setter converts this one to the
    // field's own type.
    lvl->FindField("levelTimeInSec")->set(c, FieldValue(int64_t{90}));
    lvl->FindField("isTimeBase")->set(c, FieldValue(true));
    EXPECT_EQ(c->levelTimeInSec, 90);
    EXPECT_TRUE(c->isTimeBase);
}

}  // namespace
}  // namespace racetest
