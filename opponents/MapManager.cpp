#include "opponents/MapManager.h"

#include <cmath>
#include <cstring>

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

MapManager::Kept& MapManager::KeptFor(Node* n, float xRotOffset, size_t slot) {
    // Markers are updated in the same order each frame: their slot is tried first.
    Kept* found = slot < kept_.size() && kept_[slot].marker.get() == n ? &kept_[slot] : nullptr;
    if (!found)
        for (Kept& k : kept_)
            if (k.marker.get() == n) {
                found = &k;
                break;
            }
    if (found) {
        if (found->pitch != xRotOffset) {
            found->pitch = xRotOffset;
            found->turn = platform::math::AngleAxis(xRotOffset, platform::math::kRight) *
                          platform::math::AngleAxis(found->roll, platform::math::kForward);
        }
        return *found;
    }
    Kept k;
    k.marker = n;
    k.roll = n->eulerAngles().z;
    k.pitch = xRotOffset;
    k.turn = platform::math::AngleAxis(xRotOffset, platform::math::kRight) *
             platform::math::AngleAxis(k.roll, platform::math::kForward);
    kept_.push_back(k);
    return kept_.back();
}

platform::Quat MapManager::Above(platform::Quat q, platform::Quat pitchThenRoll) {
    return glm::normalize(Unrolled(q) * pitchThenRoll);
}

platform::Quat MapManager::Unrolled(platform::Quat q) {
    // Heading, pitch and roll are turns about up, right and forward, one after the other, so the
    // rotation without its roll is the rotation turned back by its roll about forward. The roll's
    // cosine and sine come straight from where the rotation takes right and up.
    q = glm::normalize(q);
    const float rightY = 2.0f * (q.x * q.y + q.w * q.z);
    const float upY = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    const float len = std::sqrt(rightY * rightY + upY * upY);
    const float c = upY / len, s = rightY / len;
    // Half the roll: cos and sin of it, from the side where the square root is well away from 0.
    float ch, sh;
    if (c >= 0.0f) {
        ch = std::sqrt(0.5f * (1.0f + c));
        sh = s / (2.0f * ch);
    } else {
        sh = std::copysign(std::sqrt(0.5f * (1.0f - c)), s);
        ch = s / (2.0f * sh);
    }
    const platform::Quat unroll(ch, 0.0f, 0.0f, -sh);
    return q * unroll;
}

void MapManager::UpdateObjWithPlayer(Node* objToUpdate, Node* objToFollow, float xRotOffset) {
    UpdateObjWithPlayer(objToUpdate, objToFollow, xRotOffset, ~size_t{0});
}

void MapManager::UpdateObjWithPlayer(Node* objToUpdate, Node* objToFollow, float xRotOffset, size_t slot) {
    if (!objToUpdate || !objToFollow) return;
    const Vec3 at = objToFollow->position();
    const float height = objToFollow->CompareTag("AI") ? at.y - kAIIconBelow : objToUpdate->position().y;
    const Vec3 to(at.x, height, at.z);
    // A marker set below its car would carry the car along: then the car's rotation is read after
    // the marker has moved, as always.
    const bool carried = objToFollow->IsChildOf(objToUpdate);
    if (carried) objToUpdate->SetPosition(to);
    Kept& kept = KeptFor(objToUpdate, xRotOffset, slot);
    const platform::Quat q = objToFollow->rotation();
    // Nose (nearly) straight up or down, heading and roll share an axis: the angles decide.
    const float forwardY = 2.0f * (q.y * q.z - q.w * q.x) / glm::dot(q, q);
    platform::Quat turn;
    if (std::fabs(forwardY) >= 0.9998f) {
        const Vec3 follow = platform::math::ToEuler(q);
        turn = platform::math::FromEuler(Vec3(follow.x + xRotOffset, follow.y, kept.roll));
    } else {
        // The map camera and the player's marker follow the same car: its rotation is unrolled once.
        if (!unrolledMade_ || std::memcmp(&q, &unrolledOf_, sizeof q) != 0) {
            unrolledMade_ = true;
            unrolledOf_ = q;
            unrolled_ = Unrolled(q);
        }
        turn = glm::normalize(unrolled_ * kept.turn);
    }
    if (carried)
        objToUpdate->SetRotation(turn);
    else
        objToUpdate->SetPositionAndRotation(to, turn);
}

void MapManager::OnLateUpdate() {
    if (!shouldUpdateIcons) return;
    Node* player = _player.get();
    size_t slot = 0;  // where each marker's kept roll sits once all are tracked
    UpdateObjWithPlayer(mapCam.get(), player, kMapCamPitch, slot++);
    UpdateObjWithPlayer(playerIcon.get(), player, kPlayerIconPitch, slot++);
    for (size_t i = 0; i < _myAi.size() && i < aiIcons.size(); ++i) {
        MyAI* ai = _myAi[i].get();
        UpdateObjWithPlayer(aiIcons[i].get(), ai ? ai->node() : nullptr, kAIIconPitch, slot++);
    }
}

}  // namespace VelmorGameSet
