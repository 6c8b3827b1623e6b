// MyHeaderManager: the wallet header over the menu screens (coins, diamonds, the player's name).
// Kept across scene loads, one per run.
//
// Built so far: creation (singleton kept across loads), showing or hiding the header and refreshing
// it. Still to come with the front-end issue: the buttons (shop, settings, exit/back, free coins),
// the name edit and the grant-reward listener.
#pragma once

#include "platform/core/component.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_text.h"

namespace VelmorGameSet {

class MyHeaderManager : public platform::Behaviour {
public:
    static platform::Ref<MyHeaderManager> Instance;

    platform::Ref<platform::UiText> nameText;
    platform::Ref<platform::UiText> totalCoinsText;
    platform::Ref<platform::UiText> totalDiamondsText;

    // Refreshes coins, diamonds and name from the saved settings.
    void PutData();
    // Shows or hides the header, then refreshes it.
    void HandleHeaderCanvas(bool status);

    void OnCreate() override;

private:
    platform::Ref<platform::Canvas> _canvas;
};

}  // namespace VelmorGameSet
