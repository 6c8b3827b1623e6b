// ActionCam: a roadside action camera. While shown it looks at the player's car and, if
// isCamMove, slides to (0, 0, -1) locally over 3 s of real time.
#pragma once

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/math/math.h"

namespace platform {
class Node;
}

namespace VelmorGameSet {

class ActionCam : public platform::Behaviour {
public:
    bool isCamMove = false;
    platform::Ref<platform::Node> player;
    platform::Vec3 initPos{0, 0, 0};  // its position when it was enabled

    // Puts the camera back where it was enabled; the content calls it.
    void Disable();

    void OnEnable() override;
    void OnUpdate() override;
};

}  // namespace VelmorGameSet
