/*
 * Connects the main menu's buttons to the global mode, scene switches and outside links. OnStart
 * sets the remove-adverts button from the saved key, and the shop's onUnlockAll event hides it at
 * once while the menu is enabled.
 */
#include "frontend/MenuManager.h"

#include "frontend/Loading.h"
#include "frontend/SetAWallet.h"
#include "frontend/ShopManager.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace VelmorGameSet {

void MenuManager::OnEnable() {
    ShopManager::onUnlockAll.Add(this, [this] { UnlockAll(); });
}

void MenuManager::OnDisable() {
    ShopManager::onUnlockAll.Remove(this);
}

void MenuManager::OnStart() {
    if (platform::Node* btn = removeAdsBtn.get())
        btn->SetActive(platform::SettingsStore::Current().GetInt(Keys::RemoveAds) == 0);
    SetAllAudioSourcesVolume(0.01f);
    ShowWallet(FindWalletLabel("MenuManager"));
}

// Changes only the button and saves nothing; the next OnStart goes by the stored key again.
void MenuManager::UnlockAll() {
    if (platform::Node* btn = removeAdsBtn.get()) btn->SetActive(false);
}

// Only stores the choice. It has to be called before moving on, since LevelManager reads the flag
// when it starts.
void MenuManager::Mode(bool mode) {
    MyGlobalValues::isRacingMode = mode;
}

void MenuManager::SwitchScene(std::string sceneName) {
    SwitchThroughLoading("MenuManager", std::move(sceneName));
}

void MenuManager::OpenLink(std::string str) {
    // Without an identifier only the bare store prefix would be opened.
    if (str.empty()) {
        platform::LogWarning("MenuManager: no application identifier to open");
        return;
    }
    platform::Application::OpenURL(kStorePrefix + str);
}

void MenuManager::Rateus() {
    platform::Application::OpenURL(MyGlobalValues::Rateus);
}

void MenuManager::Moregames() {
    platform::Application::OpenURL(MyGlobalValues::Moregames);
}

void MenuManager::PPolicy() {
    platform::Application::OpenURL(MyGlobalValues::PPolicy);
}

}  // namespace VelmorGameSet
