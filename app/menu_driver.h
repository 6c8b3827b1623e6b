// MenuDriver: plays the newer menus by itself, as a player would (see ScreenDriver): privacy
// panel, main menu, vehicles (unlocking one by a rewarded video now and then), maps (laps,
// opponents, difficulty, mode, map), the race (the AI driver has the wheel; now and then a pause
// and resume), the results, Next, and round again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/screen_driver.h"
#include "platform/core/engine.h"

namespace velmor {

struct MenuDriverOptions {
    int races = 0;  // stop after this many races; 0: go on until the run ends
    int laps = 0;   // every race this many laps; 0: 1 to 3, drawn per race
    uint64_t seed = 1;
};

class MenuDriver : public ScreenDriver {
public:
    // Adds the driver (and the AI driver of the player's car) to the engine.
    static MenuDriver& Install(platform::Engine& engine, const MenuDriverOptions& options);

    const std::vector<RaceOutcome>& outcomes() const { return outcomes_; }
    // The races asked for are played.
    bool done() const override {
        return options_.races > 0 && static_cast<int>(outcomes_.size()) >= options_.races;
    }
    // Called once per race, when the results screen has paid.
    std::function<void(const RaceOutcome&)> onRace;

private:
    void Configure(const MenuDriverOptions& options);
    void EnterScene(const std::string& from, const std::string& scene) override;
    void Act(const std::string& scene) override;
    double SceneLimit(const std::string& scene) const override;
    bool Loading() const override;
    void OnVideoWatched() override { videoWatched_ = true; }

    void OnSplash();
    void OnMenu();
    void OnVehicles();
    void OnMaps();
    void OnRace();
    void OnResults();
    // One step of a "< value >" stepper towards `want`; false when it is there.
    bool StepTowards(const std::string& setting, int shown, int want);

    MenuDriverOptions options_;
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
