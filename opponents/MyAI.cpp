#include "opponents/MyAI.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "opponents/MyTimer.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/path/path_follower.h"
#include "platform/physics/box_collider.h"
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
// A roll this small (about a thousandth of a degree) counts as upright.
constexpr float kUprightSlack = 2e-5f;
}  // namespace

// ------------------------------------------------------------------ the look-ahead's candidates
//
// Only a hit on another racer's car matters to the look-ahead, and most frames no car is on the
// ray at all. So the ray is first tested against the racers' car parts (the colliders on the
// children of each racer's node), each grown by a margin that covers rounding; only when one is
// met is the ray cast through the scene, as far as the far side of the farthest part met, to see
// which is hit first and whether anything nearer hides it. The answer is the full cast's, with one
// limit no race meets: a box whose size was edited since the last physics step is tested at its
// new size (the world takes it then).
namespace {

// Every racer that exists; the version changes with each one made or destroyed.
std::vector<MyAI*>& AllRacers() {
    static std::vector<MyAI*> racers;
    return racers;
}
uint64_t g_racersVersion = 0;

struct CarPart {
    platform::Ref<platform::Collider> collider;
    MyAI* racer = nullptr;  // valid while the racers' version stands
    bool box = false;
    // A box part's world box (grown by the margin), kept while the car's world transform, the
    // part's own local one and the collider's centre and size stay as they were.
    struct Seen {
        uint64_t carVersion = 0, partVersion = 0;
        Vec3 center{0}, size{0};
        Vec3 centre{0}, half{0};
        platform::Quat back{1, 0, 0, 0};  // world to the box's axes
        float radius = 0;                 // of the ball round it
    } seen;
};

// Changes whenever a racer is made or destroyed, or a racer's node gains, loses or swaps a child,
// or a child's component list changes: the parts are gathered again then.
uint64_t PartsFingerprint() {
    uint64_t h = g_racersVersion;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 0x9e3779b97f4a7c15ull; };
    for (const MyAI* racer : AllRacers()) {
        const Node* car = racer->node();
        mix(reinterpret_cast<uintptr_t>(car));
        if (car) mix(car->childPartsVersion());
    }
    return h;
}

// The colliders on the children of each racer's node, racer by racer, gathered again (with their
// costly type checks) only when the fingerprint moves.
std::vector<CarPart>& CarParts() {
    static uint64_t seen = 0;
    static std::vector<CarPart> parts;
    const uint64_t now = PartsFingerprint();
    if (now == seen && !parts.empty()) return parts;
    seen = now;
    parts.clear();
    for (MyAI* racer : AllRacers()) {
        const Node* car = racer->node();
        if (!car) continue;
        for (const auto& child : car->children()) {
            if (child->destroyed()) continue;
            for (const auto& c : child->components()) {
                if (c->destroyed()) continue;
                auto* collider = dynamic_cast<platform::Collider*>(c.get());
                if (!collider) continue;
                CarPart part;
                part.collider = collider;
                part.racer = racer;
                part.box = dynamic_cast<platform::BoxCollider*>(collider) != nullptr;
                parts.push_back(part);
            }
        }
    }
    return parts;
}

// Slack around each part: far more than the rounding between a node's pose and the physics
// world's copy of it, or Bullet's smallest box.
constexpr float kPartMargin = 0.02f;

// Where a ray from `o` along `d` (per metre) leaves the box [lo, hi], when it passes through it
// within `reach`; -1 when it does not.
float ExitThroughBox(Vec3 o, Vec3 d, Vec3 lo, Vec3 hi, float reach) {
    float enter = 0.0f, exit = reach;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < lo[i] || o[i] > hi[i]) return -1.0f;
            continue;
        }
        float t0 = (lo[i] - o[i]) / d[i], t1 = (hi[i] - o[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        exit = std::min(exit, t1);
        if (enter > exit) return -1.0f;
    }
    return exit;
}

// Whether the ray from `o` along the unit `d` comes within `radius` of `p` before `reach`.
bool RayNearPoint(Vec3 o, Vec3 d, float reach, Vec3 p, float radius) {
    const Vec3 v = p - o;
    const float t = std::clamp(glm::dot(v, d), 0.0f, reach);
    const Vec3 w = v - t * d;
    return glm::dot(w, w) <= radius * radius;
}

// The box as the physics world builds it: the part's rotation, its scale on the size and the
// centre, and never under a millimetre. The part's pose is put together from the car's as a node
// does it, without making the part node work its own out.
void SeeBox(CarPart::Seen& seen, const platform::BoxCollider& box, const Node& car, const Node& part) {
    const Vec3 scale = car.lossyScale() * part.localScale();
    seen.half = glm::max(glm::abs(box.size) * glm::abs(scale) * 0.5f, Vec3(0.0005f)) + kPartMargin;
    const Vec3 at = car.TransformPoint(part.localPosition());
    const platform::Quat rot = car.rotation() * part.localRotation();
    seen.centre = at + rot * (box.center * scale);
    seen.back = glm::conjugate(rot);
    seen.radius = glm::length(seen.half) * 1.001f;
    seen.center = box.center;
    seen.size = box.size;
}

// How far along the ray the part on a child of `car` can be met (to its far side, with the
// margin), or -1 when the ray cannot meet it within `reach`.
float PartReach(CarPart& part, const platform::Collider& c, const Node& car, Vec3 origin, Vec3 dir,
                float reach) {
    const Node* n = c.node();
    if (part.box) {
        const auto& box = static_cast<const platform::BoxCollider&>(c);
        CarPart::Seen& seen = part.seen;
        const uint64_t carVersion = car.transformVersion(), partVersion = n->localTransformVersion();
        if (carVersion != seen.carVersion || partVersion != seen.partVersion || box.center != seen.center ||
            box.size != seen.size) {
            SeeBox(seen, box, car, *n);
            seen.carVersion = carVersion;
            seen.partVersion = partVersion;
        }
        // Most parts are far off the ray: the ball round the box tells them first.
        if (!RayNearPoint(origin, dir, reach, seen.centre, seen.radius)) return -1.0f;
        return ExitThroughBox(seen.back * (origin - seen.centre), seen.back * dir, -seen.half, seen.half,
                              reach);
    }
    if (!c.inWorld()) {
        // Not built yet: the cast would build it, and nothing says where it ends. A part switched
        // off is not in the world at all.
        return c.enabled() && n->activeInHierarchy() ? reach : -1.0f;
    }
    const platform::Bounds b = c.bounds();
    return ExitThroughBox(origin, dir, b.min - kPartMargin, b.max + kPartMargin, reach);
}

bool Finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

MyAI::MyAI() {
    AllRacers().push_back(this);
    ++g_racersVersion;
}

MyAI::~MyAI() {
    std::erase(AllRacers(), this);
    ++g_racersVersion;
}

namespace {
// Medium keeps the level's offset as it is. Easy holds the field behind the player and hard runs
// it ahead, by a multiple of the offset's size (never less than kMinDifficultyOffset, so a level
// without an offset still feels the difficulty).
constexpr float kMinDifficultyOffset = 2.5f;  // m/s
constexpr float kEasyScale = 3.0f;
constexpr float kHardScale = 1.5f;
}  // namespace

platform::Quat MyAI::WheelTurn(float degrees) {
    // FromEuler of a pitch alone, without its two turns by nothing: the product with them changes
    // no bit of the pitch, so the pitch is normalised as it is.
    const float half = degrees * platform::math::kDeg2Rad * 0.5f;
    if (half == 0.0f || !std::isfinite(half)) return platform::math::FromEuler(Vec3(degrees, 0.0f, 0.0f));
    return glm::normalize(platform::Quat(std::cos(half), std::sin(half), 0.0f, 0.0f));
}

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

    // One turn for all four, as each wheel's Rotate would work it out. The field mostly paces on
    // the player's speed alone, so the racers of a frame mostly share it: the last one is kept.
    static float lastDegrees = 0.0f;
    static platform::Quat lastSpin = WheelTurn(0.0f);
    const float degrees = -2.0f * pace;
    if (std::bit_cast<uint32_t>(degrees) != std::bit_cast<uint32_t>(lastDegrees)) {
        lastDegrees = degrees;
        lastSpin = WheelTurn(degrees);
    }
    const platform::Quat spin = lastSpin;
    for (auto& ref : wheels)
        if (Node* wheel = ref.get()) wheel->SetLocalRotation(wheel->localRotation() * spin);

    const GameplayLevel* level = gameplayActiveLvl.get();
    const float offset = DifficultyPaceOffset(level ? level->aiSpeedOffset : 0.0f, MyGlobalValues::aiCmplx);
    follower->SetSpeed(pace + offset);
    LookAhead(follower->speed);

    // Upright about its length: keep pitch and heading, no roll. The path already faces the car
    // along it without roll; writing that pose again would only move it by rounding (and make the
    // physics file the car anew), so only a car that really leans is set upright.
    const platform::Quat q = node()->rotation();
    const float rightY = 2.0f * (q.x * q.y + q.w * q.z);  // how far the car's right points up
    if (std::fabs(rightY) <= kUprightSlack) return;
    const Vec3 e = node()->eulerAngles();
    node()->SetEulerAngles(Vec3(e.x, e.y, 0.0f));
}

MyAI* MyAI::RacerAhead() const {
    Node* origin = raycastOrigin.get();
    if (!origin) return nullptr;
    Node* self = node();
    // Put together from the parent's transform as the node itself would, without making the node
    // work out (and keep) its whole world matrix each frame only for this.
    Vec3 from, dir;
    if (const Node* parent = origin->parent()) {
        from = parent->TransformPoint(origin->localPosition());
        dir = (parent->rotation() * origin->localRotation()) * platform::math::kForward;
    } else {
        from = origin->position();
        dir = origin->forward();
    }
    // Triggers (finish line, zones) and this car's own colliders never hide the car ahead.
    auto notMine = [self](const platform::Collider& c) {
        const Node* n = c.node();
        return n && n != self && !n->IsChildOf(self);
    };

    std::vector<CarPart>& parts = CarParts();
    float reach = -1.0f;
    if (!Finite(from) || !Finite(dir)) {
        reach = kLookAheadDistance;  // the cast says what is wrong
    } else {
        for (CarPart& part : parts) {
            if (part.racer == this) continue;
            const Node* car = part.racer->node();
            const platform::Collider* c = part.collider.get();
            if (!car || !c || !c->node() || c->node()->parent() != car) continue;
            const float r = PartReach(part, *c, *car, from, dir, kLookAheadDistance);
            // Only a racer tagged "AI" is paced (asked only of the few parts the ray meets).
            if (r > reach && car->CompareTag("AI")) reach = r;
        }
    }
    platform::PhysicsWorld* world = reach < 0.0f ? nullptr : platform::PhysicsWorld::Current();
    if (!world) return nullptr;

    platform::RaycastHit hit;
    if (!world->Raycast(from, dir, std::min(reach + kPartMargin, kLookAheadDistance), hit,
                        platform::kDefaultRaycastLayers, platform::QueryTriggers::Ignore, notMine))
        return nullptr;
    for (const CarPart& part : parts)
        if (part.collider.get() == hit.collider && part.racer != this) {
            const Node* car = part.racer->node();
            const Node* hitNode = hit.collider->node();
            if (car && car->CompareTag("AI") && hitNode && hitNode->parent() == car) return part.racer;
        }
    return nullptr;
}

void MyAI::LookAhead(float speed) {
    MyAI* ahead = RacerAhead();
    // The car ahead matches this car's pace so the two do not run into each other.
    if (!ahead) return;
    if (auto* aheadFollower = ahead->node()->GetComponent<platform::PathFollower>())
        aheadFollower->SetSpeed(speed);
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
