// The finish records of a racer: one type for the player's car and one for each computer car.
// They are plain values with the same fields; MyPlayer and MyAI each name theirs PlayerInfo.
#pragma once

#include <string>

namespace VelmorGameSet {

struct PlayerCarInfo {
    std::string playerName;
    std::string playerCarName;
    int playerTime = 0;  // whole seconds on the race stopwatch
};

struct AICarInfo {
    std::string playerName;
    std::string playerCarName;
    int playerTime = 0;
};

}  // namespace VelmorGameSet
