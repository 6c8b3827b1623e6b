// A race scene built in code, loaded through the engine's scene builder as "Racing", and an
// empty "Gameover" scene so the hand-off can be seen. Tests step the engine in fixed frames.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/physics/physics_defs.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/store/settings_store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text_mesh.h"
#include "platform/ui/ui_text.h"
#include "platform/vehicle/chase_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "race/GameManager.h"
#include "race/GameplayLevel.h"
#include "race/PreparingLvl.h"
#include "state/MyGlobalValues.h"

namespace racetest {

using namespace platform;
using namespace VelmorGameSet;

// Exact in binary, so clocks add up without drift.
constexpr float kFrame = 1.0f / 64.0f;

// What the built scene holds; raw pointers are valid while the scene is loaded.
struct RaceParts {
    Node* root = nullptr;
    Node* camRig = nullptr;
    Node* camNode = nullptr;
    ChaseCamera* chase = nullptr;
    Node* lvlsData = nullptr;
    std::vector<Node*> levels, spawns, startLines, lapLines, finishLines, finishCams;
    std::vector<GameplayLevel*> levelCfg;
    std::vector<TextMesh*> lapSigns;
    Node* cars = nullptr;
    std::vector<Node*> carNodes;
    std::vector<RigidBody*> bodies;
    std::vector<VehicleController*> controllers;
    Node* waypoints = nullptr;
    std::vector<Node*> pathSets;
    Node* gasBtn = nullptr;
    Node* marker = nullptr;
    Canvas* controls = nullptr;
    Canvas* uiBtns = nullptr;
    Node* panel = nullptr;
    PreparingLvl* prep = nullptr;
    Node* objective = nullptr;
    UiText* objectiveLabel = nullptr;
    Node* loading = nullptr;
    Node* managerNode = nullptr;
    GameManager* manager = nullptr;
};

struct RaceOptions {
    int levels = 3;
    int vehicles = 2;
    int pathSets = 3;
    int finishCamsPerLevel = 2;
    int levelWithoutConfig = -1;  // this level gets no GameplayLevel
    bool controllers = true;      // the cars carry a VehicleController
    // Changes the detached tree before it enters the scene (to break the set-up, add parts).
    std::function<void(RaceParts&)> edit;
};

// The scene's roots: the camera rig (the chase camera sits on the main camera's root) and the race.
inline std::vector<std::unique_ptr<Node>> BuildRace(const RaceOptions& o, RaceParts& p) {
    p = RaceParts{};
    std::vector<std::unique_ptr<Node>> roots;
    roots.push_back(Node::Create("CameraRig"));
    p.camRig = roots.back().get();
    roots.push_back(Node::Create("Race"));
    Node* root = roots.back().get();
    p.root = root;

    p.chase = p.camRig->AddComponent<ChaseCamera>();
    p.camNode = p.camRig->CreateChild("Main Camera");
    p.camNode->SetTag("MainCamera");
    p.camNode->AddComponent<Camera>();

    p.lvlsData = root->CreateChild("lvlsData");
    for (int i = 0; i < o.levels; ++i) {
        Node* lvl = p.lvlsData->CreateChild("Level" + std::to_string(i));
        lvl->SetActive(false);
        GameplayLevel* cfg = i == o.levelWithoutConfig ? nullptr : lvl->AddComponent<GameplayLevel>();
        Node* spawn = lvl->CreateChild("PlayerSpawnPoint");
        spawn->SetLocalPosition({10.0f * i, 0.5f, 3.0f});
        spawn->SetLocalEulerAngles({0, 30.0f * (i + 1), 0});
        Node* start = lvl->CreateChild("StartLine");
        Node* lap = lvl->CreateChild("LapLine");
        lap->SetActive(false);
        auto* sign = lap->CreateChild("LapSign")->AddComponent<TextMesh>();
        sign->text = "LAP 1";
        Node* finish = lvl->CreateChild("FinishLine");
        finish->SetActive(false);
        Node* cams = lvl->CreateChild("FinishCams");
        for (int c = 0; c < o.finishCamsPerLevel; ++c)
            cams->CreateChild("FinishCam" + std::to_string(c))->SetActive(false);
        if (cfg) {
            cfg->startLine = start;
            cfg->lapLine = lap;
            cfg->finishLine = finish;
            cfg->finishActionCam = cams;
            cfg->levelTimeInSec = 60;
            cfg->winPosLimit = 3;
        }
        p.levels.push_back(lvl);
        p.levelCfg.push_back(cfg);
        p.spawns.push_back(spawn);
        p.startLines.push_back(start);
        p.lapLines.push_back(lap);
        p.lapSigns.push_back(sign);
        p.finishLines.push_back(finish);
        p.finishCams.push_back(cams);
    }

    p.cars = root->CreateChild("cars");
    for (int i = 0; i < o.vehicles; ++i) {
        Node* car = p.cars->CreateChild("Car" + std::to_string(i));
        car->SetActive(false);
        auto* body = car->AddComponent<RigidBody>();
        body->mass = 1200;
        body->constraints = kFreezeAll;  // held until the race starts
        auto* controller = o.controllers ? car->AddComponent<VehicleController>() : nullptr;
        p.carNodes.push_back(car);
        p.bodies.push_back(body);
        p.controllers.push_back(controller);
    }

    p.waypoints = root->CreateChild("waypointManagers");
    for (int i = 0; i < o.pathSets; ++i) {
        Node* set = p.waypoints->CreateChild("Paths" + std::to_string(i));
        set->SetActive(false);
        p.pathSets.push_back(set);
    }

    Node* ui = root->CreateChild("UI");
    p.gasBtn = ui->CreateChild("GasBtn");
    p.marker = ui->CreateChild("AutoRaceMarker");
    p.marker->SetActive(false);
    p.controls = ui->CreateChild("ControlsCanvas")->AddComponent<Canvas>();
    p.controls->SetEnabled(false);
    p.uiBtns = ui->CreateChild("UiBtnsCanvas")->AddComponent<Canvas>();
    p.uiBtns->SetEnabled(false);

    p.panel = ui->CreateChild("PreparingLvlPanel");
    p.panel->SetActive(false);
    p.loading = p.panel->CreateChild("LoadingPanel");
    p.loading->SetActive(false);
    p.objective = p.panel->CreateChild("Objective");
    p.objective->SetActive(false);
    p.objectiveLabel = p.objective->CreateChild("Line")->AddComponent<UiText>();
    p.prep = p.panel->AddComponent<PreparingLvl>();
    p.prep->objectiveText = p.objective;
    p.prep->objectivesStr = {"Finish first", "Beat the clock", "Stay on the road"};

    p.managerNode = root->CreateChild("GameManager");
    p.manager = p.managerNode->AddComponent<GameManager>();
    p.manager->cars = p.cars;
    p.manager->lvlsData = p.lvlsData;
    p.manager->waypointManagers = p.waypoints;
    p.manager->gasBtnObj = p.gasBtn;
    p.manager->autoRaceMarker = p.marker;
    p.manager->controlsCanvas = p.controls;
    p.manager->uiBtnsCanvas = p.uiBtns;
    p.manager->preparingLvlPanel = p.panel;

    if (o.edit) o.edit(p);
    return roots;
}

// One engine per test; global values, stored settings, time and quit state start fresh.
class RaceTest : public ::testing::Test {
protected:
    RaceOptions options;
    RaceParts parts;
    int gameoverLoads = 0;
    int racingBuilds = 0;
    std::unique_ptr<Engine> engine;

    void SetUp() override { Fresh(); }
    // A new engine and fresh global state (table tests call it per case).
    void Fresh() {
        engine.reset();
        options = RaceOptions{};
        gameoverLoads = racingBuilds = 0;
        SetLogEcho(false);
        Application::ResetForTests();
        Application::ResetQuit();
        Random::Seed(7);
        MyGlobalValues::ResetToInitialValues();
        SettingsStore::SetCurrent(SettingsStore::InMemory());
        VehicleController::ResetPackageState();
        engine = std::make_unique<Engine>();
        engine->SetSceneBuilder(
            [this](const std::string& name, std::vector<std::unique_ptr<Node>>& roots, std::string& error) {
                if (name == "Racing") {
                    ++racingBuilds;
                    for (auto& r : BuildRace(options, parts)) roots.push_back(std::move(r));
                    return true;
                }
                if (name == "Gameover") {
                    ++gameoverLoads;
                    roots.push_back(Node::Create("Results"));
                    return true;
                }
                error = "no such scene";
                return false;
            });
    }
    void TearDown() override {
        engine.reset();
        Application::ResetQuit();
        SetLogEcho(true);
    }

    // Loads the race scene; its managers are created at once, their first frame comes next.
    void LoadRace() { ASSERT_TRUE(engine->LoadScene("Racing")); }
    void Frames(int n) { engine->Run(n, kFrame); }
    void RunFor(double seconds) { engine->RunFor(seconds, kFrame); }
    // Steps frames until game time reaches `t` (at the current time scale > 0).
    void RunUntilGameTime(double t) {
        while (engine->time() + 1e-9 < t) engine->Frame(kFrame);
    }
};

}  // namespace racetest
