// The advert-network adapter: SDK set-up, the handlers it subscribes, its retry counters and the
// timed reload after failed loads.
#include <string>
#include <vector>

#include "ads_fixture.h"

namespace adstest {
namespace {

using VelmorPkg::AdNetworkManager;

class Adapter : public AdsTest {
protected:
    std::vector<std::string> events;

    // Records what the SDK reports, subscribed ahead of the adapter.
    void Watch() {
        Net().Interstitials().loaded.Add(
            [this](const std::string& id, const AdInfo&) { events.push_back("loaded " + id); });
        Net().Interstitials().loadFailed.Add(
            [this](const std::string& id, const AdError&) { events.push_back("failed " + id); });
        Net().Interstitials().displayFailed.Add([this](const std::string& id, const AdError&, const AdInfo&) {
            events.push_back("display failed " + id);
        });
    }
    void SetFill(double fill) {
        AdSettings s = Net().settings();
        s.fillRate = fill;
        Net().SetSettings(s);
    }
};

TEST_F(Adapter, CreationGivesTheKeyAndTestDeviceThenInitialisesOnce) {
    LogCapture log;
    AddServices("secret-key", "device-42");
    EXPECT_EQ(AdNetworkManager::Instance.get(), adapter);
    EXPECT_TRUE(Net().hasSdkKey());
    EXPECT_EQ(Net().testDeviceIds(), std::vector<std::string>{"device-42"});
    EXPECT_EQ(Net().initState(), AdNetwork::InitState::Initialising);
    EXPECT_FALSE(log.Contains("secret-key"));

    Seconds(0.3);
    EXPECT_EQ(log.Count("Ads Initlized"), 1u);
    EXPECT_TRUE(AdNetworkManager::initOnce);
    // Six interstitial handlers and eight rewarded ones, one per event, and both first loads.
    auto& i = Net().Interstitials();
    auto& r = Net().Rewarded();
    for (size_t n : {i.loaded.Count(), i.loadFailed.Count(), i.displayed.Count(), i.clicked.Count(),
                     i.hidden.Count(), i.displayFailed.Count()})
        EXPECT_EQ(n, 1u);
    EXPECT_EQ(i.revenuePaid.Count(), 0u);
    for (size_t n :
         {r.loaded.Count(), r.loadFailed.Count(), r.displayed.Count(), r.clicked.Count(),
          r.revenuePaid.Count(), r.hidden.Count(), r.displayFailed.Count(), r.receivedReward.Count()})
        EXPECT_EQ(n, 1u);
    EXPECT_EQ(Net().UnitState(kIntr), AdUnitState::Loading);
    EXPECT_EQ(Net().UnitState(kRew), AdUnitState::Loading);

    // The SDK reporting initialisation again subscribes nothing more.
    Net().Initialise();
    Seconds(0.1);
    EXPECT_EQ(log.Count("Ads Initlized"), 1u);
    EXPECT_EQ(i.loaded.Count(), 1u);
    EXPECT_EQ(r.receivedReward.Count(), 1u);
}

TEST_F(Adapter, ShowRequestsLoadWhenNothingIsReadyAndRemoveAdsStopsOnlyInterstitials) {
    AddServices();
    adapter->ShowInterstitial();  // before the SDK is up: only a load request
    Seconds(1);
    ASSERT_TRUE(UntilBothReady());
    SettingsStore::Current().SetInt(Keys::RemoveAds, 1);
    adapter->ShowInterstitial();
    EXPECT_FALSE(Net().IsShowing());
    adapter->ShowRewarded();
    ASSERT_TRUE(Net().IsShowing());
    EXPECT_EQ(Net().CurrentShow()->format, AdFormat::Rewarded);
}

TEST_F(Adapter, ClosingAnAdvertLoadsTheNextOne) {
    AddServices();
    ASSERT_TRUE(UntilBothReady());
    adapter->ShowInterstitial();
    ASSERT_TRUE(Net().IsShowing());
    Net().Close();
    Frames(1);  // the hidden event
    EXPECT_EQ(Net().UnitState(kIntr), AdUnitState::Loading);
    Seconds(FastNetwork().loadLatency + 0.1);
    EXPECT_TRUE(Net().IsInterstitialReady(kIntr));
}

TEST_F(Adapter, DisplayFailureLoadsAgainAtOnce) {
    AddServices();
    ASSERT_TRUE(UntilBothReady());
    Watch();
    adapter->ShowRewarded();
    adapter->ShowInterstitial();  // another advert is on screen: the SDK cannot display it
    Frames(1);
    ASSERT_EQ(events, std::vector<std::string>{"display failed " + kIntr});
    Frames(1);  // the load the handler asked for: the unit is still loaded, so it says so again
    EXPECT_EQ(events.back(), "loaded " + kIntr);
}

TEST_F(Adapter, RetryCountersAndTimedReloadAfterFailedLoads) {
    SetFill(0);
    AddServices();
    Watch();
    // Init at 0.25 s, first loads fail at 0.75 s; reloads follow 2, 4, 8 ... s after each failure.
    Seconds(0.8);
    EXPECT_EQ(adapter->intrRetryAttempt, 1);
    EXPECT_EQ(adapter->rewardedRetryAttempt, 1);
    EXPECT_TRUE(adapter->reloadPending(AdFormat::Interstitial));
    EXPECT_TRUE(adapter->reloadPending(AdFormat::Rewarded));
    Seconds(1.9);  // 2.7 s: the back-off has not run out, nothing is loading
    EXPECT_EQ(Net().UnitState(kIntr), AdUnitState::Idle);
    Seconds(0.6);  // 3.3 s: reloaded at 2.75 s, failed again at 3.25 s
    EXPECT_EQ(adapter->intrRetryAttempt, 2);
    Seconds(4.5);  // 7.8 s: the third failure
    EXPECT_EQ(adapter->intrRetryAttempt, 3);
    EXPECT_EQ(adapter->rewardedRetryAttempt, 3);

    // The network fills again: with no request, an advert is ready within back-off + latency.
    SetFill(1);
    const double due = AdNetworkManager::RetryDelay(3) + FastNetwork().loadLatency;
    Seconds(due - 0.2);
    EXPECT_FALSE(Net().IsInterstitialReady(kIntr));
    Seconds(0.3);
    EXPECT_TRUE(Net().IsInterstitialReady(kIntr));
    EXPECT_TRUE(Net().IsRewardedAdReady(kRew));
    EXPECT_EQ(adapter->intrRetryAttempt, 0);
    EXPECT_EQ(adapter->rewardedRetryAttempt, 0);
    EXPECT_FALSE(adapter->reloadPending(AdFormat::Interstitial));
}

TEST_F(Adapter, ReloadRunsWhileTheGameIsPaused) {
    SetFill(0);
    AddServices();
    engine->SetTimeScale(0);
    Seconds(0.8);
    ASSERT_EQ(adapter->intrRetryAttempt, 1);
    SetFill(1);
    Seconds(AdNetworkManager::RetryDelay(1) + FastNetwork().loadLatency);
    EXPECT_TRUE(Net().IsInterstitialReady(kIntr));
}

TEST(RetryDelay, DoublesUpToAMinuteAndAHalf) {
    struct Case {
        int failures;
        double seconds;
    } cases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 8}, {6, 64}, {7, 64}, {1000, 64}, {-3, 1}};
    for (const Case& c : cases) EXPECT_EQ(AdNetworkManager::RetryDelay(c.failures), c.seconds) << c.failures;
}

TEST_F(Adapter, RewardWithoutAdvertManagerIsDroppedWithAWarning) {
    auto node = Node::Create("AdapterOnly");
    adapter = node->AddComponent<AdNetworkManager>();
    adapter->intrId = kIntr;
    adapter->rewardedId = kRew;
    engine->activeScene()->AddRoot(std::move(node));
    ASSERT_TRUE(UntilBothReady());
    LogCapture log;
    adapter->ShowRewarded();
    Seconds(FastNetwork().rewardedDuration + 1);
    EXPECT_TRUE(log.Contains("no advert manager"));
    EXPECT_FALSE(log.Contains("Grant Reward"));
}

TEST_F(Adapter, EventsOfOtherUnitsAreIgnored) {
    AddServices();
    ASSERT_TRUE(UntilBothReady());
    Net().LoadInterstitial("someone-else");
    SetFill(0);
    Net().LoadInterstitial("another");
    Seconds(1);
    EXPECT_EQ(adapter->intrRetryAttempt, 0);
    EXPECT_FALSE(adapter->reloadPending(AdFormat::Interstitial));
}

}  // namespace
}  // namespace adstest
