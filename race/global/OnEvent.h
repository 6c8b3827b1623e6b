// OnEvent (global namespace): the older copy of the level relay, kept because level content still
// names it without a namespace. Same behaviour as VelmorGameSet::OnEvent: action lists run when
// the object is enabled or disabled and when any collider enters or leaves its trigger volume.
#pragma once

#include "platform/core/component.h"
#include "platform/core/registry.h"

class OnEvent : public platform::Behaviour {
public:
    platform::ActionList onEnabledActions;
    platform::ActionList onDisabledActions;
    platform::ActionList onEnterActions;
    platform::ActionList onExitActions;

    void OnEnable() override;
    // Not run while the relay's own scene is torn down: its targets are going with it.
    void OnDisable() override;
    void OnTriggerEnter(platform::Collider& other) override;
    void OnTriggerExit(platform::Collider& other) override;
};
