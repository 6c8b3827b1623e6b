/*
 * Runs one parking attempt from building the level to leaving the scene. OnCreate picks and builds
 * the level, and OnStart, which does nothing unless that worked, chooses the car, places it on the
 * start line and fills the on-screen texts. Win and Fail are then called from outside, and
 * outcome_ lets just the first result count. The selected level and the gear live in
 * MyGlobalValues, so they outlast this scene, while level_ keeps the index that was really built.
 * That is how Replay can go back after Win has moved the selection on.
 */
#include "parking/ParkingGameManager.h"

#include "frontend/Loading.h"
#include "platform/content/content.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/time.h"
#include "platform/physics/rigid_body.h"
#include "platform/store/settings_store.h"
#include "platform/ui/ui_text.h"
#include "platform/vehicle/chase_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "state/Helpers.h"
#include "state/MyGlobalValues.h"
#include "state/Splash.h"
#include "state/StoredKeys.h"

namespace VelmorGameSet {

using platform::Node;

platform::Ref<ParkingGameManager> ParkingGameManager::Instance;

namespace {
constexpr double kSteerLimitDelay = 1.0;  // real time after the first frame
constexpr double kCleanUpDelay = 0.25;    // game time after an outcome
constexpr float kEditorDrag = 0.25f;
}  // namespace

void ParkingGameManager::ConnectVehiclePackage() {
    // Both hooks read MyGlobalValues when the package calls them, so a gear or mode change takes
    // effect without installing them again.
    platform::VehicleController::useGlobalDirection = [] { return !MyGlobalValues::isRacingMode; };
    platform::VehicleController::globalDirection = [] { return MyGlobalValues::direction; };
}

// ------------------------------------------------------------------ creation and set-up

void ParkingGameManager::OnCreate() {
    // Time scale is global and a win sets it to 0.001, so each new attempt puts it back to 1.
    platform::Time::SetTimeScale(1.0f);
    Instance = this;
    MyGlobalValues::direction = 1;
    // The gear buttons act through the package's hook; make sure it is in place.
    if (!platform::VehicleController::useGlobalDirection) ConnectVehiclePackage();
    totalLvlsCount = static_cast<int>(lvlTemplates.size());

    if (platform::Application::isEditor()) {
        if (platform::Application::systemMemorySize() > Splash::kLowProfileMaxMemoryMb) {
            platform::Application::SetQualityLevel(1);
        } else {
            platform::Application::fog().enabled = false;
            platform::Application::SetQualityLevel(0);
            platform::Application::SetResolution(800, 480, true);
        }
    }

    if (totalLvlsCount == 0) {
        platform::LogError("ParkingGameManager: lvlTemplates is empty; quitting");
        platform::Application::Quit(1);
        return;
    }
    // A stale stored index must not break every later parking load.
    if (MyGlobalValues::selectedMap < 0 || MyGlobalValues::selectedMap >= totalLvlsCount) {
        platform::LogWarning("ParkingGameManager: selectedMap " +
                             std::to_string(MyGlobalValues::selectedMap) + " is outside the " +
                             std::to_string(totalLvlsCount) + " levels; playing level 0");
        // Written back to the global as well, so that other readers see the level that is really
        // played.
        MyGlobalValues::selectedMap = 0;
    }
    level_ = MyGlobalValues::selectedMap;
    Node* parent = env ? env.get() : node();
    lvl = platform::Instantiate(lvlTemplates[static_cast<size_t>(level_)], parent);
    if (!lvl) {
        platform::LogError("ParkingGameManager: level template '" +
                           lvlTemplates[static_cast<size_t>(level_)] + "' did not build; quitting");
        platform::Application::Quit(1);
        return;
    }
    // Reached only when the level exists. The failing branches ask to quit and return, but OnStart
    // may still run, so it checks this flag before it uses lvl.
    setUpDone_ = true;
}

void ParkingGameManager::OnEnable() {
    // With automatic collection off, MemoryCleanUp is where this class has memory collected, after
    // an outcome rather than during driving.
    if (!platform::Application::isEditor()) platform::Application::SetAutomaticCollection(false);
}

void ParkingGameManager::OnDisable() {
    failCounter = 0;
    platform::Time::SetTimeScale(1.0f);
}

void ParkingGameManager::OnStart() {
    if (!setUpDone_) return;
    if (!platform::Application::isEditor())
        platform::VehicleController::SelectInputMode(platform::InputMode::Mobile);
    platform::VehicleController::SelectControlScheme(platform::ControlScheme::TouchScreen);

    startLine = lvl->Find("StartLine");
    if (!startLine)
        platform::LogWarning("ParkingGameManager: level '" + lvl->name() + "' has no \"StartLine\"");

    const int cars = players ? players->childCount() : 0;
    if (cars == 0) {
        platform::LogError("ParkingGameManager: players has no cars; quitting");
        platform::Application::Quit(1);
        return;
    }
    int car = platform::SettingsStore::Current().GetInt(Keys::SelectedCar);
    if (car < 0 || car >= cars) {
        platform::LogWarning("ParkingGameManager: SelectedCar " + std::to_string(car) + " is outside the " +
                             std::to_string(cars) + " cars; using car 0");
        car = 0;
    }
    Node* chosen = players->GetChild(car);
    player = chosen;
    chosen->SetActive(true);
    playerBody = chosen->GetComponent<platform::RigidBody>();
    playerController = chosen->GetComponent<platform::VehicleController>();
    // Comes after playerBody is set, because SpawnPlayer also stops the body; placed earlier it
    // would move the car and leave its velocity alone.
    SpawnPlayer();
    if (platform::Application::isEditor())
        if (platform::RigidBody* body = playerBody.get()) body->drag = kEditorDrag;
    // The chase camera follows whichever car was chosen.
    if (platform::Engine* engine = platform::Engine::current())
        if (auto* chase = engine->FindComponent<platform::ChaseCamera>()) chase->target = chosen;
    ShowHits();
    ShowGear();
    StartRoutine(PlayerRotSenstivity());
}

platform::Routine ParkingGameManager::PlayerRotSenstivity() {
    // Real time, so the wait doesn't depend on the time scale. The controller is looked up only
    // afterwards because the car may be gone by then.
    co_await platform::WaitRealtime(kSteerLimitDelay);
    if (platform::VehicleController* controller = playerController.get()) {
        controller->highSpeedSteerAngle = kParkingSteerAngle;
        controller->highSpeedSteerAngleAtSpeed = 1.0f;
    }
}

// Can be called again during an attempt to put the car back: clearing both velocities keeps it
// from driving or spinning on from the start line. Without a car or a start line nothing moves.
void ParkingGameManager::SpawnPlayer() {
    Node* car = player.get();
    Node* line = startLine.get();
    if (!car || !line) return;
    car->SetPositionAndRotation(line->position(), line->rotation());
    if (platform::RigidBody* body = playerBody.get()) {
        body->SetVelocity(platform::Vec3(0));
        body->SetAngularVelocity(platform::Vec3(0));
    }
}

// ------------------------------------------------------------------ outcome

void ParkingGameManager::Win() {
    if (outcome_ != Outcome::Playing) return;  // one outcome per attempt
    outcome_ = Outcome::Won;
    platform::Time::SetTimeScale(kWinTimeScale);
    if (platform::UiText* title = gameoverTitleText.get()) title->SetText("LEVEL WIN");

    // The last level has no next one: the index stays and Next goes to the level list.
    if (level_ + 1 < totalLvlsCount) {
        // With five levels, winning level 3 gives 4 < 5 and selects level 4; winning level 4 gives
        // 5 < 5, so selectedMap and advanced_ stay as they are.
        MyGlobalValues::selectedMap = level_ + 1;
        advanced_ = true;
        platform::SettingsStore& store = platform::SettingsStore::Current();
        const std::string key = Keys::ParkingLevelUnlock(level_ + 1);
        // Written just when the stored value is 0, so a level that already has another value keeps
        // it.
        if (store.GetInt(key) == 0) store.SetInt(key, 1);
    }
    StartRoutine(MemoryCleanUp());
    if (Node* panel = gameoverPanel.get()) panel->SetActive(true);
    if (Node* next = nextBtnObj.get()) next->SetActive(true);
    AddToCounter(Keys::TotalEarning, RandomWhole(kWinPayMin, kWinPayEnd));
}

// Counts each reported hit, even after the outcome is settled, but the losing branch runs once.
// Hits one and two only refresh the text; at the third, 3 >= 3 with outcome_ still Playing ends
// the attempt. After a win the count can still reach three without turning it into a loss.
void ParkingGameManager::Fail() {
    failCounter = SaturatingAdd(failCounter, 1);
    if (failCounter >= kHitsToLose && outcome_ == Outcome::Playing && !once) {
        once = true;
        outcome_ = Outcome::Lost;
        onFailActions.Run(node());
        AddToCounter(Keys::TotalEarning, RandomWhole(kLossPayMin, kLossPayEnd));
        platform::Time::SetTimeScale(1.0f);
        if (platform::UiText* title = gameoverTitleText.get()) title->SetText("TRY AGAIN");
        StartRoutine(MemoryCleanUp());
        if (Node* panel = gameoverPanel.get()) panel->SetActive(true);
    }
    ShowHits();
}

void ParkingGameManager::ShowHits() {
    if (platform::UiText* text = playerHitText.get())
        text->SetText(std::to_string(failCounter) + "/" + std::to_string(kHitsToLose));
}

platform::Routine ParkingGameManager::MemoryCleanUp() {
    co_await platform::WaitSeconds(kCleanUpDelay);
    if (platform::Application::isEditor()) co_return;
    platform::Application::SetAutomaticCollection(true);
    platform::Application::ForceCollection();
    platform::Application::SetAutomaticCollection(false);
}

// ------------------------------------------------------------------ controls

void ParkingGameManager::GearManager(int direction) {
    // Only 1 and -1 are let through because the sign picks the gear text and the camera side, and
    // the same value goes to the vehicle package as its direction.
    if (direction != 1 && direction != -1) {
        platform::LogWarning("ParkingGameManager: gear " + std::to_string(direction) +
                             " is neither 1 nor -1");
        return;
    }
    MyGlobalValues::direction = direction;
    ShowGear();
    TurnView();
}

void ParkingGameManager::TurnView() {
    platform::Engine* engine = platform::Engine::current();
    if (auto* chase = engine ? engine->FindComponent<platform::ChaseCamera>() : nullptr)
        chase->yawAngle = MyGlobalValues::direction < 0 ? reverseViewYaw : 0.0f;
}

void ParkingGameManager::ShowGear() {
    if (platform::UiText* text = gearText.get()) text->SetText(MyGlobalValues::direction < 0 ? "R" : "D");
}

void ParkingGameManager::HandleBrake(float dragValue) {
    if (platform::RigidBody* body = playerBody.get()) body->drag = dragValue;
}

void ParkingGameManager::SetTimescale(float value) {
    platform::Time::SetTimeScale(value);
}

// ------------------------------------------------------------------ scene changes

void ParkingGameManager::SwitchScene(std::string sceneName) {
    if (Loading* loading = Loading::Instance.get()) {
        loading->SwitchScene(std::move(sceneName));
        return;
    }
    platform::LogWarning("ParkingGameManager: no Loading panel in the scene; loading '" + sceneName +
                         "' directly");
    // After a win the scale is still 0.001, so this path resets it itself before the load.
    platform::Time::SetTimeScale(1.0f);
    if (platform::Engine* engine = platform::Engine::current()) engine->LoadSceneAsync(sceneName);
}

void ParkingGameManager::Replay() {
    // Undo the win's advance: the replay is of the level just played.
    MyGlobalValues::selectedMap = level_;
    // With the flag cleared, a Next pressed before the scene changes goes to the level list, not
    // to a replay.
    advanced_ = false;
    SwitchScene("Parking");
}

void ParkingGameManager::Next() {
    if (outcome_ == Outcome::Won && advanced_) {
        // Win has already stored the next index, so loading the same scene again builds the next
        // level.
        SwitchScene("Parking");
        return;
    }
    SwitchScene(levelListScene);
}

void ParkingGameManager::OutOfBoundHandler() {
    // With no levels the upper clamp would give -1, hence the early return. With five levels, 7
    // becomes 4 and -2 becomes 0.
    if (totalLvlsCount <= 0) return;
    if (MyGlobalValues::selectedMap < 0) MyGlobalValues::selectedMap = 0;
    if (MyGlobalValues::selectedMap >= totalLvlsCount) MyGlobalValues::selectedMap = totalLvlsCount - 1;
}

}  // namespace VelmorGameSet
