#include "race/NosBottle.h"

#include "platform/core/node.h"
#include "platform/physics/collider.h"
#include "race/GameManager.h"

namespace VelmorGameSet {

void NosBottle::OnTriggerEnter(platform::Collider& other) {
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;
    // The pick-up sparks where the car meets the bottle.
    gm->HandleNos(node(), other.ClosestPointOnBounds(node()->position()));
}

}  // namespace VelmorGameSet
