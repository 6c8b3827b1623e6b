#include "race/EnableDisableEvent.h"

namespace VelmorGameSet {

void EnableDisableEvent::OnEnable() {
    onEnabledActions.Run(node());
}

void EnableDisableEvent::OnDisable() {
    if (destroyed()) return;
    onDisabledActions.Run(node());
}

}  // namespace VelmorGameSet
