// AdNetworkManager: the one class that talks to the advertising SDK. It shows an interstitial or a
// rewarded video when asked and loads the next one when nothing is ready.
//
// Built so far: the show and load requests the advert manager makes. Still to come with the adverts
// issue: the SDK set-up when created (key, test device, initialise) and the SDK event handlers.
#pragma once

#include <string>

#include "platform/core/component.h"

namespace VelmorPkg {

class AdNetworkManager : public platform::Behaviour {
public:
    static platform::Ref<AdNetworkManager> Instance;

    std::string sdkKey;
    std::string testDeviceId;
    std::string intrId = "YOUR_AD_UNIT_ID";
    std::string rewardedId = "YOUR_AD_UNIT_ID";

    // Shows a loaded interstitial, or starts loading one. Nothing on low-memory devices or once
    // adverts were removed.
    void ShowInterstitial();
    // Shows a loaded rewarded video, or starts loading one. Removing adverts does not apply.
    void ShowRewarded();
    void LoadInterstitial();
    void LoadRewardedAd();

    void OnCreate() override;
};

}  // namespace VelmorPkg
