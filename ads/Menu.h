// Menu: the advert buttons of the main menu (an interstitial, a rewarded video).
#pragma once

#include <string>

#include "platform/core/component.h"

namespace VelmorPkg {

class Menu : public platform::Behaviour {
public:
    // What the menu's rewarded video grants ("dcoins", "addcoins", ...); written as the pending
    // reward type before asking, so the video never pays whatever an earlier screen left.
    std::string rewardType;

    void ShowIntrstitial();
    void ShowRewarded();
};

}  // namespace VelmorPkg
