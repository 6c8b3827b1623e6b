/*
 * Relays enable, disable and trigger events to the matching action list, passing its own node to
 * each run.
 */
#include "race/global/OnEvent.h"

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
