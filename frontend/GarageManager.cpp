/*
 * Lets the player browse, buy and choose a car. _carsCounter is the car on view, while the
 * settings store holds the chosen car, the unlocks and the money. ChangeCars moves only the view,
 * Buy records an unlock, and SwitchScene stores the choice before leaving. OnCreate must have
 * counted the cars before the other steps use _totalCars.
 */
#include "frontend/GarageManager.h"

#include <algorithm>

#include "frontend/SetAWallet.h"
#include "frontend/ShopManager.h"
#include "frontend/UnlockOffersManager.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace VelmorGameSet {

platform::Ref<GarageManager> GarageManager::Instance;

namespace {

platform::SettingsStore& Store() {
    return platform::SettingsStore::Current();
}

void SetChildActive(platform::Node* parent, int index, bool on) {
    if (!parent) return;
    if (platform::Node* child = parent->GetChild(index)) child->SetActive(on);
}

}  // namespace

bool GarageManager::IsOwned(int index) {
    return Store().GetInt(Keys::CarUnlock(index)) != 0 || Store().GetInt(Keys::AllVehicles) == 1;
}

void GarageManager::OnCreate() {
    // The latest garage created takes over the reference.
    Instance = this;
    _totalCars = cars ? cars->childCount() : 0;
    if (!cars) platform::LogWarning("GarageManager: no cars to show");
}

void GarageManager::OnEnable() {
    // Registered under this object and removed in OnDisable, so a disabled garage is no longer
    // called back.
    ShopManager::onUnlockAllVehicles.Add(this, [this] { HandleUnlockCars(); });
}

void GarageManager::OnDisable() {
    ShopManager::onUnlockAllVehicles.Remove(this);
}

void GarageManager::OnStart() {
    SetAllAudioSourcesVolume(0.01f);
    // Car 0 is owned before anything is shown, so the fallback in HandleUnlockCars lands on a
    // drivable car.
    Store().SetInt(Keys::CarUnlock(0), 1);
    _totalEarningText = FindWalletLabel("GarageManager");
    ShowWallet(_totalEarningText.get());
    HandleUnlockCars();
}

void GarageManager::HideCars() {
    for (int i = 0; i < _totalCars; ++i) {
        SetChildActive(cars.get(), i, false);
        SetChildActive(carNames.get(), i, false);
    }
}

void GarageManager::ShowCar(int index) {
    HideCars();
    if (_totalCars == 0) return;
    // The empty case has to return first: std::clamp with an upper bound of -1 below 0 is
    // undefined.
    const int shown = std::clamp(index, 0, _totalCars - 1);
    SetChildActive(cars.get(), shown, true);
    SetChildActive(carNames.get(), shown, true);
}

void GarageManager::HandleUnlockCars() {
    int selected = Store().GetInt(Keys::SelectedCar);
    if (selected < 0 || selected >= _totalCars) {
        platform::LogWarning("GarageManager: stored car " + std::to_string(selected) + " is not one of the " +
                             std::to_string(_totalCars) + " cars; showing car 0");
        selected = 0;
    }
    // Returns the view to the stored car, so unlocking all vehicles while browsing leaves the car
    // on view.
    _carsCounter = selected;
    ShowCar(_carsCounter);
    if (platform::Node* p = playBtn.get()) p->SetActive(true);
    if (platform::Node* b = buyBtn.get()) b->SetActive(false);
}

bool GarageManager::HasPrice(int index, const char* what) const {
    // Both limits count: with 5 prices and 4 cars, index 4 is refused.
    if (index >= 0 && index < static_cast<int>(carPrices.size()) && index < _totalCars) return true;
    platform::LogWarning(std::string("GarageManager: ") + what + " car " + std::to_string(index) +
                         ", which is not one of the " + std::to_string(_totalCars) + " cars with a price (" +
                         std::to_string(carPrices.size()) + " prices)");
    return false;
}

void GarageManager::ChangeCars(int carsCounter) {
    if (!HasPrice(carsCounter, "asked to show")) return;
    ++offerPanelStatusCounter;
    // Opens the offers on the 3rd, 6th and later third changes; refused indexes returned above and
    // aren't counted.
    if (offerPanelStatusCounter % 3 == 0)
        if (UnlockOffersManager* offers = UnlockOffersManager::Instance.get()) offers->HandleOfferPanel();

    _carsCounter = carsCounter;
    const bool owned = Store().GetInt(Keys::CarUnlock(carsCounter)) != 0;
    const bool all = Store().GetInt(Keys::AllVehicles) == 1;
    if (platform::Node* p = playBtn.get()) p->SetActive(owned || all);
    if (platform::Node* b = buyBtn.get()) {
        b->SetActive(!owned && Store().GetInt(Keys::AllVehicles) == 0);
        platform::Node* label = b->GetChild(0);
        if (auto* text = label ? label->GetComponent<platform::UiText>() : nullptr)
            text->text = std::to_string(carPrices[_carsCounter]);
    }
    ShowCar(carsCounter);
}

void GarageManager::Buy() {
    if (!HasPrice(_carsCounter, "asked to buy")) return;
    const int price = carPrices[_carsCounter];
    // A negative price would pass the balance check and add money when subtracted.
    if (price < 0) {
        platform::LogWarning("GarageManager: car " + std::to_string(_carsCounter) + " has a negative price");
        return;
    }
    // A balance equal to the price is enough: 500 buys a car at 500 and leaves 0.
    if (Store().GetInt(Keys::TotalEarning) < price) {
        if (platform::Node* shop = shopPanel.get()) shop->SetActive(true);
        return;
    }
    AddToCounter(Keys::TotalEarning, -price);
    // Redrawn after the deduction, so the label shows the new balance.
    ShowWallet(_totalEarningText.get());
    Store().SetInt(Keys::CarUnlock(_carsCounter), 1);
    if (platform::Node* p = playBtn.get()) p->SetActive(true);
    if (platform::Node* b = buyBtn.get()) b->SetActive(false);
}

void GarageManager::SwitchScene(std::string sceneName) {
    // Only a car the player may drive becomes the choice; otherwise the last owned one stays.
    if (_carsCounter >= 0 && _carsCounter < _totalCars && IsOwned(_carsCounter))
        Store().SetInt(Keys::SelectedCar, _carsCounter);
    // Reads the store back, so it logs the car kept, which may differ from the one on view.
    platform::Log("POST car " + std::to_string(Store().GetInt(Keys::SelectedCar)));
    SwitchThroughLoading("GarageManager", std::move(sceneName));
}

void GarageManager::IsBackFromGarage() {
    MyGlobalValues::isFromGarage = true;
}

}  // namespace VelmorGameSet
