// VelmorPkg.Splash: the start screen of the newer menus. Hands over to "Menu" after 5 s of game
// time, through the loading overlay when there is one.
#pragma once

#include "platform/core/component.h"

namespace VelmorPkg {

class Splash : public platform::Behaviour {
public:
    static constexpr float kDelaySeconds = 5.0f;

    // Starts loading "Menu".
    void MoveToMenu();

    void OnCreate() override;
};

}  // namespace VelmorPkg
