// AIWaypointsContainer: the ordered waypoints an AI-driven car laps through. Index 0 begins a lap;
// the last waypoint is followed by index 0 again.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/node.h"

namespace VelmorGameSet {

class AIWaypointsContainer : public platform::Behaviour {
public:
    std::vector<platform::Ref<platform::Node>> waypoints;
};

}  // namespace VelmorGameSet
