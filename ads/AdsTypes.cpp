#include "ads/AdsTypes.h"

#include "ads/AdNetworkManager.h"
#include "ads/PkgManager.h"
#include "platform/core/registry.h"

namespace VelmorPkg {

void RegisterAdsTypes(platform::Registry& reg) {
    reg.Type<AdNetworkManager>("VelmorPkg.AdNetworkManager")
        .Field("sdkKey", &AdNetworkManager::sdkKey)
        .Field("testDeviceId", &AdNetworkManager::testDeviceId)
        .Field("intrId", &AdNetworkManager::intrId)
        .Field("rewardedId", &AdNetworkManager::rewardedId)
        .Op("ShowInterstitial", &AdNetworkManager::ShowInterstitial)
        .Op("ShowRewarded", &AdNetworkManager::ShowRewarded);
    reg.Type<PkgManager>("VelmorPkg.PkgManager")
        .Field("showLogs", &PkgManager::showLogs)
        .Op("ShowIntrstitial", &PkgManager::ShowIntrstitial);
}

}  // namespace VelmorPkg
