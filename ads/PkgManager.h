// PkgManager: the advert manager every screen asks for adverts. Kept across scene loads, one per run.
//
// Built so far: creation (singleton kept across loads), taking the network adapter on the first
// frame, and the interstitial request. Still to come with the adverts issue: rewarded videos and the
// grant-reward event, the framed interstitial routine, the rate canvas's turn in the interstitial
// cadence (it joins when the rate canvas exists) and the performance set-up operation.
#pragma once

#include "ads/AdNetworkManager.h"
#include "platform/core/component.h"
#include "platform/core/event.h"

namespace VelmorPkg {

class PkgManager : public platform::Behaviour {
public:
    static platform::Ref<PkgManager> Instance;
    // Raised when a rewarded video was watched to the end; each listener grants only its own
    // MyGlobalValues::rewardType.
    static platform::Event<> grantReward;

    bool showLogs = true;
    platform::Ref<AdNetworkManager> adNetworkManager;
    int rateUsCounter = 0;
    int adCounter = 0;

    // Asks for an interstitial; every third request that gets this far shows a rewarded video.
    void ShowIntrstitial();
    // Asks the adapter for a rewarded video (removing adverts does not apply).
    void ShowRewarded();
    // The adapter's callback for a completed video: raises grantReward.
    void GiveReward();

    void OnCreate() override;
    void OnStart() override;
};

}  // namespace VelmorPkg
