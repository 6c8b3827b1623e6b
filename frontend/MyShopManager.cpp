/*
 * Runs the reward shop, from a video button to the granted reward. ShowRewarded notes the wanted
 * reward in MyGlobalValues::rewardType and asks the ads manager for a video; when grantReward is
 * raised, GiveReward reads that note back and picks the reward. Unlocks are written to the
 * settings store and then announced through static events, so listeners need no reference to the
 * shop.
 */
#include "frontend/MyShopManager.h"

#include <algorithm>

#include "ads/PkgManager.h"
#include "frontend/MyHeaderManager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace VelmorGameSet {

platform::Ref<MyShopManager> MyShopManager::Instance;
platform::Event<> MyShopManager::onAllVehiclesUnlock;
platform::Event<> MyShopManager::onAllLvlsUnlock;

namespace {

std::string Progress(int done, int needed) {
    // The count shown is capped because the counters keep rising after an unlock: a third video
    // towards two cars shows 2/2, not 3/2.
    return std::to_string(std::min(done, needed)) + "/" + std::to_string(needed);
}

}  // namespace

void MyShopManager::OnCreate() {
    if (Instance && Instance.get() != this) {
        platform::Engine::Destroy(node());
        return;
    }
    Instance = this;
    if (platform::Engine* engine = platform::Engine::current()) engine->KeepAcrossLoads(node());
}

void MyShopManager::OnEnable() {
    // The listener is registered under this object and captures it, so OnDisable must remove it
    // with the same key or a grant would still reach a disabled shop.
    VelmorPkg::PkgManager::grantReward.Add(this, [this] { GiveReward(); });
}

void MyShopManager::OnDisable() {
    VelmorPkg::PkgManager::grantReward.Remove(this);
}

void MyShopManager::OnStart() {
    TakeCanvas();
}

platform::Canvas* MyShopManager::TakeCanvas() {
    if (!_canvas) _canvas = node()->GetComponent<platform::Canvas>();
    if (!_canvas) platform::LogWarning("MyShopManager: no Canvas on '" + node()->name() + "'");
    return _canvas.get();
}

void MyShopManager::HandleShopCanvas(bool status) {
    if (!status) {
        // Closing gives the header its buttons back: Back on the map selection, Exit in every
        // other scene or when there is no engine. Opening leaves the header as it is.
        if (MyHeaderManager* header = MyHeaderManager::Instance.get()) {
            header->EnableShopBtn();
            platform::Engine* engine = platform::Engine::current();
            if (engine && engine->activeSceneName() == "MapSelection")
                header->ShowBackBtn();
            else
                header->ShowExitBtn();
        }
    }
    if (platform::Canvas* canvas = TakeCanvas()) canvas->SetEnabled(status);
}

void MyShopManager::ShowRewarded(std::string type) {
    VelmorPkg::PkgManager* ads = VelmorPkg::PkgManager::Instance.get();
    if (!ads) return;
    // Set before the video is requested, since GiveReward knows the reward only from this shared
    // value.
    MyGlobalValues::rewardType = std::move(type);
    ads->ShowRewarded();
}

void MyShopManager::GiveReward() {
    const std::string& type = MyGlobalValues::rewardType;
    if (type == "addcoins") {
        AddCoins();
    } else if (type == "allcars") {
        const int done = ++MyGlobalValues::shouldUnlockCars;
        if (auto* t = allCarsText.get()) t->text = Progress(done, kVideosForAllCars);
        // The remainder test fires on every second video, at 2, 4 and so on, so later rounds store
        // the flag and raise the event again. Levels work the same way at 3, 6 and so on.
        if (done % kVideosForAllCars == 0) AllCars();
    } else if (type == "alllvls") {
        const int done = ++MyGlobalValues::shouldUnlockLvls;
        if (auto* t = allLvlsText.get()) t->text = Progress(done, kVideosForAllLvls);
        if (done % kVideosForAllLvls == 0) AllLvls();
    }
}

void MyShopManager::AddCoins() {
    AddToCounter(Keys::TotalCoins, kVideoCoins);
    if (MyHeaderManager* header = MyHeaderManager::Instance.get()) header->PutData();
}

void MyShopManager::AllCars() {
    // Stored before the event, so a listener that reads the store already finds the unlock.
    platform::SettingsStore::Current().SetInt(Keys::AllCars, 1);
    if (onAllVehiclesUnlock.HasListeners()) onAllVehiclesUnlock.Raise();
}

void MyShopManager::AllLvls() {
    platform::SettingsStore::Current().SetInt(Keys::AllLvls, 1);
    if (onAllLvlsUnlock.HasListeners()) onAllLvlsUnlock.Raise();
}

void MyShopManager::RemoveAds() {
    platform::SettingsStore::Current().SetInt(Keys::RemoveAds, 1);
}

void MyShopManager::AllGame() {
    RemoveAds();
    AllCars();
    AllLvls();
}

}  // namespace VelmorGameSet
