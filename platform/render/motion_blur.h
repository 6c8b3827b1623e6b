// MotionBlur: the camera effect on its node's Camera. While enabled, each frame the camera shows
// keeps `amount` of the frames before it, smearing fast movement (the nitro boost switches it
// on and off).
#pragma once

#include "platform/core/component.h"

namespace platform {

class MotionBlur : public Component {
public:
    float amount = 0.6f;  // 0 (off) .. 0.95 (long trails)
};

}  // namespace platform
