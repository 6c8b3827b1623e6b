// The advert manager: the request cadence with the rate canvas, rewarded videos and their grant,
// the framed advert routine and the low-memory path.
#include <string>
#include <vector>

#include "ads/Menu.h"
#include "ads_fixture.h"

namespace adstest {
namespace {

using VelmorPkg::PkgManager;

class Cadence : public AdsTest {
protected:
    // Makes one request with both adverts loaded and reports what it showed: "I" interstitial,
    // "R" rewarded video, "C" the rate canvas, "-" nothing. Everything is put away afterwards.
    std::string Request() {
        EXPECT_TRUE(UntilBothReady());
        ads->ShowIntrstitial();
        std::string what = "-";
        if (auto show = Net().CurrentShow())
            what = show->format == AdFormat::Interstitial ? "I" : "R";
        else if (rateCanvas && rateCanvas->enabled())
            what = "C";
        if (Net().IsShowing()) Net().Close();
        if (rateCanvas) rateCanvas->SetEnabled(false);  // the canvas's own buttons hide it
        return what;
    }
};

TEST_F(Cadence, TwelveRequestsByRateCanvasAndStoredFlags) {
    struct Case {
        const char* name;
        bool rateCanvas;
        int removeAds;
        int isRate;
        const char* want;
        int adCounter;
    } cases[] = {
        {"rate canvas", true, 0, 0, "IIRCIIRCIIRC", 9},
        {"no rate canvas", false, 0, 0, "IIRIIRIIRIIR", 12},
        {"adverts removed", true, 1, 0, "---C---C---C", 0},
        {"adverts removed, no canvas", false, 1, 0, "------------", 0},
        {"already rated", true, 0, 1, "IIRIIRIIRIIR", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.removeAds) SettingsStore::Current().SetInt(Keys::RemoveAds, 1);
        if (c.isRate) SettingsStore::Current().SetInt(Keys::isRate, 1);
        AddServices();
        rateCanvas = nullptr;
        if (c.rateCanvas) AddRateCanvas();
        Frames(1);
        std::string got;
        for (int i = 0; i < 12; ++i) got += Request();
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(ads->adCounter, c.adCounter);
        EXPECT_EQ(ads->rateUsCounter, c.rateCanvas ? 12 : 0);
    }
}

TEST_F(Cadence, WithoutAnAdapterNothingCounts) {
    auto node = Node::Create("Lonely");
    ads = node->AddComponent<PkgManager>();
    engine->activeScene()->AddRoot(std::move(node));
    Frames(2);
    for (int i = 0; i < 4; ++i) ads->ShowIntrstitial();
    ads->ShowRewarded();
    EXPECT_EQ(ads->adCounter, 0);
    EXPECT_FALSE(Net().IsShowing());
}

// Listens like a reward screen: grants only for its own reward type while enabled.
class CoinScreen : public Behaviour {
public:
    int grants = 0;
    int raised = 0;
    void OnEnable() override {
        PkgManager::grantReward.Add(this, [this] {
            ++raised;
            if (MyGlobalValues::rewardType == "dcoins") ++grants;
        });
    }
    void OnDisable() override { PkgManager::grantReward.Remove(this); }
};

class Rewards : public AdsTest {
protected:
    CoinScreen* screen = nullptr;
    void SetUp() override {
        AdsTest::SetUp();
        AddServices();
        screen = engine->CreateNode("Header")->AddComponent<CoinScreen>();
        ASSERT_TRUE(UntilBothReady());
    }
};

TEST_F(Rewards, VideoWatchedToTheEndGrantsOnce) {
    LogCapture log;
    MyGlobalValues::rewardType = "dcoins";
    ads->ShowRewarded();
    ASSERT_TRUE(Net().IsShowing());
    Seconds(FastNetwork().rewardedDuration + 1);
    EXPECT_EQ(screen->grants, 1);
    EXPECT_EQ(log.Count("Grant Reward"), 1u);
    EXPECT_EQ(MyGlobalValues::rewardType, "dcoins");  // nothing clears it after a grant
    // The hidden video reloads by itself.
    EXPECT_TRUE(UntilBothReady(2));
}

TEST_F(Rewards, VideoClosedEarlyGrantsNothing) {
    LogCapture log;
    MyGlobalValues::rewardType = "dcoins";
    ads->ShowRewarded();
    Seconds(1);
    ASSERT_TRUE(Net().Close());
    Seconds(FastNetwork().rewardedDuration);
    EXPECT_EQ(screen->raised, 0);
    EXPECT_FALSE(log.Contains("Grant Reward"));
}

TEST_F(Rewards, ADisabledScreenHearsNothing) {
    MyGlobalValues::rewardType = "dcoins";
    ads->ShowRewarded();
    screen->SetEnabled(false);
    Seconds(FastNetwork().rewardedDuration + 1);
    EXPECT_EQ(screen->raised, 0);
}

TEST_F(Rewards, TheCadencesOwnVideoPaysNothingEvenAfterAScreenSetAReward) {
    LogCapture log;
    MyGlobalValues::rewardType = "dcoins";  // an earlier screen's request
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(UntilBothReady());
        ads->ShowIntrstitial();
        Net().Close();
    }
    ASSERT_TRUE(UntilBothReady());
    ads->ShowIntrstitial();
    auto show = Net().CurrentShow();
    ASSERT_TRUE(show.has_value());
    ASSERT_EQ(show->format, AdFormat::Rewarded);
    Seconds(FastNetwork().rewardedDuration + 1);
    EXPECT_EQ(screen->raised, 1);  // watched to the end: the event fires ...
    EXPECT_EQ(screen->grants, 0);  // ... but no screen's reward type is pending
    EXPECT_EQ(MyGlobalValues::rewardType, "");
}

TEST_F(Rewards, MenuButtonWritesItsOwnRewardTypeFirst) {
    auto* menu = engine->CreateNode("MenuManager")->AddComponent<VelmorPkg::Menu>();
    menu->rewardType = "dcoins";
    MyGlobalValues::rewardType = "BuyCar";
    menu->ShowRewarded();
    EXPECT_EQ(MyGlobalValues::rewardType, "dcoins");
    Seconds(FastNetwork().rewardedDuration + 1);
    EXPECT_EQ(screen->grants, 1);

    menu->ShowIntrstitial();
    EXPECT_EQ(ads->adCounter, 1);
}

TEST_F(AdsTest, LowMemoryDeviceShowsNoAdvertAtAll) {
    MyGlobalValues::isLowRam = true;
    AddServices();
    Frames(2);
    EXPECT_FALSE(PkgManager::Instance);
    for (int i = 0; i < 6; ++i) ads->ShowIntrstitial();
    ads->ShowRewarded();
    ads->ShowIntrstitialNow();
    Seconds(5);
    EXPECT_EQ(ads->adCounter, 0);
    EXPECT_FALSE(Net().IsShowing());
    // The SDK was still set up, but nothing was subscribed or loaded.
    EXPECT_TRUE(Net().IsInitialised());
    EXPECT_EQ(Net().Interstitials().loaded.Count(), 0u);
    EXPECT_EQ(Net().UnitState(kIntr), AdUnitState::Idle);
    EXPECT_EQ(Net().UnitState(kRew), AdUnitState::Idle);
    adapter->ShowInterstitial();
    adapter->ShowRewarded();
    Frames(2);
    EXPECT_EQ(Net().UnitState(kIntr), AdUnitState::Idle);
}

TEST_F(AdsTest, CreationKeepsOneManagerAcrossScenes) {
    Node* first = AddServices();
    Frames(1);
    EXPECT_EQ(PkgManager::Instance.get(), ads);
    EXPECT_EQ(ads->adNetworkManager.get(), adapter);
    EXPECT_EQ(first->scene(), engine->persistentScene());
    EXPECT_EQ(Application::vSyncCount(), 0);
    EXPECT_EQ(Application::targetFrameRate(), 60);
    EXPECT_EQ(Application::sleepTimeout(), -1);

    PkgManager* original = ads;
    Ref<Node> second = AddServices();  // the start scene entered again
    Frames(1);
    EXPECT_FALSE(second);
    EXPECT_EQ(PkgManager::Instance.get(), original);
}

// The framed advert: overlay shown, the advert asked for after 1 s and the overlay hidden 0.5 s
// later, on real time.
TEST_F(AdsTest, FramedAdvertRunsOnRealTimeAroundTheOverlay) {
    std::vector<std::string> overlay;
    PkgManager::SetLoadingOverlay([&](bool show) {
        overlay.push_back(show ? "show" : "hide");
        return true;
    });
    AddServices();
    ASSERT_TRUE(UntilBothReady());
    SettingsStore::Current().SetInt(Keys::RemoveAds, 1);  // not consulted for the rewarded slot
    ads->adCounter = 2;
    MyGlobalValues::rewardType = "allcars";
    engine->SetTimeScale(0);
    ads->ShowIntrstitialNow();
    EXPECT_EQ(overlay, std::vector<std::string>{"show"});
    Seconds(0.9);
    EXPECT_EQ(ads->adCounter, 2);
    Seconds(0.2);
    EXPECT_EQ(ads->adCounter, 3);
    ASSERT_TRUE(Net().IsShowing());
    EXPECT_EQ(Net().CurrentShow()->format, AdFormat::Rewarded);
    EXPECT_EQ(MyGlobalValues::rewardType, "");  // the framed video grants nothing
    EXPECT_EQ(overlay.size(), 1u);
    Seconds(0.5);
    EXPECT_EQ(overlay, (std::vector<std::string>{"show", "hide"}));
}

TEST_F(AdsTest, FramedAdvertWithoutOverlayStillAsks) {
    AddServices();
    ASSERT_TRUE(UntilBothReady());
    ads->ShowIntrstitialNow();
    Seconds(1.1);
    EXPECT_EQ(ads->adCounter, 1);
    EXPECT_TRUE(Net().IsShowing());
}

}  // namespace
}  // namespace adstest
