// OnEvent: a relay level designers drop on a scene object. It runs content action lists when its
// object is enabled or disabled and when any collider enters or leaves its trigger volume.
// The global-namespace twin (race/global/OnEvent.h) behaves the same; content uses both names.
#pragma once

#include "platform/core/component.h"
#include "platform/core/registry.h"

namespace VelmorGameSet {

class OnEvent : public platform::Behaviour {
public:
    platform::ActionList onEnabledActions;
    platform::ActionList onDisabledActions;
    platform::ActionList onEnterActions;
    platform::ActionList onExitActions;

    void OnEnable() override;
    // Not run while the relay's own scene is torn down: its targets are going with it.
    void OnDisable() override;
    // No filtering: whatever the content's layers let through counts, once per collider.
    void OnTriggerEnter(platform::Collider& other) override;
    void OnTriggerExit(platform::Collider& other) override;
};

}  // namespace VelmorGameSet
