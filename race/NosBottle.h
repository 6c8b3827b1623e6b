// NosBottle: a nitro bottle's trigger volume. Whatever drives through it hands the bottle to the
// race manager, which arms the nitro buttons and hides the bottle for a while.
#pragma once

#include "platform/core/component.h"

namespace platform {
class Collider;
}

namespace VelmorGameSet {

class NosBottle : public platform::Behaviour {
public:
    void OnTriggerEnter(platform::Collider& other) override;
};

}  // namespace VelmorGameSet
