#include "race/GameManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "ads/PkgManager.h"
#include "frontend/MapSelection.h"
#include "frontend/MyHeaderManager.h"
#include "frontend/MyLoading.h"
#include "frontend/MySettingsManager.h"
#include "frontend/SceneLoad.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/core/application.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/float_chars.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/path/follower_path.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/render_data.h"
#include "platform/store/settings_store.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text_mesh.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"
#include "platform/vehicle/chase_camera.h"
#include "platform/vehicle/mobile_control_panel.h"
#include "platform/vehicle/vehicle_controller.h"
#include "race/MyPlayer.h"
#include "race/RaceParticipants.h"
#include "state/FrontEnd.h"
#include "state/Helpers.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace VelmorGameSet {

using platform::Node;

platform::Ref<GameManager> GameManager::Instance;
IsRaceStart GameManager::isRaceStart;

namespace {
// The last race's level values, kept past the end of its scene.
GameplayLevelValues lastLvlValues;
bool haveLastLvlValues = false;
int lastLvlCount = 0;

constexpr double kNosBottleHiddenSeconds = 3.0;  // real time
constexpr float kRespawnLift = 3.0f;             // units above the respawn point
constexpr float kRespawnSpeed = 30.0f;           // m/s along its heading
constexpr double kHitCheckSeconds = 2.0;         // real time after a hit
constexpr float kStuckSpeed = 10.0f;             // km/h: at or below this the car is respawned
constexpr float kHintScale = 0.7f;
constexpr float kHintHalfPulse = 0.1f;  // s of real time per shrink or grow
constexpr int kHintHalfPulses = 20;
constexpr float kTiltYawFactor = 1.5f;
constexpr float kYawFollow = 0.025f;       // share of the way per frame
constexpr double kTuningDelay = 2.0;       // real time after the first frame
constexpr float kTopSpeedPerCar = 100.0f;  // km/h per stored car index
constexpr float kBaseTopSpeed = 320.0f;
constexpr float kTunedClutchInertia = 0.9f;
constexpr float kTunedGearShiftDelay = 0.5f;
constexpr int kNosIndicatorChild = 1;
constexpr float kActionViewScale = 0.1f;
constexpr float kTrackLookSeconds = 0.1f;  // game time between looks at the car's place
}  // namespace

// ------------------------------------------------------------------ creation and set-up

void GameManager::OnCreate() {
    platform::Time::SetTimeScale(1.0f);
    if (!Instance) Instance = this;
    MyGlobalValues::positionStatus = 0;
    MyGlobalValues::isRaceFinish = false;
    MyGlobalValues::isTimeup = false;
    if (preparingLvlPanel) preparingLvlPanel->SetActive(true);
    setUpDone_ = SetUpLvlData();
    if (setUpDone_) EnsureLandscape();
}

void GameManager::EnsureLandscape() {
    // The newer menus and a race from the command line always come through a landscape scene.
    if (RunningFrontEnd::Get() != FrontEnd::A) return;
    platform::Engine* engine = platform::Engine::current();
    if (!engine) return;
    for (int map = 0; map < 3; ++map)
        if (engine->FindScene(MapSelection::EnvSceneName(map))) return;
    // Loaded straight (the older menus' level list): bring the map's light, fog and terrain in
    // underneath; its manager sees the race already running and adds no second one.
    engine->LoadSceneAsync(MapSelection::EnvSceneName(MyGlobalValues::selectedMap),
                           platform::LoadMode::Additive);
}

std::string GameManager::RouteScene(const std::string& sceneName) {
    if (RunningFrontEnd::Get() != FrontEnd::A) return sceneName;
    // The newer menus' screens have their counterparts in the older set.
    if (sceneName == "MapSelection") return "LevelSelection";
    if (sceneName == "VehicleSelection") return "Garage";
    if (sceneName == "Menu") return "MainMenu";
    return sceneName;
}

void GameManager::Fail(const std::string& what) {
    platform::LogError("GameManager: race set-up failed: " + what + "; quitting");
    platform::Application::Quit(1);
}

bool GameManager::SetUpLvlData() {
    platform::Camera* cam = platform::Camera::main();
    if (!cam) {
        Fail("no main camera in the scene");
        return false;
    }
    mainCam = cam;
    _chaseCam = cam->node()->root()->GetComponent<platform::ChaseCamera>();

    if (!lvlsData) {
        Fail("lvlsData is not set");
        return false;
    }
    const int map = MyGlobalValues::selectedMap;
    const int levels = lvlsData->childCount();
    if (map < 0 || map >= levels) {
        Fail("selectedMap " + std::to_string(map) + " is out of range: lvlsData has " +
             std::to_string(levels) + " levels");
        return false;
    }
    _currentLvl = lvlsData->GetChild(map);
    _currentLvl->SetActive(true);

    _gameplayActiveLvl = _currentLvl->GetComponent<GameplayLevel>();
    if (!_gameplayActiveLvl) {
        Fail("level '" + _currentLvl->name() + "' has no GameplayLevel");
        return false;
    }
    GameplayLevel* level = _gameplayActiveLvl.get();
    level->totalLaps = MyGlobalValues::selectedMode == 1 ? 100 : MyGlobalValues::totalLaps;

    _startLine = level->startLine;
    _lapLine = level->lapLine;
    _finishLine = level->finishLine;
    finishActionCam = level->finishActionCam;
    KeepLevelValues();

    if (!waypointManagers) {
        Fail("waypointManagers is not set");
        return false;
    }
    const int pathSets = waypointManagers->childCount();
    if (pathSets == 0) {
        Fail("waypointManagers has no path sets");
        return false;
    }
    waypointManagers->GetChild(map % pathSets)->SetActive(true);

    return SetupPlayer(_currentLvl.get());
}

bool GameManager::SetupPlayer(Node* currentLvl) {
    Node* spawn = currentLvl->Find("PlayerSpawnPoint");
    if (!spawn) {
        Fail("level '" + currentLvl->name() + "' has no child \"PlayerSpawnPoint\"");
        return false;
    }
    if (!cars) {
        Fail("cars is not set");
        return false;
    }
    const int count = cars->childCount();
    if (RunningFrontEnd::Get() == FrontEnd::A) {
        // The older menus choose the car in the garage, which stores it.
        const int stored = platform::SettingsStore::Current().GetInt(Keys::SelectedCar);
        const int clamped = stored < 0 || stored >= count ? 0 : stored;
        if (clamped != stored)
            platform::LogWarning("GameManager: stored SelectedCar " + std::to_string(stored) +
                                 " is out of range; racing car 0");
        MyGlobalValues::selectedVehicle = clamped;
    }
    const int vehicle = MyGlobalValues::selectedVehicle;
    if (vehicle < 0 || vehicle >= count) {
        Fail("selectedVehicle " + std::to_string(vehicle) + " is out of range: cars has " +
             std::to_string(count) + " vehicles");
        return false;
    }
    Node* car = cars->GetChild(vehicle);
    _currentPlayer = car;
    car->SetActive(true);
    _myPlayerScript = car->GetComponent<MyPlayer>();
    car->SetPositionAndRotation(spawn->position(), spawn->rotation());
    _currentPlayerBody = car->GetComponent<platform::RigidBody>();
    _currentPlayerController = car->GetComponent<platform::VehicleController>();
    // Only now is it known which car the chase camera must follow; a target the content put on
    // this car (a look point under it) stays.
    if (platform::ChaseCamera* chase = _chaseCam.get()) {
        Node* target = chase->target.get();
        if (!target || (target != car && !target->IsChildOf(car))) chase->target = car;
    }
    return true;
}

void GameManager::KeepLevelValues() {
    if (!_gameplayActiveLvl) return;
    RememberLevel(*static_cast<const GameplayLevelValues*>(_gameplayActiveLvl.get()), GetTotalLvls());
}

void GameManager::RememberLevel(const GameplayLevelValues& values, int levelCount) {
    lastLvlValues = values;
    haveLastLvlValues = true;
    lastLvlCount = levelCount;
}

void GameManager::ForgetLastLevel() {
    lastLvlValues = GameplayLevelValues{};
    haveLastLvlValues = false;
    lastLvlCount = 0;
}

int GameManager::LastLevelCount() {
    if (Instance) return Instance->GetTotalLvls();
    return lastLvlCount;
}

// ------------------------------------------------------------------ enable, first frame

void GameManager::OnEnable() {
    MyGlobalValues::isGameplayScene = true;
    if (!platform::Application::isEditor()) platform::Application::SetAutomaticCollection(false);
    if (setUpDone_) StartRoutine(ShowMapIcons());
}

platform::Routine GameManager::ShowMapIcons() {
    co_await platform::WaitRealtime(5.0);
    if (RaceMinimap* minimap = RaceMinimap::Current.get()) minimap->ShowAICarsMapIcon();
}

void GameManager::OnDisable() {
    MyGlobalValues::isGameplayScene = false;
}

void GameManager::OnStart() {
    if (!setUpDone_) return;  // quitting: the race never runs
    MyGlobalValues::aiPlayerInfo.clear();
    if (MyLoading::Instance) MyLoading::Instance->HideCanvas();
    if (MyHeaderManager::Instance) MyHeaderManager::Instance->HandleHeaderCanvas(false);
    if (!platform::Application::isEditor())
        platform::VehicleController::SelectInputMode(platform::InputMode::Mobile);
    GameMusic();
    StartRoutine(SpeedHandler());
    if (!directionArrowMat.empty()) arrowMat_ = platform::Assets::Find<platform::Material>(directionArrowMat);
    FirstRunInt(Keys::isAutoRace, 1);
    HandleAutoRace(true);
}

// ------------------------------------------------------------------ accessors

Node* GameManager::GetPlayer() const {
    return _currentPlayer.get();
}
platform::RigidBody* GameManager::GetPlayerBody() const {
    return _currentPlayerBody.get();
}
platform::VehicleController* GameManager::GetPlayerController() const {
    return _currentPlayerController.get();
}

const GameplayLevelValues* GameManager::GameplayActiveLvl() {
    if (Instance) return Instance->_gameplayActiveLvl.get();
    return haveLastLvlValues ? &lastLvlValues : nullptr;
}

int GameManager::GetTotalLvls() const {
    return lvlsData ? lvlsData->childCount() : 0;
}

// ------------------------------------------------------------------ race start, auto-race

void GameManager::StartGame() {
    StartRoutine(StartRace());
}

platform::Routine GameManager::StartRace() {
    // Real-time waits: a changed time scale does not stretch the start.
    co_await platform::WaitRealtime(0.5);
    isRaceStart.Raise();
    if (mainCam)
        platform::Tweens::ShakePosition(mainCam->node(), 3.0f, 0.12f, 10, 90.0f, true)
            .SetEase(platform::Ease::Linear)
            .SetRealTime();
    if (auto* controller = _currentPlayerController.get()) controller->fullThrottle = true;
    if (gasBtnObj) gasBtnObj->SetActive(false);
    if (auto* body = _currentPlayerBody.get()) body->constraints = platform::kFreezeNone;
    co_await platform::WaitRealtime(2.0);
    if (controlsCanvas) controlsCanvas->SetEnabled(true);
    if (uiBtnsCanvas) uiBtnsCanvas->SetEnabled(true);
    SetupNosBtns();
    SetupPlayerSounds();
}

void GameManager::HandleAutoRace(bool isStartup) {
    StartRoutine(SetuAutoRace(isStartup));
}

platform::Routine GameManager::SetuAutoRace(bool isStartup) {
    // Game time: a paused race holds the change until it runs again.
    co_await platform::WaitSeconds(isStartup ? 10.0 : 0.001);
    platform::SettingsStore& store = platform::SettingsStore::Current();
    if (!isStartup) store.SetInt(Keys::isAutoRace, store.GetInt(Keys::isAutoRace) != 1 ? 1 : 0);
    const bool autoRace = store.GetInt(Keys::isAutoRace) == 1;
    if (autoRaceMarker) autoRaceMarker->SetActive(autoRace);
    if (auto* controller = _currentPlayerController.get()) controller->fullThrottle = autoRace;
    if (gasBtnObj) gasBtnObj->SetActive(!autoRace);
}

// ------------------------------------------------------------------ laps and finish

void GameManager::ShowLapOrFinishLine() {
    GameplayLevel* level = _gameplayActiveLvl.get();
    if (!level) {
        platform::LogWarning("GameManager: a lap pass without an active level is ignored");
        return;
    }
    if (_startLine) _startLine->SetActive(false);
    if (_finishLine) _finishLine->SetActive(level->totalLaps < 2);
    if (_lapLine) _lapLine->SetActive(level->totalLaps >= 2 && MyGlobalValues::selectedMode != 1);
    level->totalLaps -= 1;
    _lapCounter += 1;
    KeepLevelValues();

    Node* sign = _lapLine ? _lapLine->GetChild(0) : nullptr;
    auto* text = sign ? sign->GetComponent<platform::TextMesh>() : nullptr;
    if (text)
        text->text = "LAP " + std::to_string(_lapCounter);
    else
        platform::LogWarning("GameManager: the lap marker has no lap sign (a TextMesh on its first child)");
}

void GameManager::FinishRace() {
    if (MyGlobalValues::isRaceFinish) return;
    MyGlobalValues::isRaceFinish = true;
    if (auto* controller = _currentPlayerController.get()) controller->fullThrottle = false;
    KeepLevelValues();

    if (!MyGlobalValues::isTimeup) {
        const int count = finishActionCam ? finishActionCam->childCount() : 0;
        if (count > 0) {
            Node* cam = finishActionCam->GetChild(RandomWhole(0, count));
            if (!cam->GetComponent<platform::AudioListener>()) cam->AddComponent<platform::AudioListener>();
            cam->SetActive(true);
        } else {
            platform::LogWarning("GameManager: no finish camera to show (finishActionCam has no children)");
        }
    }
    StartRoutine(MoveToGameover());
}

platform::Routine GameManager::MoveToGameover() {
    co_await platform::WaitRealtime(2.0);
    // Each menu set has its own results screen; exactly one of them pays.
    const char* results = RunningFrontEnd::Get() == FrontEnd::A ? kEarningsScene : "Gameover";
    if (platform::Engine* engine = platform::Engine::current()) engine->LoadSceneAsync(results);
}

// ------------------------------------------------------------------ action views

void GameManager::ShowAction(Node* actionCamObj) {
    if (!actionCamObj) {
        platform::LogWarning("GameManager: ShowAction without an action camera");
        return;
    }
    StartRoutine(HandleActionCams(actionCamObj));
}

platform::Routine GameManager::HandleActionCams(platform::Ref<Node> actionCam) {
    platform::Time::SetTimeScale(kActionViewScale);
    if (actionCam) actionCam->SetActive(true);
    co_await platform::WaitRealtime(3.0);
    if (actionCam) actionCam->SetActive(false);
    co_await platform::WaitRealtime(0.5);
    // Only the view's own slow motion is undone: a pause (or any other scale) set meanwhile holds.
    if (platform::Time::timeScale() == kActionViewScale) platform::Time::SetTimeScale(1.0f);
}

// ------------------------------------------------------------------ nitro

void GameManager::HandleNos(Node* collidedBottle, platform::Vec3 pos) {
    if (!collidedBottle) return;
    if (auto* sound = nosBottleSound.get()) sound->Play();
    StartRoutine(HandleNosBottle(collidedBottle, pos));
}

platform::Routine GameManager::HandleNosBottle(platform::Ref<Node> collidedBottle, platform::Vec3 pos) {
    // Before the race start has collected the buttons a bottle arms nothing and stays put.
    if (!nosBtnsCollected_) co_return;
    for (size_t i = 0; i < nosBtnObj.size(); ++i) {
        if (i < nosBtn.size())
            if (platform::Button* button = nosBtn[i].get()) button->SetInteractable(true);
        Node* btn = nosBtnObj[i].get();
        if (Node* indicator = btn ? btn->GetChild(kNosIndicatorChild) : nullptr) indicator->SetActive(true);
    }
    Node* bottle = collidedBottle.get();
    if (Node* particles = hitParticles.get()) {
        particles->SetPositionAndRotation(pos, bottle ? bottle->rotation() : platform::math::Identity());
        particles->SetActive(true);
    }
    if (bottle) bottle->SetActive(false);
    co_await platform::WaitRealtime(kNosBottleHiddenSeconds);
    if (Node* particles = hitParticles.get()) particles->SetActive(false);
    if (Node* b = collidedBottle.get()) b->SetActive(true);
}

void GameManager::SetupNosBtns() {
    if (nosBtnsCollected_) return;
    nosBtnsCollected_ = true;
    nosBtnObj.clear();
    nosBtn.clear();
    platform::Engine* engine = platform::Engine::current();
    if (!engine) return;
    for (Node* obj : engine->FindAllWithTag("NosBtn")) {
        nosBtnObj.emplace_back(obj);
        platform::Button* button = obj->GetComponent<platform::Button>();
        if (!button) platform::LogWarning("GameManager: nitro button '" + obj->name() + "' has no Button");
        nosBtn.emplace_back(button);
    }
}

void GameManager::NOS() {
    for (auto& ref : nosBtnObj) {
        Node* btn = ref.get();
        Node* indicator = btn ? btn->GetChild(kNosIndicatorChild) : nullptr;
        if (!indicator) continue;
        platform::Tweens::Kill(indicator);
        indicator->SetActive(false);
    }
    if (MyPlayer* player = _myPlayerScript.get()) player->NOS();
}

// ------------------------------------------------------------------ respawn

void GameManager::RespawnPlayer() {
    Node* zone = _respawnZone.get();
    Node* car = _currentPlayer.get();
    if (!zone || !car) return;  // no respawn point passed yet
    car->SetPositionAndRotation(zone->position() + platform::Vec3(0, kRespawnLift, 0), zone->rotation());
    if (platform::RigidBody* body = _currentPlayerBody.get())
        body->SetVelocity(car->forward() * kRespawnSpeed);
    // The view comes along rather than swinging in from where the car was.
    if (platform::ChaseCamera* chase = _chaseCam.get()) chase->SnapToTarget();
}

void GameManager::WatchCar() {
    const platform::Canvas* controls = controlsCanvas.get();
    Node* car = _currentPlayer.get();
    if (!car || !controls || !controls->enabled() || MyGlobalValues::isRaceFinish) {
        upsetFor_ = offTrackFor_ = sinceTrackLook_ = 0.0f;
        return;
    }
    const float dt = platform::Time::deltaTime();
    // The angle's cosine is worked out again only when the angle is changed.
    if (!(upsetAngle == levelnessOf_)) {
        levelnessOf_ = upsetAngle;
        levelness_ = std::cos(std::clamp(upsetAngle, 0.0f, 180.0f) * platform::math::kDeg2Rad);
    }
    upsetFor_ = car->up().y < levelness_ ? upsetFor_ + dt : 0.0f;

    if (!centreLine_ && waypointManagers && waypointManagers->childCount() > 0) {
        Node* set = waypointManagers->GetChild(MyGlobalValues::selectedMap % waypointManagers->childCount());
        Node* centre = set ? set->Find("CentreLane") : nullptr;
        centreLine_ = centre ? centre->GetComponent<platform::FollowerPath>() : nullptr;
        if (!centreLine_ && set) centreLine_ = set->GetComponentInChildren<platform::FollowerPath>();
    }
    // Where the car is on the track is looked up a few times a second: the search is the
    // check's one real cost.
    sinceTrackLook_ += dt;
    if (sinceTrackLook_ >= kTrackLookSeconds) {
        bool off = false;
        if (platform::FollowerPath* line = centreLine_.get(); line && line->waypointCount() > 1) {
            const platform::Vec3 p = car->position();
            const platform::Vec3 q = line->PointAt(line->ClosestDistance(p));
            lastOffBy_ = std::hypot(p.x - q.x, p.z - q.z);
            off = lastOffBy_ > offTrackDistance;
        }
        offTrackFor_ = off ? offTrackFor_ + sinceTrackLook_ : 0.0f;
        sinceTrackLook_ = 0.0f;
    }

    if (upsetFor_ >= upsetSeconds || offTrackFor_ >= offTrackSeconds) {
        const platform::Vec3 at = car->position();
        platform::Log(
            std::string("GameManager: the car was ") +
            (upsetFor_ >= upsetSeconds ? "upset" : "off the road (" + std::to_string(lastOffBy_) + " m)") +
            " at " + std::to_string(at.x) + ", " + std::to_string(at.y) + ", " + std::to_string(at.z) +
            "; putting it back on the road");
        AutoRespawn();
        upsetFor_ = offTrackFor_ = 0.0f;
    }
}

void GameManager::AutoRespawn() {
    Node* car = _currentPlayer.get();
    Node* zone = _respawnZone.get();
    if (!zone && _currentLvl) zone = _currentLvl->Find("PlayerSpawnPoint");
    if (!car || !zone) return;
    car->SetPositionAndRotation(zone->position() + platform::Vec3(0, kRespawnLift, 0), zone->rotation());
    if (platform::RigidBody* body = _currentPlayerBody.get()) {
        body->SetAngularVelocity(platform::Vec3(0));
        body->SetVelocity(car->forward() * kRespawnSpeed);
    }
    if (platform::ChaseCamera* chase = _chaseCam.get()) chase->SnapToTarget();
}

void GameManager::IsFirstTimeRespawnPressed() {
    isRespawnBtnPressed = true;
}

void GameManager::UpdateRespawnZone(Node* respawnZone) {
    _respawnZone = respawnZone;
}

void GameManager::RespawnBtnAnim() {
    if (isRespawnBtnPressed) return;
    Node* btn = respawnBtnTrans.get();
    if (!btn) return;
    platform::Ref<Node> btnRef = btn;
    platform::Tweens::ScaleTo(btn, platform::Vec3(kHintScale), kHintHalfPulse)
        .SetLoops(kHintHalfPulses, platform::LoopType::Yoyo)
        .SetEase(platform::Ease::Linear)
        .SetRealTime()
        .OnComplete([btnRef] {
            if (Node* b = btnRef.get()) b->SetLocalScale(platform::Vec3(1));
        });
}

void GameManager::PlayerHitAnim(const std::string& carGotHitTag, Node* thisCarGotHit,
                                platform::Vec3 contactPoint) {
    StartRoutine(PlayerHit(carGotHitTag, thisCarGotHit, contactPoint));
}

platform::Routine GameManager::PlayerHit(std::string carGotHitTag, platform::Ref<Node> thisCarGotHit,
                                         platform::Vec3 contactPoint) {
    if (carGotHitTag == "AI")
        if (Node* hit = thisCarGotHit.get())
            if (RaceRival* rival = hit->GetComponent<RaceRival>()) rival->HandleCollision();
    co_await platform::WaitRealtime(kHitCheckSeconds);
    if (platform::VehicleController* controller = _currentPlayerController.get())
        if (controller->speed <= kStuckSpeed) RespawnPlayer();
}

// ------------------------------------------------------------------ every frame

std::string GameManager::SpeedText(float kmh) {
    char buf[64];
    auto [end, ec] = platform::FloatToChars(buf, buf + sizeof buf, kmh, std::chars_format::fixed);
    if (ec != std::errc()) return "0";
    return std::string(buf, end);
}

void GameManager::OnUpdate() {
    if (!setUpDone_) return;
    HandleRaceKeys();
    WatchCar();
    platform::VehicleController* controller = _currentPlayerController.get();
    if (platform::UiText* text = lvlText.get())
        if (controller) text->SetText(SpeedText(controller->speed));

    arrowMatOffset -= platform::Time::deltaTime();
    if (platform::Material* mat = arrowMat_.get()) {
        mat->textureOffset = platform::Vec2(arrowMatOffset, 1.0f);
    } else if (!directionArrowMat.empty() && !warnedNoArrowMat_) {
        warnedNoArrowMat_ = true;
        platform::LogWarning("GameManager: no material named '" + directionArrowMat +
                             "' for the direction arrows");
    }

    if (platform::ChaseCamera* chase = _chaseCam.get()) {
        float target = _touchCtrlInput;
        if (platform::SettingsStore::Current().GetInt(Keys::isTiltCtrl) == 0) {
            platform::MobileControlPanel* panel = mobileControls.get();
            if (!panel && !warnedNoTilt_) {
                warnedNoTilt_ = true;
                platform::LogWarning(
                    "GameManager: tilt steering without mobileControls; the camera stays centred");
            }
            target = panel ? panel->tiltInput * kTiltYawFactor : 0.0f;
        }
        chase->yawAngle += (target - chase->yawAngle) * kYawFollow;
    }
}

bool GameManager::IsPausePanelShown() const {
    if (MySettingsManager* settings = MySettingsManager::Instance.get()) {
        const auto* canvas = settings->node()->GetComponent<platform::Canvas>();
        return canvas && canvas->enabled();
    }
    const Node* panel = pausePanel.get();
    return panel && panel->activeInHierarchy();
}

void GameManager::TogglePause() {
    if (IsPausePanelShown()) {
        if (MySettingsManager* settings = MySettingsManager::Instance.get()) {
            settings->Resume();
        } else {
            if (Node* panel = pausePanel.get()) panel->SetActive(false);
            HandleTimescale(1.0f);
        }
        return;
    }
    HandleTimescale(0.0f);
    ShowPausePanel();
}

void GameManager::HandleRaceKeys() {
    // The keyboard mirrors the race buttons, so it acts only while they are on screen.
    const platform::Canvas* buttons = uiBtnsCanvas.get();
    if (!buttons || !buttons->enabled() || MyGlobalValues::isRaceFinish) return;
    using platform::Input;
    using platform::Key;
    // Nearly every frame no key went down at all: one question answers all four.
    if (!Input::anyKeyDown()) return;
    if (Input::GetKeyDown(Key::Escape) || Input::GetKeyDown(Key::P)) {
        TogglePause();
        return;
    }
    if (platform::Time::timeScale() == 0.0f) return;
    if (Input::GetKeyDown(Key::N)) {
        // Only an armed nitro button fires, as a tap would.
        for (const auto& ref : nosBtn) {
            const platform::Button* button = ref.get();
            const Node* indicator = nullptr;
            for (const auto& obj : nosBtnObj)
                if (obj && button && obj.get() == button->node())
                    indicator = obj->GetChild(kNosIndicatorChild);
            if (button && button->interactable && indicator && indicator->activeSelf()) {
                NOS();
                break;
            }
        }
    }
    if (Input::GetKeyDown(Key::R)) {
        IsFirstTimeRespawnPressed();
        RespawnPlayer();
    }
}

// ------------------------------------------------------------------ driving controls

void GameManager::SwitchCarCtrl(bool isTiltCtrl) {
    // The stored key reads 1 for the touch buttons and 0 for tilt.
    platform::SettingsStore::Current().SetInt(Keys::isTiltCtrl, isTiltCtrl ? 0 : 1);
    platform::VehicleController::SelectControlScheme(isTiltCtrl ? platform::ControlScheme::Gyro
                                                                : platform::ControlScheme::TouchScreen);
}

void GameManager::TouchCtrlYawInput(float intput) {
    _touchCtrlInput = intput;
}

void GameManager::DisableRightLeftInput(int playerRotDirection) {
    if (leftRightBtnImgs.size() > 0)
        if (platform::UiImage* left = leftRightBtnImgs[0].get())
            left->raycastTarget = playerRotDirection != -1;
    if (leftRightBtnImgs.size() > 1)
        if (platform::UiImage* right = leftRightBtnImgs[1].get())
            right->raycastTarget = playerRotDirection != 1;
}

void GameManager::HandleRaceBrakeBtns(bool isAuto) {
    Node* cluster = carRightCtrl.get();
    Node* place = (isAuto ? carRightCtrlRightPos : carRightCtrlLeftPos).get();
    if (!cluster || !place) {
        platform::LogWarning("GameManager: carRightCtrl and its two places must be set to move the controls");
        return;
    }
    // UI elements sit by their rect placement: the places are laid out like the cluster, so the
    // cluster takes the place's placement as well as its position.
    auto* clusterRect = cluster->GetComponent<platform::RectTransform>();
    auto* placeRect = place->GetComponent<platform::RectTransform>();
    if (clusterRect && placeRect) {
        clusterRect->anchorMin = placeRect->anchorMin;
        clusterRect->anchorMax = placeRect->anchorMax;
        clusterRect->pivot = placeRect->pivot;
        clusterRect->anchoredPosition = placeRect->anchoredPosition;
    }
    cluster->SetPosition(place->position());
}

void GameManager::Brake(float value) {
    if (platform::RigidBody* body = _currentPlayerBody.get()) body->drag = value;
}

void GameManager::HandleTimescale(float timescale) {
    platform::Time::SetTimeScale(timescale);
}

void GameManager::PlayerDriftFactor(int value) {
    if (MyPlayer* player = _myPlayerScript.get()) player->PlayerDriftFactor(value);
}

void GameManager::ShowPausePanel() {
    if (MySettingsManager* settings = MySettingsManager::Instance.get()) {
        settings->HandleSettingsCanvas(true);
        return;
    }
    if (platform::Node* panel = pausePanel.get())
        panel->SetActive(true);
    else
        platform::LogWarning("GameManager: no settings overlay and no pausePanel to pause with");
}

// ------------------------------------------------------------------ scene changes

void GameManager::LoadThroughLoading(const std::string& sceneName, bool withAdvert) {
    if (withAdvert && VelmorPkg::PkgManager::Instance) VelmorPkg::PkgManager::Instance->ShowIntrstitial();
    if (sceneName.empty()) {
        platform::LogWarning("GameManager: no scene name to load; staying in the race");
        return;
    }
    StartRoutine(LoadWhenItBuilds(sceneName, "GameManager", [] {
        // The scene that comes next starts with time running.
        platform::Time::SetTimeScale(1.0f);
    }));
}

void GameManager::Restart() {
    LoadThroughLoading(MyGlobalValues::currentSceneName, true);
}

void GameManager::SwitchScene(const std::string& sceneName) {
    LoadThroughLoading(RouteScene(sceneName), true);
}

void GameManager::Next() {
    platform::Engine* engine = platform::Engine::current();
    if (!engine) return;
    // A copy: the name belongs to the scene the load replaces.
    const std::string active = engine->activeSceneName();
    engine->LoadSceneAsync(active);
}

// ------------------------------------------------------------------ car tuning and sounds

platform::Routine GameManager::SpeedHandler() {
    co_await platform::WaitRealtime(kTuningDelay);
    platform::VehicleController* controller = _currentPlayerController.get();
    if (!controller) co_return;
    const int car = platform::SettingsStore::Current().GetInt(Keys::SelectedCar);
    controller->maxSpeed = kTopSpeedPerCar * static_cast<float>(car) + kBaseTopSpeed;
    controller->clutchInertia = kTunedClutchInertia;
    controller->gearShiftDelay = kTunedGearShiftDelay;
}

void GameManager::GameMusic() {
    platform::Engine* engine = platform::Engine::current();
    Node* audio = engine ? engine->FindWithTag("AudioManager") : nullptr;
    Node* musicNode = audio ? audio->GetChild(0) : nullptr;
    platform::AudioSource* music = musicNode ? musicNode->GetComponent<platform::AudioSource>() : nullptr;
    if (!music) {
        platform::LogWarning(
            "GameManager: no music source (an \"AudioManager\" with a sound on its first child)");
        return;
    }
    music->clip = gameMusic;
    music->Play();
}

void GameManager::SetupPlayerSounds() {
    Node* car = _currentPlayer.get();
    Node* container = car ? car->Find(platform::VehicleController::kAudioContainerName) : nullptr;
    playerAllAudios = container;
    if (!container) {
        platform::LogWarning("GameManager: the player car has no \"All Audio Sources\"");
        return;
    }
    // The crash sounds and the blow-off are heard partly from the car's place.
    struct Blend {
        int slot;
        float spatialBlend;
    };
    for (Blend b : {Blend{platform::VehicleController::kCrashLow, 0.75f},
                    Blend{platform::VehicleController::kCrashMedium, 0.5f},
                    Blend{platform::VehicleController::kTurbo, 0.5f}}) {
        Node* child = container->GetChild(b.slot);
        if (auto* source = child ? child->GetComponent<platform::AudioSource>() : nullptr)
            source->spatialBlend = b.spatialBlend;
    }
}

void GameManager::MuteVechicleAudio(bool isMute) {
    Node* audios = playerAllAudios.get();
    RaceOpponentsField* opponents = RaceOpponentsField::Current.get();
    if (!Instance || !audios || !opponents) return;
    audios->SetActive(!isMute);
    opponents->MuteVechicleAudio(!isMute);
}

}  // namespace VelmorGameSet
