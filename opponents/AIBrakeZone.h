// AIBrakeZone: marks a trigger volume of the level where AI-driven cars slow to a target speed.
#pragma once

#include "platform/core/component.h"

namespace VelmorGameSet {

class AIBrakeZone : public platform::Behaviour {
public:
    float targetSpeed = 50.0f;  // km/h
};

}  // namespace VelmorGameSet
