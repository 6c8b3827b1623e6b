/*
 * Opens the confirmation panel and ends the application, as two separate steps called from
 * outside.
 */
#include "frontend/ExitManager.h"

#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/node.h"

namespace VelmorGameSet {

void ExitManager::ShowExitPanel() {
    platform::Node* panel = node()->GetChild(0);
    if (!panel) {
        platform::LogWarning("ExitManager: '" + node()->name() + "' has no exit panel child");
        return;
    }
    // Only shows the panel; the game runs on until QuitGame is called.
    panel->SetActive(true);
}

void ExitManager::QuitGame() {
    platform::Application::Quit(0);
}

}  // namespace VelmorGameSet
