// Helpers the older menus share: the scene's wallet label (the object named "TotalEarning") and
// the way to the next scene through the scene's loading panel.
#pragma once

#include <string>

#include "platform/ui/ui_text.h"

namespace VelmorGameSet {

// The text label on the first active object named "TotalEarning"; null (and a warning naming
// `who`) when the scene has none.
platform::UiText* FindWalletLabel(const char* who);
// Writes the stored "TotalEarning" in decimal into `label` (nothing without one).
void ShowWallet(platform::UiText* label);
// Loading.Instance.SwitchScene(sceneName), or a warning naming `who` when the scene carries no
// loading panel.
void SwitchThroughLoading(const char* who, std::string sceneName);

}  // namespace VelmorGameSet
