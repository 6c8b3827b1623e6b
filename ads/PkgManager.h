// PkgManager: the advert manager every screen asks for adverts. Kept across scene loads, one per
// run. It decides request by request between an interstitial, a rewarded video in its place and
// the rate canvas, and turns a completed rewarded video into the grant-reward event.
#pragma once

#include <functional>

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

    // Shows (true) or hides (false) the game's loading overlay; false when there is none. The
    // overlay belongs to the menus, which sit above this folder, so the app connects it.
    using LoadingOverlayFn = std::function<bool(bool show)>;
    static void SetLoadingOverlay(LoadingOverlayFn fn);

    bool showLogs = true;
    platform::Ref<AdNetworkManager> adNetworkManager;
    int rateUsCounter = 0;  // requests counted while a rate canvas exists
    int adCounter = 0;      // requests that reached the advert stage

    // The interstitial request: every fourth one (while a rate canvas exists and the game was not
    // rated) shows the rate canvas; of those reaching the advert stage every third is a rewarded
    // video, which grants nothing.
    void ShowIntrstitial();
    // Asks the adapter for a rewarded video for the reward type a screen wrote (removing adverts
    // does not apply).
    void ShowRewarded();
    // Starts the routine that frames one advert with the loading overlay.
    void ShowIntrstitialNow();
    // The adapter's callback for a completed video: raises grantReward.
    void GiveReward();
    void PerformanceSetup();

    void OnCreate() override;
    void OnStart() override;

private:
    // The advert stage shared by both requests.
    void AdvertStep();
    platform::Routine IntrstitialNowRoutine();
};

}  // namespace VelmorPkg
