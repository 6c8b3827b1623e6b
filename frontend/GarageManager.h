// GarageManager: the garage of the older menus. Shows the cars (the children of `cars`, with the
// name plates under `carNames` in the same order) one at a time, buys a car with "TotalEarning"
// (opening the shop when the wallet is short), and goes on with the chosen car stored under
// "SelectedCar" — only a car the player owns (or every car, once all are unlocked). Every third
// car change of a visit may open an offer.
#pragma once

#include <string>
#include <vector>

#include "audio/AudiosHandler.h"
#include "platform/core/node.h"
#include "platform/ui/ui_text.h"

namespace VelmorGameSet {

class GarageManager : public VelmorPkg::AudiosHandler {
public:
    static platform::Ref<GarageManager> Instance;

    platform::Ref<platform::Node> playBtn;
    platform::Ref<platform::Node> buyBtn;  // its first child carries the price label
    platform::Ref<platform::Node> cars;
    platform::Ref<platform::Node> carNames;
    int _totalCars = 0;
    std::vector<int> carPrices;
    platform::Ref<platform::Node> shopPanel;
    int _carsCounter = 0;
    platform::Ref<platform::UiText> _totalEarningText;
    int offerPanelStatusCounter = 0;

    // Whether car `index` may be driven: its unlock key is set, or every car is unlocked.
    static bool IsOwned(int index);

    void ChangeCars(int carsCounter);
    void Buy();
    void SwitchScene(std::string sceneName);
    void IsBackFromGarage();
    // Shows the selected car with the play button (also when every car was just unlocked).
    void HandleUnlockCars();
    void HideCars();

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;

private:
    void ShowCar(int index);
    bool HasPrice(int index, const char* what) const;
};

}  // namespace VelmorGameSet
