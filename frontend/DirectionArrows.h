// DirectionArrows: a row of animated arrows (the children of its node) that start one after
// another, 0.1 s apart, the first after 0.1 s. Each child carries its own keyframe animation.
#pragma once

#include "platform/core/component.h"

namespace VelmorGameSet {

class DirectionArrows : public platform::Behaviour {
public:
    static constexpr float kStep = 0.1f;

    void OnStart() override;
};

}  // namespace VelmorGameSet
