// WheelDust: a loose road throws dust up behind the wheels. The emitter runs while the rear wheels
// are on the ground above a walking pace, thicker the faster the car goes, in the colour of the
// map's surface; a map whose colour is see-through (a sealed road) throws none.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/render/render_data.h"

namespace platform {
class ParticleEmitter;
}

namespace VelmorGameSet {

class WheelDust : public platform::Behaviour {
public:
    platform::Ref<platform::ParticleEmitter> dust;  // behind the rear axle
    std::vector<platform::Color> surfaceColours;    // one per map index; alpha 0: no dust there
    float minSpeed = 4.0f;                          // m/s: slower than this no dust
    float fullSpeed = 40.0f;                        // m/s: at this speed and above, maxRate
    float maxRate = 40.0f;                          // particles per second

    bool dusting() const { return dusting_; }

    void OnUpdate() override;
    void OnDisable() override;

private:
    void SetDusting(bool on);

    bool dusting_ = false;
};

}  // namespace VelmorGameSet
