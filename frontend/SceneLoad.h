// Scene changes that leave the game as it was when the next scene cannot be built: the pause
// screens' restart and home go through it.
#pragma once

#include <functional>
#include <string>

#include "platform/core/routine.h"

namespace VelmorGameSet {

// Loads `sceneName` in place of the open scenes, through the loading overlay when there is one
// (else straight), and holds the new scene back until it is known to build. Then `onBuilds` runs,
// just before the new scene takes over. A load that fails is logged under `who` and nothing else
// changes. The caller runs it as one of its routines: StartRoutine(LoadWhenItBuilds(...)).
platform::Routine LoadWhenItBuilds(std::string sceneName, std::string who, std::function<void()> onBuilds);

}  // namespace VelmorGameSet
