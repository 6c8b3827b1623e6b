#include "opponents/MyAI.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
// new size (the world takes it then). Before its parts, each racer is asked as a whole: a ball
// about its car round every part tells most of them off at once.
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
    // The box and its node while the racer's parts stand (a part destroyed or moved off the car
    // moves the car's parts version at once), and the part's local transform version and the
    // box's centre and size its racer's ball was made for.
    const platform::BoxCollider* liveBox = nullptr;
    const Node* liveNode = nullptr;
    uint64_t ballPartVersion = 0;
    Vec3 ballCenter{0}, ballSize{0};
};

// One racer's parts, and how far from its car's position they can reach: a ball about the car
// holding every part's ball wherever the car is and however it is turned, kept while the car's
// scale, the nodes above it, its parts' local transforms and its boxes stay as they were.
struct RacerParts {
    MyAI* racer = nullptr;
    const Node* car = nullptr;  // the racer's node when its parts were gathered
    uint64_t partsVersion = 0;  // the car's childPartsVersion() then
    size_t first = 0, count = 0;
    bool boxesOnly = true;  // a part of another shape has no ball of its own: never told off
    // What the ball was made for, and the car's world transform version when that was last
    // checked (the car's scale and the nodes above it stand while that does; 0: never).
    const Node* above = nullptr;
    uint64_t aboveVersion = 0, childrenVersion = 0, checkedVersion = 0;
    Vec3 carScale{0};
    float radius = -1.0f;  // -1: not made yet
};

struct LookParts {
    uint64_t racersVersion = ~uint64_t{0};
    std::vector<CarPart> parts;
    std::vector<RacerParts> racers;
};

// The colliders on the children of each racer's node, racer by racer, gathered again (with their
// costly type checks) only when a racer is made or destroyed, or a racer's node gains, loses or
// swaps a child, or a child's component list changes (each look asks each racer it meets).
LookParts& CarParts() {
    static LookParts look;
    if (look.racersVersion == g_racersVersion) return look;
    look.racersVersion = g_racersVersion;
    look.parts.clear();
    look.racers.clear();
    for (MyAI* racer : AllRacers()) {
        RacerParts r;
        r.racer = racer;
        r.car = racer->node();
        r.first = look.parts.size();
        if (const Node* car = r.car) {
            r.partsVersion = car->childPartsVersion();
            for (const auto& child : car->children()) {
                if (child->destroyed()) continue;
                for (const auto& c : child->components()) {
                    if (c->destroyed()) continue;
                    auto* collider = dynamic_cast<platform::Collider*>(c.get());
                    if (!collider) continue;
                    CarPart part;
                    part.collider = collider;
                    part.racer = racer;
                    part.liveBox = dynamic_cast<platform::BoxCollider*>(collider);
                    part.liveNode = child.get();
                    part.box = part.liveBox != nullptr;
                    r.boxesOnly = r.boxesOnly && part.box;
                    look.parts.push_back(part);
                }
            }
        }
        r.count = look.parts.size() - r.first;
        look.racers.push_back(r);
    }
    return look;
}

// Whether the racer's parts are the ones gathered.
bool PartsStand(const RacerParts& r) {
    const Node* car = r.racer->node();
    return car == r.car && (!car || car->childPartsVersion() == r.partsVersion);
}

// Gathers the parts again when some racer's do not stand.
void RegatherUnlessStanding(LookParts& look) {
    for (const RacerParts& r : look.racers)
        if (!PartsStand(r)) {
            look.racersVersion = ~g_racersVersion;
            CarParts();
            return;
        }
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

// The box as the physics world builds it, its scale and its half size with the margin.
Vec3 BoxScale(const Node& car, const Node& part) {
    return car.lossyScale() * part.localScale();
}
inline Vec3 BoxHalf(const platform::BoxCollider& box, Vec3 scale) {
    return glm::max(glm::abs(box.size) * glm::abs(scale) * 0.5f, Vec3(0.0005f)) + kPartMargin;
}

// The box as the physics world builds it: the part's rotation, its scale on the size and the
// centre, and never under a millimetre. The part's pose is put together from the car's as a node
// does it, without making the part node work its own out.
void SeeBox(CarPart::Seen& seen, const platform::BoxCollider& box, const Node& car, const Node& part) {
    const Vec3 scale = BoxScale(car, part);
    seen.half = BoxHalf(box, scale);
    const Vec3 at = car.TransformPoint(part.localPosition());
    const platform::Quat rot = car.rotation() * part.localRotation();
    seen.centre = at + rot * (box.center * scale);
    seen.back = glm::conjugate(rot);
    seen.radius = glm::length(seen.half) * 1.001f;
    seen.center = box.center;
    seen.size = box.size;
}

// Whether every node above `n` is scaled alike on all three axes (signs too): then no turn
// below them is sheared, and lossyScale() scales a point as the world matrix does.
bool PlainScaleAbove(const Node& n) {
    for (const Node* a = n.parent(); a; a = a->parent()) {
        const Vec3 s = a->localScale();
        if (s.x != s.y || s.y != s.z) return false;
    }
    return true;
}

// The most a node's world matrix stretches a length: at most the product of each level's largest
// scale (turns stretch nothing).
float Stretch(const Node& n) {
    float stretch = 1.0f;
    for (const Node* a = &n; a; a = a->parent()) {
        const Vec3 s = glm::abs(a->localScale());
        stretch *= std::max({s.x, s.y, s.z});
    }
    return stretch;
}

template <typename T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The racer's ball: made again when the car's scale or a node above it changed, one of its parts
// moved on the car, or a box changed. Each box part's ball (see SeeBox) lies within the car's
// stretch of the part's place, plus its centre, plus its own radius, of the car's position.
// Asked only while the racer's parts stand.
void MakeRacerBall(RacerParts& r, CarPart* begin, const Node& car) {
    CarPart* const end = begin + r.count;
    r.above = car.parent();
    r.aboveVersion = r.above ? r.above->transformVersion() : 0;
    r.carScale = car.localScale();
    r.childrenVersion = car.childrenVersion();
    const float stretch = Stretch(car);
    const Vec3 carScale = car.lossyScale();
    float radius = 0.0f;
    for (CarPart* part = begin; part != end; ++part) {
        const platform::BoxCollider& box = *part->liveBox;
        const Node& n = *part->liveNode;
        part->ballPartVersion = n.localTransformVersion();
        part->ballCenter = box.center;
        part->ballSize = box.size;
        const Vec3 scale = carScale * n.localScale();
        const float reach = stretch * glm::length(n.localPosition()) + glm::length(box.center * scale) +
                            glm::length(BoxHalf(box, scale)) * 1.001f;
        radius = std::max(radius, reach);
    }
    r.radius = radius * 1.001f + 0.01f;
}

inline void KeepRacerBall(RacerParts& r, CarPart* begin, const Node& car) {
    bool same = true;
    if (const uint64_t carVersion = car.transformVersion(); carVersion != r.checkedVersion) {
        const Node* above = car.parent();
        same = r.radius >= 0.0f && above == r.above &&
               (!above || above->transformVersion() == r.aboveVersion) &&
               SameBits(car.localScale(), r.carScale);
        r.checkedVersion = carVersion;
    }
    CarPart* const end = begin + r.count;
    for (const CarPart* part = begin; same && part != end; ++part) {
        const platform::BoxCollider& box = *part->liveBox;
        same = SameBits(box.center, part->ballCenter) && SameBits(box.size, part->ballSize);
    }
    if (same && car.childrenVersion() != r.childrenVersion) {
        // Some child was written (the wheels turn every frame): were the parts?
        for (const CarPart* part = begin; same && part != end; ++part)
            same = part->liveNode->localTransformVersion() == part->ballPartVersion;
        if (same) r.childrenVersion = car.childrenVersion();
    }
    if (!same) MakeRacerBall(r, begin, car);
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
    if (!SameBits(degrees, lastDegrees)) {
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
    return LookAheadOnce().racer;
}

MyAI::Look MyAI::LookAheadOnce(bool everyPart) const {
    Look look;
    Node* origin = raycastOrigin.get();
    if (!origin) return look;
    Node* self = node();
    const Node* parent = origin->parent();
    LookParts& all = CarParts();
    float reach = -1.0f;

    // The ray, as the node itself would put it together from the parent's transform, without making
    // the node work out (and keep) its whole world matrix each frame only for this.
    Vec3 dir{0}, from{0};
    bool haveDir = false, haveFrom = false;
    auto exactRay = [&] {
        if (!haveDir)
            dir = parent ? (parent->rotation() * origin->localRotation()) * platform::math::kForward
                         : origin->forward();
        from = parent ? parent->TransformPoint(origin->localPosition()) : origin->position();
        haveDir = haveFrom = true;
    };

    // Racers are asked as a whole first: the ray lies within `around` of the parent's position, and
    // within `slack` of the segment from `near` (its start put together without the parent's world
    // matrix, which no one else may want) along `ahead`. Only when nothing on the way is odd (not
    // finite; a start under a parent sheared by an uneven scale above it takes the exact start).
    Vec3 at{0}, near{0};
    float around = 0.0f, slack = 0.0f;
    bool plainStart = false, haveNear = false;
    bool asWhole = !everyPart && parent;
    Vec3 ahead{0};  // the ray's direction, to rounding
    if (asWhole) {
        at = parent->position();
        const Vec3 lp = origin->localPosition();
        const platform::Quat q = parent->rotation(), lq = origin->localRotation();
        // How far the start sits from the parent, and whether the parent's world matrix is
        // sheared, stand while the scales from the parent up and the start's place do.
        StartSeen& seen = startSeen_;
        const Node* above = parent->parent();
        const uint64_t aboveVersion = above ? above->transformVersion() : 0;
        if (parent != seen.parent || above != seen.above || aboveVersion != seen.aboveVersion ||
            !SameBits(parent->localScale(), seen.scale) || !SameBits(lp, seen.at)) {
            seen = {parent,
                    above,
                    aboveVersion,
                    parent->localScale(),
                    lp,
                    kLookAheadDistance + Stretch(*parent) * glm::length(lp),
                    PlainScaleAbove(*parent)};
        }
        around = seen.around;
        plainStart = seen.plain;
        slack = 0.02f + 1e-5f * (std::fabs(at.x) + std::fabs(at.y) + std::fabs(at.z) + 3.0f * around);
        // A sum is finite only when every term is.
        asWhole =
            std::isfinite(at.x + at.y + at.z + around + q.x + q.y + q.z + q.w + lq.x + lq.y + lq.z + lq.w);
    }
    auto nearRay = [&] {
        haveNear = true;
        const platform::Quat q = parent->rotation(), lq = origin->localRotation();
        if (lq.w == 1.0f && lq.x == 0.0f && lq.y == 0.0f && lq.z == 0.0f) {
            // The start is not turned on its parent: the parent's forward axis, as a turn of
            // kForward works it out without the products with zero.
            ahead = Vec3(2.0f * (q.x * q.z + q.w * q.y), 2.0f * (q.y * q.z - q.w * q.x),
                         1.0f - 2.0f * (q.x * q.x + q.y * q.y));
        } else {
            if (!haveDir) dir = (q * lq) * platform::math::kForward;
            haveDir = true;
            ahead = dir;
        }
        if (plainStart) {
            near = at + parent->rotation() * (parent->lossyScale() * origin->localPosition());
        } else {
            exactRay();
            near = from;
        }
    };

    // The racers' parts as they are now (nothing below changes them).
    RegatherUnlessStanding(all);
    if (!asWhole) exactRay();
    if (!asWhole && (!Finite(from) || !Finite(dir))) {
        reach = kLookAheadDistance;  // the cast says what is wrong
    } else {
        for (RacerParts* racer = all.racers.data(); racer != all.racers.data() + all.racers.size(); ++racer) {
            if (racer->racer == this) continue;
            const Node* car = racer->car;
            if (!car || racer->count == 0) continue;
            if (asWhole && racer->boxesOnly) {
                KeepRacerBall(*racer, all.parts.data() + racer->first, *car);
                const Vec3 c = car->position();
                const Vec3 d = c - at;
                const float far = around + racer->radius + slack;
                if (glm::dot(d, d) > far * far) continue;
                if (!haveNear) nearRay();
                const Vec3 v = c - near;
                const float t = std::clamp(glm::dot(v, ahead), 0.0f, kLookAheadDistance);
                const Vec3 w = v - t * ahead;
                const float r = racer->radius + slack;
                if (glm::dot(w, w) > r * r) continue;
            }
            if (!haveFrom) {
                exactRay();
                if (!Finite(from) || !Finite(dir)) {
                    reach = kLookAheadDistance;
                    break;
                }
            }
            for (size_t i = racer->first; i < racer->first + racer->count; ++i) {
                CarPart& part = all.parts[i];
                const platform::Collider* c = part.collider.get();
                if (!c || !c->node() || c->node()->parent() != car) continue;
                const float r = PartReach(part, *c, *car, from, dir, kLookAheadDistance);
                // Only a racer tagged "AI" is paced (asked only of the few parts the ray meets).
                if (r > reach && car->CompareTag("AI")) reach = r;
            }
        }
    }
    look.reach = reach;
    platform::PhysicsWorld* world = reach < 0.0f ? nullptr : platform::PhysicsWorld::Current();
    if (!world) return look;

    // Triggers (finish line, zones) and this car's own colliders never hide the car ahead.
    auto notMine = [self](const platform::Collider& c) {
        const Node* n = c.node();
        return n && n != self && !n->IsChildOf(self);
    };
    platform::RaycastHit hit;
    if (!world->Raycast(from, dir, std::min(reach + kPartMargin, kLookAheadDistance), hit,
                        platform::kDefaultRaycastLayers, platform::QueryTriggers::Ignore, notMine))
        return look;
    for (const CarPart& part : all.parts)
        if (part.collider.get() == hit.collider && part.racer != this) {
            const Node* car = part.racer->node();
            const Node* hitNode = hit.collider->node();
            if (car && car->CompareTag("AI") && hitNode && hitNode->parent() == car) {
                look.racer = part.racer;
                return look;
            }
        }
    return look;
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
