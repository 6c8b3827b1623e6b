// The key driver: a test tool that drives the player's race car with the keys alone, as a person
// at a keyboard would. It looks at where the car is, how fast it goes and the road ahead (the
// track's centre line), and presses the arrows: left and right to steer, down to brake, up for gas
// when the game does not accelerate by itself. Everything goes in through the platform's key
// input, the same way a keyboard player's presses do. It proves a lap of every map can be driven
// at the game's speeds without touching the fence.
#pragma once

#include <string>

#include "app/app_options.h"
#include "platform/core/engine.h"

namespace velmor {

// What one lap driven by keys came to.
struct KeyLap {
    int map = 0;
    bool finished = false;  // the race ended with the player crossing the finish line
    bool timeUp = false;    // the race timer ended it first
    int position = 0;
    double lapSeconds = 0;  // game time from the race start to the finish (or the limit)
    int stopwatch = 0;      // the race stopwatch's whole seconds at the finish
    float topSpeed = 0;     // km/h
    int wallHits = 0;       // times the car began touching the fence
    int pickUps = 0;        // times the car was put back on the road (by the game, or by R)
    int frames = 0;
    std::string Line() const;
};

// The driver's figures for the race running now, or the last one (reset when a race begins).
struct KeyDriveStats {
    bool racing = false;  // the race has started and the driver has the wheel
    double startTime = -1;
    float topSpeed = 0;
    int wallHits = 0;
    int pickUps = 0;
};

// Takes the keys whenever a race runs; the figures of the current race.
void InstallKeyDriver(platform::Engine& engine);
const KeyDriveStats& CurrentKeyDriveStats(platform::Engine& engine);

// Opens a one-lap race on `map` against `opponents` with the stored auto-race setting, and drives
// it by keys until the race ends or `maxFrames` frames have run.
KeyLap DriveLapByKeys(platform::Engine& engine, int map, int opponents, int maxFrames);

// The headless --keydrive run: one lap of that map, one line printed. 0 when the lap was finished
// with no wall hit and no pick-up, 1 otherwise.
int RunKeyDriveHeadless(platform::Engine& engine, const AppOptions& options);

// --keydrive in the window: that map's race opens with the key driver at the wheel.
void StartKeyDriven(platform::Engine& engine, AppOptions& options);

}  // namespace velmor
