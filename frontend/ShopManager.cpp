/*
 * Carries out the older shop's purchases and switches its tabs. A purchase changes the settings
 * store first; after that the wallet labels are redrawn, or a static event tells the listeners,
 * who can then read the new state. The shop does no payment itself: its methods grant at once when
 * called.
 */
#include "frontend/ShopManager.h"

#include "frontend/SetAWallet.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace VelmorGameSet {

platform::Ref<ShopManager> ShopManager::instance;
platform::Event<> ShopManager::onRemoveAds;
platform::Event<> ShopManager::onUnlockAllVehicles;
platform::Event<> ShopManager::onUnlockAllLevels;
platform::Event<> ShopManager::onUnlockAll;
platform::Event<> ShopManager::onPurchaseGold;
platform::Event<> ShopManager::onPurchaseGems;

namespace {

platform::SettingsStore& Store() {
    return platform::SettingsStore::Current();
}

void RaiseIfHeard(platform::Event<>& e) {
    if (e.HasListeners()) e.Raise();
}

}  // namespace

void ShopManager::OnCreate() {
    // The shop created last takes over the pointer; there is no check for an earlier one.
    instance = this;
}

void ShopManager::OnEnable() {
    // Looked up on every enable, so the label belongs to the scene as it is now. It may be null,
    // which ShowWallet accepts.
    _totalEarningText = FindWalletLabel("ShopManager");
    ShowWallet();
    // Only the header picture is set here; which panel is visible stays as it was until a tab is
    // pressed.
    if (!headerImgs.empty()) Mark(headerImgs[0].get(), 0);
}

void ShopManager::ShowWallet() {
    // The namespace is spelled out because the member of the same name hides the free function.
    VelmorGameSet::ShowWallet(_totalEarningText.get());
    VelmorGameSet::ShowWallet(_totalEarningShopText.get());
}

void ShopManager::Mark(platform::UiImage* img, int sprite) {
    if (!img) return;
    if (sprite < 0 || sprite >= static_cast<int>(headerStatusSprites.size())) {
        platform::LogWarning("ShopManager: no tab picture " + std::to_string(sprite) +
                             " in headerStatusSprites");
        return;
    }
    img->SetSprite(headerStatusSprites[sprite]);
}

void ShopManager::HandleShopPanels(int panelId) {
    const int n = static_cast<int>(shopPanels.size());
    // A tab needs both a panel and a header. With four panels and three headers, tab 3 is refused
    // before anything changes, so the open panel stays open.
    if (panelId < 0 || panelId >= n || panelId >= static_cast<int>(headerImgs.size())) {
        platform::LogWarning("ShopManager: tab " + std::to_string(panelId) + " is not one of the " +
                             std::to_string(n) + " panels with a header");
        return;
    }
    for (int i = 0; i < n; ++i) {
        if (platform::Node* p = shopPanels[i].get()) p->SetActive(false);
        if (i < static_cast<int>(headerImgs.size())) Mark(headerImgs[i].get(), 1);
    }
    if (platform::Node* p = shopPanels[panelId].get()) p->SetActive(true);
    Mark(headerImgs[panelId].get(), 0);
}

void ShopManager::RemoveAds() {
    // The flag covers the current run and the stored value later ones; both are set before
    // listeners hear of it.
    MyGlobalValues::isAdsBlock = true;
    Store().SetInt(Keys::RemoveAds, 1);
    RaiseIfHeard(onRemoveAds);
}

void ShopManager::UnlockAllVehicles() {
    Store().SetInt(Keys::AllVehicles, 1);
    RaiseIfHeard(onUnlockAllVehicles);
}

void ShopManager::UnlockAllLevels() {
    Store().SetInt(Keys::AllLevels, 1);
    RaiseIfHeard(onUnlockAllLevels);
}

void ShopManager::UnlockEverything() {
    // The single steps below store their own flags and raise their own events too, so code that
    // knows only one of them still reacts. onUnlockAll comes last, when all four flags are stored.
    Store().SetInt(Keys::UnlockAll, 1);
    RemoveAds();
    UnlockAllVehicles();
    UnlockAllLevels();
    RaiseIfHeard(onUnlockAll);
}

void ShopManager::PurcahsedCash(int amount) {
    AddToCounter(Keys::TotalEarning, amount);
    // Reads the total back from the store, so it has to follow the change.
    ShowWallet();
}

void ShopManager::DoubleCash() {
    Store().SetInt(Keys::Doublecash, 1);
    DoubleCounter(Keys::TotalEarning);
    ShowWallet();
}

void ShopManager::PurcahseGold(int amount) {
    AddToCounter(Keys::TotalGoldEarned, amount);
    // The wallet labels show only the cash total, so gold and gems announce themselves by event
    // instead of a redraw.
    RaiseIfHeard(onPurchaseGold);
}

void ShopManager::PurcahseGems(int amount) {
    AddToCounter(Keys::TotalGemEarned, amount);
    RaiseIfHeard(onPurchaseGems);
}

void ShopManager::UnlockThisVehicle(std::string id) {
    if (id.empty()) {
        platform::LogWarning("ShopManager: UnlockThisVehicle without a key");
        return;
    }
    // The id is itself the store key, which is why an empty one is turned away above.
    Store().SetInt(id, 1);
}

}  // namespace VelmorGameSet
