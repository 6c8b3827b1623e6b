#include "app/key_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "app/autoplay.h"
#include "app/scenario_runner.h"
#include "opponents/MyTimer.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/time.h"
#include "platform/input/input_feed.h"
#include "platform/path/follower_path.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/vehicle_controller.h"
#include "race/GameManager.h"
#include "race/WallScrape.h"
#include "state/Helpers.h"
#include "state/MyGlobalValues.h"

namespace velmor {

using namespace platform;
using VelmorGameSet::GameManager;
using VelmorGameSet::MyGlobalValues;

std::string KeyLap::Line() const {
    std::ostringstream o;
    o << "keydrive map=" << map << " result=" << (finished ? "finished" : timeUp ? "timeup" : "unfinished");
    if (finished) o << " position=" << position << " time=" << VelmorGameSet::ClockText(stopwatch);
    char lap[32];
    std::snprintf(lap, sizeof lap, "%.1f", lapSeconds);
    o << " lap_s=" << lap << " top_kmh=" << static_cast<int>(std::round(topSpeed))
      << " wall_hits=" << wallHits << " pickups=" << pickUps;
    return o.str();
}

namespace {

// How the driver reads the road. The speeds it aims for leave some of the tyres' grip in hand.
constexpr float kSampleStep = 2.0f;    // m between the points it keeps of the centre line
constexpr int kCurveHalfWindow = 5;    // samples each side over which a bend is measured
constexpr float kDareInBend = 0.67f;   // of the tyres' grip it dares in a bend
constexpr float kDareBraking = 0.59f;  // of it, it counts on when braking for one
constexpr float kGravity = 9.81f;
constexpr float kDriftSpeed = 25.0f;    // m/s through a drift corner
constexpr float kCrestShare = 0.6f;     // of the car's weight a crest may take off it
constexpr float kReaction = 0.35f;      // s: how far ahead on the speed plan it looks
constexpr float kBrakeOver = 1.0f;      // m/s over the plan that makes it brake
constexpr float kGasUnder = 0.5f;       // m/s under the plan that makes it press the gas
constexpr float kWheelBase = 2.7f;      // m
constexpr float kFeltGrip = 0.94f;      // of it, it feels the tyres hold sideways
constexpr float kSlipAllowance = 4.0f;  // degrees of wheel past the bend's own angle
constexpr float kYawGain = 0.25f;       // s: lock per turning rate missing or too much
constexpr float kYawLock = 15.0f;       // degrees of lock that correction may add
constexpr float kCrossGain = 1.5f;      // m/s of sideways aim per metre off the line
constexpr float kCrossLock = 4.0f;      // degrees of lock that aim may add
constexpr float kFollowLook = 40.0f;    // m ahead it watches for a car in its way
constexpr float kFollowWidth = 2.6f;    // m either side of its own path
constexpr float kFollowGap = 10.0f;     // m it keeps behind one
constexpr float kFollowClosing = 0.8f;  // m/s faster than it per metre beyond the gap
constexpr float kLostDistance = 25.0f;  // m off its last place: it was put somewhere else
constexpr float kStuckSpeed = 4.0f;     // km/h
constexpr double kStuckSeconds = 3.0;   // stuck this long, it presses R as a person would

float WrapPi(float a) {
    while (a > math::kPi) a -= 2.0f * math::kPi;
    while (a < -math::kPi) a += 2.0f * math::kPi;
    return a;
}

// The centre line as the driver keeps it: points, and the speed it means to pass each at.
struct Road {
    std::vector<Vec3> points;
    std::vector<float> speed;  // m/s
    float step = kSampleStep;  // m between two points
    float tyre = 0;            // m/s² the tyres hold sideways
    float braking = 1;         // m/s² counted on when slowing down
    int Wrap(int i) const {
        const int n = static_cast<int>(points.size());
        return ((i % n) + n) % n;
    }
};

// `grip`: the tyres' friction coefficient, as a driver learns it from the car.
Road ReadRoad(const FollowerPath& line, float topSpeed, float grip) {
    Road road;
    const float lateral = kDareInBend * grip * kGravity, braking = kDareBraking * grip * kGravity;
    road.tyre = kFeltGrip * grip * kGravity;
    road.braking = braking;
    const float length = line.length();
    const int n = std::max(static_cast<int>(length / kSampleStep), 8);
    road.points.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) road.points.push_back(line.PointAt(length * static_cast<float>(i) / n));
    const float step = length / static_cast<float>(n);
    road.step = step;
    std::vector<float> heading(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const Vec3 d = road.points[road.Wrap(i + 1)] - road.points[road.Wrap(i - 1)];
        heading[i] = std::atan2(d.x, d.z);
    }
    road.speed.assign(static_cast<size_t>(n), topSpeed);
    for (int i = 0; i < n; ++i) {
        const float turn =
            WrapPi(heading[road.Wrap(i + kCurveHalfWindow)] - heading[road.Wrap(i - kCurveHalfWindow)]);
        const float curvature = std::abs(turn) / (2.0f * kCurveHalfWindow * step);
        // Over a crest the road falls away under the car and takes grip with it; in a dip the
        // car is pressed down. Grip needed v²·curvature, grip had g - v²·crest (per unit of mu).
        const float span = kCurveHalfWindow * step;
        const float rise = (road.points[road.Wrap(i + kCurveHalfWindow)].y - 2.0f * road.points[i].y +
                            road.points[road.Wrap(i - kCurveHalfWindow)].y) /
                           (span * span);
        const float mu = lateral / kGravity;
        const float demand = curvature - mu * std::min(rise, 0.0f);
        if (demand > 1e-5f) road.speed[i] = std::min(topSpeed, std::sqrt(lateral / demand));
        // A crest sharp enough to throw the car: stay under the speed that keeps it on the road.
        if (rise < -1e-5f) road.speed[i] = std::min(road.speed[i], std::sqrt(kCrestShare * kGravity / -rise));
    }
    // Slow enough before each bend to brake down to it: twice round, since the lap is closed.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = n - 1; i >= 0; --i) {
            const float next = road.speed[road.Wrap(i + 1)];
            road.speed[i] = std::min(road.speed[i], std::sqrt(next * next + 2.0f * braking * step));
        }
    return road;
}

int NearestPoint(const Road& road, Vec3 at) {
    int best = 0;
    float bestD = 1e9f;
    for (int i = 0; i < static_cast<int>(road.points.size()); ++i)
        if (const float d = std::hypot(road.points[i].x - at.x, road.points[i].z - at.z); d < bestD)
            bestD = d, best = i;
    return best;
}

// Caps the plan from point `from` to point `to` (going round the lap), and the approach.
void Limit(Road& road, int from, int to, float speed) {
    const int n = static_cast<int>(road.points.size());
    for (int i = from;; i = road.Wrap(i + 1)) {
        road.speed[i] = std::min(road.speed[i], speed);
        if (i == to) break;
    }
    for (int k = 1; k < n; ++k) {
        const int i = road.Wrap(from - k);
        const float next = road.speed[road.Wrap(i + 1)];
        const float reach = std::sqrt(next * next + 2.0f * road.braking * road.step);
        if (road.speed[i] <= reach) break;
        road.speed[i] = reach;
    }
}

class KeyDriverSystem : public EngineSystem {
public:
    int order() const override { return 220; }

    const KeyDriveStats& stats() const { return stats_; }

    // Wall contacts and the top speed, step by step.
    void OnPhysicsStep(float) override {
        if (!stats_.racing) return;
        VehicleController* vc = controller_.get();
        if (!vc) return;
        stats_.topSpeed = std::max(stats_.topSpeed, vc->speed);
        const auto* scrape = scrape_.get();
        const bool touching = scrape && scrape->wallContacts() > 0;
        if (touching && !touching_) {
            ++stats_.wallHits;
            char line[160];
            std::snprintf(line, sizeof line,
                          "Key driver: touched the fence %.0f m into the lap (%.0f, %.0f) at %.0f km/h, %.1f "
                          "m off the line",
                          index_ * road_.step, vc->node()->position().x, vc->node()->position().z, vc->speed,
                          offLine_);
            Log(line);
        }
        touching_ = touching;
    }

    // Decides the keys for the next frame from what the car did in this one.
    void OnAfterLateUpdate() override {
        GameManager* gm = GameManager::Instance.get();
        Node* car = gm ? gm->GetPlayer() : nullptr;
        VehicleController* vc = gm ? gm->GetPlayerController() : nullptr;
        if (gm && gm != race_.get()) Take(gm);
        if (!car || !vc || !car->activeInHierarchy() || unreadable_) return ReleaseAll();
        if (MyGlobalValues::isRaceFinish || Time::timeScale() == 0.0f) return ReleaseAll();
        const VelmorGameSet::MyTimer* timer = VelmorGameSet::MyTimer::Instance.get();
        if (!timer || !timer->_isRaceStart) return ReleaseAll();
        if (road_.points.empty() && !ReadTheRoad(*gm)) {
            unreadable_ = true;
            return ReleaseAll();
        }
        if (!stats_.racing) {
            stats_.racing = true;
            stats_.startTime = Time::time();
            Log("Key driver: driving '" + car->name() + "' by the keys");
        }
        Drive(*car, *vc);
    }

private:
    void Take(GameManager* gm) {
        ReleaseAll();
        race_ = gm;
        stats_ = KeyDriveStats{};
        touching_ = false;
        road_ = Road{};
        unreadable_ = false;
        index_ = -1;
        stuckFor_ = 0;
    }

    // Reads the road once the race is on: the level, its line and its markers are out by then.
    bool ReadTheRoad(GameManager& gm) {
        controller_ = gm.GetPlayerController();
        Node* car = gm.GetPlayer();
        scrape_ = car ? car->GetComponent<VelmorGameSet::WallScrape>() : nullptr;
        FollowerPath* line = nullptr;
        if (Node* sets = gm.waypointManagers.get(); sets && sets->childCount() > 0) {
            Node* set = sets->GetChild(MyGlobalValues::selectedMap % sets->childCount());
            Node* centre = set ? set->Find("CentreLane") : nullptr;
            line = centre ? centre->GetComponent<FollowerPath>() : nullptr;
        }
        if (!line || line->waypointCount() < 3 || !controller_) {
            LogWarning("Key driver: the race has no centre line (\"CentreLane\") to read the road from");
            return false;
        }
        // Whatever top speed the race sets later, the plan allows the car's limit at most.
        road_ = ReadRoad(*line, 100.0f, std::max(controller_->tyreGrip, 0.1f));
        // The game takes the car through a drift corner at the speed it comes in with, and lets
        // go at the end still turning: come in slowly enough to catch it there.
        std::vector<int> enters, exits;
        for (Node* zone : Engine::Get().FindAllWithTag("RespawnZone")) {
            if (zone->name() == "EnterDriftZone") enters.push_back(NearestPoint(road_, zone->position()));
            if (zone->name() == "ExitDriftZone") exits.push_back(NearestPoint(road_, zone->position()));
        }
        const int n = static_cast<int>(road_.points.size());
        for (int e : enters) {
            int to = e, ahead = n;
            for (int x : exits)
                if (const int d = road_.Wrap(x - e); d < ahead) ahead = d, to = x;
            Limit(road_, e, to, kDriftSpeed);
        }
        Log("Key driver: read " + std::to_string(static_cast<int>(road_.points.size() * road_.step)) +
            " m of road with " + std::to_string(enters.size()) + " drift corners");
        return true;
    }

    int Closest(Vec3 p) {
        const int n = static_cast<int>(road_.points.size());
        auto flat = [&](int i) {
            const Vec3 q = road_.points[road_.Wrap(i)];
            return std::hypot(q.x - p.x, q.z - p.z);
        };
        int best = -1;
        float bestD = 1e9f;
        if (index_ >= 0) {
            for (int k = -10; k <= 60; ++k)
                if (const float d = flat(index_ + k); d < bestD) bestD = d, best = road_.Wrap(index_ + k);
        }
        if (best < 0 || bestD > kLostDistance) {
            if (index_ >= 0) ++stats_.pickUps;  // the game put the car back on the road
            bestD = 1e9f;
            for (int i = 0; i < n; ++i)
                if (const float d = flat(i); d < bestD) bestD = d, best = i;
        }
        return best;
    }

    void Drive(Node& car, VehicleController& vc) {
        const Vec3 p = car.position();
        index_ = Closest(p);
        {
            const Vec3 a = road_.points[index_], b = road_.points[road_.Wrap(index_ + 1)];
            const float tx = b.x - a.x, tz = b.z - a.z, tl = std::max(std::hypot(tx, tz), 1e-3f);
            offLine_ = ((p.x - a.x) * tz - (p.z - a.z) * tx) / tl;  // > 0: right of the line
        }
        const float v = vc.speed / 3.6f;  // m/s

        // Steering: aim at a point on the line ahead, further the faster the car goes.
        const float lookahead = std::clamp(8.0f + 0.45f * v, 10.0f, 45.0f);
        const int ahead = static_cast<int>(lookahead / kSampleStep);
        const Vec3 t = road_.points[road_.Wrap(index_ + ahead)];
        const Vec3 f = car.forward();
        const float dx = t.x - p.x, dz = t.z - p.z;
        const float dist = std::max(std::hypot(dx, dz), 1.0f);
        const float alpha = std::atan2(f.z * dx - f.x * dz, f.x * dx + f.z * dz);  // > 0: to the right
        const float bend = 2.0f * std::sin(alpha) / dist;                          // 1/m, > 0 right
        // As much lock as the bend asks for, but no more than the tyres can use at this speed.
        const float grip = std::atan(kWheelBase * road_.tyre / std::max(v * v, 1.0f)) * math::kRad2Deg;
        float wheel = std::clamp(std::atan(bend * kWheelBase) * math::kRad2Deg, -grip - kSlipAllowance,
                                 grip + kSlipAllowance);
        // Then by feel: the car turning slower than the bend wants gets more lock, a car turning
        // faster (the tail stepping out) is caught by steering the other way.
        const float yawWanted =
            std::clamp(v * bend, -road_.tyre / std::max(v, 1.0f), road_.tyre / std::max(v, 1.0f));
        const float yawNow = vc.rigidBody() ? glm::dot(vc.rigidBody()->angularVelocity(), car.up()) : 0.0f;
        wheel += std::clamp(kYawGain * (yawWanted - yawNow) * math::kRad2Deg, -kYawLock, kYawLock);
        // Back to the middle before the car's side rays reach the fence: near it the game turns
        // the car to the last respawn point's heading, which in a long bend points at the wall.
        wheel += std::clamp(std::atan(kCrossGain * -offLine_ / (v + 2.0f)) * math::kRad2Deg, -kCrossLock,
                            kCrossLock);
        const float maxSteer = std::max(vc.maxSteerAngleNow(), 1.0f);
        const float want = std::clamp(wheel / maxSteer, -1.0f, 1.0f);
        Steer(vc, want);

        // Speed: the plan a little ahead of the car, and no faster than a car close ahead in its way.
        const int lead = static_cast<int>(kReaction * v / kSampleStep);
        float plan = std::min(road_.speed[road_.Wrap(index_ + lead)], road_.speed[index_]);
        plan = std::min(plan, FollowSpeed(car));
        const bool forward = vc.forwardSpeed() > 5.0f;
        Hold(Key::Down, forward && v > plan + kBrakeOver);
        Hold(Key::Up, !vc.fullThrottle && v < plan - kGasUnder);

        // Stuck against something: put back on the road with R, as a person would.
        stuckFor_ = vc.speed < kStuckSpeed ? stuckFor_ + Time::deltaTime() : 0.0;
        if (stuckFor_ > kStuckSeconds) {
            stuckFor_ = 0;
            InputFeed::KeyDown(Key::R);
            tapR_ = true;
        } else if (tapR_) {
            InputFeed::KeyUp(Key::R);
            tapR_ = false;
        }
    }

    // The speed that keeps a gap to the slowest opponent ahead in the car's path (a large number
    // when the way is clear). Their speeds are read from how far they moved since the last frame.
    float FollowSpeed(const Node& car) {
        const Vec3 p = car.position(), f = car.forward(), right = car.right();
        const float dt = std::max(Time::deltaTime(), 1e-4f);
        float speed = 1e9f;
        std::vector<std::pair<Ref<Node>, Vec3>> seen;
        for (Node* other : Engine::Get().FindAllWithTag("AI")) {
            const Vec3 q = other->position();
            Vec3 before = q;
            for (const auto& [ref, at] : others_)
                if (ref.get() == other) before = at;
            seen.emplace_back(other, q);
            const Vec3 d = q - p;
            const float along = glm::dot(d, f), aside = glm::dot(d, right);
            if (along < 0.0f || along > kFollowLook || std::abs(aside) > kFollowWidth) continue;
            const float theirs = glm::dot(q - before, f) / dt;
            speed = std::min(speed, std::max(theirs, 0.0f) + kFollowClosing * (along - kFollowGap));
        }
        others_ = std::move(seen);
        return std::max(speed, 0.0f);
    }

    // The arrows ramp the steering: of holding right, left or neither, take what lands nearest.
    void Steer(const VehicleController& vc, float want) {
        const float s = vc.steerInput;
        const float dt = Time::deltaTime();
        auto after = [&](float target) {
            const bool returning = target == 0.0f || (s != 0.0f && (s > 0) != (target > 0));
            const float rate = returning ? vc.steeringRamp.returnRate : vc.steeringRamp.steerRate;
            return math::MoveTowards(s, target, rate * dt);
        };
        const float none = std::abs(after(0.0f) - want);
        const float right = std::abs(after(1.0f) - want);
        const float left = std::abs(after(-1.0f) - want);
        Hold(Key::Right, right < none && right <= left);
        Hold(Key::Left, left < none && left < right);
    }

    void Hold(Key key, bool down) {
        bool& held = held_[static_cast<int>(key)];
        if (down == held) return;
        held = down;
        if (down)
            InputFeed::KeyDown(key);
        else
            InputFeed::KeyUp(key);
    }

    void ReleaseAll() {
        for (Key k : {Key::Left, Key::Right, Key::Up, Key::Down}) Hold(k, false);
        if (tapR_) InputFeed::KeyUp(Key::R);
        tapR_ = false;
    }

    Ref<GameManager> race_;
    Ref<VehicleController> controller_;
    Ref<VelmorGameSet::WallScrape> scrape_;
    KeyDriveStats stats_;
    Road road_;
    int index_ = -1;
    bool touching_ = false;
    bool unreadable_ = false;
    float offLine_ = 0;
    bool tapR_ = false;
    double stuckFor_ = 0;
    bool held_[kKeyCount] = {};
    std::vector<std::pair<Ref<Node>, Vec3>> others_;  // the opponents where they were last frame
};

}  // namespace

void InstallKeyDriver(Engine& engine) {
    engine.System<KeyDriverSystem>();
}

const KeyDriveStats& CurrentKeyDriveStats(Engine& engine) {
    return engine.System<KeyDriverSystem>().stats();
}

KeyLap DriveLapByKeys(Engine& engine, int map, int opponents, int maxFrames) {
    InstallKeyDriver(engine);
    KeyLap out;
    out.map = map;
    const RaceChoice race{map, 1, opponents, 0};
    ApplyRaceChoice(race);
    WatchRaceStart(engine, race);
    auto load = engine.LoadSceneAsync(EnvSceneForMap(map));
    double finishedAt = -1;
    for (out.frames = 0; out.frames < maxFrames && !Application::quitRequested(); ++out.frames) {
        engine.Frame(ScenarioRunner::kFrame);
        if (load->failed) break;
        const KeyDriveStats& s = CurrentKeyDriveStats(engine);
        if (s.racing && MyGlobalValues::isRaceFinish) {
            finishedAt = Time::time();
            break;
        }
    }
    const KeyDriveStats& s = CurrentKeyDriveStats(engine);
    out.timeUp = MyGlobalValues::isTimeup;
    out.finished = finishedAt >= 0 && !out.timeUp;
    out.position = MyGlobalValues::positionStatus;
    out.stopwatch = MyGlobalValues::playerInfo.playerTime;
    out.lapSeconds = s.startTime >= 0 ? (finishedAt >= 0 ? finishedAt : Time::time()) - s.startTime : 0;
    out.topSpeed = s.topSpeed;
    out.wallHits = s.wallHits;
    out.pickUps = s.pickUps;
    return out;
}

int RunKeyDriveHeadless(Engine& engine, const AppOptions& o) {
    // A lap takes a minute or two; ten minutes of game time is the limit.
    const int frames = o.frames > 0 ? o.frames : 60 * 60 * 10;
    const KeyLap lap = DriveLapByKeys(engine, o.keydrive, 0, frames);
    std::printf("%s\n", lap.Line().c_str());
    std::fflush(stdout);
    engine.NotifyQuit();
    if (Application::quitRequested() && Application::exitCode() != 0) return Application::exitCode();
    return lap.finished && lap.wallHits == 0 && lap.pickUps == 0 ? 0 : 1;
}

void StartKeyDriven(Engine& engine, AppOptions& o) {
    InstallKeyDriver(engine);
    o.race = std::to_string(o.keydrive) + ":1:0";  // one lap, the road to itself
}

}  // namespace velmor
