// AdNetworkManager: the one class that talks to the advertising SDK. It initialises the SDK, keeps
// one interstitial and one rewarded video loaded, shows them when the advert manager asks, and
// hands a completed rewarded video back to the advert manager. It has no keep-alive of its own:
// it lives on the advert manager's node.
#pragma once

#include <string>

#include "platform/ads/ad_handler_list.h"
#include "platform/ads/ad_types.h"
#include "platform/core/component.h"

namespace VelmorPkg {

class AdNetworkManager : public platform::Behaviour {
public:
    static platform::Ref<AdNetworkManager> Instance;
    // The SDK-initialised handling ran against the live network (handlers are subscribed).
    static bool initOnce;

    std::string sdkKey;
    std::string testDeviceId;
    std::string intrId = "YOUR_AD_UNIT_ID";
    std::string rewardedId = "YOUR_AD_UNIT_ID";
    int intrRetryAttempt = 0;      // consecutive failed interstitial loads
    int rewardedRetryAttempt = 0;  // consecutive failed rewarded loads

    // Shows a loaded interstitial, or starts loading one. Nothing on low-memory devices or once
    // adverts were removed.
    void ShowInterstitial();
    // Shows a loaded rewarded video, or starts loading one. Removing adverts does not apply.
    void ShowRewarded();
    void LoadInterstitial();
    void LoadRewardedAd();
    // Subscribe the handlers of one format (once per network) and start its first load.
    void InitializeInterstitialAds();
    void InitializeRewardedAds();

    // Seconds before reloading after `failures` consecutive failed loads: 2^min(6, failures).
    static double RetryDelay(int failures);
    // Whether a timed reload is waiting for this format.
    bool reloadPending(platform::AdFormat format) const;

    // SDK event handlers.
    void OnSdkInitializedEvent(const platform::AdSdkConfiguration& config);
    void OnInterstitialLoadedEvent(const std::string& unitId, const platform::AdInfo& info);
    void OnInterstitialLoadFailedEvent(const std::string& unitId, const platform::AdError& error);
    void OnInterstitialDisplayedEvent(const std::string& unitId, const platform::AdInfo& info);
    void OnInterstitialAdFailedToDisplayEvent(const std::string& unitId, const platform::AdError& error,
                                              const platform::AdInfo& info);
    void OnInterstitialClickedEvent(const std::string& unitId, const platform::AdInfo& info);
    void OnInterstitialHiddenEvent(const std::string& unitId, const platform::AdInfo& info);
    void OnRewardedAdLoadedEvent(const std::string& unitId, const platform::AdInfo& info);
    void OnRewardedAdLoadFailedEvent(const std::string& unitId, const platform::AdError& error);
    void OnRewardedAdDisplayedEvent(const std::string& unitId, const platform::AdInfo& info);
    void OnRewardedAdFailedToDisplayEvent(const std::string& unitId, const platform::AdError& error,
                                          const platform::AdInfo& info);
    void OnRewardedAdClickedEvent(const std::string& unitId, const platform::AdInfo& info);
    void OnRewardedAdHiddenEvent(const std::string& unitId, const platform::AdInfo& info);
    void OnRewardedAdReceivedRewardEvent(const std::string& unitId, const platform::AdReward& reward,
                                         const platform::AdInfo& info);
    void OnRewardedAdRevenuePaidEvent(const std::string& unitId, const platform::AdInfo& info);

    void OnCreate() override;

private:
    void ScheduleReload(platform::AdFormat format, int failures);
    void CancelReload(platform::AdFormat format);
    platform::Routine ReloadAfter(platform::AdFormat format, double seconds);

    platform::RoutineId intrReload_ = 0;
    platform::RoutineId rewardedReload_ = 0;
};

}  // namespace VelmorPkg
