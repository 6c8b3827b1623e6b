/*
 * Forwards a scene's advert requests to PkgManager, looked up anew on each call, so a scene
 * running without an advert manager skips them silently. The link buttons bypass the manager and
 * open their pages directly.
 */
#include "ads/AdsCall.h"

#include "ads/PkgManager.h"
#include "platform/core/application.h"
#include "platform/store/settings_store.h"
#include "state/MyGlobalValues.h"
#include "state/ProductSettings.h"
#include "state/StoredKeys.h"

namespace VelmorPkg {

using VelmorGameSet::MyGlobalValues;

platform::Ref<AdsCall> AdsCall::Instance;

void AdsCall::OnCreate() {
    Instance = this;
}

void AdsCall::OnEnable() {
    // Goes through the same counted request as the button, so enabling the scene can also bring up
    // the rate canvas or a rewarded video.
    if (PkgManager* ads = PkgManager::Instance.get(); ads && isShowIntr) ads->ShowIntrstitial();
}

void AdsCall::ShowInterstitial() {
    if (PkgManager* ads = PkgManager::Instance.get()) ads->ShowIntrstitial();
}

void AdsCall::HandleRewarded() {
    if (PkgManager* ads = PkgManager::Instance.get()) ads->ShowRewarded();
}

void AdsCall::MoreGames() {
    platform::Application::OpenURL(MyGlobalValues::moregamesLink);
}

void AdsCall::RateUs() {
    platform::Application::OpenURL(VelmorGameSet::StoreLink(platform::Application::identifier()));
}

void AdsCall::PrivacyPolicy() {
    platform::Application::OpenURL(MyGlobalValues::ppLink);
}

void AdsCall::RemoveAds() {
    // Stores the value that the interstitial requests compare against; nothing already on screen
    // is closed.
    platform::SettingsStore::Current().SetInt(VelmorGameSet::Keys::RemoveAds, 1);
}

}  // namespace VelmorPkg
