/*
 * Turns the node toward its parent's position in the late pass.
 */
#include "tools/LookAtParent.h"

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/math/math.h"

namespace VelmorGameSet {

void LookAtParent::OnLateUpdate() {
    platform::Node* parent = node()->parent();
    if (!parent) {
        // The flag is never cleared, so a node that gains a parent and loses it again stays
        // silent.
        if (!warned_)
            platform::LogWarning("LookAtParent on " + node()->name() + ": the node has no parent to look at");
        warned_ = true;
        return;
    }
    node()->LookAt(parent->position(), platform::math::kUp);
}

}  // namespace VelmorGameSet
