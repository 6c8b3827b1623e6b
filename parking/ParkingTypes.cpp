/*
 * Enters the parking scene's two behaviours in the registry: Field lets content set a member by
 * its string name, and Op lets content call a method by name. The strings are the link to the
 * content, so they have to stay as they are when a C++ member is renamed.
 */
#include "parking/ParkingTypes.h"

#include "parking/MyParkingPlayer.h"
#include "parking/ParkingGameManager.h"
#include "platform/core/registry.h"
#include "platform/ui/ui_text.h"

namespace VelmorGameSet {

void RegisterParkingTypes(platform::Registry& reg) {
    // SetAllAudioSourcesVolume, the last operation, is inherited from AudiosHandler and registered
    // like the manager's own methods. OnCreate overwrites totalLvlsCount with the number of
    // templates, so the template list decides the count, not a value set for that field.
    reg.Type<ParkingGameManager>("VelmorGameSet.ParkingGameManager")
        .Field("env", &ParkingGameManager::env)
        .Field("players", &ParkingGameManager::players)
        .Field("gameoverPanel", &ParkingGameManager::gameoverPanel)
        .Field("nextBtnObj", &ParkingGameManager::nextBtnObj)
        .Field("lvlTemplates", &ParkingGameManager::lvlTemplates)
        .Field("gameoverTitleText", &ParkingGameManager::gameoverTitleText)
        .Field("playerHitText", &ParkingGameManager::playerHitText)
        .Field("gearText", &ParkingGameManager::gearText)
        .Field("onFailActions", &ParkingGameManager::onFailActions)
        .Field("levelListScene", &ParkingGameManager::levelListScene)
        .Field("reverseViewYaw", &ParkingGameManager::reverseViewYaw)
        .Field("failCounter", &ParkingGameManager::failCounter)
        .Field("totalLvlsCount", &ParkingGameManager::totalLvlsCount)
        .Op("Win", &ParkingGameManager::Win)
        .Op("Fail", &ParkingGameManager::Fail)
        .Op("SpawnPlayer", &ParkingGameManager::SpawnPlayer)
        .Op("GearManager", &ParkingGameManager::GearManager)
        .Op("HandleBrake", &ParkingGameManager::HandleBrake)
        .Op("SetTimescale", &ParkingGameManager::SetTimescale)
        .Op("Replay", &ParkingGameManager::Replay)
        .Op("SwitchScene", &ParkingGameManager::SwitchScene)
        .Op("Next", &ParkingGameManager::Next)
        .Op("OutOfBoundHandler", &ParkingGameManager::OutOfBoundHandler)
        .Op("SetAllAudioSourcesVolume", &ParkingGameManager::SetAllAudioSourcesVolume);

    // Only the mask can be set by content; the hit count is not registered.
    reg.Type<MyParkingPlayer>("VelmorGameSet.MyParkingPlayer")
        .Field("groundLayers", &MyParkingPlayer::groundLayers);
}

}  // namespace VelmorGameSet
