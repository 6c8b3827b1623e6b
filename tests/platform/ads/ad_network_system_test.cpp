/*
 * Runs the shared advert network through the engine's frame loop and checks when its events reach
 * game components. The fixture resets the shared network with known latencies, installs the system
 * into a new engine and gives listeners a journal to write to. The tests then run the engine and
 * read the journal for the presence and order of entries. The network is shared beyond one test,
 * so it is reset again at the end.
 */
#include "platform/ads/ad_network_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ads/ad_network.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace platform {
namespace {

const std::string kRew = "rewarded-unit";

// Listens to rewarded events while enabled, the way game behaviours subscribe.
class AdListener : public Behaviour {
public:
    // Not owned. The callbacks write through it without a null check, so it must be set before the
    // first frame or event; OnEnable does not read it.
    std::vector<std::string>* journal = nullptr;

    void OnEnable() override {
        auto& events = AdNetwork::Instance().Rewarded();
        loadedToken_ = events.loaded.Add(
            [this](const std::string& id, const AdInfo&) { journal->push_back("loaded " + id); });
        rewardToken_ =
            events.receivedReward.Add([this](const std::string& id, const AdReward&, const AdInfo&) {
                journal->push_back("reward " + id);
            });
    }
    // The handlers hold this component's address, so they must leave the shared lists before the
    // component goes away.
    void OnDisable() override {
        auto& events = AdNetwork::Instance().Rewarded();
        events.loaded.Remove(loadedToken_);
        events.receivedReward.Remove(rewardToken_);
    }
    void OnUpdate() override { journal->push_back("update"); }
    void OnLateUpdate() override { journal->push_back("late"); }

private:
    AdHandlerToken loadedToken_ = 0;
    AdHandlerToken rewardToken_ = 0;
};

class AdNetworkSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetLogEcho(false);
        AdSettings s;
        s.initialiseLatency = 0.1;
        s.loadLatency = 0.5;
        s.rewardedDuration = 10;
        AdNetwork::ResetInstance(s);
        AdNetworkSystem::Install(engine);
    }
    void TearDown() override {
        AdNetwork::ResetInstance();
        SetLogEcho(true);
    }

    AdListener* AddListener() {
        Node* node = engine.CreateNode("Ads");
        auto* listener = node->AddComponent<AdListener>();
        listener->journal = &journal;
        return listener;
    }

    Engine engine;
    std::vector<std::string> journal;
};

TEST_F(AdNetworkSystemTest, AdvertsRunOnRealTimeWhileTheGameIsPaused) {
    AddListener();
    AdNetwork& net = AdNetwork::Instance();
    net.Initialise();
    net.LoadRewardedAd(kRew);
    // Game time stands still from here. The load needs 0.5 s and the show 10 s, so runs of 1 s and
    // 10.5 s are enough if the network follows unscaled time.
    engine.SetTimeScale(0);
    engine.RunFor(1);
    ASSERT_TRUE(net.IsRewardedAdReady(kRew));
    net.ShowRewardedAd(kRew);
    engine.RunFor(10.5);
    EXPECT_EQ(engine.time(), 0);
    EXPECT_NEAR(net.now(), engine.unscaledTime(), 1e-3);
    EXPECT_FALSE(net.IsShowing());
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "reward " + kRew), 1);
}

TEST_F(AdNetworkSystemTest, EventsArriveBetweenUpdateAndLateUpdate) {
    AddListener();
    AdNetwork& net = AdNetwork::Instance();
    net.Initialise();
    net.LoadRewardedAd(kRew);
    engine.RunFor(1);
    auto it = std::find(journal.begin(), journal.end(), "loaded " + kRew);
    ASSERT_NE(it, journal.end());
    // Both neighbours must exist before the iterator is moved and dereferenced below.
    ASSERT_NE(it, journal.begin());
    ASSERT_NE(it + 1, journal.end());
    EXPECT_EQ(*(it - 1), "update");
    EXPECT_EQ(*(it + 1), "late");
}

TEST_F(AdNetworkSystemTest, DisabledListenerHearsNothing) {
    AdListener* listener = AddListener();
    AdNetwork& net = AdNetwork::Instance();
    net.Initialise();
    net.LoadRewardedAd(kRew);
    engine.Run(1);
    listener->SetEnabled(false);
    engine.RunFor(1);
    // The load itself succeeded, so the empty count that follows is due to the removed handler and
    // not to a missing event.
    EXPECT_TRUE(net.IsRewardedAdReady(kRew));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "loaded " + kRew), 0);

    Engine::Destroy(listener->node());
    engine.Run(1);
    EXPECT_TRUE(net.Rewarded().loaded.Empty());
}

}  // namespace
}  // namespace platform
