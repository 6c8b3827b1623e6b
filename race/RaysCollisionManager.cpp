#include "race/RaysCollisionManager.h"

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "race/MyPlayer.h"

namespace VelmorGameSet {

bool RaysCollisionManager::Hits(platform::Node* rayPoint) const {
    platform::PhysicsWorld* world = platform::PhysicsWorld::Current();
    if (!rayPoint || !world || rayLength <= 0) return false;
    // The rays start on the car: its own colliders are never the obstacle, and trigger volumes
    // (zones, bottles) are not obstacles either.
    const platform::Node* car = myPlayer ? myPlayer->node() : node();
    auto notTheCar = [car](const platform::Collider& c) {
        const platform::Node* n = c.node();
        return n && n != car && !n->IsChildOf(car);
    };
    platform::RaycastHit hit;
    return world->Raycast(rayPoint->position(), rayPoint->forward(), static_cast<float>(rayLength), hit,
                          collisionDetectLayers, platform::QueryTriggers::Ignore, notTheCar);
}

void RaysCollisionManager::OnUpdate() {
    MyPlayer* player = myPlayer.get();
    if (Hits(leftRayPoint.get())) {
        playerRotDirection = -1;
        if (player) player->MakePlayerFaceForward(kFaceForwardDelay, -1);
    } else if (Hits(rightRayPoint.get())) {
        playerRotDirection = 1;
        if (player) player->MakePlayerFaceForward(kFaceForwardDelay, 1);
    } else {
        playerRotDirection = 0;
    }
    if (player) {
        player->DisableRightLeftInput(playerRotDirection);
    } else if (!warnedNoPlayer_) {
        warnedNoPlayer_ = true;
        platform::LogWarning("RaysCollisionManager: myPlayer is not set; the side rays steer nothing");
    }
}

}  // namespace VelmorGameSet
