/*
 * Connects the older menus to the stored cash total and to the scene's loading panel. Each helper
 * copes with a missing piece: the finder and the scene switch log a warning under the caller's
 * name, while ShowWallet quietly does nothing.
 */
#include "frontend/SetAWallet.h"

#include "frontend/Loading.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/store/settings_store.h"
#include "state/StoredKeys.h"

namespace VelmorGameSet {

platform::UiText* FindWalletLabel(const char* who) {
    platform::Engine* engine = platform::Engine::current();
    // The store key doubles as the node's name, so changing the key also changes which object is
    // looked up.
    platform::Node* n = engine ? engine->FindNode(Keys::TotalEarning) : nullptr;
    auto* label = n ? n->GetComponent<platform::UiText>() : nullptr;
    if (!label)
        platform::LogWarning(std::string(who) + ": no text label named \"TotalEarning\" in the scene");
    return label;
}

void ShowWallet(platform::UiText* label) {
    if (label) label->text = std::to_string(platform::SettingsStore::Current().GetInt(Keys::TotalEarning));
}

void SwitchThroughLoading(const char* who, std::string sceneName) {
    Loading* loading = Loading::Instance.get();
    if (!loading) {
        platform::LogWarning(std::string(who) + ": the scene has no loading panel; not switching to \"" +
                             sceneName + "\"");
        return;
    }
    loading->SwitchScene(std::move(sceneName));
}

}  // namespace VelmorGameSet
