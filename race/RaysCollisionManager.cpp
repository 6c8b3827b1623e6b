/*
 * Turns two side rays into a steering lock and a nudge for the player's car. On each update
 * SideHits casts the rays and reports a flag per side, and OnUpdate maps these to -1, 1 or 0 and
 * hands the result to MyPlayer. When both sides are hit, the left one wins.
 */
#include "race/RaysCollisionManager.h"

#include <array>
#include <span>

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "race/MyPlayer.h"

namespace VelmorGameSet {

void RaysCollisionManager::SideHits(bool& left, bool& right) const {
    // Cleared first, so that each early return below reports no obstacle.
    left = right = false;
    platform::PhysicsWorld* world = platform::PhysicsWorld::Current();
    if (!world || rayLength <= 0) return;
    const platform::Node* points[2] = {leftRayPoint.get(), rightRayPoint.get()};
    std::array<platform::RayCast, 2> rays;
    std::array<int, 2> side{};
    size_t count = 0;
    // Unset points are skipped and the rays packed to the front, with side remembering where each
    // came from: with only the right point set, count is 1 and side[0] is 1.
    for (int i = 0; i < 2; ++i) {
        if (!points[i]) continue;
        rays[count] = {points[i]->position(), points[i]->forward(), static_cast<float>(rayLength)};
        side[count++] = i;
    }
    if (count == 0) return;
    // The rays start on the car: its own colliders are never the obstacle, and trigger volumes
    // (zones, bottles) are not obstacles either.
    const platform::Node* car = myPlayer ? myPlayer->node() : node();
    auto notTheCar = [car](const platform::Collider& c) {
        const platform::Node* n = c.node();
        return n && n != car && !n->IsChildOf(car);
    };
    std::array<platform::RaycastHit, 2> hits;
    world->Raycasts(std::span(rays.data(), count), std::span(hits.data(), count), collisionDetectLayers,
                    platform::QueryTriggers::Ignore, notTheCar);
    for (size_t k = 0; k < count; ++k)
        if (hits[k].collider) (side[k] == 0 ? left : right) = true;
}

void RaysCollisionManager::OnUpdate() {
    MyPlayer* player = myPlayer.get();
    bool left = false, right = false;
    SideHits(left, right);
    if (left) {
        playerRotDirection = -1;
        if (player) player->MakePlayerFaceForward(kFaceForwardDelay, -1);
    } else if (right) {
        playerRotDirection = 1;
        if (player) player->MakePlayerFaceForward(kFaceForwardDelay, 1);
    } else {
        playerRotDirection = 0;
    }
    if (player) {
        // Sent on each update, 0 included, so the player also learns that the side is clear again.
        player->DisableRightLeftInput(playerRotDirection);
    } else if (!warnedNoPlayer_) {
        warnedNoPlayer_ = true;
        platform::LogWarning("RaysCollisionManager: myPlayer is not set; the side rays steer nothing");
    }
}

}  // namespace VelmorGameSet
