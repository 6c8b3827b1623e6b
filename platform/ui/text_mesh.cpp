/*
 * Keeps the UI system's list of world texts in step with the enabled components.
 */
#include "platform/ui/text_mesh.h"

#include "platform/ui/ui_system.h"

namespace platform {

void TextMesh::OnEnable() {
    if (UiSystem* ui = UiSystem::Ensure()) ui->AddTextMesh(this);
}

void TextMesh::OnDisable() {
    if (UiSystem* ui = UiSystem::Current()) ui->RemoveTextMesh(this);
}

}  // namespace platform
