/*
 * Staggers the child arrows' animations once at start, by giving each a delay that grows with its
 * child index.
 */
#include "frontend/DirectionArrows.h"

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/ui/keyframe_animation.h"

namespace VelmorGameSet {

void DirectionArrows::OnStart() {
    const int n = node()->childCount();
    for (int i = 0; i < n; ++i) {
        platform::Node* arrow = node()->GetChild(i);
        auto* anim = arrow ? arrow->GetComponent<platform::KeyframeAnimation>() : nullptr;
        if (!anim) {
            platform::LogWarning("DirectionArrows: arrow " + std::to_string(i) + " of '" + node()->name() +
                                 "' has no animation");
            // The index still advances, so an arrow without an animation leaves a gap: the third
            // one starts at 0.3 s either way.
            continue;
        }
        anim->SetStartDelay(static_cast<float>(i + 1) * kStep);
        anim->Play();  // switches it on, or starts it over with the delay
    }
}

}  // namespace VelmorGameSet
