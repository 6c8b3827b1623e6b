// Fan: spins its object for ever from its first frame, on real time so that slow-motion action
// views and pause do not slow it. Each 0.1 s it turns by the change from where it started to the
// local angles (5, 0, 0), the shortest way: a fan placed at (0, 0, 0) turns 50 degrees a second
// about its local X axis.
#pragma once

#include "platform/core/component.h"

namespace VelmorGameSet {

class Fan : public platform::Behaviour {
public:
    void OnStart() override;
};

}  // namespace VelmorGameSet
