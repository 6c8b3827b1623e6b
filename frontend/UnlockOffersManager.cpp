/*
 * Chooses a pair of stored flags by the panel's kind on each enable, shows or hides the panel from
 * them, and passes accepted offers on to the current ShopManager.
 */
#include "frontend/UnlockOffersManager.h"

#include "frontend/ShopManager.h"
#include "platform/store/settings_store.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace VelmorGameSet {

platform::Ref<UnlockOffersManager> UnlockOffersManager::Instance;

void UnlockOffersManager::OnCreate() {
    Instance = this;
}

void UnlockOffersManager::OnEnable() {
    if (!isGameplayScene) HandleOfferPanel();
}

void UnlockOffersManager::HandleOfferPanel() {
    // The first panel to get here uses up the flag, so a second one enabled on the same return
    // runs its normal check.
    if (MyGlobalValues::isFromGarage) {
        MyGlobalValues::isFromGarage = false;
        return;
    }
    const char* occasion = nullptr;
    const char* taken = nullptr;
    // The first kind that is set wins; with none set, the panel and the store stay untouched.
    if (isRemoveAdsPanel) {
        occasion = Keys::RemoveAdsShowStatus;
        taken = Keys::RemoveAds;
    } else if (isUnlockVehiclesPanel) {
        occasion = Keys::AllVehiclesShowStatus;
        taken = Keys::AllVehicles;
    } else if (isUnlockLevelsPanel) {
        occasion = Keys::AllLevelsShowStatus;
        taken = Keys::AllLevels;
    } else if (isUnlockAllPanel) {
        occasion = Keys::UnlockAllShowStatus;
        taken = Keys::UnlockAll;
    } else {
        return;
    }
    auto& store = platform::SettingsStore::Current();
    // Occasion 0 hides the panel, 1 with an untaken grant shows it, and a taken grant hides it.
    const bool show = store.GetInt(occasion) == 1 && store.GetInt(taken) != 1;
    if (platform::Node* panel = offerPanel.get()) panel->SetActive(show);
    // Written after the read above, or the very first occasion would already show the panel.
    store.SetInt(occasion, 1);
}

void UnlockOffersManager::RemoveAds() {
    if (ShopManager* shop = ShopManager::instance.get()) shop->RemoveAds();
}

void UnlockOffersManager::UnlockAllVehicles() {
    if (ShopManager* shop = ShopManager::instance.get()) shop->UnlockAllVehicles();
}

void UnlockOffersManager::UnlockAllLevels() {
    if (ShopManager* shop = ShopManager::instance.get()) shop->UnlockAllLevels();
}

void UnlockOffersManager::UnlockEverything() {
    if (ShopManager* shop = ShopManager::instance.get()) shop->UnlockEverything();
}

}  // namespace VelmorGameSet
