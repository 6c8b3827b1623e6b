// RemoveHurdleTrigger: a hurdle that moves out of the way on request. RemoveHurdle enables the
// animation on its own object, which plays what the content gave it. The parking car calls it
// when it drives into a trigger tagged "RemoveHurdleTrigger"; action lists may call it too.
#pragma once

#include "platform/core/component.h"

namespace VelmorGameSet {

class RemoveHurdleTrigger : public platform::Behaviour {
public:
    void RemoveHurdle();
};

}  // namespace VelmorGameSet
