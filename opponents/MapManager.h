// MapManager: keeps the minimap in step with the cars. Once its icon routine has run, the map
// camera, the player's marker and one marker per opponent follow their cars after every frame.
#pragma once

#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/node.h"
#include "platform/core/routine.h"
#include "race/RaceParticipants.h"

namespace VelmorGameSet {

class MyAI;

class MapManager : public RaceMinimap {
public:
    static platform::Ref<MapManager> Instance;

    platform::Ref<platform::Node> mapCam;
    platform::Ref<platform::Node> playerIcon;
    std::vector<platform::Ref<platform::Node>> aiIcons;  // inactive until shown
    platform::Ref<platform::Node> _player;
    std::vector<platform::Ref<MyAI>> _myAi;
    bool shouldUpdateIcons = false;

    // Starts the icon routine on this manager: 2 s of game time later it finds the player's car and
    // the opponents, shows one marker per opponent and starts tracking.
    void ShowAICarsMapIcon() override;
    // Puts `objToUpdate` over `objToFollow`, pitched by `xRotOffset` more than the car.
    void UpdateObjWithPlayer(platform::Node* objToUpdate, platform::Node* objToFollow, float xRotOffset);

    void OnCreate() override;
    void OnLateUpdate() override;

private:
    platform::Routine IconRoutine();
    // Each marker keeps the roll it had when tracking began. Reading the roll back every frame
    // would flip it by 180 degrees each frame once the pitch passes 90.
    float KeptRoll(platform::Node* n);
    std::vector<std::pair<platform::Ref<platform::Node>, float>> roll_;
};

}  // namespace VelmorGameSet
