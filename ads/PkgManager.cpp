/*
 * Routes each advert request through counters that choose the rate canvas, an interstitial or a
 * rewarded video, then hands it to the adapter. Completed videos come back through GiveReward,
 * which raises grantReward for the listeners.
 */
#include "ads/PkgManager.h"

#include <utility>

#include "ads/RateusManager.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace VelmorPkg {

using VelmorGameSet::MyGlobalValues;

platform::Ref<PkgManager> PkgManager::Instance;
platform::Event<> PkgManager::grantReward;

namespace {
// A function-local static is built on first use, so the overlay can be set at any point of
// start-up.
PkgManager::LoadingOverlayFn& LoadingOverlay() {
    static PkgManager::LoadingOverlayFn fn;
    return fn;
}
bool ShowOverlay(bool show) {
    auto& fn = LoadingOverlay();
    // Calling an empty std::function would throw, so an unconnected overlay yields false and the
    // advert routine carries on without it.
    return fn && fn(show);
}
}  // namespace

void PkgManager::SetLoadingOverlay(LoadingOverlayFn fn) {
    LoadingOverlay() = std::move(fn);
}

void PkgManager::OnCreate() {
    // On a low-memory device the start-up check has already switched this node off.
    if (MyGlobalValues::isLowRam) return;
    if (Instance && Instance.get() != this) {
        platform::Engine::Destroy(node());
        return;
    }
    Instance = this;
    PerformanceSetup();
    if (platform::Engine* engine = platform::Engine::current()) engine->KeepAcrossLoads(node());
    platform::Application::SetLogging(showLogs);
    platform::Application::SetSleepTimeout(-1);
}

void PkgManager::OnStart() {
    if (MyGlobalValues::isLowRam) return;
    // Taken here rather than in OnCreate because the adapter publishes its Instance in its own
    // OnCreate.
    adNetworkManager = AdNetworkManager::Instance;
}

void PkgManager::PerformanceSetup() {
    platform::Application::SetVSyncCount(0);
    platform::Application::SetTargetFrameRate(60);
}

void PkgManager::ShowIntrstitial() {
    if (RateusManager* rate = RateusManager::Instance.get()) {
        ++rateUsCounter;
        // With an unrated game, requests 4, 8 and 12 show the canvas. They return before
        // AdvertStep, so they do not advance adCounter.
        if (rateUsCounter % 4 == 0 &&
            platform::SettingsStore::Current().GetInt(VelmorGameSet::Keys::isRate) != 1) {
            rate->ShowRateusCanvas(true);
            return;
        }
    }
    if (platform::SettingsStore::Current().GetInt(VelmorGameSet::Keys::RemoveAds) == 1) return;
    if (!adNetworkManager) return;
    AdvertStep();
}

void PkgManager::AdvertStep() {
    AdNetworkManager* adapter = adNetworkManager.get();
    if (!adapter) return;
    // Counts requests, not adverts shown: 1 and 2 ask for an interstitial and 3 for a rewarded
    // video, even if nothing is ready.
    ++adCounter;
    if (adCounter % 3 == 0) {
        // No screen asked for this video: whatever reward type the last screen left must not pay.
        MyGlobalValues::rewardType.clear();
        adapter->ShowRewarded();
    } else {
        adapter->ShowInterstitial();
    }
}

void PkgManager::ShowRewarded() {
    if (AdNetworkManager* adapter = adNetworkManager.get()) adapter->ShowRewarded();
}

void PkgManager::ShowIntrstitialNow() {
    StartRoutine(IntrstitialNowRoutine());
}

// The overlay appears at once, the advert is requested after 1 s and the overlay goes 0.5 s later,
// whether or not an advert appeared. Real time keeps this going in a paused game.
platform::Routine PkgManager::IntrstitialNowRoutine() {
    ShowOverlay(true);
    co_await platform::WaitRealtime(1.0);
    AdvertStep();
    co_await platform::WaitRealtime(0.5);
    ShowOverlay(false);
}

void PkgManager::GiveReward() {
    if (grantReward.HasListeners()) grantReward.Raise();
    platform::Log("Grant Reward");
}

}  // namespace VelmorPkg
