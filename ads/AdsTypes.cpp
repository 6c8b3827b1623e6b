/*
 * Binds the advert behaviours to the registry by name, so content can refer to their classes,
 * fields and operations through strings. The strings are independent of the C++ identifiers: the
 * compiler checks the member pointers but not the names. When a member is renamed, its string has
 * to stay as it is, odd spellings included, or content that uses the old name no longer matches.
 */
#include "ads/AdsTypes.h"

#include "ads/AdNetworkManager.h"
#include "ads/AdsCall.h"
#include "ads/AdsLoadCanvas.h"
#include "ads/BannerBase.h"
#include "ads/InHouseAds.h"
#include "ads/LogsManager.h"
#include "ads/Menu.h"
#include "ads/MyRateUs.h"
#include "ads/PkgManager.h"
#include "ads/PrivacyPolicy.h"
#include "ads/RateUS.h"
#include "ads/RateusManager.h"
#include "platform/core/registry.h"

namespace VelmorPkg {

void RegisterAdsTypes(platform::Registry& reg) {
    // Only the settings and the show and load calls are registered. The retry counts, the reload
    // ids and the SDK event handlers stay internal to the adapter.
    reg.Type<AdNetworkManager>("VelmorPkg.AdNetworkManager")
        .Field("sdkKey", &AdNetworkManager::sdkKey)
        .Field("testDeviceId", &AdNetworkManager::testDeviceId)
        .Field("intrId", &AdNetworkManager::intrId)
        .Field("rewardedId", &AdNetworkManager::rewardedId)
        .Op("ShowInterstitial", &AdNetworkManager::ShowInterstitial)
        .Op("ShowRewarded", &AdNetworkManager::ShowRewarded)
        .Op("LoadInterstitial", &AdNetworkManager::LoadInterstitial)
        .Op("LoadRewardedAd", &AdNetworkManager::LoadRewardedAd);

    // Both counters are registered, so their starting values matter: an adCounter of 2 makes the
    // first advert request the third one, which is a rewarded video. GiveReward and
    // SetLoadingOverlay are left out, being called from code.
    reg.Type<PkgManager>("VelmorPkg.PkgManager")
        .Field("showLogs", &PkgManager::showLogs)
        .Field("rateUsCounter", &PkgManager::rateUsCounter)
        .Field("adCounter", &PkgManager::adCounter)
        .Op("ShowIntrstitial", &PkgManager::ShowIntrstitial)
        .Op("ShowRewarded", &PkgManager::ShowRewarded)
        .Op("ShowIntrstitialNow", &PkgManager::ShowIntrstitialNow)
        .Op("PerformanceSetup", &PkgManager::PerformanceSetup);

    reg.Type<AdsCall>("VelmorPkg.AdsCall")
        .Field("isShowIntr", &AdsCall::isShowIntr)
        .Op("ShowInterstitial", &AdsCall::ShowInterstitial)
        .Op("HandleRewarded", &AdsCall::HandleRewarded)
        .Op("StartEvent", &AdsCall::StartEvent)
        .Op("WinEvent", &AdsCall::WinEvent)
        .Op("FailEvent", &AdsCall::FailEvent)
        .Op("MoreGames", &AdsCall::MoreGames)
        .Op("RateUs", &AdsCall::RateUs)
        .Op("PrivacyPolicy", &AdsCall::PrivacyPolicy)
        .Op("RemoveAds", &AdsCall::RemoveAds);

    // ShowCanvas and ShowBannerBase take a bool, unlike the other operations of the classes shown
    // here, which take no argument.
    reg.Type<AdsLoadCanvas>("VelmorPkg.AdsLoadCanvas").Op("ShowCanvas", &AdsLoadCanvas::ShowCanvas);
    reg.Type<BannerBase>("VelmorPkg.BannerBase").Op("ShowBannerBase", &BannerBase::ShowBannerBase);
    reg.Type<LogsManager>("VelmorPkg.LogsManager").Field("enableLogs", &LogsManager::enableLogs);

    // An adCounter outside the panel range is tolerated, since SwapRoutine resets it to 0. The
    // order of linkStr matters, because panel names index into it.
    reg.Type<InHouseAds>("VelmorPkg.InHouseAds")
        .Field("linkStr", &InHouseAds::linkStr)
        .Field("isRandom", &InHouseAds::isRandom)
        .Field("adCounter", &InHouseAds::adCounter)
        .Op("OpenLink", &InHouseAds::OpenLink);

    // rewardType is copied into the shared pending reward type just before the menu asks for its
    // video.
    reg.Type<Menu>("VelmorPkg.Menu")
        .Field("rewardType", &Menu::rewardType)
        .Op("ShowIntrstitial", &Menu::ShowIntrstitial)
        .Op("ShowRewarded", &Menu::ShowRewarded);

    reg.Type<PrivacyPolicy>("VelmorPkg.PrivacyPolicy")
        .Field("panelCanvas", &PrivacyPolicy::panelCanvas)
        .Op("Accept", &PrivacyPolicy::Accept)
        .Op("PP", &PrivacyPolicy::PP);

    // This class and the two after it live in the global namespace, hence the leading :: and the
    // registered names without the VelmorPkg prefix.
    reg.Type<::RateusManager>("RateusManager")
        .Op("ShowRateusCanvas", &::RateusManager::ShowRateusCanvas)
        .Op("Rate", &::RateusManager::Rate)
        .Op("ShowInterstitial", &::RateusManager::ShowInterstitial);

    reg.Type<::RateUS>("RateUS")
        .Field("PannelAnimClose", &::RateUS::PannelAnimClose)
        .Field("Close", &::RateUS::Close)
        .Field("Thanks", &::RateUS::Thanks)
        .Field("Star_Glow", &::RateUS::Star_Glow)
        .Field("RateUsButton", &::RateUS::RateUsButton)
        .Field("RateUsPannels", &::RateUS::RateUsPannels)
        .Field("LevelCompletePannel", &::RateUS::LevelCompletePannel)
        .Op("Star1", &::RateUS::Star1)
        .Op("Star2", &::RateUS::Star2)
        .Op("Star3", &::RateUS::Star3)
        .Op("Star4", &::RateUS::Star4)
        .Op("Star5", &::RateUS::Star5)
        .Op("RateUs", &::RateUS::RateUs)
        .Op("Thanks_Close", &::RateUS::Thanks_Close);

    reg.Type<::MyRateUs>("MyRateUs").Op("Yes", &::MyRateUs::Yes);
}

}  // namespace VelmorPkg
