// InHouseAds: a strip promoting the maker's other games. Its child nodes are the panels, shown one
// at a time for 3 s of real time each, in order or at random; a panel's node name is its index
// in linkStr, the application identifiers its click opens in the store.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"

namespace VelmorPkg {

class InHouseAds : public platform::Behaviour {
public:
    std::vector<std::string> linkStr;
    bool isRandom = false;
    int adCounter = 0;  // the next panel to show in order

    // Button target of every panel: the store page of the clicked panel's game.
    void OpenLink();

    void OnEnable() override;
    void OnDisable() override { StopAllRoutines(); }

private:
    platform::Routine SwapRoutine();
};

}  // namespace VelmorPkg
