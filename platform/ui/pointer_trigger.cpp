/*
 * Gives each finger that goes down its own token, which Release looks up again, so one hold is let
 * go at most once.
 */
#include "platform/ui/pointer_trigger.h"

#include <algorithm>

namespace platform {

uint64_t PointerTrigger::Press() {
    if (!isActiveAndEnabled()) return 0;
    const uint64_t token = nextToken_++;
    holds_.push_back(token);
    onPointerDown.Run(node());
    pointerDown.Raise();
    return token;
}

void PointerTrigger::Release(uint64_t token) {
    auto it = std::find(holds_.begin(), holds_.end(), token);
    if (it == holds_.end()) return;
    // Erased before the callbacks, so isHeld() is already up to date in them.
    holds_.erase(it);
    if (destroyed()) return;  // going with its scene: its targets may be gone too
    onPointerUp.Run(node());
    pointerUp.Raise();
}

void PointerTrigger::OnDisable() {
    while (!holds_.empty()) Release(holds_.front());
}

}  // namespace platform
