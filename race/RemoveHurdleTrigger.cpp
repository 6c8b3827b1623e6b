/*
 * Answers a request to move the hurdle by switching on the keyframe animation found on the same
 * object; without one it warns and leaves things as they are.
 */
#include "race/RemoveHurdleTrigger.h"

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/ui/keyframe_animation.h"

namespace VelmorGameSet {

void RemoveHurdleTrigger::RemoveHurdle() {
    auto* animation = node()->GetComponent<platform::KeyframeAnimation>();
    if (!animation) {
        platform::LogWarning("RemoveHurdleTrigger: no animation on '" + node()->name() +
                             "' to move the hurdle");
        return;
    }
    animation->SetEnabled(true);
}

}  // namespace VelmorGameSet
