// PreLoadData: marks a node of the start scene that removes itself, with everything under it,
// 3 s of real time after it is created.
#pragma once

#include "platform/core/component.h"
#include "platform/core/routine.h"

class PreLoadData : public platform::Behaviour {
public:
    static constexpr double kLifetimeSeconds = 3.0;

    void OnCreate() override;

private:
    platform::Routine DestroyIt();
};
