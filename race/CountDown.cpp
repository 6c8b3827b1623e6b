#include "race/CountDown.h"

#include "platform/core/log.h"
#include "race/GameManager.h"

namespace VelmorGameSet {

void CountDown::StartGame() {
    if (!GameManager::Instance) {
        platform::LogWarning("CountDown: no race manager in the scene; the race cannot start");
        return;
    }
    GameManager::Instance->StartGame();
}

}  // namespace VelmorGameSet
