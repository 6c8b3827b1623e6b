/*
 * Forwards each enable, disable, enter and exit callback to its own action list, passing the
 * relay's node along.
 */
#include "race/OnEvent.h"

namespace VelmorGameSet {

void OnEvent::OnEnable() {
    onEnabledActions.Run(node());
}

void OnEvent::OnDisable() {
    if (destroyed()) return;
    onDisabledActions.Run(node());
}

void OnEvent::OnTriggerEnter(platform::Collider& /*other*/) {
    onEnterActions.Run(node());
}

void OnEvent::OnTriggerExit(platform::Collider& /*other*/) {
    onExitActions.Run(node());
}

}  // namespace VelmorGameSet
