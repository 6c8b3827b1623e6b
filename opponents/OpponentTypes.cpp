/*
 * Tells the registry which content names stand for the opponents' classes, and which of their
 * members content can set or call by name. Each class gets a chained entry: Type names it, Field
 * ties a string to a member pointer and Op ties a string to a method. Besides filling the
 * registry, the function connects the AI controller to the vehicle package and hands the registry
 * on to the stopwatch's own registration. A member left out of its chain can't be reached by name
 * through this registration.
 */
#include "opponents/OpponentTypes.h"

#include "opponents/AIBrakeZone.h"
#include "opponents/AICarController.h"
#include "opponents/AICarsManager.h"
#include "opponents/AIWaypointsContainer.h"
#include "opponents/MapManager.h"
#include "opponents/MyAI.h"
#include "opponents/MyTimer.h"
#include "platform/core/registry.h"
#include "platform/nav/nav_agent.h"
#include "platform/vehicle/vehicle_controller.h"

namespace VelmorGameSet {


void RegisterOpponentTypes(platform::Registry& reg) {
    // The strings are what content is matched against, while the member pointers are checked by
    // the compiler. Renaming a C++ member only needs its pointer changed; changing the string
    // would leave existing content without its field.
    reg.Type<AIBrakeZone>("VelmorGameSet.AIBrakeZone").Field("targetSpeed", &AIBrakeZone::targetSpeed);
    reg.Type<AIWaypointsContainer>("VelmorGameSet.AIWaypointsContainer")
        .Field("waypoints", &AIWaypointsContainer::waypoints);

    using C = AICarController;
    // The alias C only shortens the member pointers below; the registered name is still the full
    // one.
    reg.Type<C>("VelmorGameSet.AICarController")
        .Field("carController", &C::carController)
        .Field("waypointsContainer", &C::waypointsContainer)
        .Field("currentWaypoint", &C::currentWaypoint)
        .Field("targetChase", &C::targetChase)
        .Field("targetTag", &C::targetTag)
        .Field("_AIType", &C::_AIType)
        .Field("wideRayLength", &C::wideRayLength)
        .Field("tightRayLength", &C::tightRayLength)
        .Field("sideRayLength", &C::sideRayLength)
        .Field("obstacleLayers", &C::obstacleLayers)
        .Field("rayInput", &C::rayInput)
        .Field("raycasting", &C::raycasting)
        .Field("resetTime", &C::resetTime)
        .Field("steerInput", &C::steerInput)
        .Field("gasInput", &C::gasInput)
        .Field("brakeInput", &C::brakeInput)
        .Field("limitSpeed", &C::limitSpeed)
        .Field("maximumSpeed", &C::maximumSpeed)
        .Field("smoothedSteer", &C::smoothedSteer)
        .Field("maximumSpeedInBrakeZone", &C::maximumSpeedInBrakeZone)
        .Field("inBrakeZone", &C::inBrakeZone)
        .Field("lap", &C::lap)
        .Field("totalWaypointPassed", &C::totalWaypointPassed)
        .Field("nextWaypointPassRadius", &C::nextWaypointPassRadius)
        .Field("ignoreWaypointNow", &C::ignoreWaypointNow)
        .Field("navigator", &C::navigator)
        .Field("detector", &C::detector)
        .Field("detectorRadius", &C::detectorRadius)
        .Field("targetsInZone", &C::targetsInZone);
    AICarController::ConnectVehiclePackage();

    // The entry is kept in ai because the dotted fields below need a second chain on it. Each of
    // those takes two pointers, first to playerInfo inside MyAI and then to the part inside
    // PlayerInfo.
    auto ai = reg.Type<MyAI>("VelmorGameSet.MyAI")
                  .Field("raycastOrigin", &MyAI::raycastOrigin)
                  .Field("wheels", &MyAI::wheels)
                  .Field("nosEffect", &MyAI::nosEffect)
                  .Field("_isRaceStart", &MyAI::_isRaceStart)
                  .Field("_nosFactor", &MyAI::_nosFactor)
                  .Field("_collideWithFinishLineOnce", &MyAI::_collideWithFinishLineOnce)
                  .Op("HandleCollision", &MyAI::HandleCollision)
                  .Op("IsRaceStart", &MyAI::IsRaceStart)
                  .Op("IsNOS", &MyAI::IsNOS);
    // The finish record is a plain value inside MyAI; content sets its parts by dotted name.
    ai.Field("playerInfo.playerName", &MyAI::playerInfo, &MyAI::PlayerInfo::playerName)
        .Field("playerInfo.playerCarName", &MyAI::playerInfo, &MyAI::PlayerInfo::playerCarName)
        .Field("playerInfo.playerTime", &MyAI::playerInfo, &MyAI::PlayerInfo::playerTime);

    // The operation's string repeats the method's spelling letter for letter, and content that
    // calls it has to use the same spelling.
    reg.Type<AICarsManager>("VelmorGameSet.AICarsManager")
        .Field("waypointManagers", &AICarsManager::waypointManagers)
        .Field("aiStartWaypointIndex", &AICarsManager::aiStartWaypointIndex)
        .Field("waypointManager", &AICarsManager::waypointManager)
        .Field("carPathManagers", &AICarsManager::carPathManagers)
        .Field("totalAICars", &AICarsManager::totalAICars)
        .Field("aiCarsList", &AICarsManager::aiCarsList)
        .Field("startWaypointIndex", &AICarsManager::startWaypointIndex)
        .Op("MuteVechicleAudio", &AICarsManager::MuteVechicleAudio);

    reg.Type<MapManager>("VelmorGameSet.MapManager")
        .Field("mapCam", &MapManager::mapCam)
        .Field("playerIcon", &MapManager::playerIcon)
        .Field("aiIcons", &MapManager::aiIcons)
        .Field("shouldUpdateIcons", &MapManager::shouldUpdateIcons)
        .Op("ShowAICarsMapIcon", &MapManager::ShowAICarsMapIcon);

    // The stopwatch is registered from its own source file, so a new timer field is added there
    // and not here.
    RegisterMyTimerType(reg);
}

}  // namespace VelmorGameSet
