#include "ads/AdNetworkManager.h"

#include "platform/ads/ad_network.h"
#include "platform/store/settings_store.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace VelmorPkg {

using VelmorGameSet::MyGlobalValues;

platform::Ref<AdNetworkManager> AdNetworkManager::Instance;

void AdNetworkManager::OnCreate() {
    Instance = this;
}

void AdNetworkManager::ShowInterstitial() {
    if (MyGlobalValues::isLowRam) return;
    if (platform::SettingsStore::Current().GetInt(VelmorGameSet::Keys::RemoveAds) == 1) return;
    auto& sdk = platform::AdNetwork::Instance();
    if (sdk.IsInterstitialReady(intrId))
        sdk.ShowInterstitial(intrId);
    else
        LoadInterstitial();
}

void AdNetworkManager::ShowRewarded() {
    if (MyGlobalValues::isLowRam) return;
    auto& sdk = platform::AdNetwork::Instance();
    if (sdk.IsRewardedAdReady(rewardedId))
        sdk.ShowRewardedAd(rewardedId);
    else
        LoadRewardedAd();
}

void AdNetworkManager::LoadInterstitial() {
    if (MyGlobalValues::isLowRam) return;
    platform::AdNetwork::Instance().LoadInterstitial(intrId);
}

void AdNetworkManager::LoadRewardedAd() {
    if (MyGlobalValues::isLowRam) return;
    platform::AdNetwork::Instance().LoadRewardedAd(rewardedId);
}

}  // namespace VelmorPkg
