/*
 * Keeps one index, vehicleCounter, and makes the display models, arrows, bars and the play and
 * price buttons follow it. Lock state lives in the settings store under one key per vehicle, so
 * every unlock path ends in writing those keys. Rewards arrive through events that are heard only
 * while the screen is enabled. Play stores the chosen index both in MyGlobalValues and in the
 * settings store before it asks for the next scene.
 */
#include "frontend/VehicleSelectionManager.h"

#include <algorithm>
#include <string>

#include "ads/PkgManager.h"
#include "frontend/MyHeaderManager.h"
#include "frontend/MyLoading.h"
#include "frontend/MyShopManager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace VelmorGameSet {

namespace {
platform::SettingsStore& Store() {
    return platform::SettingsStore::Current();
}
}  // namespace

// Index 0 is answered without reading the store; for the others any non-zero value counts as open.
bool VehicleSelectionManager::IsUnlocked(int index) {
    return index == 0 || Store().GetInt(Keys::VehicleLockStatus(index)) != 0;
}

// A missing roster counts as empty, so the loops over it do nothing and Play and GiveReward
// refuse.
int VehicleSelectionManager::vehicleCount() const {
    const platform::Node* list = vehicles.get();
    return list ? list->childCount() : 0;
}

void VehicleSelectionManager::OnCreate() {
    // Vehicle 0 is always open, whatever index the content starts the browser on.
    Store().SetInt(Keys::VehicleLockStatus(0), 1);
    // The all-vehicles reward may have been paid while this screen was not open to hear it.
    if (Store().GetInt(Keys::AllCars) == 1)
        for (int i = 0; i < vehicleCount(); ++i) Store().SetInt(Keys::VehicleLockStatus(i), 1);
}

// Both listeners are registered with this object as owner, which is the key OnDisable removes them
// by; they capture `this`, so they must not outlive it.
void VehicleSelectionManager::OnEnable() {
    VelmorPkg::PkgManager::grantReward.Add(this, [this] { GiveReward(); });
    MyShopManager::onAllVehiclesUnlock.Add(this, [this] { OnAllVehiclesUnlock(); });
}

void VehicleSelectionManager::OnDisable() {
    VelmorPkg::PkgManager::grantReward.Remove(this);
    MyShopManager::onAllVehiclesUnlock.Remove(this);
}

void VehicleSelectionManager::OnStart() {
    // The first screen after the menu: the header's corner button leaves the game.
    if (showHeader)
        if (MyHeaderManager* header = MyHeaderManager::Instance.get()) {
            header->HandleHeaderCanvas(true);
            header->ShowExitBtn();
        }
    if (MyLoading* loading = MyLoading::Instance.get()) loading->HideCanvas();
    if (vehicleCount() == 0)
        platform::LogWarning("VehicleSelectionManager: '" + node()->name() + "' has no vehicles to show");
}

void VehicleSelectionManager::VehicleShift(bool isLeft) {
    platform::Engine* engine = platform::Engine::current();
    if (!engine) return;
    const float now = static_cast<float>(engine->time());
    // With the default delay of 0.6, a press taken at 10.0 blocks further ones until the time is
    // past 10.6. A press refused here does not restart the wait.
    if (!(now > lastPressTime + delayTime)) return;
    lastPressTime = now;

    const int n = vehicleCount();
    if (n == 0) {
        platform::LogWarning("VehicleSelectionManager: no vehicles to step through");
        return;
    }
    // Clamped both ways, so an index the content started out of range comes back to the roster.
    vehicleCounter = std::clamp(isLeft ? vehicleCounter - 1 : vehicleCounter + 1, 0, n - 1);

    // The arrows go dead at the ends: with 3 vehicles, index 0 disables the left one and index 2
    // the right one. A single vehicle disables both.
    if (platform::Button* b = leftBtn.get()) b->SetInteractable(vehicleCounter != 0);
    if (platform::Button* b = rightBtn.get()) b->SetInteractable(vehicleCounter < n - 1);
    platform::Node* list = vehicles.get();
    // Everything is hidden first, so it does not matter which model was showing before, even if
    // the index has just been clamped from far outside.
    for (int i = 0; i < n; ++i) list->GetChild(i)->SetActive(false);
    list->GetChild(vehicleCounter)->SetActive(true);

    SetValues(vehicleCounter);
    ShowLockState(vehicleCounter);
    if (platform::UiText* t = vehiclePriceText.get()) t->text = kPriceCaption;
}

// A stored 0 shows only the price button and a stored 1 only the play button. The key is read
// directly here, so vehicle 0 relies on OnCreate having written its 1.
void VehicleSelectionManager::ShowLockState(int index) {
    const int lock = Store().GetInt(Keys::VehicleLockStatus(index));
    if (platform::Node* play = playBtnObj.get()) play->SetActive(lock != 0);
    if (platform::Node* price = vechiclePriceBtnObj.get()) price->SetActive(lock != 1);
}

void VehicleSelectionManager::SetValues(int counter) {
    bars_.Fill(valuesText, valuesFiller, counter, vehicleCount(),
               "VehicleSelectionManager on '" + node()->name() + "'");
}

void VehicleSelectionManager::Play() {
    const int n = vehicleCount();
    // vehicleCounter is a public field that only VehicleShift clamps, so it can still be out of
    // range if no arrow was pressed.
    if (vehicleCounter < 0 || vehicleCounter >= n) {
        platform::LogWarning("VehicleSelectionManager: vehicle " + std::to_string(vehicleCounter) +
                             " is not one of the " + std::to_string(n) + " vehicles; not playing");
        return;
    }
    if (!IsUnlocked(vehicleCounter)) {
        platform::Log("VehicleSelectionManager: vehicle " + std::to_string(vehicleCounter) + " is locked");
        return;
    }
    MyGlobalValues::selectedVehicle = vehicleCounter;
    // The statistics panel starts from the vehicle last taken to a race.
    Store().SetInt(Keys::SelectedVehicle, vehicleCounter);
    // The loading screen starts the scene change when there is one; otherwise the engine loads the
    // scene directly.
    if (MyLoading* loading = MyLoading::Instance.get()) {
        loading->ShowLoading(kNextScene);
    } else if (platform::Engine* engine = platform::Engine::current()) {
        engine->LoadSceneAsync(kNextScene);
    }
}

void VehicleSelectionManager::BuyVehicle() {
    // Set before the video is requested, because GiveReward compares it to tell whether the reward
    // is meant for this screen.
    MyGlobalValues::rewardType = kRewardType;
    if (VelmorPkg::PkgManager* ads = VelmorPkg::PkgManager::Instance.get()) ads->ShowRewarded();
}

void VehicleSelectionManager::GiveReward() {
    // A reward requested under another type also raises this event and must not open a vehicle.
    if (MyGlobalValues::rewardType != kRewardType) return;
    const int n = vehicleCount();
    if (vehicleCounter < 0 || vehicleCounter >= n) {
        platform::LogWarning("VehicleSelectionManager: vehicle " + std::to_string(vehicleCounter) +
                             " is not one of the " + std::to_string(n) + " vehicles; nothing unlocked");
        return;
    }
    Store().SetInt(Keys::VehicleLockStatus(vehicleCounter), 1);
    if (platform::Node* price = vechiclePriceBtnObj.get()) price->SetActive(false);
    if (platform::Node* play = playBtnObj.get()) play->SetActive(true);
    if (MyHeaderManager* header = MyHeaderManager::Instance.get()) header->PutData();
}

void VehicleSelectionManager::OnAllVehiclesUnlock() {
    // Writes every key, then switches the buttons directly, since whichever vehicle is showing is
    // now open.
    for (int i = 0; i < vehicleCount(); ++i) Store().SetInt(Keys::VehicleLockStatus(i), 1);
    if (platform::Node* play = playBtnObj.get()) play->SetActive(true);
    if (platform::Node* price = vechiclePriceBtnObj.get()) price->SetActive(false);
}

}  // namespace VelmorGameSet
