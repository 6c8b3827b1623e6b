#include "race/WallScrape.h"

#include <algorithm>

#include "platform/audio/audio_source.h"
#include "platform/core/node.h"
#include "platform/core/time.h"
#include "platform/physics/physics_defs.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/particle_emitter.h"
#include "platform/vehicle/vehicle_controller.h"

namespace VelmorGameSet {

bool WallScrape::IsWall(const platform::Contact& contact) const {
    const platform::Node* other = contact.otherNode();
    return other && other->CompareTag(wallTag);
}

void WallScrape::OnContactBegin(const platform::Contact& contact) {
    if (!IsWall(contact)) return;
    ++contacts_;
    lastPoint_ = contact.point;
    lastNormal_ = contact.normal;
}

void WallScrape::OnContactEnd(const platform::Contact& contact) {
    if (!IsWall(contact)) return;
    contacts_ = std::max(contacts_ - 1, 0);
}

void WallScrape::OnDisable() {
    contacts_ = 0;
    SetScraping(false);
}

void WallScrape::OnPhysicsStep() {
    // Most steps the car touches no wall: nothing to look up then.
    platform::RigidBody* body = contacts_ == 0 ? nullptr : node()->GetComponent<platform::RigidBody>();
    if (!body) {
        SetScraping(false);
        return;
    }
    const platform::Vec3 v = body->velocity();
    const float speed = glm::length(v);
    if (speed < minSpeed) {
        SetScraping(false);
        return;
    }
    const float dt = platform::Time::fixedDeltaTime();
    const float slower = std::max(speed - std::max(deceleration, 0.0f) * dt, 0.0f);
    platform::Vec3 after = v * (slower / speed);
    // A wall never lifts a car: riding along it with no wheel on the ground, the rub would walk
    // the car up the face and over the top.
    const platform::VehicleController* vehicle = node()->GetComponent<platform::VehicleController>();
    if (liftGuard && vehicle && vehicle->groundedWheels() == 0 && after.y > 0.0f) after.y = 0.0f;
    body->SetVelocity(after);
    SetScraping(true);
    if (platform::ParticleEmitter* emitter = sparks.get()) {
        // Sparks fly back off the wall, away from where the car is going.
        platform::Node* n = emitter->node();
        n->SetPosition(lastPoint_);
        const platform::Vec3 away = glm::normalize(lastNormal_ * 0.5f - v / speed);
        if (glm::length(away) > 1e-3f)
            n->SetRotation(platform::math::LookRotation(away, platform::math::kUp));
    }
}

void WallScrape::SetScraping(bool on) {
    if (on == scraping_) return;
    scraping_ = on;
    if (platform::AudioSource* sound = scrapeSound.get()) {
        if (on)
            sound->Play();
        else
            sound->Stop();
    }
    if (platform::ParticleEmitter* emitter = sparks.get()) {
        if (on) {
            emitter->node()->SetActive(true);
            emitter->Play();
        } else {
            emitter->Stop();
        }
    }
}

}  // namespace VelmorGameSet
