// MyHeaderManager: the wallet header over the newer menus: coins, diamonds, the player's name
// (editable), the shop, settings and free-coins buttons, and an exit or a back button depending on
// the screen. Kept across scene loads, one per run; the race and the results hide it, and the
// menu screens show it again.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/node.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/input_field.h"
#include "platform/ui/ui_text.h"

namespace VelmorGameSet {

class MyHeaderManager : public platform::Behaviour {
public:
    static platform::Ref<MyHeaderManager> Instance;

    // Longest name the header keeps, in characters.
    static constexpr int kMaxNameLength = 16;
    // Coins a free-coins video pays.
    static constexpr int kFreeCoins = 100;

    platform::Ref<platform::Node> exitBtnObj;
    platform::Ref<platform::Node> backBtnObj;
    platform::Ref<platform::InputField> nameTextField;
    platform::Ref<platform::UiText> nameText;
    platform::Ref<platform::Button> shopBtn;
    platform::Ref<platform::UiText> totalCoinsText;
    platform::Ref<platform::UiText> totalDiamondsText;

    // Refreshes coins, diamonds and name from the saved settings.
    void PutData();
    // Shows or hides the header, then refreshes it.
    void HandleHeaderCanvas(bool status);
    void ShowSettingsPanel();
    void ShowShopPanel();
    void ShowExitBtn();
    void ShowBackBtn();
    void EnableShopBtn();
    void ExitGame();
    // Takes the typed name: printable, trimmed, at most kMaxNameLength characters. A blank
    // name keeps the one saved.
    void SetName();
    // Starts a free-coins video (when the advert manager is there).
    void ShowRewarded();
    // The back button: to the vehicle selection.
    void MoveToLastScene();
    // Grant-reward listener: pays only a free-coins video.
    void GiveReward();

    // What SetName keeps of a typed name (empty: nothing worth keeping).
    static std::string CleanName(std::string_view typed);

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    platform::Canvas* TakeCanvas();

    platform::Ref<platform::Canvas> _canvas;
};

}  // namespace VelmorGameSet
