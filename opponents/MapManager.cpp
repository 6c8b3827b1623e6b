#include "opponents/MapManager.h"

#include "opponents/MyAI.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "race/GameManager.h"

namespace VelmorGameSet {

using platform::Node;
using platform::Vec3;

platform::Ref<MapManager> MapManager::Instance;

namespace {
constexpr float kMapCamPitch = 40.0f;
constexpr float kPlayerIconPitch = 80.0f;
constexpr float kAIIconPitch = 90.0f;
constexpr float kAIIconBelow = 10.0f;  // opponent markers ride this far below their car
}  // namespace

void MapManager::OnCreate() {
    Instance = this;
    Current = this;
}

void MapManager::ShowAICarsMapIcon() {
    StartRoutine(IconRoutine());
}

platform::Routine MapManager::IconRoutine() {
    co_await platform::WaitSeconds(2.0);
    shouldUpdateIcons = true;
    GameManager* race = GameManager::Instance.get();
    _player = race ? race->GetPlayer() : nullptr;
    if (!_player) platform::LogWarning("MapManager: no player car to follow; the map camera stays put");

    _myAi.clear();
    if (platform::Engine* engine = platform::Engine::current())
        for (MyAI* ai : engine->FindComponents<MyAI>()) _myAi.push_back(ai);
    if (_myAi.size() > aiIcons.size())
        platform::LogWarning("MapManager: " + std::to_string(aiIcons.size()) + " markers for " +
                             std::to_string(_myAi.size()) + " opponents; the rest go unmarked");
    for (size_t i = 0; i < _myAi.size() && i < aiIcons.size(); ++i)
        if (Node* icon = aiIcons[i].get()) icon->SetActive(true);
}

float MapManager::KeptRoll(Node* n) {
    for (auto& [ref, roll] : roll_)
        if (ref.get() == n) return roll;
    const float roll = n->eulerAngles().z;
    roll_.emplace_back(n, roll);
    return roll;
}

void MapManager::UpdateObjWithPlayer(Node* objToUpdate, Node* objToFollow, float xRotOffset) {
    if (!objToUpdate || !objToFollow) return;
    const Vec3 at = objToFollow->position();
    const float height = objToFollow->CompareTag("AI") ? at.y - kAIIconBelow : objToUpdate->position().y;
    objToUpdate->SetPosition(Vec3(at.x, height, at.z));
    const Vec3 follow = objToFollow->eulerAngles();
    objToUpdate->SetEulerAngles(Vec3(follow.x + xRotOffset, follow.y, KeptRoll(objToUpdate)));
}

void MapManager::OnLateUpdate() {
    if (!shouldUpdateIcons) return;
    Node* player = _player.get();
    UpdateObjWithPlayer(mapCam.get(), player, kMapCamPitch);
    UpdateObjWithPlayer(playerIcon.get(), player, kPlayerIconPitch);
    for (size_t i = 0; i < _myAi.size() && i < aiIcons.size(); ++i) {
        MyAI* ai = _myAi[i].get();
        UpdateObjWithPlayer(aiIcons[i].get(), ai ? ai->node() : nullptr, kAIIconPitch);
    }
}

}  // namespace VelmorGameSet
