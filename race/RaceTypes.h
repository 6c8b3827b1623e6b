// Registers the race scene's behaviours with the type registry under the names content uses.
#pragma once

namespace platform {
class Registry;
}

namespace VelmorGameSet {

// VelmorGameSet.GameManager, GameplayLevel, PreparingLvl, CountDown, Timer, ActionCam and
// FinishLine, with their content fields and the operations content calls.
// Also the level props: both OnEvent relays, EnableDisableEvent, Fan and RemoveHurdleTrigger.
// Also the player's car: MyPlayer, NosBottle, BoostEffect and RaysCollisionManager.
void RegisterRaceTypes(platform::Registry& reg);

}  // namespace VelmorGameSet
