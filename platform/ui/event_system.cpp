/*
 * Passes selection and hit-test questions on to the UI system; when there is no current one, the
 * queries answer null or false.
 */
#include "platform/ui/event_system.h"

#include "platform/ui/ui_system.h"

namespace platform {

Node* EventSystem::currentSelected() {
    UiSystem* ui = UiSystem::Current();
    return ui ? ui->selected() : nullptr;
}

void EventSystem::SetSelected(Node* node) {
    if (UiSystem* ui = UiSystem::Ensure()) ui->SetSelected(node);
}

bool EventSystem::IsPointerOverUi(Vec2 screenPoint) {
    UiSystem* ui = UiSystem::Current();
    return ui && ui->HitTest(screenPoint).target != nullptr;
}

}  // namespace platform
