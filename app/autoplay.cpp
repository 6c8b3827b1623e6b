/*
 * Plays races without a player and reports how they went. RunAutoplayHeadless chooses between
 * driving the menus, through RunMenuAutoplay or RunMenuAutoplayA, and loading environment scenes
 * directly through PlayRaces. For direct races the choice is written to MyGlobalValues before the
 * scene loads, AutoplayDriver takes over the car once a GameManager has placed it, and
 * RaceStartWatch ends the program if no GameManager appears. Results come back through the same
 * global values and the settings store, so they must be read before the next race starts.
 */
#include "app/autoplay.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <sstream>

#include "app/menu_driver.h"
#include "app/menu_driver_a.h"
#include "app/runtime.h"
#include "app/scenario_runner.h"
#include "app/soak.h"
#include "frontend/EnvManager.h"
#include "opponents/AICarController.h"
#include "opponents/AIWaypointsContainer.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "platform/vehicle/vehicle_controller.h"
#include "race/GameManager.h"
#include "state/Helpers.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace velmor {

using namespace platform;
using VelmorGameSet::MyGlobalValues;

bool ParseRace(const std::string& spec, RaceChoice& out, std::string& error) {
    if (spec.empty())
        return error = "--race needs at least a map index (MAP[:LAPS[:OPPONENTS[:MODE]]])", false;
    // Parts left out keep what `out` held on entry: with a default RaceChoice, "1:2" becomes map
    // 1, 2 laps, 5 opponents, mode 0. `out` is written only at the very end, so a refused text
    // leaves it unchanged.
    int values[4] = {out.map, out.laps, out.opponents, out.mode};
    int count = 0;
    size_t from = 0;
    // Every part between colons counts, so "0:" has an empty second part.
    while (true) {
        const size_t colon = spec.find(':', from);
        const std::string part =
            spec.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        // Checked before the part is parsed, since a fifth part would be written past the end of
        // `values`. So "0:1:5:0:" is refused for having too many parts, not for its empty last
        // one.
        if (count >= 4) return error = "--race takes at most MAP:LAPS:OPPONENTS:MODE", false;
        int v = 0;
        auto r = std::from_chars(part.data(), part.data() + part.size(), v);
        if (part.empty() || r.ec != std::errc() || r.ptr != part.data() + part.size() || v < 0) {
            const std::string shown = part.size() > 20 ? part.substr(0, 20) + "..." : part;
            return error = "--race: '" + shown + "' is not a whole number >= 0", false;
        }
        values[count++] = v;
        if (colon == std::string::npos) break;
        from = colon + 1;
    }
    // Range checks wait until the whole text is read and cover the defaults too. The map has no
    // upper limit here, because EnvSceneForMap gives an environment scene for every number above
    // 1.
    if (values[1] < 1) return error = "--race: at least 1 lap", false;
    if (values[2] > 7) return error = "--race: at most 7 opponents", false;
    if (values[3] >= kRaceModes)
        return error = "--race: mode 0 to " + std::to_string(kRaceModes - 1) + " (1: no lap count)", false;
    out = RaceChoice{values[0], values[1], values[2], values[3]};
    return true;
}

std::string EnvSceneForMap(int map) {
    if (map == 0) return "TraditionalEnv";
    if (map == 1) return "SnowEnv";
    return "DessertEnv";
}

void ApplyRaceChoice(const RaceChoice& r) {
    MyGlobalValues::selectedMap = r.map;
    MyGlobalValues::totalLaps = r.laps;
    MyGlobalValues::totalAICars = r.opponents;
    MyGlobalValues::selectedMode = r.mode;
    MyGlobalValues::currentSceneName = EnvSceneForMap(r.map);
}

std::string RaceOutcome::Line() const {
    std::ostringstream o;
    o << "race map=" << race.map << " laps=" << race.laps << " opponents=" << race.opponents
      << " vehicle=" << vehicle;
    // An unfinished race shows no position, time or payment, because those fields may hold nothing
    // from this race. One that runs into the limit of 36000 frames ends in "result=unfinished
    // frames=36000".
    if (!finished) {
        o << " result=unfinished frames=" << frames;
        return o.str();
    }
    o << " position=" << position << " time=" << VelmorGameSet::ClockText(timeSeconds)
      << (timeUp ? " timeup=yes" : "");
    if (earnings)
        o << " result=" << (won ? "win" : "loss") << " earned=+" << earned;
    else
        o << " coins=+" << coins << " diamonds=+" << diamonds;
    return o.str();
}

namespace {

// Puts the AI driving controller on the player's car once the race manager has placed it.
class AutoplayDriver : public EngineSystem {
public:
    int order() const override { return 200; }
    void OnAfterLateUpdate() override {
        VelmorGameSet::GameManager* gm = VelmorGameSet::GameManager::Instance.get();
        if (!gm) return;
        // Asked for again each frame, because another race can bring another car; a different car
        // fails the comparison below and goes through the full setup.
        Node* car = gm->GetPlayer();
        if (!car || !car->activeInHierarchy()) return;
        // The car already driven needs only its pedals kept; no component search a frame.
        if (car == drivenCar_.get() && drivenAi_ && drivenController_) {
            drivenController_->fullThrottle = false;
            return;
        }
        VehicleController* vc = car->GetComponent<VehicleController>();
        if (!vc) return;
        vc->fullThrottle = false;  // the driver works the pedals itself
        auto* ai = car->GetComponent<VelmorGameSet::AICarController>();
        // A car that already has the AI controller keeps it as it is, with no second one added and
        // its waypoints left alone.
        if (ai) return Remember(car, vc, ai);
        auto* container = Engine::Get().FindComponent<VelmorGameSet::AIWaypointsContainer>();
        // Returning without Remember means the search is repeated next frame, so a container that
        // appears after the car is still picked up.
        if (!container) return;
        ai = car->AddComponent<VelmorGameSet::AICarController>();
        ai->carController = vc;
        ai->waypointsContainer = container;
        Log("Autoplay: driving '" + car->name() + "' along '" + container->node()->name() + "'");
        Remember(car, vc, ai);
    }

private:
    void Remember(Node* car, VehicleController* vc, VelmorGameSet::AICarController* ai) {
        drivenCar_ = car;
        drivenController_ = vc;
        drivenAi_ = ai;
    }
    Ref<Node> drivenCar_;
    Ref<VehicleController> drivenController_;
    Ref<VelmorGameSet::AICarController> drivenAi_;
};

// A race opens in steps (environment scene, its EnvManager adding "Racing", the race manager);
// when one is missing the race would otherwise just never start.
class RaceStartWatch : public EngineSystem {
public:
    int order() const override { return 210; }
    // Arming again restarts the count, so each race gets the full kRaceStartFrames.
    void Arm(std::string envScene) {
        env_ = std::move(envScene);
        frames_ = 0;
        armed_ = true;
    }
    void OnAfterLateUpdate() override {
        if (!armed_) return;
        // Once a race manager exists the watch is over, and it stays idle until the next Arm.
        if (VelmorGameSet::GameManager::Instance) {
            armed_ = false;
            return;
        }
        Engine& engine = Engine::Get();
        // Frames spent while another scene is active are not counted, so a slow load does not use
        // up the limit of 120.
        if (engine.activeSceneName() != env_) return;  // still loading
        if (++frames_ < kRaceStartFrames) return;
        armed_ = false;
        LogError("Race cannot start: " + Why(engine) + "; quitting");
        Application::Quit(1);
    }

private:
    // Follows the opening steps in order and names the first one that is missing: an environment
    // scene without nodes, then a race scene that is not there, and last a race scene without a
    // GameManager. For a missing race scene, finding an EnvManager tells a failed load from one
    // that was never asked for.
    std::string Why(Engine& engine) const {
        const std::string race = VelmorGameSet::EnvManager::kRaceScene;
        const Scene* env = engine.FindScene(env_);
        if (env && env->roots().empty())
            return "scene \"" + env_ + "\" has no nodes (it needs an EnvManager to add the race scene \"" +
                   race + "\")";
        if (!engine.FindScene(race))
            return engine.FindComponent<VelmorGameSet::EnvManager>()
                       ? "the race scene \"" + race + "\" did not load"
                       : "scene \"" + env_ + "\" has no active EnvManager to add the race scene \"" + race +
                             "\"";
        return "the race scene \"" + race + "\" has no active GameManager";
    }
    std::string env_;
    int frames_ = 0;
    bool armed_ = false;
};

}  // namespace

void WatchRaceStart(Engine& engine, const RaceChoice& race) {
    engine.System<RaceStartWatch>().Arm(EnvSceneForMap(race.map));
}

void InstallAutoplayDriver(Engine& engine) {
    engine.System<AutoplayDriver>();
}

std::vector<RaceOutcome> PlayRaces(Engine& engine, const std::vector<RaceChoice>& races, int maxFrames) {
    InstallAutoplayDriver(engine);
    std::vector<RaceOutcome> outcomes;
    SettingsStore& store = SettingsStore::Current();
    for (const RaceChoice& race : races) {
        RaceOutcome out;
        out.race = race;
        ApplyRaceChoice(race);
        out.vehicle = MyGlobalValues::selectedVehicle;
        // The store keeps running totals, so the payment is the difference: 1000 coins before and
        // 1300 after give coins=+300.
        const int coins0 = store.GetInt(VelmorGameSet::Keys::TotalCoins);
        const int diamonds0 = store.GetInt(VelmorGameSet::Keys::TotalDiamonds);
        // Armed before the load is started, so the watch already knows which scene to wait for
        // when the first frame runs.
        WatchRaceStart(engine, race);
        auto load = engine.LoadSceneAsync(EnvSceneForMap(race.map));
        int inResults = 0;
        for (out.frames = 0; out.frames < maxFrames && !Application::quitRequested(); ++out.frames) {
            engine.Frame(ScenarioRunner::kFrame);
            // Leaves `finished` false, so the race still gets its line and counts as failed, and
            // the next race is tried.
            if (load->failed) break;  // logged by the loader
            // The results screen pays on its first frames; read the store a little later.
            if (engine.activeSceneName() == "Gameover" && ++inResults > 30) {
                out.finished = true;
                break;
            }
        }
        out.position = MyGlobalValues::positionStatus;
        out.timeUp = MyGlobalValues::isTimeup;
        out.timeSeconds = MyGlobalValues::playerInfo.playerTime;
        out.coins = store.GetInt(VelmorGameSet::Keys::TotalCoins) - coins0;
        out.diamonds = store.GetInt(VelmorGameSet::Keys::TotalDiamonds) - diamonds0;
        std::printf("%s\n", out.Line().c_str());
        // Flushed after each race, so a reader on a pipe sees the line while the next race is
        // still running.
        std::fflush(stdout);
        outcomes.push_back(out);
        // Races after a quit are not played and have no entry in the returned list, which can then
        // be shorter than `races`.
        if (Application::quitRequested()) break;
    }
    return outcomes;
}

namespace {

// After each race or parking level of a --soak run: memory, the frames since the last line, the
// kept nodes and the warnings so far.
void PrintSoakLine(const Engine& engine, const AppOptions& o, int loop, const FrameTimes& times) {
    std::printf(
        "soak loop=%d rss_kb=%ld frames=%zu frame_ms_mean=%.3f frame_ms_max=%.3f kept=%s warnings=%d\n", loop,
        ResidentKb(), times.ms.size(), times.Mean(), times.Max(), KeptNodesReport(engine, o.menuSet).c_str(),
        WarningAndErrorLines());
}

// Steps the engine until the driver has played `wanted` (0: until --frames runs out), it is
// stuck, or the game quits. `played` counts what it has played so far.
int RunDriver(Engine& engine, const AppOptions& o, const ScreenDriver& driver, int wanted,
              const std::function<int()>& played, FrameTimes& times, const char* what) {
    if (!StartFirstScene(engine, o)) return 1;
    using Clock = std::chrono::steady_clock;
    // With --frames at 0 this loop has no limit of its own and ends only when the driver is done
    // or stuck or the game quits. These are tested before the frame, so no further frame runs
    // after one of them becomes true.
    for (int frame = 0; o.frames == 0 || frame < o.frames; ++frame) {
        if (Application::quitRequested() || driver.done() || driver.stuck()) break;
        const auto start = Clock::now();
        engine.Frame(ScenarioRunner::kFrame);
        // Only the engine's own frame is timed, in real milliseconds, although the game time
        // passed in is the fixed kFrame.
        times.Add(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    engine.NotifyQuit();
    // A nonzero quit status comes first, so the caller sees the game's own code rather than the
    // general 1 below.
    if (Application::quitRequested() && Application::exitCode() != 0) return Application::exitCode();
    if (driver.stuck()) return 1;
    // Running out of frames is a failure only when a number was asked for; with `wanted` at 0 the
    // frame limit is the normal end.
    if (wanted > 0 && !driver.done()) {
        LogError("Autoplay: " + std::to_string(played()) + " of " + std::to_string(wanted) + " " + what +
                 " played when the run ended");
        return 1;
    }
    return 0;
}

// --races 5 gives 5 with or without --frames; --frames 600 alone gives 0, so the frames decide;
// neither gives kDefaultMenuRaces, which is 3. A run without a frame limit therefore always has a
// number to reach.
int Wanted(const AppOptions& o) {
    return o.races > 0 ? o.races : (o.frames > 0 ? 0 : kDefaultMenuRaces);
}

// Menu set B played through its screens until the races asked for (or the frames) are done.
int RunMenuAutoplay(Engine& engine, const AppOptions& o) {
    MenuDriverOptions mo;
    mo.races = Wanted(o);
    mo.laps = o.laps;
    // Without --seed the driver is seeded with 1, so such runs start it from the same seed each
    // time.
    mo.seed = o.seed.value_or(1);
    MenuDriver& driver = MenuDriver::Install(engine, mo);
    FrameTimes times;
    driver.onRace = [&](const RaceOutcome& r) {
        std::printf("%s\n", r.Line().c_str());
        if (o.soak) PrintSoakLine(engine, o, static_cast<int>(driver.outcomes().size()), times);
        std::fflush(stdout);
        // Cleared with or without --soak: each soak line then covers only the frames since the one
        // before, and the list does not grow over the whole run.
        times.Clear();
    };
    return RunDriver(
        engine, o, driver, mo.races, [&] { return static_cast<int>(driver.outcomes().size()); }, times,
        "races");
}

// Menu set A played through its screens: races and parking levels by turns, and the cars bought.
int RunMenuAutoplayA(Engine& engine, const AppOptions& o) {
    MenuDriverAOptions mo;
    mo.plays = Wanted(o);
    mo.seed = o.seed.value_or(1);
    MenuDriverA& driver = MenuDriverA::Install(engine, mo);
    FrameTimes times;
    driver.onPlay = [&](const PlayOutcome& p) {
        std::printf("%s\n", p.Line().c_str());
        if (o.soak) PrintSoakLine(engine, o, static_cast<int>(driver.outcomes().size()), times);
        std::fflush(stdout);
        times.Clear();
    };
    // Purchases are printed as they happen but are not counted as plays and leave the frame times
    // alone.
    driver.onPurchase = [](const Purchase& p) {
        std::printf("%s\n", p.Line().c_str());
        std::fflush(stdout);
    };
    return RunDriver(
        engine, o, driver, mo.plays, [&] { return static_cast<int>(driver.outcomes().size()); }, times,
        "races and parking levels");
}

}  // namespace

int RunAutoplayHeadless(Engine& engine, const AppOptions& o) {
    // Only a run with neither --race nor --scene goes through the menus; these have their own
    // count and exit rules in RunDriver.
    if (o.race.empty() && o.scene.empty())
        return o.menuSet == "a" ? RunMenuAutoplayA(engine, o) : RunMenuAutoplay(engine, o);
    std::vector<RaceChoice> races;
    if (!o.race.empty()) {
        RaceChoice r;
        std::string error;
        // ParseOptions has already checked this text, but an AppOptions filled in another way has
        // not been through it, so a bad one still ends with 2, the status for bad options.
        if (!ParseRace(o.race, r, error)) {
            LogError(error);
            return 2;
        }
        races.push_back(r);
    } else {
        // With --scene but no --race, maps 0, 1 and 2 are played in turn, each with 1 lap, 5
        // opponents and mode 0.
        for (int map = 0; map < 3; ++map) races.push_back(RaceChoice{map, 1, 5, 0});
    }
    // A lap takes a few minutes of game time at most; ten per lap is a generous bound.
    const int frames = o.frames > 0 ? o.frames : 60 * 60 * 10;
    int failed = 0;
    for (auto& r : PlayRaces(engine, races, frames)) failed += r.finished ? 0 : 1;
    engine.NotifyQuit();
    // Checked before the count of failures, because races skipped after a quit are not in the
    // outcomes and so cannot add to `failed`.
    if (Application::quitRequested() && Application::exitCode() != 0) return Application::exitCode();
    return failed ? 1 : 0;
}

}  // namespace velmor
