// AdsCall: a scene's link to the advert manager: buttons for adverts, the store and policy links,
// and an optional interstitial whenever the scene (this behaviour) is enabled.
#pragma once

#include "platform/core/component.h"

namespace VelmorPkg {

class AdsCall : public platform::Behaviour {
public:
    static platform::Ref<AdsCall> Instance;  // the latest created one

    bool isShowIntr = false;

    void ShowInterstitial();
    // A rewarded video for whatever reward type the screen already wrote.
    void HandleRewarded();
    // Level start, win and fail hooks: nothing to do.
    void StartEvent() {}
    void WinEvent() {}
    void FailEvent() {}
    void MoreGames();
    void RateUs();
    void PrivacyPolicy();
    void RemoveAds();

    void OnCreate() override;
    void OnEnable() override;
};

}  // namespace VelmorPkg
