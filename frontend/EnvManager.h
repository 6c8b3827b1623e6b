// EnvManager: sits in each map's landscape scene ("TraditionalEnv", "SnowEnv", "DessertEnv").
// When created it shows the landscape (the first child of its node) and adds the race scene
// "Racing" on top, so the race always runs inside the chosen map's landscape; when the race is
// already loaded (it asked for its landscape), it adds none.
#pragma once

#include "platform/core/component.h"

namespace VelmorGameSet {

class EnvManager : public platform::Behaviour {
public:
    static constexpr const char* kRaceScene = "Racing";

    void OnCreate() override;
};

}  // namespace VelmorGameSet
