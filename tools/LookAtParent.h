// LookAtParent: keeps its node's forward axis on its parent, every frame after the others have
// moved things. On a node without a parent it warns once and does nothing.
#pragma once

#include "platform/core/component.h"

namespace VelmorGameSet {

class LookAtParent : public platform::Behaviour {
public:
    void OnLateUpdate() override;

private:
    bool warned_ = false;
};

}  // namespace VelmorGameSet
