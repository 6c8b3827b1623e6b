// Splash: the start screen of the older menus. Tunes rendering to the device's memory, writes
// that menu set's first-run defaults, and hands over to its main menu after 2 s of real time.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/routine.h"

class Splash : public platform::Behaviour {
public:
    // Devices above this much memory (MB) keep the normal rendering profile.
    static constexpr int kLowProfileMaxMemoryMb = 1100;

    // Quality 1 on a device with enough memory; otherwise no fog, quality 0, 800 x 480 full screen.
    void PerformanceSetup();

    // The scene the splash hands over to: "MainMenu", or "Menu" while the content has none.
    static std::string NextSceneName();

    void OnCreate() override;
    void OnStart() override;

private:
    platform::Routine SwitchScene();
};
