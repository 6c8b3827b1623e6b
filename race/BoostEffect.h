// BoostEffect: gives a nitro flame a look of its own. When created it picks one of boostTextures
// at random and shows it on the flame's material.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"

namespace VelmorGameSet {

class BoostEffect : public platform::Behaviour {
public:
    // Our materials carry one texture, the main one; this names that slot.
    static constexpr int MainTex = 0;

    std::string mat;                         // material asset name
    std::vector<std::string> boostTextures;  // texture names
    int counter = 0;                         // the texture picked

    void OnCreate() override;
};

}  // namespace VelmorGameSet
