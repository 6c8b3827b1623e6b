// VehicleSelectionManager: the vehicle browser of the newer menus. Arrows step through the
// vehicles (the children of `vehicles`, one display model each), bars show each one's
// statistics, a locked vehicle is unlocked by a rewarded video ("BuyCar"), and Play takes the
// shown vehicle on to the map screen.
#pragma once

#include <vector>

#include "frontend/VehicleStatsPanel.h"
#include "platform/core/component.h"
#include "platform/core/node.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"

namespace VelmorGameSet {

class VehicleSelectionManager : public platform::Behaviour {
public:
    static constexpr const char* kRewardType = "BuyCar";
    static constexpr const char* kNextScene = "MapSelection";
    static constexpr const char* kPriceCaption = "Watch Video";

    platform::Ref<platform::Node> vehicles;
    platform::Ref<platform::Button> leftBtn;
    platform::Ref<platform::Button> rightBtn;
    platform::Ref<platform::Node> playBtnObj;
    platform::Ref<platform::Node> vechiclePriceBtnObj;
    platform::Ref<platform::UiText> vehiclePriceText;
    std::vector<platform::Ref<platform::UiText>> valuesText;
    std::vector<platform::Ref<platform::UiImage>> valuesFiller;
    int vehicleCounter = 0;
    float lastPressTime = 0.0f;
    float delayTime = 0.6f;
    // Bring the wallet header back when the screen opens (the race hid it).
    bool showHeader = true;

    // Whether vehicle `index` may be raced: vehicle 0 always, any other once its lock key is set.
    static bool IsUnlocked(int index);

    void VehicleShift(bool isLeft);
    void SetValues(int counter);
    void Play();
    void BuyVehicle();
    // Grant-reward listener: unlocks the vehicle shown when a "BuyCar" video completes.
    void GiveReward();
    // The shop's all-vehicles reward.
    void OnAllVehiclesUnlock();

    int vehicleCount() const;

    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;
    void OnDisable() override;

private:
    void ShowLockState(int index);
    StatBars bars_;
};

}  // namespace VelmorGameSet
