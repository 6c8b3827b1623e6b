// UnlockLvlAtFront: sits on the content node of a level list and, shortly after the screen opens,
// moves the list left by frontOffset once per open level (its unlock key set), so the newest open
// cards come into view. The layout group is switched off first so the hand-set offsets stay; a
// scroll view above keeps the result within its content.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/routine.h"

namespace VelmorGameSet {

class UnlockLvlAtFront : public platform::Behaviour {
public:
    int frontOffset = 0;       // reference units per open level
    std::string unlockPrefId;  // "LevelUnlock" or "ParkingLevelUnlock"

    void OnStart() override;

private:
    platform::Routine Shift();
};

}  // namespace VelmorGameSet
