// RaysCollisionManager: two side rays on the player car. An obstacle close on one side locks the
// steering button that points into it and nudges the car back along the track.
#pragma once

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace platform {
class Node;
}

namespace VelmorGameSet {

class MyPlayer;

class RaysCollisionManager : public platform::Behaviour {
public:
    platform::Ref<MyPlayer> myPlayer;
    uint32_t collisionDetectLayers = 0;  // layer mask of the obstacles
    int rayLength = 0;
    platform::Ref<platform::Node> leftRayPoint, rightRayPoint;  // the rays go along their forward
    int playerRotDirection = 0;  // -1 obstacle on the left, 1 on the right, 0 none

    static constexpr float kFaceForwardDelay = 0.1f;  // s of game time between nudges

    void OnUpdate() override;

private:
    // Whether the left and the right ray meet an obstacle (both cast together).
    void SideHits(bool& left, bool& right) const;
    bool warnedNoPlayer_ = false;
};

}  // namespace VelmorGameSet
