// anchorpositionFollow: remembers where its user-interface element stood when it was last
// enabled (`temp`, screen units). The follow settings are kept for the content but drive nothing.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/math/math.h"

namespace platform {
class Camera;
}

namespace VelmorGameSet {

class anchorpositionFollow : public platform::Behaviour {
public:
    platform::Ref<platform::Node> Player;
    float x = 0.0f;
    std::vector<float> xDeviation = std::vector<float>(7, 0.0f);
    std::vector<float> yDeviation = std::vector<float>(7, 0.0f);
    float Delay = 0.0f;
    platform::Ref<platform::Camera> mainCamera;
    platform::Vec2 temp{0, 0};

    void OnEnable() override;
    void OnLateUpdate() override {}
};

}  // namespace VelmorGameSet
