// The parking driver: a test tool that drives the parking car along the route each parking level
// carries ("DriverRoute": one waypoint a half metre, named "D" for the drive gear and "R" for
// reverse), working the pedals, the steering and the gear buttons as a careful player would. It
// proves every level can be parked without a hit.
#pragma once

#include <string>

#include "app/app_options.h"
#include "platform/core/engine.h"

namespace velmor {

struct ParkingDrive {
    int level = 0;   // the level played (a level outside the list plays level 0)
    int levels = 0;  // how many levels the scene has
    bool won = false;
    bool lost = false;
    int hits = 0;            // over the whole attempt
    int hitsAfterSpawn = 0;  // in the first two seconds of game time
    double seconds = 0;      // game time from the scene's start to the outcome (or the limit)
    int earned = 0;          // "TotalEarning" gained
    int vehicle = -1;        // the car parked, when the line names it
    std::string Line() const;
};

// Takes the wheel of the parking car whenever a parking scene runs.
void InstallParkingDriver(platform::Engine& engine);

// Loads "Parking" on `level` and drives it until an outcome or `maxSeconds` of game time.
ParkingDrive DriveParkingLevel(platform::Engine& engine, int level, double maxSeconds);

// The headless --park run: parks the level (or every level) and prints a line each. 0 when each
// was won without a hit, 1 otherwise, 2 for a level the scene does not have.
int RunParkingHeadless(platform::Engine& engine, const AppOptions& options);

// --park in the window: the first scene is that parking level, with the driver at the wheel.
void StartParkingDriven(platform::Engine& engine, AppOptions& options);

}  // namespace velmor
