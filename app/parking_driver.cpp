/*
 * Drives the parking car along its level's waypoints and runs whole parking levels for the command
 * line. On each physics step the driver system notices a new ParkingGameManager, reads its route
 * once, then writes throttle, brake and steering into the vehicle controller until the manager
 * reports an outcome. DriveParkingLevel sets the global mode and level, loads the scene and pumps
 * engine frames, only watching while the system drives. RunParkingHeadless repeats that per level
 * and turns the results into an exit code, whereas StartParkingDriven just prepares the options
 * and globals for the normal window loop.
 */
#include "app/parking_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "app/scenario_runner.h"
#include "parking/MyParkingPlayer.h"
#include "parking/ParkingGameManager.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/time.h"
#include "platform/store/settings_store.h"
#include "platform/vehicle/vehicle_controller.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace velmor {

using namespace platform;
using VelmorGameSet::MyGlobalValues;
using VelmorGameSet::ParkingGameManager;

// The vehicle is left out while it is negative. A drive neither won nor lost, such as one stopped
// by the time limit, reads "unfinished"; 41.6 seconds print as 42s.
std::string ParkingDrive::Line() const {
    std::ostringstream o;
    o << "parking level=" << level;
    if (vehicle >= 0) o << " vehicle=" << vehicle;
    o << " result="
      << (won    ? "win"
          : lost ? "loss"
                 : "unfinished")
      << " hits=" << hits << " time=" << static_cast<int>(std::round(seconds)) << "s earned=+" << earned;
    return o.str();
}

namespace {

constexpr float kLookahead = 2.5f;     // m
constexpr float kWheelBase = 2.7f;     // m
constexpr float kDriveSpeed = 7.0f;    // km/h
constexpr float kReverseSpeed = 5.0f;  // km/h
constexpr float kSegmentDone = 0.35f;  // m of the segment left
constexpr float kStopped = 0.4f;       // km/h

struct Waypoint {
    Vec3 pos;
    int gear = 1;
    // Summed from the first waypoint, so the difference of two values is the route length between
    // them.
    float s = 0;  // metres along the route
};

// Distance on the ground plane; height is ignored, so a waypoint above or below the car's origin
// still counts as reached.
float Flat(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Follows the route one segment at a time, a segment being a run of waypoints with the same gear.
// Between segments the car is braked to a near stop before the gear changes.
class ParkingDriverSystem : public EngineSystem {
public:
    int order() const override { return -50; }  // before the cars read their inputs

    void OnPhysicsStep(float) override {
        ParkingGameManager* manager = ParkingGameManager::Instance.get();
        if (!manager) return;
        // A different manager means another parking scene, so the old route and progress must be
        // dropped before driving.
        if (manager != driving_.get()) Take(manager);
        VehicleController* vc = manager->playerController.get();
        Node* car = manager->player.get();
        if (!vc || !car || route_.empty()) return;
        // Once the level is decided the brake is held, so the car does not roll on with its last
        // inputs.
        if (manager->outcome() != ParkingGameManager::Outcome::Playing) {
            vc->throttleInput = 0;
            vc->brakeInput = 1;
            return;
        }
        Drive(*manager, *vc, *car);
    }

private:
    void Take(ParkingGameManager* manager) {
        // Set before the route is looked up, so a level without one is warned about once and not
        // on every step.
        driving_ = manager;
        route_.clear();
        segStart_ = index_ = 0;
        changingGear_ = false;
        Node* level = manager->lvl.get();
        Node* route = level ? level->Find("DriverRoute") : nullptr;
        if (!route) {
            LogWarning("Parking driver: the level has no \"DriverRoute\"");
            return;
        }
        for (int i = 0; i < route->childCount(); ++i) {
            Node* w = route->GetChild(i);
            // Child order is driving order. Only the exact name "R" means reverse; other names
            // drive forward.
            Waypoint p{w->position(), w->name() == "R" ? -1 : 1, 0};
            if (!route_.empty()) p.s = route_.back().s + Flat(route_.back().pos, p.pos);
            route_.push_back(p);
        }
        if (VehicleController* vc = manager->playerController.get()) vc->externalInput = true;
        if (!route_.empty()) manager->GearManager(route_[0].gear);
        Log("Parking driver: driving level " + std::to_string(manager->currentLevel()) + " along " +
            std::to_string(route_.size()) + " waypoints");
    }

    // Index of the last waypoint in the current segment. With gears 1, 1, 1, -1, -1 a start of 0
    // gives 2 and a start of 3 gives 4. The route must not be empty, which OnPhysicsStep checks
    // before driving.
    size_t SegmentEnd() const {
        size_t e = segStart_;
        while (e + 1 < route_.size() && route_[e + 1].gear == route_[segStart_].gear) ++e;
        return e;
    }

    void Drive(ParkingGameManager& manager, VehicleController& vc, Node& car) {
        const int gear = route_[segStart_].gear;
        const size_t end = SegmentEnd();
        const bool last = end + 1 >= route_.size();
        const Vec3 p = car.position();
        // The sign follows the gear: rolling back at -5 in reverse gives +5, while rolling the
        // wrong way gives a negative speed.
        const float along = vc.forwardSpeed() * static_cast<float>(gear);  // km/h the way it should go

        if (changingGear_) {
            vc.throttleInput = 0;
            vc.brakeInput = 1;
            vc.steerInput = 0;
            // The gear waits until the car has almost stopped. The next segment starts right
            // behind the old one: an end of 2 makes waypoint 3 both its start and the current
            // waypoint.
            if (std::abs(vc.forwardSpeed()) < kStopped) {
                changingGear_ = false;
                segStart_ = index_ = end + 1;
                manager.GearManager(route_[segStart_].gear);
            }
            return;
        }

        while (index_ < end && Flat(p, route_[index_ + 1].pos) <= Flat(p, route_[index_].pos)) ++index_;
        const float left = route_[end].s - route_[index_].s + (index_ == end ? 0.0f : 0.0f);
        // The last segment is excluded because no waypoint follows it, and end + 1 would index
        // past the route. This step leaves the inputs as they were; braking starts on the next
        // one.
        if (!last && (left < kSegmentDone || (index_ == end && Flat(p, route_[end].pos) < kSegmentDone))) {
            changingGear_ = true;
            return;
        }

        // Aims at the first waypoint at least kLookahead away, but not past the segment's end,
        // since the points beyond it belong to the other gear.
        size_t target = index_;
        while (target < end && Flat(p, route_[target].pos) < kLookahead) ++target;
        const Vec3 t = route_[target].pos;
        Vec3 h = car.forward() * static_cast<float>(gear);
        const float dx = t.x - p.x, dz = t.z - p.z;
        // The floor keeps the curvature below from growing without limit when the car is almost on
        // the target.
        const float dist = std::max(std::hypot(dx, dz), 0.5f);
        // Positive: the target lies clockwise of the way the car moves (to its right going forward).
        const float alpha = std::atan2(h.z * dx - h.x * dz, h.x * dx + h.z * dz);
        // Pure pursuit: the arc that leaves along the car's travel direction and passes through
        // the target. A target 2.5 m away and 10 degrees to the side gives about 0.139 per metre,
        // hence a wheel angle near 20.6 degrees; with a 40 degree limit that is about 0.51 of full
        // steering.
        const float curvature = 2.0f * std::sin(alpha) / dist;
        const float wheel = std::atan(curvature * kWheelBase) * 57.29578f;
        // At least one degree, so the division below cannot be by zero.
        const float maxSteer = std::max(vc.maxSteerAngleNow(), 1.0f);
        // Backing up, the same wheel angle turns the car's path the other way.
        vc.steerInput = std::clamp(wheel / maxSteer * static_cast<float>(gear), -1.0f, 1.0f);

        const float top = gear > 0 ? kDriveSpeed : kReverseSpeed;
        // Slows towards a gear change: 2 m before it the cap of 7 still holds going forward, at 1
        // m it is 4.5 and at 0.5 m it is 3 km/h. The last segment keeps its top speed until the
        // outcome.
        const float want = last ? top : std::min(top, 1.5f + 3.0f * left);
        // At the wanted speed 0.08 remains to keep the car rolling; from standstill with 7 wanted
        // it is 0.5.
        vc.throttleInput = std::clamp(0.08f + 0.06f * (want - along), 0.0f, 0.6f);
        // Braking starts only beyond 1 km/h too fast, so small overshoots just coast; 3 km/h over
        // gives 0.4.
        vc.brakeInput = std::clamp(0.2f * (along - want - 1.0f), 0.0f, 1.0f);
        if (vc.brakeInput > 0) vc.throttleInput = 0;
    }

    Ref<ParkingGameManager> driving_;
    std::vector<Waypoint> route_;
    // The second index is the waypoint reached so far. Within a segment it only moves forward, so
    // a route that passes near itself does not pull the car back.
    size_t segStart_ = 0, index_ = 0;
    bool changingGear_ = false;
};

}  // namespace

void InstallParkingDriver(Engine& engine) {
    engine.System<ParkingDriverSystem>();
}

// A scene that fails to load, or shows no manager within 600 frames, returns with levels still 0,
// which RunParkingHeadless reads as not opened.
ParkingDrive DriveParkingLevel(Engine& engine, int level, double maxSeconds) {
    InstallParkingDriver(engine);
    ParkingDrive out;
    out.level = level;
    MyGlobalValues::selectedMap = level;
    MyGlobalValues::isRacingMode = false;
    SettingsStore& store = SettingsStore::Current();
    // Read before the level starts, so the difference at the end is what this drive earned.
    const int wallet = store.GetInt(VelmorGameSet::Keys::TotalEarning);
    auto load = engine.LoadSceneAsync("Parking");
    // Until the new scene's manager is there (the old one goes with its scene).
    for (int i = 0; i < 600 && !Application::quitRequested(); ++i) {
        engine.Frame(ScenarioRunner::kFrame);
        if (load->failed) return out;
        if (engine.activeSceneName() == "Parking" && load->isDone && ParkingGameManager::Instance) break;
    }
    ParkingGameManager* manager = ParkingGameManager::Instance.get();
    if (!manager) return out;
    // Taken from the manager, as it may differ from the level asked for; the caller compares the
    // two.
    out.level = manager->currentLevel();
    out.levels = manager->totalLvlsCount;
    const double start = Time::time();
    bool counted = false;
    while (!Application::quitRequested()) {
        // Fetched again on each pass, because the frame just run may have removed the scene and
        // its manager.
        manager = ParkingGameManager::Instance.get();
        if (!manager) break;
        const double t = Time::time() - start;
        Node* car = manager->player.get();
        auto* player = car ? car->GetComponent<VelmorGameSet::MyParkingPlayer>() : nullptr;
        const int hits = player ? player->hits() : manager->failCounter;
        // Taken once, on the first pass at or after two seconds, to tell hits caused by the spawn
        // from hits caused by driving.
        if (!counted && t >= 2.0) {
            out.hitsAfterSpawn = hits;
            counted = true;
        }
        out.hits = hits;
        out.seconds = t;
        // Checked after hits and time are stored, so the deciding frame is included. Running out
        // of time leaves both flags false.
        if (manager->outcome() != ParkingGameManager::Outcome::Playing || t > maxSeconds) {
            out.won = manager->outcome() == ParkingGameManager::Outcome::Won;
            out.lost = manager->outcome() == ParkingGameManager::Outcome::Lost;
            break;
        }
        engine.Frame(ScenarioRunner::kFrame);
    }
    // The attempt ended within two seconds, so all its hits fall in that window.
    if (!counted) out.hitsAfterSpawn = out.hits;
    out.earned = store.GetInt(VelmorGameSet::Keys::TotalEarning) - wallet;
    return out;
}

int RunParkingHeadless(Engine& engine, const AppOptions& o) {
    constexpr double kLimit = 90.0;  // game seconds a level may take
    const bool all = o.park == kParkAll;
    int failed = 0;
    // The loop has no bound of its own, because the number of levels is known only after the first
    // drive has opened the scene.
    for (int level = all ? 0 : o.park;; ++level) {
        const ParkingDrive d = DriveParkingLevel(engine, level, kLimit);
        if (d.levels == 0) {
            LogError("--park: the parking scene did not open");
            return 1;
        }
        // Asking for level 12 of 10 plays another level, so the mismatch shows up here, after that
        // drive.
        if (d.level != level) {
            LogError("--park: level " + std::to_string(level) + " is not one of the " +
                     std::to_string(d.levels) + " parking levels (0 to " + std::to_string(d.levels - 1) +
                     ")");
            return 2;
        }
        std::printf("%s\n", d.Line().c_str());
        std::fflush(stdout);
        // A win with even one hit counts as failed, like a loss or a timeout.
        failed += d.won && d.hits == 0 ? 0 : 1;
        if (!all || level + 1 >= d.levels || Application::quitRequested()) break;
    }
    engine.NotifyQuit();
    return failed ? 1 : 0;
}

// Changes the caller's options: a scene already named there is kept, otherwise "Parking" is filled
// in. Asking for all levels starts at level 0.
void StartParkingDriven(Engine& engine, AppOptions& o) {
    InstallParkingDriver(engine);
    MyGlobalValues::isRacingMode = false;
    MyGlobalValues::selectedMap = o.park == kParkAll ? 0 : o.park;
    if (o.scene.empty()) o.scene = "Parking";
}

}  // namespace velmor
