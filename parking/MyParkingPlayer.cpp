/*
 * Passes what the driven car touches on to the parking manager. Trigger volumes are told apart by
 * tag and either open a hurdle or report a win; solid contacts go through IsObstacle and report a
 * failure. The manager is looked up at each report, and the report is dropped when there is none.
 */
#include "parking/MyParkingPlayer.h"

#include "parking/ParkingGameManager.h"
#include "platform/audio/audio_source.h"
#include "platform/core/node.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/vehicle_controller.h"
#include "race/RemoveHurdleTrigger.h"

namespace VelmorGameSet {

using platform::Node;

void MyParkingPlayer::OnStart() {
    StartRoutine(MuteCarAudio());
}

platform::Routine MyParkingPlayer::MuteCarAudio() {
    co_await platform::WaitRealtime(kSilenceDelay);
    Node* container = node()->Find(platform::VehicleController::kAudioContainerName);
    if (!container) co_return;
    // Only direct children of the container are visited; sources deeper down keep their sound.
    for (int i = 0; i < container->childCount(); ++i)
        if (auto* source = container->GetChild(i)->GetComponent<platform::AudioSource>()) source->mute = true;
}

void MyParkingPlayer::OnTriggerEnter(platform::Collider& other) {
    Node* zone = other.node();
    if (!zone) return;
    if (zone->CompareTag("RemoveHurdleTrigger")) {
        if (auto* hurdle = zone->GetComponent<RemoveHurdleTrigger>()) hurdle->RemoveHurdle();
        return;
    }
    if (zone->CompareTag("finish"))
        if (ParkingGameManager* manager = ParkingGameManager::Instance.get()) manager->Win();
}

bool MyParkingPlayer::IsObstacle(const Node* car, const platform::Collider& other,
                                 platform::LayerMask ground) {
    if (other.isTrigger) return false;
    const Node* touched = other.node();
    if (!touched) return false;
    if (touched == car || touched->IsChildOf(car)) return false;  // the car's own parts
    // Catches colliders that sit outside the car's node tree but are attached to its rigid body.
    const platform::RigidBody* body = other.attachedRigidbody();
    if (body && body->node() == car) return false;
    const int layer = touched->layer();
    // The default mask is 1 << 13 = 8192: layer 13 gives a nonzero AND, so no hit; layer 0 gives
    // 0, so a hit.
    return (ground & (1u << static_cast<unsigned>(layer))) == 0;
}

void MyParkingPlayer::OnContactBegin(const platform::Contact& contact) {
    if (!contact.otherCollider || !IsObstacle(node(), *contact.otherCollider, groundLayers)) return;
    ++hits_;
    if (ParkingGameManager* manager = ParkingGameManager::Instance.get()) manager->Fail();
}

}  // namespace VelmorGameSet
