// AICarsManager: picks the race's opponents from the pool of cars under its node and puts each one
// on a lane of the selected map at its own start waypoint, so the field starts spread along the
// track. It also switches the cars' sounds for the race manager.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/node.h"
#include "platform/path/follower_path.h"
#include "race/RaceParticipants.h"

namespace VelmorGameSet {

class AICarsManager : public RaceOpponentsField {
public:
    static platform::Ref<AICarsManager> Instance;

    platform::Ref<platform::Node> waypointManagers;  // one child per map; its children are the lanes
    std::vector<int> aiStartWaypointIndex;           // per map: where the first opponent starts
    platform::Ref<platform::Node> waypointManager;
    std::vector<platform::Ref<platform::FollowerPath>> carPathManagers;
    int totalAICars = 0;
    std::vector<platform::Ref<platform::Node>> aiCarsList;  // pooled cars not yet placed
    int startWaypointIndex = 0;

    // Sets the enabled flag of the audio source on this node and on every pooled car to `isMute`
    // itself (the race manager passes the negation of its mute request).
    void MuteVechicleAudio(bool isMute) override;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;

private:
    bool SetUp();
    void Fail(const std::string& what);
    void OnRaceStart();
};

}  // namespace VelmorGameSet
