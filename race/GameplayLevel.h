// GameplayLevel: the race configuration of one level, set in the level's content.
#pragma once

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace platform {
class Node;
}

namespace VelmorGameSet {

// The plain values of a level's configuration. The race manager keeps a copy of the last
// race's values so results screens can read them after the race scene has gone.
struct GameplayLevelValues {
    bool isTimeBase = false;  // won by finishing within levelTimeInSec
    int levelTimeInSec = 0;
    int totalAICars = 0;  // declared per level; the field size comes from the global values
    float aiSpeedOffset = 0;
    int winPosLimit = 0;  // worst place that still counts as a win
    int totalLaps = 1;    // laps still to drive; counted down at each lap pass
    float nosOffset = 0;
    int minNosDelay = 0;
    int maxNosDelay = 0;
    int minNosResetDelay = 0;
    int maxNosResetDelay = 0;
};

class GameplayLevel : public platform::Behaviour, public GameplayLevelValues {
public:
    platform::Ref<platform::Node> startLine;
    platform::Ref<platform::Node> lapLine;
    platform::Ref<platform::Node> finishLine;
    platform::Ref<platform::Node> finishActionCam;  // its children are the finish cameras
};

}  // namespace VelmorGameSet
