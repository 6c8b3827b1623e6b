/*
 * Turns the dust emitter on and off in each update from the vehicle's wheels and speed and the
 * colour of the selected map. OnUpdate makes the decision and sets rate and colours first;
 * SetDusting keeps dusting_ and touches the emitter only when that state changes. Disabling the
 * component also ends the dust, as no update would follow to do it.
 */
#include "race/WheelDust.h"

#include <algorithm>

#include "platform/core/node.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/particle_emitter.h"
#include "platform/vehicle/vehicle_controller.h"
#include "state/MyGlobalValues.h"

namespace VelmorGameSet {

void WheelDust::OnDisable() {
    SetDusting(false);
}

void WheelDust::OnUpdate() {
    platform::ParticleEmitter* emitter = dust.get();
    if (!emitter) return;
    const platform::VehicleController* vehicle = node()->GetComponent<platform::VehicleController>();
    const platform::RigidBody* body = node()->GetComponent<platform::RigidBody>();
    if (!vehicle || !body || surfaceColours.empty()) {
        SetDusting(false);
        return;
    }
    const int map = MyGlobalValues::selectedMap;
    // A map index outside the list gets alpha 0, which counts as no dust below.
    const platform::Color colour = map >= 0 && static_cast<size_t>(map) < surfaceColours.size()
                                       ? surfaceColours[static_cast<size_t>(map)]
                                       : platform::Color{0, 0, 0, 0};
    // Dust comes off the driven ground: the rear wheels, one of them is enough.
    bool rearDown = false;
    for (int i = 0; i < 4; ++i)
        if (!vehicle->wheel(i).front && vehicle->wheel(i).grounded) rearDown = true;
    const float speed = glm::length(body->velocity());
    if (colour.w <= 0.0f || !rearDown || speed < minSpeed) {
        SetDusting(false);
        return;
    }
    // The floor of 0.1 keeps the division valid when fullSpeed is not above minSpeed.
    const float span = std::max(fullSpeed - minSpeed, 0.1f);
    // With the defaults, 22 m/s gives (22 - 4) / 36 = 0.5 and 20 particles a second; at 4 m/s the
    // lower limit of 0.1 still gives 4.
    emitter->rate = std::max(maxRate, 0.0f) * std::clamp((speed - minSpeed) / span, 0.1f, 1.0f);
    emitter->startColor = colour;
    emitter->endColor = platform::Color(colour.x, colour.y, colour.z, 0.0f);
    SetDusting(true);
}

void WheelDust::SetDusting(bool on) {
    if (on == dusting_) return;
    dusting_ = on;
    platform::ParticleEmitter* emitter = dust.get();
    if (!emitter) return;
    if (on) {
        emitter->node()->SetActive(true);
        emitter->Play();
    } else {
        emitter->Stop();
    }
}

}  // namespace VelmorGameSet
