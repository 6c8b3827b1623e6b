// PhysicsSettings: a scene's collision matrix in content. Each entry of `ignoredLayerPairs` is
// a pair of layers (x, y) whose colliders never meet: no contacts, no trigger events. Applied when
// the component is created; the matrix stays as set until something changes it.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/math/math.h"

namespace platform {

class PhysicsSettings : public Behaviour {
public:
    std::vector<Vec2> ignoredLayerPairs;
    void OnCreate() override;
};

}  // namespace platform
