/*
 * Drives the SDK's load, show and reload cycle for both advert formats. OnCreate publishes the
 * live adapter and starts the SDK; its initialised event then subscribes the handlers and requests
 * the first loads. From there the events keep the cycle going: a hidden advert or a failed display
 * requests the next load at once, while a failed load schedules one after a growing delay. Each
 * format has its own failure count and its own reload routine, and a successful load clears both.
 * On low-memory devices the handlers are not subscribed and the load and show calls return at
 * once.
 */
#include "ads/AdNetworkManager.h"

#include <algorithm>

#include "ads/PkgManager.h"
#include "platform/ads/ad_network.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace VelmorPkg {

using platform::AdError;
using platform::AdFormat;
using platform::AdInfo;
using platform::AdNetwork;
using VelmorGameSet::MyGlobalValues;

platform::Ref<AdNetworkManager> AdNetworkManager::Instance;
// Static, so it outlives any one adapter: one created later against a started network finds it
// true and does not subscribe again.
bool AdNetworkManager::initOnce = false;

namespace {

// The SDK keeps its handlers for the whole run; they reach whichever adapter is live, so a
// handler never outlives the object it calls.
template <typename... Args>
auto ToLive(void (AdNetworkManager::*handler)(Args...)) {
    // The live adapter is looked up when the event arrives, not when the handler is added, so a
    // replacement adapter receives events through the old subscriptions. With no live adapter the
    // event is dropped.
    return [handler](Args... args) {
        if (AdNetworkManager* live = AdNetworkManager::Instance.get()) (live->*handler)(args...);
    };
}

}  // namespace

void AdNetworkManager::OnCreate() {
    // A second copy (a start scene entered twice) leaves the live adapter and the SDK alone.
    if (Instance && Instance.get() != this) return;
    Instance = this;
    AdNetwork& sdk = AdNetwork::Instance();
    // A network that was never initialised holds none of our handlers.
    if (sdk.initState() == AdNetwork::InitState::NotStarted) initOnce = false;
    platform::Ref<AdNetworkManager> self(this);
    // Added before Initialise() below, so the completion event cannot arrive before there is a
    // handler for it.
    sdk.Initialised().Add([self](const platform::AdSdkConfiguration& config) {
        if (AdNetworkManager* adapter = self.get()) adapter->OnSdkInitializedEvent(config);
    });
    sdk.SetSdkKey(sdkKey);
    sdk.SetTestDeviceIds({testDeviceId});
    sdk.Initialise();
}

void AdNetworkManager::OnSdkInitializedEvent(const platform::AdSdkConfiguration&) {
    // Without the initOnce check a second initialised event would add each handler again. One
    // failed load would then count as two, and the first retry would wait 4 s instead of 2 s.
    if (MyGlobalValues::isLowRam || initOnce) return;
    platform::Log("Ads Initlized");
    initOnce = true;
    InitializeInterstitialAds();
    InitializeRewardedAds();
}

void AdNetworkManager::InitializeInterstitialAds() {
    platform::AdEvents& events = AdNetwork::Instance().Interstitials();
    events.loaded.Add(ToLive(&AdNetworkManager::OnInterstitialLoadedEvent));
    events.loadFailed.Add(ToLive(&AdNetworkManager::OnInterstitialLoadFailedEvent));
    events.displayed.Add(ToLive(&AdNetworkManager::OnInterstitialDisplayedEvent));
    events.clicked.Add(ToLive(&AdNetworkManager::OnInterstitialClickedEvent));
    events.hidden.Add(ToLive(&AdNetworkManager::OnInterstitialHiddenEvent));
    events.displayFailed.Add(ToLive(&AdNetworkManager::OnInterstitialAdFailedToDisplayEvent));
    // Requested after the handlers are added, so the result of this first load reaches them.
    LoadInterstitial();
}

void AdNetworkManager::InitializeRewardedAds() {
    platform::RewardedAdEvents& events = AdNetwork::Instance().Rewarded();
    events.loaded.Add(ToLive(&AdNetworkManager::OnRewardedAdLoadedEvent));
    events.loadFailed.Add(ToLive(&AdNetworkManager::OnRewardedAdLoadFailedEvent));
    events.displayed.Add(ToLive(&AdNetworkManager::OnRewardedAdDisplayedEvent));
    events.clicked.Add(ToLive(&AdNetworkManager::OnRewardedAdClickedEvent));
    events.revenuePaid.Add(ToLive(&AdNetworkManager::OnRewardedAdRevenuePaidEvent));
    events.hidden.Add(ToLive(&AdNetworkManager::OnRewardedAdHiddenEvent));
    events.displayFailed.Add(ToLive(&AdNetworkManager::OnRewardedAdFailedToDisplayEvent));
    events.receivedReward.Add(ToLive(&AdNetworkManager::OnRewardedAdReceivedRewardEvent));
    LoadRewardedAd();
}

void AdNetworkManager::ShowInterstitial() {
    if (MyGlobalValues::isLowRam) return;
    // Read from the store on each request, so removing adverts takes effect without a restart.
    if (platform::SettingsStore::Current().GetInt(VelmorGameSet::Keys::RemoveAds) == 1) return;
    auto& sdk = AdNetwork::Instance();
    // When nothing is ready this request shows nothing: the load it starts serves a later request,
    // because the loaded handler does not show the advert.
    if (sdk.IsInterstitialReady(intrId))
        sdk.ShowInterstitial(intrId);
    else
        LoadInterstitial();
}

// There is no RemoveAds check here, unlike ShowInterstitial. A request made before a video is
// ready only starts a load and is not remembered.
void AdNetworkManager::ShowRewarded() {
    if (MyGlobalValues::isLowRam) return;
    auto& sdk = AdNetwork::Instance();
    if (sdk.IsRewardedAdReady(rewardedId))
        sdk.ShowRewardedAd(rewardedId);
    else
        LoadRewardedAd();
}

void AdNetworkManager::LoadInterstitial() {
    if (MyGlobalValues::isLowRam) return;
    AdNetwork::Instance().LoadInterstitial(intrId);
}

void AdNetworkManager::LoadRewardedAd() {
    if (MyGlobalValues::isLowRam) return;
    AdNetwork::Instance().LoadRewardedAd(rewardedId);
}

// The first failure gives 1 << 1 = 2 s, the third 8 s, and the sixth and later ones stay at 64 s.
// The lower clamp makes zero or a negative count give 1 s and keeps the shift valid.
double AdNetworkManager::RetryDelay(int failures) {
    const int exponent = std::clamp(failures, 0, 6);
    return static_cast<double>(1 << exponent);
}

bool AdNetworkManager::reloadPending(AdFormat format) const {
    return IsRoutineRunning(format == AdFormat::Interstitial ? intrReload_ : rewardedReload_);
}

void AdNetworkManager::ScheduleReload(AdFormat format, int failures) {
    // One timed reload per format: a newer failure replaces the older wait.
    CancelReload(format);
    // The id is stored so that a later success or failure of the same format can stop this wait.
    const platform::RoutineId id = StartRoutine(ReloadAfter(format, RetryDelay(failures)));
    (format == AdFormat::Interstitial ? intrReload_ : rewardedReload_) = id;
}

// An id of 0 means that no reload is waiting, so calling this with nothing scheduled is harmless.
// ReloadAfter keeps the same convention when its wait ends.
void AdNetworkManager::CancelReload(AdFormat format) {
    platform::RoutineId& id = format == AdFormat::Interstitial ? intrReload_ : rewardedReload_;
    if (id != 0) StopRoutine(id);
    id = 0;
}

platform::Routine AdNetworkManager::ReloadAfter(AdFormat format, double seconds) {
    // Real time: a paused game must not hold the next advert back.
    co_await platform::WaitRealtime(seconds);
    if (format == AdFormat::Interstitial) {
        // Cleared before the load: if the load failed at once, ScheduleReload would otherwise find
        // this routine's own id and stop it while it is still running.
        intrReload_ = 0;
        LoadInterstitial();
    } else {
        rewardedReload_ = 0;
        LoadRewardedAd();
    }
}

// --- interstitial events ---

void AdNetworkManager::OnInterstitialLoadedEvent(const std::string& unitId, const AdInfo&) {
    if (unitId != intrId) return;
    // The count covers consecutive failures, so the next failure after a success starts again at 2
    // s. A reload still waiting is cancelled below because an advert is now loaded.
    intrRetryAttempt = 0;
    CancelReload(AdFormat::Interstitial);
}

void AdNetworkManager::OnInterstitialLoadFailedEvent(const std::string& unitId, const AdError&) {
    if (unitId != intrId) return;
    // Counted before scheduling, so the first failure passes 1 to RetryDelay, not 0.
    ++intrRetryAttempt;
    ScheduleReload(AdFormat::Interstitial, intrRetryAttempt);
}

void AdNetworkManager::OnInterstitialDisplayedEvent(const std::string&, const AdInfo&) {}

void AdNetworkManager::OnInterstitialAdFailedToDisplayEvent(const std::string& unitId, const AdError&,
                                                            const AdInfo&) {
    // An advert that could not be displayed is replaced at once, with no delay and no change to
    // the failure count.
    if (unitId == intrId) LoadInterstitial();
}

void AdNetworkManager::OnInterstitialClickedEvent(const std::string&, const AdInfo&) {}

void AdNetworkManager::OnInterstitialHiddenEvent(const std::string& unitId, const AdInfo&) {
    // The shown advert is used up, so the next one is loaded as soon as it closes, ready for a
    // later request.
    if (unitId == intrId) LoadInterstitial();
}

// --- rewarded events ---

void AdNetworkManager::OnRewardedAdLoadedEvent(const std::string& unitId, const AdInfo&) {
    if (unitId != rewardedId) return;
    rewardedRetryAttempt = 0;
    CancelReload(AdFormat::Rewarded);
}

void AdNetworkManager::OnRewardedAdLoadFailedEvent(const std::string& unitId, const AdError&) {
    if (unitId != rewardedId) return;
    // Kept apart from the interstitial count, so trouble with one format does not lengthen the
    // waits of the other.
    ++rewardedRetryAttempt;
    ScheduleReload(AdFormat::Rewarded, rewardedRetryAttempt);
}

void AdNetworkManager::OnRewardedAdDisplayedEvent(const std::string&, const AdInfo&) {}

void AdNetworkManager::OnRewardedAdFailedToDisplayEvent(const std::string& unitId, const AdError&,
                                                        const AdInfo&) {
    if (unitId == rewardedId) LoadRewardedAd();
}

void AdNetworkManager::OnRewardedAdClickedEvent(const std::string&, const AdInfo&) {}

void AdNetworkManager::OnRewardedAdHiddenEvent(const std::string& unitId, const AdInfo&) {
    // Closing the video only loads the next one; the reward is handled by its own event, whichever
    // of the two arrives first.
    if (unitId == rewardedId) LoadRewardedAd();
}

void AdNetworkManager::OnRewardedAdReceivedRewardEvent(const std::string& unitId, const platform::AdReward&,
                                                       const AdInfo&) {
    if (unitId != rewardedId) return;
    // What is granted depends only on the pending reward type, not on the SDK's amount.
    if (PkgManager* manager = PkgManager::Instance.get())
        manager->GiveReward();
    else
        platform::LogWarning("Ads: a reward arrived with no advert manager; dropped");
}

void AdNetworkManager::OnRewardedAdRevenuePaidEvent(const std::string&, const AdInfo&) {}

}  // namespace VelmorPkg
