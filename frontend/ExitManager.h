// ExitManager: the quit confirmation of the older main menu. Its first child is the exit panel.
#pragma once

#include "platform/core/component.h"

namespace VelmorGameSet {

class ExitManager : public platform::Behaviour {
public:
    // The quit button: opens the exit panel.
    void ShowExitPanel();
    // The panel's yes: ends the game with status 0.
    void QuitGame();
};

}  // namespace VelmorGameSet
