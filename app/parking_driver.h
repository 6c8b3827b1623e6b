// The parking driver: a test tool that drives the parking car along the route each parking level
// carries ("DriverRoute": one waypoint a half metre, named "D" for the drive gear and "R" for
// reverse), working the pedals, the steering and the gear buttons as a careful player would. It
// proves every level can be parked without a hit.
#pragma once

#include <string>

#include "platform/core/engine.h"

namespace velmor {

struct ParkingDrive {
    int level = 0;
    bool won = false;
    bool lost = false;
    int hits = 0;            // over the whole attempt
    int hitsAfterSpawn = 0;  // in the first two seconds of game time
    double seconds = 0;      // game time from the scene's start to the outcome (or the limit)
    int earned = 0;          // "TotalEarning" gained
    std::string Line() const;
};

// Takes the wheel of the parking car whenever a parking scene runs.
void InstallParkingDriver(platform::Engine& engine);

// Loads "Parking" on `level` and drives it until an outcome or `maxSeconds` of game time.
ParkingDrive DriveParkingLevel(platform::Engine& engine, int level, double maxSeconds);

}  // namespace velmor
