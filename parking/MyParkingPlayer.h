// MyParkingPlayer: sits on every car the parking scene can drive. It turns the car's contacts into
// the parking outcome: the "finish" volume wins, a solid obstacle counts as a hit, a hurdle
// trigger opens its hurdle. The ground (colliders on `groundLayers`) and the car's own parts
// never count as hits. It also silences the car.
#pragma once

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/physics/physics_defs.h"

namespace VelmorGameSet {

class MyParkingPlayer : public platform::Behaviour {
public:
    static constexpr int kGroundLayer = 13;       // the lots' floors and ramps
    static constexpr double kSilenceDelay = 0.3;  // real time: the car's sounds exist by then

    // Touching these layers is driving, not a hit.
    platform::LayerMask groundLayers = 1u << kGroundLayer;

    // Hits and wins counted since the scene started (tests and the parking driver read them).
    int hits() const { return hits_; }

    void OnStart() override;
    void OnTriggerEnter(platform::Collider& other) override;
    void OnContactBegin(const platform::Contact& contact) override;

    // True when touching `other` counts as a hit for the car on `car`.
    static bool IsObstacle(const platform::Node* car, const platform::Collider& other,
                           platform::LayerMask ground);

private:
    platform::Routine MuteCarAudio();
    int hits_ = 0;
};

}  // namespace VelmorGameSet
