// EnableDisableEvent: runs content action lists when its object is enabled and when it is
// disabled (a level object switching others on and off with itself).
#pragma once

#include "platform/core/component.h"
#include "platform/core/registry.h"

namespace VelmorGameSet {

class EnableDisableEvent : public platform::Behaviour {
public:
    platform::ActionList onEnabledActions;
    platform::ActionList onDisabledActions;

    void OnEnable() override;
    // Not run while the object's own scene is torn down: its targets are going with it.
    void OnDisable() override;
};

}  // namespace VelmorGameSet
