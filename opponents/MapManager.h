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

    // The rotation with `follow`'s heading and pitch, the pitch raised by the turn `pitchThenRoll`
    // (a pitch, then a roll of the marker's own) stands for: what the Euler angles of `follow`,
    // the offset and the roll give, worked out without turning the rotation into angles and back.
    static platform::Quat Above(platform::Quat follow, platform::Quat pitchThenRoll);
    // The first part of Above: `follow` normalised and turned back by its roll.
    static platform::Quat Unrolled(platform::Quat follow);

    void OnCreate() override;
    void OnLateUpdate() override;

private:
    platform::Routine IconRoutine();
    // Each marker keeps the roll it had when tracking began. Reading the roll back every frame
    // would flip it by 180 degrees each frame once the pitch passes 90.
    struct Kept {
        platform::Ref<platform::Node> marker;
        float roll = 0.0f;
        float pitch = 0.0f;               // the offset `turn` was made for
        platform::Quat turn{1, 0, 0, 0};  // the pitch offset, then the kept roll
    };
    // `slot`: where the marker's entry is expected (a guess; any value is safe).
    Kept& KeptFor(platform::Node* n, float xRotOffset, size_t slot);
    void UpdateObjWithPlayer(platform::Node* objToUpdate, platform::Node* objToFollow, float xRotOffset,
                             size_t slot);
    std::vector<Kept> kept_;
    // The last rotation unrolled (compared bit for bit) and what Unrolled gave for it.
    bool unrolledMade_ = false;
    platform::Quat unrolledOf_{0, 0, 0, 0};
    platform::Quat unrolled_{0, 0, 0, 0};
};

}  // namespace VelmorGameSet
