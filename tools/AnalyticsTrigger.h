// AnalyticsTrigger: a marker volume kept for the content; bodies entering it change nothing.
#pragma once

#include "platform/core/component.h"

namespace VelmorGameSet {

class AnalyticsTrigger : public platform::Behaviour {
public:
    int pointCounter = 0;
    void OnTriggerEnter(platform::Collider& /*other*/) override {}
};

}  // namespace VelmorGameSet
