#include "race/ActionCam.h"

#include "platform/core/node.h"
#include "platform/tween/tween.h"
#include "race/GameManager.h"

namespace VelmorGameSet {

void ActionCam::OnEnable() {
    player = GameManager::Instance ? GameManager::Instance->GetPlayer() : nullptr;
    initPos = node()->position();
    if (isCamMove)
        platform::Tweens::LocalMove(node(), {0, 0, -1}, 3.0f).SetEase(platform::Ease::Linear).SetRealTime();
}

void ActionCam::OnUpdate() {
    if (player) node()->LookAt(player->position());
}

void ActionCam::Disable() {
    node()->SetPosition(initPos);
}

}  // namespace VelmorGameSet
