#include "opponents/MyAI.h"

#include <algorithm>
#include <cmath>

#include "opponents/MyTimer.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/path/path_follower.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "race/GameManager.h"
#include "race/MyPlayer.h"
#include "state/Helpers.h"
#include "state/MyGlobalValues.h"

namespace VelmorGameSet {

using platform::Node;
using platform::Vec3;

namespace {
constexpr float kNosBonus = 5.0f;  // added to the level's nitro offset
constexpr int kWaypointsLostOnHit = 3;
constexpr double kHitStopSeconds = 1.0;  // real time
// Only a car this close ahead is paced; an unlimited ray would be tested against the whole track.
constexpr float kLookAheadDistance = 30.0f;
}  // namespace

namespace {
// Medium keeps the level's offset as it is. Easy holds the field behind the player and hard runs
// it ahead, by a multiple of the offset's size (never less than kMinDifficultyOffset, so a level
// without an offset still feels the difficulty).
constexpr float kMinDifficultyOffset = 2.5f;  // m/s
constexpr float kEasyScale = 3.0f;
constexpr float kHardScale = 1.5f;
}  // namespace

float MyAI::DifficultyPaceOffset(float levelOffset, int aiCmplx) {
    if (aiCmplx == 1) return levelOffset;
    const float size = std::max(std::fabs(levelOffset), kMinDifficultyOffset);
    return aiCmplx < 1 ? -kEasyScale * size : kHardScale * size;
}

void MyAI::OnEnable() {
    GameManager::isRaceStart.Add(this, [this] { IsRaceStart(); });
    MyPlayer::isNOS.Add(this, [this] { IsNOS(); });
}

void MyAI::OnDisable() {
    GameManager::isRaceStart.Remove(this);
    MyPlayer::isNOS.Remove(this);
}

void MyAI::OnStart() {
    pathFollower_ = node()->GetComponent<platform::PathFollower>();
    body_ = node()->GetComponent<platform::RigidBody>();
    if (!pathFollower_) platform::LogWarning("MyAI: '" + node()->name() + "' has no PathFollower");
    if (GameManager* race = GameManager::Instance.get()) {
        playerBody_ = race->GetPlayerBody();
        gameplayActiveLvl = race->_gameplayActiveLvl;
    } else {
        platform::LogWarning("MyAI: no race manager; '" + node()->name() + "' will not pace itself");
    }
}

void MyAI::IsRaceStart() {
    _isRaceStart = true;
    if (auto* audio = node()->GetComponent<platform::AudioSource>()) audio->SetEnabled(true);
}

void MyAI::OnLateUpdate() {
    if (!_isRaceStart) return;
    platform::RigidBody* player = playerBody_.get();
    platform::PathFollower* follower = pathFollower_.get();
    if (!player || !follower) {
        if (!warnedNoPlayer_)
            platform::LogWarning("MyAI: '" + node()->name() + "' has no " +
                                 (player ? "PathFollower" : "player car") + " to pace on");
        warnedNoPlayer_ = true;
        return;
    }

    const float v = glm::length(player->velocity());
    float pace;
    if (nosEffect && nosEffect->activeSelf()) {
        pace = v + _nosFactor;
    } else {
        // While the player is on nitro the field lets the player pull away.
        pace = MyGlobalValues::isNos ? v * 0.5f : v;
        pace = std::max(pace, kMinPace);
    }

    for (auto& ref : wheels)
        if (Node* wheel = ref.get()) wheel->Rotate(Vec3(-2.0f * pace, 0.0f, 0.0f));

    const GameplayLevel* level = gameplayActiveLvl.get();
    const float offset = DifficultyPaceOffset(level ? level->aiSpeedOffset : 0.0f, MyGlobalValues::aiCmplx);
    follower->SetSpeed(pace + offset);
    LookAhead(follower->speed);

    // Upright about its length: keep pitch and heading, no roll.
    const Vec3 e = node()->eulerAngles();
    node()->SetEulerAngles(Vec3(e.x, e.y, 0.0f));
}

void MyAI::LookAhead(float speed) {
    Node* origin = raycastOrigin.get();
    platform::PhysicsWorld* world = platform::PhysicsWorld::Current();
    if (!origin || !world) return;
    Node* self = node();
    // Triggers (finish line, zones) and this car's own colliders never hide the car ahead.
    auto notMine = [self](const platform::Collider& c) {
        const Node* n = c.node();
        return n && n != self && !n->IsChildOf(self);
    };
    platform::RaycastHit hit;
    if (!world->Raycast(origin->position(), origin->forward(), kLookAheadDistance, hit,
                        platform::kDefaultRaycastLayers, platform::QueryTriggers::Ignore, notMine))
        return;
    Node* hitNode = hit.node();
    Node* ahead = hitNode ? hitNode->parent() : nullptr;
    if (!ahead || !ahead->CompareTag("AI")) return;
    // The car ahead matches this car's pace so the two do not run into each other.
    if (auto* aheadFollower = ahead->GetComponent<platform::PathFollower>()) aheadFollower->SetSpeed(speed);
}

void MyAI::IsNOS() {
    const GameplayLevel* level = gameplayActiveLvl.get();
    const int nosDelay = level ? RandomWhole(level->minNosDelay, level->maxNosDelay) : 0;
    const int nosResetDelay = level ? RandomWhole(level->minNosResetDelay, level->maxNosResetDelay) : 0;
    StartRoutine(NosRoutine(nosDelay, nosResetDelay));
}

platform::Routine MyAI::NosRoutine(int nosDelay, int nosResetDelay) {
    co_await platform::WaitSeconds(nosDelay);
    if (nosEffect) nosEffect->SetActive(true);
    const GameplayLevel* level = gameplayActiveLvl.get();
    _nosFactor = (level ? level->nosOffset : 0.0f) + kNosBonus;
    co_await platform::WaitSeconds(nosResetDelay);
    if (nosEffect) nosEffect->SetActive(false);
}

void MyAI::HandleCollision() {
    StartRoutine(HitRoutine());
}

platform::Routine MyAI::HitRoutine() {
    if (auto* body = body_.get()) body->SetVelocity(body->velocity() * 2.0f);
    platform::PathFollower* follower = pathFollower_.get();
    if (!follower) co_return;
    const int back = follower->lastWaypoint() - kWaypointsLostOnHit;
    follower->Pause();
    co_await platform::WaitRealtime(kHitStopSeconds);
    follower = pathFollower_.get();  // looked up again: the wait may outlive it
    if (!follower) co_return;
    follower->JumpToWaypoint(std::max(back, 0));
    follower->Resume();
}

void MyAI::OnTriggerEnter(platform::Collider& other) {
    if (!other.node() || !other.node()->CompareTag("FinishLine")) return;
    if (MyGlobalValues::isRaceFinish || _collideWithFinishLineOnce) return;
    _collideWithFinishLineOnce = true;
    ++MyGlobalValues::positionStatus;
    if (MyTimer* timer = MyTimer::Instance.get())
        playerInfo.playerTime = timer->levelTime;
    else
        platform::LogWarning("MyAI: no race stopwatch; '" + node()->name() + "' finishes without a time");
    MyGlobalValues::aiPlayerInfo.push_back(playerInfo);
}

}  // namespace VelmorGameSet
