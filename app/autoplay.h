// Autoplay: the AI driving controller takes the wheel of the player's car and whole races play
// by themselves, in the window or headless. Headless, each race prints one line: map, laps,
// opponents, finishing position, finish time, and the coins and diamonds it paid.
#pragma once

#include <string>
#include <vector>

#include "app/app_options.h"
#include "platform/core/engine.h"

namespace velmor {

struct RaceChoice {
    int map = 0;
    int laps = 1;
    int opponents = 5;
    int mode = 0;
};

// The mode tabs of the map screen (mode 1 is the one without a lap count).
constexpr int kRaceModes = 3;

// "MAP[:LAPS[:OPPONENTS[:MODE]]]"; false with a message for anything else.
bool ParseRace(const std::string& spec, RaceChoice& out, std::string& error);

// The environment scene of a map: 0 "TraditionalEnv", 1 "SnowEnv", any other "DessertEnv".
std::string EnvSceneForMap(int map);

// Writes the choice into the global values as the map screen does.
void ApplyRaceChoice(const RaceChoice& race);

// What one autoplayed race came to.
struct RaceOutcome {
    RaceChoice race;
    int vehicle = 0;        // the vehicle raced
    bool finished = false;  // reached the results screen
    bool timeUp = false;
    int position = 0;
    int timeSeconds = 0;
    int coins = 0;  // paid by this race
    int diamonds = 0;
    int frames = 0;
    // The older menus pay one wallet through their earnings panel: the line then says whether
    // the race was won and what the panel paid ("result=win earned=+300") instead of coins and
    // diamonds.
    bool earnings = false;
    bool won = false;
    int earned = 0;
    std::string Line() const;
};

// Watches a race being opened through its map's environment scene: when no race manager has
// appeared within kRaceStartFrames frames of that scene becoming active, it logs why the race
// cannot start and quits with status 1.
constexpr int kRaceStartFrames = 120;
void WatchRaceStart(platform::Engine& engine, const RaceChoice& race);

// Hands the player's car to the AI driving controller whenever a race is running. Installed by
// --autoplay in the window and headless.
void InstallAutoplayDriver(platform::Engine& engine);

// Plays these races one after another headless in fixed frames; each gives up after
// `maxFramesPerRace`. Prints a line per race.
std::vector<RaceOutcome> PlayRaces(platform::Engine& engine, const std::vector<RaceChoice>& races,
                                   int maxFramesPerRace);

// Races the headless menu autoplay plays when neither --races nor --frames bounds it.
constexpr int kDefaultMenuRaces = 3;

// The headless --autoplay run: the game plays itself through the menu set's screens (MenuDriver,
// MenuDriverA) for --races races (with the older menus races and parking levels); with --race
// that race directly. 0 when every race reached the results screen.
int RunAutoplayHeadless(platform::Engine& engine, const AppOptions& options);

}  // namespace velmor
