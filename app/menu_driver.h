// MenuDriver: plays the newer menus by itself, as a player would. It reads what the screens
// show and taps their real buttons through the UI's touch input, so a button that does nothing,
// or one covered by something else, stops the run with a log line instead of being stepped
// around: privacy panel, main menu, vehicles (unlocking one by a rewarded video now and then),
// maps (laps, opponents, difficulty, mode, map), the race (the AI driver has the wheel; now
// and then a pause and resume), the results, Next, and round again.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "platform/core/engine.h"

namespace velmor {

struct MenuDriverOptions {
    int races = 0;  // stop after this many races; 0: go on until the run ends
    int laps = 0;   // every race this many laps; 0: 1 to 3, drawn per race
    uint64_t seed = 1;
};

class MenuDriver : public platform::EngineSystem {
public:
    // Longest a screen may take to answer before the driver gives up (seconds of real time).
    static constexpr double kScreenTimeout = 30.0;
    // A lap takes a few minutes at most; a race longer than this per lap is stuck.
    static constexpr double kRaceSecondsPerLap = 360.0;

    // Adds the driver (and the AI driver of the player's car) to the engine.
    static MenuDriver& Install(platform::Engine& engine, const MenuDriverOptions& options);

    int order() const override { return 210; }
    void OnAfterLateUpdate() override;

    const std::vector<RaceOutcome>& outcomes() const { return outcomes_; }
    // The races asked for are played.
    bool done() const { return options_.races > 0 && static_cast<int>(outcomes_.size()) >= options_.races; }
    // It gave up: a screen did not answer a tap (the reason is an error line in the log).
    bool stuck() const { return stuck_; }
    // Called once per race, when the results screen has paid.
    std::function<void(const RaceOutcome&)> onRace;

private:
    enum class Phase { Think, Release };

    void Configure(const MenuDriverOptions& options);
    bool Tap(const std::string& path, double thinkAfter = 0.0);
    void Await(const std::string& what, std::function<bool()> reached, double timeout = kScreenTimeout);
    void GiveUp(const std::string& why);
    double Now() const;
    double Draw(double lo, double hi);
    int DrawInt(int lo, int hiInclusive);

    void EnterScene(const std::string& scene);
    void OnSplash();
    void OnMenu();
    void OnVehicles();
    void OnMaps();
    void OnRace();
    void OnResults();
    // One step of a "< value >" stepper towards `want`; false when it is there.
    bool StepTowards(const std::string& setting, int shown, int want);

    MenuDriverOptions options_;
    std::mt19937_64 random_{1};
    Phase phase_ = Phase::Think;
    platform::Ref<platform::Node> held_;
    double nextAt_ = 0;
    // What the last tap must lead to, and by when.
    std::string awaiting_;
    std::function<bool()> reached_;
    double deadline_ = 0;
    bool stuck_ = false;

    std::string scene_;
    double sceneSince_ = 0;
    // Vehicle screen.
    int vehicleTarget_ = 0;
    bool unlockTried_ = false;
    bool videoWatched_ = false;  // a rewarded video ran to its end since the screen opened
    // Map screen.
    bool mapsPlanned_ = false;
    bool tabChosen_ = false;
    bool rideTabSeen_ = false;
    bool mapTapped_ = false;
    bool backToVehicles_ = false;
    int planMapButton_ = 0;
    RaceChoice plan_;
    int planDifficulty_ = 1;
    int planVehicle_ = 0;
    int racesSinceVehicles_ = 0;
    // Race and results.
    bool pauseDone_ = false;
    double pauseAt_ = 0;
    bool paused_ = false;
    int coins0_ = 0, diamonds0_ = 0;
    bool resultsRead_ = false;
    std::vector<RaceOutcome> outcomes_;
};

}  // namespace velmor
