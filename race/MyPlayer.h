// MyPlayer: the race behaviour on each player vehicle. It turns what the car touches into race
// events (lap and finish triggers, respawn zones that double as drift markers, action-camera
// zones, walls and computer cars), runs the automatic drift through marked zones, keeps the car
// pointing along the track after knocks, fires the nitro boost and stamps the finish time and
// the stored best time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "state/player_info.h"

namespace platform {
class AudioSource;
class Camera;
class ChaseCamera;
class Collider;
class MotionBlur;
class Node;
class PathFollower;
class RigidBody;
class VehicleController;
struct Contact;
}  // namespace platform

namespace VelmorGameSet {

class GameManager;

// The player-fired-nitro event: no arguments.
using IsNOS = platform::Event<>;

class MyPlayer : public platform::Behaviour {
public:
    using PlayerInfo = PlayerCarInfo;

    static constexpr float kLapCooldown = 5.0f;        // s of game time between counted lap passes
    static constexpr float kBoostSpeed = 70.0f;        // m/s along the heading
    static constexpr float kBoostFovWidening = 20.0f;  // degrees added to the chase camera's widest view
    static constexpr double kBoostSeconds = 3.0;       // real time
    static constexpr float kWallPushSpeed = 70.0f;     // m/s along the heading when leaving a wall
    static constexpr float kDriftYawPerFactor = 30.0f;

    // Raised when the player fires nitro; every computer car answers it.
    static IsNOS isNOS;

    // ---- set in the content ----
    PlayerInfo playerInfo;  // name and car name; the time is stamped at the finish
    platform::Ref<platform::Node> nosEffect;
    platform::Ref<platform::PathFollower> _pathFollower;  // moves the car inside drift zones
    std::vector<platform::Ref<platform::Node>> backLightTrails;
    platform::Ref<platform::AudioSource> skidSound;

    // ---- taken on the first frame ----
    float _miniFov = 0;  // the chase camera's narrowest view
    platform::Ref<platform::Camera> _mainCam;
    platform::Ref<platform::ChaseCamera> _chaseCam;
    float _chaseCamMaxFOV = 0;  // the chase camera's widest view
    platform::Ref<platform::MotionBlur> _motionBlur;
    platform::Ref<platform::RigidBody> _currentPlayerBody;
    platform::Ref<platform::VehicleController> _carController;
    platform::Ref<GameManager> gameManager;

    // ---- run-time state ----
    float _lastRespawnTime = 0;                         // kept for content; the race does not use it
    float _respawnDelay = 5;                            // kept for content; the race does not use it
    platform::Ref<platform::Node> lastSpawnPointTrans;  // the last respawn zone passed
    int playerDriftFactor = 0;                          // the body yaw in a drift zone is 30° times this
    bool isDriftZone = false;
    bool isDriftBtnsPressed = false;
    float lastCollTime = 0;  // game time of the last face-forward correction
    bool isPlayerHitGround = true;
    bool triggerOnceInAWhile = false;  // the lap trigger is cooling down
    bool collideWithFinishLineOnce = false;
    bool _collOnce = false;  // a contact is in progress

    // Drift buttons: sets the drift direction; plays or pauses the skid inside a drift zone.
    void PlayerDriftFactor(int value);
    // Turns the car back along the last respawn zone's heading, 5° away from the obstacle side
    // (-1 left, 1 right), at most once per delayCollTime seconds of game time.
    void MakePlayerFaceForward(float delayCollTime, int playerRotDirection);
    // Forwards to the race manager's steering-button lock.
    void DisableRightLeftInput(int playerRotDirection);

    // The boost: the car is thrown forward, the view widens, blur, flames and trails for 3 s.
    void NOS();
    // The end of a boost, 3 s of real time after it was fired.
    platform::Routine ResetNOS();
    void ShowNOSEffect(bool status);
    // The setter of the field-of-view animations: the chase camera's narrowest view.
    void ChangeFOV(float value);

    // The drift-zone rule for a respawn zone the car entered.
    void AutoDrift(platform::Node* driftTrigger);

    void OnStart() override;
    void OnUpdate() override;
    void OnTriggerEnter(platform::Collider& other) override;
    void OnContactBegin(const platform::Contact& contact) override;
    void OnContactEnd(const platform::Contact& contact) override;

private:
    platform::Routine LapCooldown();
    platform::Routine ReleaseConstraintsAfter(double realSeconds);
    void ReachFinish();
    void StoreBestTime();
    void ShowActionCam(platform::Node* zone);
    GameManager* Manager() const;
    void ReleaseConstraints();
    std::function<void(float)> FovSetter();

    bool warnedNoFollower_ = false;
};

}  // namespace VelmorGameSet
