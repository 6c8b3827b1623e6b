// Light: the scene's directional light, shining along its node's forward (+Z). The first enabled
// light found in the loaded scenes lights everything; others are ignored.
#pragma once

#include "platform/core/component.h"
#include "platform/math/math.h"

namespace platform {

class Light : public Component {
public:
    Color color{1.0f, 0.96f, 0.9f, 1.0f};
    float intensity = 1.0f;
};

}  // namespace platform
