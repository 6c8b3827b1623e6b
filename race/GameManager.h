// GameManager: the race scene's manager. When created it activates the level the global values
// ask for, its opponent path set and the chosen car on the level's spawn point; it starts the
// race when the countdown ends, counts lap passes, finishes the race once and hands over to the
// results scene. Around the player's car it runs the nitro pick-ups and buttons, the respawn, the
// driving-control extras (steering scheme, camera yaw, button lock, brake), pause, scene changes,
// the car tuning and the race's sounds. Other behaviours reach it through Instance.
#pragma once

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudiosHandler.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/math/math.h"
#include "race/GameplayLevel.h"

namespace platform {
class FollowerPath;
class AudioSource;
class Button;
class Camera;
class Canvas;
class ChaseCamera;
class MobileControlPanel;
class Node;
class RigidBody;
class UiImage;
class UiText;
class VehicleController;
struct Material;
}  // namespace platform

namespace VelmorGameSet {

class MyPlayer;

// The race-started event: no arguments.
using IsRaceStart = platform::Event<>;

// The race manager shares the audio base of the scene managers; the race uses nothing of it.
class GameManager : public VelmorPkg::AudiosHandler {
public:
    // The scene's manager. A second manager in the same scene does not replace it.
    static platform::Ref<GameManager> Instance;
    // Raised once per race, 0.5 s of real time after the countdown ends.
    static IsRaceStart isRaceStart;

    // ---- set in the content ----
    platform::Ref<platform::Node> cars;      // player vehicles, one child per vehicle index
    platform::Ref<platform::Node> lvlsData;  // levels, one child per map index
    platform::Ref<platform::Node> hitParticles;
    platform::Ref<platform::Node> carRightCtrl, carRightCtrlLeftPos, carRightCtrlRightPos;
    platform::Ref<platform::Node> waypointManagers;  // opponent path sets, one child per map
    platform::Ref<platform::Node> respawnBtnTrans;
    platform::Ref<platform::Node> gasBtnObj;
    platform::Ref<platform::Node> preparingLvlPanel;
    platform::Ref<platform::Node> autoRaceMarker;
    // The automatic pick-up: a car on its side or roof (its up axis within upsetAngle degrees of
    // level or below) for upsetSeconds, or off the road (further than offTrackDistance from the
    // track's centre line) for offTrackSeconds of game time, is put back at the last respawn
    // point (the spawn point before the first).
    float upsetAngle = 60.0f;
    float upsetSeconds = 2.0f;
    float offTrackDistance = 13.0f;
    float offTrackSeconds = 1.0f;
    // The race's own pause panel, for a race started without the menus' settings overlay.
    platform::Ref<platform::Node> pausePanel;
    platform::Ref<platform::UiText> lvlNoText;
    platform::Ref<platform::UiText> lvlText;  // speed read-out
    platform::Ref<platform::Canvas> controlsCanvas, uiBtnsCanvas;
    std::vector<platform::Ref<platform::UiImage>> leftRightBtnImgs;  // left 0, right 1
    std::string directionArrowMat;                                   // material name
    platform::Ref<platform::MobileControlPanel> mobileControls;
    std::string gameMusic;  // clip name
    platform::Ref<platform::AudioSource> nosBottleSound;

    // ---- run-time state ----
    platform::Ref<platform::Node> _currentPlayer;
    platform::Ref<platform::RigidBody> _currentPlayerBody;
    platform::Ref<platform::VehicleController> _currentPlayerController;
    platform::Ref<MyPlayer> _myPlayerScript;
    platform::Ref<platform::Camera> mainCam;
    platform::Ref<platform::ChaseCamera> _chaseCam;
    platform::Ref<platform::Node> _currentLvl;
    platform::Ref<GameplayLevel> _gameplayActiveLvl;
    platform::Ref<platform::Node> _startLine, _lapLine, _finishLine, finishActionCam;
    float arrowMatOffset = 0;
    float _touchCtrlInput = 0;
    platform::Ref<platform::Node> _respawnZone;
    std::vector<platform::Ref<platform::Node>> nosBtnObj;
    std::vector<platform::Ref<platform::Button>> nosBtn;
    platform::Ref<platform::Node> playerAllAudios;
    bool isRespawnBtnPressed = false;
    int _lapCounter = 1;  // the number on the lap sign

    // ---- accessors ----
    platform::Node* GetPlayer() const;
    platform::RigidBody* GetPlayerBody() const;
    platform::VehicleController* GetPlayerController() const;
    // The active level of the race: Instance's while its scene runs; after the race scene has
    // ended, the values the last race left (results screens read isTimeBase and winPosLimit).
    // Null before any race has been set up.
    static const GameplayLevelValues* GameplayActiveLvl();
    int GetTotalLvls() const;
    // The number of race levels: Instance's, else what the last race had (0 before any race).
    static int LastLevelCount();
    // What a race leaves for the results screens (tests set and clear it as a race would).
    static void RememberLevel(const GameplayLevelValues& values, int levelCount);
    static void ForgetLastLevel();
    // The older menus' results scene, loaded after a race instead of "Gameover".
    static constexpr const char* kEarningsScene = "Earnings";
    // A scene name of the newer menus turned into its counterpart while the older menus run.
    static std::string RouteScene(const std::string& sceneName);
    // True once the level set-up succeeded; after a failure the application is quitting.
    bool setUpDone() const { return setUpDone_; }

    // ---- race start and auto-race ----
    void StartGame();               // the countdown's end
    platform::Routine StartRace();  // the race-start routine
    void HandleAutoRace(bool isStartup);
    platform::Routine SetuAutoRace(bool isStartup);  // the auto-race routine

    // ---- laps, finish, action views ----
    void ShowLapOrFinishLine();  // an accepted lap-trigger pass
    void FinishRace();           // the player's finish or time-up; acts once per race
    platform::Routine MoveToGameover();
    void ShowAction(platform::Node* actionCamObj);

    // ---- nitro ----
    // A bottle was driven through at `pos`: the pick-up sound, then the pick-up routine.
    void HandleNos(platform::Node* collidedBottle, platform::Vec3 pos);
    // Collects the nitro buttons (tagged "NosBtn") once.
    void SetupNosBtns();
    // The nitro buttons' action: hides their ready indicators and fires the car's boost.
    void NOS();

    // ---- respawn ----
    // Puts the car 3 units above the last respawn zone passed, heading along it at 30 m/s.
    void RespawnPlayer();
    void IsFirstTimeRespawnPressed();
    void UpdateRespawnZone(platform::Node* respawnZone);
    // The hint pulse on the respawn button, until it has been pressed once.
    void RespawnBtnAnim();
    // The car hit a wall or a computer car: tells the computer car, and respawns the car if it is
    // almost stopped 2 s of real time later.
    void PlayerHitAnim(const std::string& carGotHitTag, platform::Node* thisCarGotHit,
                       platform::Vec3 contactPoint);

    // ---- driving controls, camera, pause ----
    void SwitchCarCtrl(bool isTiltCtrl);
    void TouchCtrlYawInput(float intput);
    // Locks the steering button that points into an obstacle (-1 left, 1 right, 0 none).
    void DisableRightLeftInput(int playerRotDirection);
    // Moves the right-hand control cluster to its right (auto-race) or left place.
    void HandleRaceBrakeBtns(bool isAuto);
    void Brake(float value);
    void HandleTimescale(float timescale);
    void PlayerDriftFactor(int value);
    // Opens the settings overlay as the pause screen when it exists, else the race's own panel:
    // one pause panel either way.
    void ShowPausePanel();
    // Scene changes: Restart and SwitchScene show an interstitial first; Next does not.
    void Restart();
    void Next();
    void SwitchScene(const std::string& sceneName);
    // Switches the player's and the computer cars' sounds off (true) or on.
    void MuteVechicleAudio(bool isMute);

    // The speed read-out's text: the value in the shortest form that reads back the same.
    static std::string SpeedText(float kmh);

    void OnCreate() override;
    // Adds the selected map's landscape scene when the older menus loaded the race without one.
    void EnsureLandscape();
    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    bool SetUpLvlData();
    bool SetupPlayer(platform::Node* currentLvl);
    void Fail(const std::string& what);
    platform::Routine HandleActionCams(platform::Ref<platform::Node> actionCam);
    platform::Routine ShowMapIcons();
    void KeepLevelValues();
    platform::Routine HandleNosBottle(platform::Ref<platform::Node> collidedBottle, platform::Vec3 pos);
    platform::Routine PlayerHit(std::string carGotHitTag, platform::Ref<platform::Node> thisCarGotHit,
                                platform::Vec3 contactPoint);
    platform::Routine SpeedHandler();
    void GameMusic();
    void SetupPlayerSounds();
    // Time runs again only once the next scene is known to build; a failed load leaves the race
    // as it was (paused under its panel).
    void LoadThroughLoading(const std::string& sceneName, bool withAdvert);
    // Esc / P / the back key pause and resume, N fires an armed nitro, R respawns.
    void HandleRaceKeys();
    // The automatic pick-up of an upset or strayed car (see upsetSeconds).
    void WatchCar();
    void AutoRespawn();
    float upsetFor_ = 0.0f;
    float levelnessOf_ = std::numeric_limits<float>::quiet_NaN();  // the upsetAngle levelness_ is for
    float levelness_ = 0.0f;                                       // how far up a level car's up points
    float offTrackFor_ = 0.0f;
    float sinceTrackLook_ = 0.0f;
    float lastOffBy_ = 0.0f;  // m from the centre line at the last look
    platform::Ref<platform::FollowerPath> centreLine_;
    bool IsPausePanelShown() const;
    void TogglePause();

    bool setUpDone_ = false;
    bool nosBtnsCollected_ = false;
    std::shared_ptr<platform::Material> arrowMat_;
    bool warnedNoArrowMat_ = false;
    bool warnedNoTilt_ = false;
};

}  // namespace VelmorGameSet
