// MyShopManager: the reward shop of the newer menus. Rewarded videos pay 5,000 coins each, open
// every vehicle after two and every level after three (counted within the run), and content may
// grant the removal of adverts. Kept across scene loads, one per run.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_text.h"

namespace VelmorGameSet {

class MyShopManager : public platform::Behaviour {
public:
    static platform::Ref<MyShopManager> Instance;
    static platform::Event<> onAllVehiclesUnlock;
    static platform::Event<> onAllLvlsUnlock;

    static constexpr int kVideoCoins = 5000;
    static constexpr int kVideosForAllCars = 2;
    static constexpr int kVideosForAllLvls = 3;

    platform::Ref<platform::UiText> allCarsText;  // "1/2"
    platform::Ref<platform::UiText> allLvlsText;  // "2/3"

    void HandleShopCanvas(bool status);
    // A shop video button: "addcoins", "allcars" or "alllvls".
    void ShowRewarded(std::string type);
    void AddCoins();
    void AllCars();
    void AllLvls();
    void RemoveAds();
    void AllGame();
    // Grant-reward listener: acts on the shop's own reward types only.
    void GiveReward();

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;

private:
    platform::Canvas* TakeCanvas();

    platform::Ref<platform::Canvas> _canvas;
};

}  // namespace VelmorGameSet
