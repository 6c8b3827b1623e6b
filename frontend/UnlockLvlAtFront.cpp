#include "frontend/UnlockLvlAtFront.h"

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/store/settings_store.h"
#include "platform/ui/horizontal_layout_group.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/ui_system.h"

namespace VelmorGameSet {

void UnlockLvlAtFront::OnStart() {
    StartRoutine(Shift());
}

platform::Routine UnlockLvlAtFront::Shift() {
    co_await platform::WaitRealtime(0.05);
    // The row is placed when the UI is laid out, which a headless frame may not have done yet.
    if (platform::UiSystem* ui = platform::UiSystem::Current()) ui->Layout();
    if (auto* group = node()->GetComponent<platform::HorizontalLayoutGroup>()) group->SetEnabled(false);
    co_await platform::WaitRealtime(0.05);

    auto* rect = node()->GetComponent<platform::RectTransform>();
    if (!rect) {
        platform::LogWarning("UnlockLvlAtFront: '" + node()->name() + "' has no RectTransform to move");
        co_return;
    }
    platform::SettingsStore& store = platform::SettingsStore::Current();
    platform::Vec2 min = rect->offsetMin(), max = rect->offsetMax();
    const int count = node()->childCount();
    for (int a = 0; a < count; ++a) {
        if (store.GetInt(std::to_string(a) + unlockPrefId) == 0) continue;
        min.x -= static_cast<float>(frontOffset);
        max.x -= static_cast<float>(frontOffset);
    }
    rect->SetOffsetMin(min);
    rect->SetOffsetMax(max);
    // Never past the end of the list: the view the cards sit in keeps them within its content.
    for (platform::Node* p = node()->parent(); p; p = p->parent())
        if (auto* scroll = p->GetComponent<platform::ScrollRect>()) {
            scroll->Clamp();
            break;
        }
}

}  // namespace VelmorGameSet
