// GarageAnimator: cycles the garage's camera views (the children of its node): view 2 first,
// then every 10 s of game time the next one from 0 on, never the last child.
#pragma once

#include "platform/core/component.h"

namespace VelmorGameSet {

class GarageAnimator : public platform::Behaviour {
public:
    static constexpr float kFirstChange = 3.0f;
    static constexpr float kPeriod = 10.0f;

    int counter = 0;  // the view shown by the cycle

    void CamAnimator();

    void OnStart() override;

private:
    void HideAll();
};

}  // namespace VelmorGameSet
