/*
 * Drives the player's car by events: triggers, contacts and button calls change flags and
 * references, and the frame update turns the drift state into body yaw and constraints. A respawn
 * zone supplies the heading used after later knocks and, through its node name, may start or end a
 * path-following drift. Lap, finish, hit and camera events go on to the race manager; the finish
 * then stamps the time from the stopwatch. A boost runs from NOS to ResetNOS and relies on the
 * camera limits that OnStart records, so OnStart has to run first.
 */
#include "race/MyPlayer.h"

#include <charconv>
#include <string_view>

#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/time.h"
#include "platform/path/path_follower.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_defs.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/motion_blur.h"
#include "platform/store/settings_store.h"
#include "platform/tween/tween.h"
#include "platform/vehicle/chase_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "race/GameManager.h"
#include "race/RaceParticipants.h"
#include "state/Helpers.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace VelmorGameSet {

using platform::Node;
using platform::Vec3;

// One event shared by all instances, so a listener hears a boost from whichever player car fires
// it.
IsNOS MyPlayer::isNOS;

namespace {

constexpr float kSteerAngleLow = 5.0f;
constexpr float kSteerAngleHigh = 20.0f;
constexpr float kSteerSwitchSpeed = 100.0f;  // km/h
// Applied per frame and not scaled by frame time: after 10 frames about 35% of the starting angle
// is left (0.9 to the power 10), so a higher frame rate turns the body faster.
constexpr float kDriftTurnIn = 0.1f;         // share of the way per frame
constexpr float kDriftTurnOut = 0.05f;
constexpr float kFaceForwardYaw = 5.0f;
constexpr float kFaceForwardSeconds = 0.1f;  // real time
constexpr float kExitDriftTurnSeconds = 0.5f;
constexpr double kExitDriftReleaseSeconds = 0.25;
constexpr float kBoostFovInSeconds = 0.4f;  // game time
constexpr float kBoostFovOutSeconds = 0.15f;

// A whole number written as a node name ("12", "-1", " 3 "); false for anything else.
bool ParseWhole(std::string_view text, int& out) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // from_chars accepts a minus sign but no plus, so a leading plus is dropped here.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "12a" stops at the letter and fails, and a number too big
    // for int fails through ec. On failure out keeps its old value.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    out = value;
    return true;
}

// What a contact calls "the other object": the other body's node, else the collider's own.
Node* OtherObject(const platform::Contact& contact) {
    // A collider may sit on a child of the moving object, so the body's node is preferred; that is
    // where a tag for the whole car can be read.
    if (platform::RigidBody* body = contact.otherRigidbody()) return body->node();
    return contact.otherNode();
}

}  // namespace

// Prefers the reference taken in OnStart and falls back to the shared instance, which covers calls
// made before the first frame. The result can still be null, so callers check it.
GameManager* MyPlayer::Manager() const {
    if (GameManager* gm = gameManager.get()) return gm;
    return GameManager::Instance.get();
}

// ------------------------------------------------------------------ first frame, every frame

void MyPlayer::OnStart() {
    gameManager = GameManager::Instance;
    _mainCam = platform::Camera::main();
    if (platform::Camera* cam = _mainCam.get()) {
        // The chase camera is looked up on the root of the main camera's hierarchy, while motion
        // blur is looked up on the camera's own node.
        _chaseCam = cam->node()->root()->GetComponent<platform::ChaseCamera>();
        _motionBlur = cam->node()->GetComponent<platform::MotionBlur>();
    } else {
        platform::LogWarning("MyPlayer: no main camera; the nitro boost will not change the view");
    }
    if (platform::ChaseCamera* chase = _chaseCam.get()) {
        // Both limits are recorded before a boost alters them: NOS and ResetNOS animate from and
        // back to these values.
        _chaseCamMaxFOV = chase->maxFieldOfView;
        _miniFov = chase->minFieldOfView;
    }
    _currentPlayerBody = node()->GetComponent<platform::RigidBody>();
    _carController = node()->GetComponent<platform::VehicleController>();
    if (platform::RigidBody* body = _currentPlayerBody.get())
        body->angularDrag = 0.01f;
    else
        platform::LogWarning("MyPlayer: '" + node()->name() + "' has no rigid body");
}

void MyPlayer::OnUpdate() {
    if (platform::PathFollower* follower = _pathFollower.get()) follower->joinFromCurrentPosition = true;

    // Only the first child is yawed, in local space, so the car's own heading, which the boost and
    // wall push use, is not affected by the drift pose.
    if (Node* body = node()->GetChild(0)) {
        if (isDriftZone) {
            // Set again on each frame in the zone, so a contact that changes or clears the
            // constraints is overridden at the next update.
            if (platform::RigidBody* rb = _currentPlayerBody.get())
                rb->constraints = platform::kFreezeRotationZ;
            // A factor of -1 gives a target of -30° and 2 gives 60°. From rest towards 30° the
            // body reaches 3° on the first frame and 5.7° on the second.
            const platform::Quat target =
                platform::math::FromEuler(0, kDriftYawPerFactor * playerDriftFactor, 0);
            body->SetLocalRotation(glm::slerp(body->localRotation(), target, kDriftTurnIn));
        } else {
            body->SetLocalRotation(
                glm::slerp(body->localRotation(), platform::math::Identity(), kDriftTurnOut));
        }
    }

    if (platform::VehicleController* car = _carController.get())
        car->highSpeedSteerAngle = car->speed > kSteerSwitchSpeed ? kSteerAngleHigh : kSteerAngleLow;
}

// ------------------------------------------------------------------ triggers

void MyPlayer::OnTriggerEnter(platform::Collider& other) {
    if (MyGlobalValues::isRaceFinish) return;
    Node* zone = other.node();
    if (!zone) return;

    if (zone->CompareTag("FinishOrLapTrigger")) {
        if (triggerOnceInAWhile) return;
        // The flag goes up before the manager is told, so a second touch of the trigger within the
        // cooldown, for instance by another collider of the car, does not count another lap.
        triggerOnceInAWhile = true;
        StartRoutine(LapCooldown());
        if (GameManager* gm = Manager()) gm->ShowLapOrFinishLine();
        return;
    }
    if (zone->CompareTag("FinishLine")) {
        if (!collideWithFinishLineOnce) ReachFinish();
        return;
    }
    if (zone->CompareTag("RespawnZone")) {
        // Kept here for the heading after knocks and given to the manager as well, so both refer
        // to the same zone. This happens for every respawn zone, whether or not its name marks a
        // drift.
        lastSpawnPointTrans = zone;
        if (GameManager* gm = Manager()) gm->_respawnZone = zone;
        AutoDrift(zone);
        return;
    }
    if (zone->CompareTag("ActionCam")) ShowActionCam(zone);
}

platform::Routine MyPlayer::LapCooldown() {
    co_await platform::WaitSeconds(kLapCooldown);
    triggerOnceInAWhile = false;
}

// Runs once per instance, because the latch set first is not cleared again here. The position
// count is raised before FinishRace, so whatever reads it from there on already includes this car:
// 2 becomes 3. The player info is published on both paths, with a fresh time only if a stopwatch
// exists.
void MyPlayer::ReachFinish() {
    collideWithFinishLineOnce = true;
    platform::Log("Finish");
    MyGlobalValues::positionStatus += 1;
    if (GameManager* gm = Manager()) gm->FinishRace();

    if (RaceStopwatch* timer = RaceStopwatch::Current.get()) {
        playerInfo.playerTime = timer->GetTime();
        MyGlobalValues::playerInfo = playerInfo;
        StoreBestTime();
    } else {
        // Without the stopwatch there is no time to stamp: a best time of 0 would stick for good.
        platform::LogWarning("MyPlayer: no race stopwatch; the finish time and best time are not recorded");
        MyGlobalValues::playerInfo = playerInfo;
    }
}

// Lower is better, and a missing key counts as no record yet. With 95 stored, a run of 90 replaces
// it, while 95 or 100 leaves it alone.
void MyPlayer::StoreBestTime() {
    platform::SettingsStore& store = platform::SettingsStore::Current();
    if (!store.HasKey(Keys::BestTime) || store.GetInt(Keys::BestTime) > playerInfo.playerTime)
        store.SetInt(Keys::BestTime, playerInfo.playerTime);
}

void MyPlayer::ShowActionCam(Node* zone) {
    GameManager* gm = Manager();
    if (!gm) return;
    const int count = zone->childCount();
    if (count == 0) {
        platform::LogWarning("MyPlayer: action-camera zone '" + zone->name() + "' has no cameras");
        return;
    }
    // The index must stay below count, so this relies on RandomWhole leaving out its upper bound.
    gm->ShowAction(zone->GetChild(RandomWhole(0, count)));
}

// ------------------------------------------------------------------ drift zones

void MyPlayer::AutoDrift(Node* driftTrigger) {
    // Drift buttons only count until the next zone marker.
    isDriftBtnsPressed = false;
    if (!driftTrigger) return;
    platform::PathFollower* follower = _pathFollower.get();
    const std::string& marker = driftTrigger->name();

    // Drift markers are told apart by exact node name. A respawn zone with another name only
    // clears the button flag above.
    if (marker == "EnterDriftZone") {
        isDriftZone = true;
        Node* waypointChild = driftTrigger->GetChild(0);
        int waypoint = 0;
        if (!waypointChild || !ParseWhole(waypointChild->name(), waypoint)) {
            platform::LogWarning("MyPlayer: drift marker '" + driftTrigger->name() +
                                 "' needs a first child named by a start waypoint number");
            return;
        }
        if (follower) {
            // The start waypoint is set before following begins, and the speed is taken from the
            // body's present velocity so the car enters the path at the pace it arrived with.
            follower->startWaypoint = waypoint;
            follower->StartFollowing();
            const platform::RigidBody* body = _currentPlayerBody.get();
            follower->SetSpeed(body ? glm::length(body->velocity()) : 0.0f);
            follower->SetEnabled(true);
        } else if (!warnedNoFollower_) {
            warnedNoFollower_ = true;
            platform::LogWarning("MyPlayer: no drift path follower (_pathFollower); the car drifts in place");
        }
        Node* factorChild = driftTrigger->GetChild(1);
        int factor = 0;
        if (!factorChild || !ParseWhole(factorChild->name(), factor)) {
            platform::LogWarning("MyPlayer: drift marker '" + driftTrigger->name() +
                                 "' needs a second child named by a drift factor");
            return;
        }
        playerDriftFactor = factor;
    } else if (marker == "ExitDriftZone") {
        // Must be cleared before the delayed release below: while it is true, OnUpdate freezes the
        // Z rotation again on each frame and would undo the release.
        isDriftZone = false;
        if (follower) {
            follower->Stop();
            follower->SetEnabled(false);
        }
        playerDriftFactor = 0;
        if (platform::AudioSource* skid = skidSound.get()) skid->Pause();
        platform::Tweens::RotateTo(node(), driftTrigger->eulerAngles(), kExitDriftTurnSeconds)
            .SetEase(platform::Ease::Linear)
            .SetRealTime();
        // The turn takes 0.5 s and the release comes at 0.25 s, both in real time, so the
        // constraints come off halfway through it.
        StartRoutine(ReleaseConstraintsAfter(kExitDriftReleaseSeconds));
    }
}

platform::Routine MyPlayer::ReleaseConstraintsAfter(double realSeconds) {
    co_await platform::WaitRealtime(realSeconds);
    ReleaseConstraints();
}

void MyPlayer::ReleaseConstraints() {
    if (platform::RigidBody* body = _currentPlayerBody.get()) body->constraints = platform::kFreezeNone;
}

// A press outside a drift zone stores the factor but starts no sound. Zero pauses the skid
// wherever the car is, and a skid already playing is not restarted.
void MyPlayer::PlayerDriftFactor(int value) {
    playerDriftFactor = value;
    isDriftBtnsPressed = true;
    platform::AudioSource* skid = skidSound.get();
    if (!skid) return;
    if (value != 0 && isDriftZone) {
        if (!skid->IsPlaying()) skid->Play();
    } else if (value == 0 && skid->IsPlaying()) {
        skid->Pause();
    }
}

// ------------------------------------------------------------------ contacts

void MyPlayer::OnContactBegin(const platform::Contact& contact) {
    if (MyGlobalValues::isRaceFinish || _collOnce) return;
    _collOnce = true;
    GameManager* gm = Manager();
    if (gm) gm->RespawnBtnAnim();
    // Yaw stays free while pitch and roll are locked, so a knock can turn the car but not tip it.
    // OnContactEnd lifts the lock.
    if (platform::RigidBody* body = _currentPlayerBody.get())
        body->constraints = platform::kFreezeRotationX | platform::kFreezeRotationZ;

    Node* touched = contact.otherNode();
    Node* parent = touched ? touched->parent() : nullptr;
    // Top-level colliders (terrain) are not obstacles: walls sit under some node.
    if (!parent) return;
    if ((touched->CompareTag("Walls") || parent->CompareTag("AI")) && gm)
        gm->PlayerHitAnim(parent->tag(), parent, contact.point);
    // Reached only for objects with a parent; the car takes the full rotation of the last respawn
    // zone, and keeps its own if it has passed none.
    if (Node* zone = lastSpawnPointTrans.get()) node()->SetRotation(zone->rotation());
}

void MyPlayer::OnContactEnd(const platform::Contact& contact) {
    if (MyGlobalValues::isRaceFinish) return;
    _collOnce = false;
    ReleaseConstraints();

    Node* other = OtherObject(contact);
    // Only the other car's yaw is copied; pitch and roll are set to zero, which levels the
    // player's car.
    if (other && other->CompareTag("AI")) node()->SetEulerAngles(Vec3(0, other->eulerAngles().y, 0));
    Node* touched = contact.otherNode();
    if (touched && touched->CompareTag("Walls"))
        if (platform::RigidBody* body = _currentPlayerBody.get())
            body->SetVelocity(node()->forward() * kWallPushSpeed);
}

// ------------------------------------------------------------------ steering help

void MyPlayer::MakePlayerFaceForward(float delayCollTime, int playerRotDirection) {
    Node* zone = lastSpawnPointTrans.get();
    const double now = platform::Time::time();
    // With a last correction at 12 s and a delay of 2, calls up to and including 14 s are ignored.
    // Without a respawn zone there is no heading to use, and the timer is left untouched.
    if (!zone || !(now > static_cast<double>(lastCollTime) + delayCollTime)) return;
    lastCollTime = static_cast<float>(now);
    Vec3 euler = zone->eulerAngles();
    // For a zone yaw of 90°, direction -1 aims at 95° and direction 1 at 85°.
    euler.y -= kFaceForwardYaw * static_cast<float>(playerRotDirection);
    platform::Tweens::RotateTo(node(), euler, kFaceForwardSeconds)
        .SetEase(platform::Ease::Linear)
        .SetRealTime();
}

void MyPlayer::DisableRightLeftInput(int playerRotDirection) {
    if (GameManager* gm = Manager()) gm->DisableRightLeftInput(playerRotDirection);
}

// ------------------------------------------------------------------ nitro

void MyPlayer::NOS() {
    isNOS.Raise();
    MyGlobalValues::isNos = true;
    if (platform::MotionBlur* blur = _motionBlur.get()) blur->SetEnabled(true);
    ShowNOSEffect(true);

    if (platform::ChaseCamera* chase = _chaseCam.get()) {
        // The upper limit is raised first because the lower one is animated up to it. With limits
        // of 40 and 60, the upper becomes 80 and the lower runs from 40 to 80.
        chase->maxFieldOfView += kBoostFovWidening;
        platform::Tweens::Float(_miniFov, chase->maxFieldOfView, kBoostFovInSeconds, FovSetter(), node());
    }
    if (platform::RigidBody* body = _currentPlayerBody.get())
        body->SetVelocity(node()->forward() * kBoostSpeed);
    for (auto& trail : backLightTrails)
        if (Node* t = trail.get()) t->SetActive(true);
    StartRoutine(ResetNOS());
}

platform::Routine MyPlayer::ResetNOS() {
    // Real time, so slowed game time does not stretch the boost.
    co_await platform::WaitRealtime(kBoostSeconds);
    MyGlobalValues::isNos = false;
    if (platform::MotionBlur* blur = _motionBlur.get()) blur->SetEnabled(false);
    ShowNOSEffect(false);

    if (platform::ChaseCamera* chase = _chaseCam.get()) {
        platform::Ref<MyPlayer> self = this;
        // The lower limit returns first, 80 to 40 in the example, and the upper drops back to 60
        // only on completion. Restoring the upper at once would leave it below the lower during
        // the animation.
        platform::Tweens::Float(chase->maxFieldOfView, _miniFov, kBoostFovOutSeconds, FovSetter(), node())
            .OnComplete([self] {
                MyPlayer* me = self.get();
                platform::ChaseCamera* c = me ? me->_chaseCam.get() : nullptr;
                if (c) c->maxFieldOfView = me->_chaseCamMaxFOV;
            });
    }
    for (auto& trail : backLightTrails)
        if (Node* t = trail.get()) t->SetActive(false);
}

std::function<void(float)> MyPlayer::FovSetter() {
    // The animation lives on the car's node; the behaviour may go first.
    platform::Ref<MyPlayer> self = this;
    return [self](float v) {
        if (MyPlayer* me = self.get()) me->ChangeFOV(v);
    };
}

void MyPlayer::ShowNOSEffect(bool status) {
    if (Node* effect = nosEffect.get()) effect->SetActive(status);
}

void MyPlayer::ChangeFOV(float value) {
    if (platform::ChaseCamera* chase = _chaseCam.get()) chase->minFieldOfView = value;
}

}  // namespace VelmorGameSet
