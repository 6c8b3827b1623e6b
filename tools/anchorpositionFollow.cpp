#include "tools/anchorpositionFollow.h"

#include "platform/core/node.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace VelmorGameSet {

using namespace platform;

void anchorpositionFollow::OnEnable() {
    // A laid-out element stands at its pivot on the screen; anything else at its node's position.
    if (auto* rect = node()->GetComponent<RectTransform>())
        if (UiSystem* ui = UiSystem::Current())
            if (auto r = ui->ScreenRectOf(node())) {
                temp = Vec2(r->x + r->width * rect->pivot.x, r->y + r->height * rect->pivot.y);
                return;
            }
    const Vec3 p = node()->position();
    temp = Vec2(p.x, p.y);
}

}  // namespace VelmorGameSet
