/*
 * Drives a simulated advert network by hand and checks its event order, timing, errors, unit
 * states and resets. The tests move its clock with Tick, mostly in fixed frames through Run, so no
 * real time passes. Loading, showing and closing change state or queue work, and the resulting
 * events reach the handlers in a later Tick. A Recorder subscribes to the events and keeps names,
 * times and payloads, which the tests compare with expected lists. It has to be attached before
 * the start-up if the test wants to see the initialised event.
 */
#include "platform/ads/ad_network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/log.h"

namespace platform {
namespace {

// An event can come up to one frame after the moment it fell due, so the timing checks use this
// step as their tolerance.
constexpr double kFrame = 1.0 / 60.0;
const std::string kIntr = "intr-unit";
const std::string kRew = "rewarded-unit";

// Subscribes to every event of a network and writes them down as "<format>.<event> <unit>".
struct Recorder {
    std::vector<std::string> events;
    // Note adds one entry here for each entry in events, and TimeOf relies on equal indexes. A
    // test that clears events alone must not call TimeOf afterwards.
    std::vector<double> times;
    std::vector<AdError> errors;
    std::vector<AdInfo> infos;
    std::vector<AdReward> rewards;
    AdNetwork* net;

    // The handlers capture this, so the recorder must not be moved or copied from its place, and
    // must still exist whenever the network delivers an event.
    explicit Recorder(AdNetwork& n) : net(&n) {
        n.Initialised().Add([this](const AdSdkConfiguration&) { Note("initialised", ""); });
        Watch("i", n.Interstitials());
        Watch("r", n.Rewarded());
        // Subscribed apart from Watch, because Watch handles what both formats share and the
        // reward belongs to rewarded adverts. The info is stored too, so a reward takes its own
        // place in infos between revenue and hidden.
        n.Rewarded().receivedReward.Add([this](const std::string& id, const AdReward& r, const AdInfo& info) {
            rewards.push_back(r);
            infos.push_back(info);
            Note("r.reward", id);
        });
    }
    // The handlers copy the prefix. Capturing it by reference would leave them with a temporary
    // string that ends when the call to Watch returns.
    void Watch(const std::string& p, AdEvents& e) {
        e.loaded.Add([this, p](const std::string& id, const AdInfo& i) { Info(p + ".loaded", id, i); });
        e.loadFailed.Add([this, p](const std::string& id, const AdError& err) {
            errors.push_back(err);
            Note(p + ".loadFailed", id);
        });
        e.displayed.Add([this, p](const std::string& id, const AdInfo& i) { Info(p + ".displayed", id, i); });
        e.displayFailed.Add([this, p](const std::string& id, const AdError& err, const AdInfo& i) {
            errors.push_back(err);
            Info(p + ".displayFailed", id, i);
        });
        e.clicked.Add([this, p](const std::string& id, const AdInfo& i) { Info(p + ".clicked", id, i); });
        e.hidden.Add([this, p](const std::string& id, const AdInfo& i) { Info(p + ".hidden", id, i); });
        e.revenuePaid.Add([this, p](const std::string& id, const AdInfo& i) { Info(p + ".revenue", id, i); });
    }
    void Info(const std::string& what, const std::string& id, const AdInfo& i) {
        infos.push_back(i);
        Note(what, id);
    }
    void Note(const std::string& what, const std::string& id) {
        // An empty id leaves out the separating space, so a failed load of the empty unit is
        // recorded as "i.loadFailed" or "r.loadFailed".
        events.push_back(id.empty() ? what : what + " " + id);
        times.push_back(net->now());
    }
    // Gives the time of the first match, or -1 if there is none. The clock starts at 0, so -1
    // cannot be mistaken for a real time.
    double TimeOf(const std::string& event) const {
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i] == event) return times[i];
        return -1;
    }
};

class AdNetworkTest : public ::testing::Test {
protected:
    void SetUp() override { SetLogEcho(false); }
    void TearDown() override { SetLogEcho(true); }

    // Fixed frames until `seconds` have passed.
    static void Run(AdNetwork& net, double seconds) {
        // Rounds up to whole frames. The small subtraction keeps a quotient that lands just above
        // a whole number from costing an extra frame: 0.45 s is meant to be 27 frames, not 28.
        const int frames = static_cast<int>(std::ceil(seconds / kFrame - 1e-9));
        for (int i = 0; i < frames; ++i) net.Tick(kFrame);
    }
    // The one second of frames has to cover the initialise latency in the settings. A recorder
    // attached earlier has noted "initialised" by the time this returns, which is why several
    // tests clear its events next.
    static void StartUp(AdNetwork& net) {
        net.SetSdkKey("key");
        net.Initialise();
        Run(net, 1);
    }
};

// --- event order -----------------------------------------------------------------------------

struct OrderCase {
    const char* name;
    AdFormat format;
    // With true the advert hides itself when its time is up; with false it stays on screen until
    // Close is called.
    bool autoClose;
    double clickAt;  // seconds into the show, < 0 for none
    double closeAt;  // seconds into the show, < 0 for none
    std::vector<std::string> expected;
};

TEST_F(AdNetworkTest, EventOrderForLoadShowWatchAndClose) {
    // The rewarded cases turn on whether the close comes before or after the 15 s duration.
    // Closing at 20 s gives the reward first and hidden later, while closing at 5 or 14 s gives
    // hidden without a reward. The 14 s case also shows that autoClose does not prevent an earlier
    // Close.
    const std::vector<OrderCase> cases = {
        {"interstitial finishes by itself",
         AdFormat::Interstitial,
         true,
         -1,
         -1,
         {"i.loaded U", "i.displayed U", "i.revenue U", "i.hidden U"}},
        {"interstitial closed by the player",
         AdFormat::Interstitial,
         false,
         1,
         2,
         {"i.loaded U", "i.displayed U", "i.revenue U", "i.clicked U", "i.hidden U"}},
        {"interstitial waits for the player",
         AdFormat::Interstitial,
         false,
         -1,
         -1,
         {"i.loaded U", "i.displayed U", "i.revenue U"}},
        {"rewarded watched to the end headless",
         AdFormat::Rewarded,
         true,
         -1,
         -1,
         {"r.loaded U", "r.displayed U", "r.revenue U", "r.reward U", "r.hidden U"}},
        {"rewarded watched to the end then closed",
         AdFormat::Rewarded,
         false,
         3,
         20,
         {"r.loaded U", "r.displayed U", "r.revenue U", "r.clicked U", "r.reward U", "r.hidden U"}},
        {"rewarded left open after the end",
         AdFormat::Rewarded,
         false,
         -1,
         -1,
         {"r.loaded U", "r.displayed U", "r.revenue U", "r.reward U"}},
        {"rewarded closed early",
         AdFormat::Rewarded,
         false,
         -1,
         5,
         {"r.loaded U", "r.displayed U", "r.revenue U", "r.hidden U"}},
        {"rewarded closed early headless",
         AdFormat::Rewarded,
         true,
         -1,
         14,
         {"r.loaded U", "r.displayed U", "r.revenue U", "r.hidden U"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdSettings s;
        s.autoClose = c.autoClose;
        s.interstitialDuration = 5;
        s.rewardedDuration = 15;
        AdNetwork net(s);
        Recorder rec(net);
        StartUp(net);
        rec.events.clear();

        const bool rewarded = c.format == AdFormat::Rewarded;
        rewarded ? net.LoadRewardedAd("U") : net.LoadInterstitial("U");
        Run(net, 1);
        ASSERT_TRUE(rewarded ? net.IsRewardedAdReady("U") : net.IsInterstitialReady("U"));
        rewarded ? net.ShowRewardedAd("U") : net.ShowInterstitial("U");
        // Readiness ends inside the show call itself, before any further Tick.
        ASSERT_FALSE(rewarded ? net.IsRewardedAdReady("U") : net.IsInterstitialReady("U"));
        double t = 0;
        // Covers 30 s, which is past the 15 s duration and the latest close at 20 s, so an
        // unexpected late event would also be recorded.
        for (int frame = 0; frame < 60 * 30; ++frame, t += kFrame) {
            // The window of half a frame on either side picks a single frame despite rounding in
            // the summed time. For clickAt = 1 that is frame 60; frames 59 and 61 are a whole step
            // away. An exact comparison could miss it.
            if (c.clickAt >= 0 && std::abs(t - c.clickAt) < kFrame / 2) {
                EXPECT_TRUE(net.Click());
            }
            if (c.closeAt >= 0 && std::abs(t - c.closeAt) < kFrame / 2) {
                EXPECT_TRUE(net.Close());
            }
            net.Tick(kFrame);
        }
        EXPECT_EQ(rec.events, c.expected);
        // An advert stays open when neither autoClose nor a scripted Close ends it, as in the two
        // cases that wait for the player.
        const bool stillOpen = !c.autoClose && c.closeAt < 0;
        EXPECT_EQ(net.IsShowing(), stillOpen);
        EXPECT_EQ(net.UnitState("U"), stillOpen ? AdUnitState::Showing : AdUnitState::Idle);
    }
}

TEST_F(AdNetworkTest, RewardArrivesWhenTheCountdownEnds) {
    AdSettings s;
    s.rewardedDuration = 10;
    s.autoClose = false;
    AdNetwork net(s);
    Recorder rec(net);
    StartUp(net);
    net.LoadRewardedAd(kRew);
    Run(net, 1);
    const double shownAt = net.now();
    net.ShowRewardedAd(kRew);
    // These 594 frames stop 0.1 s short of the 10 s countdown, and the next 12 go past it, so the
    // reward must fall in the second run.
    Run(net, 9.9);
    EXPECT_EQ(rec.TimeOf("r.reward " + kRew), -1);
    Run(net, 0.2);
    EXPECT_NEAR(rec.TimeOf("r.reward " + kRew) - shownAt, 10, kFrame + 1e-9);
    EXPECT_TRUE(net.IsShowing());  // the window leaves closing to the player
}

TEST_F(AdNetworkTest, DisplayFailedIsNotFollowedByHidden) {
    AdNetwork net;
    Recorder rec(net);
    StartUp(net);
    rec.events.clear();
    net.ShowInterstitial(kIntr);  // nothing loaded
    net.ShowRewardedAd(kRew);
    // Long enough for a wrongly scheduled hidden event to turn up in the list.
    Run(net, 30);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"i.displayFailed " + kIntr, "r.displayFailed " + kRew}));
    ASSERT_EQ(rec.errors.size(), 2u);
    EXPECT_EQ(rec.errors[0].code, AdErrorCode::NotReady);
    EXPECT_FALSE(net.IsShowing());
}

// --- timing and delivery ---------------------------------------------------------------------

TEST_F(AdNetworkTest, InitialisedOnceAfterTheLatency) {
    AdSettings s;
    s.initialiseLatency = 0.5;
    AdNetwork net(s);
    Recorder rec(net);
    bool testMode = false;
    net.Initialised().Add([&](const AdSdkConfiguration& c) { testMode = c.testMode; });
    // Registering a device id before Initialise is what makes the configuration payload report
    // testMode.
    net.SetTestDeviceIds({"device-1"});
    net.Initialise();
    net.Initialise();  // while initialising: still one event
    EXPECT_EQ(net.initState(), AdNetwork::InitState::Initialising);
    // Ends after 27 frames, just before the 0.5 s latency is over, so nothing may have been
    // delivered yet.
    Run(net, 0.45);
    EXPECT_TRUE(rec.events.empty());
    Run(net, 2);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"initialised"}));
    EXPECT_TRUE(net.IsInitialised());
    EXPECT_TRUE(testMode);
    EXPECT_NEAR(rec.times[0], 0.5, kFrame + 1e-9);

    net.Initialise();  // once up, asking again reports again
    EXPECT_EQ(rec.events.size(), 1u);
    // A step of zero delivers the queued report without moving the clock. Until then the count
    // stays at 1.
    net.Tick(0);
    EXPECT_EQ(rec.events.size(), 2u);
}

TEST_F(AdNetworkTest, LoadLatencyCountsFromTheRequestAndWaitsForInitialisation) {
    AdSettings s;
    s.initialiseLatency = 2;
    s.loadLatency = 0.5;
    AdNetwork net(s);
    Recorder rec(net);
    net.Initialise();
    net.LoadInterstitial(kIntr);  // asked while the network is still coming up
    Run(net, 3);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"initialised", "i.loaded " + kIntr}));
    // The load was asked for at 0 and would be due at 0.5, but initialisation ends at 2. It
    // arrives at 2 and not at 2.5, so its latency runs alongside the initialisation and is not
    // added to it.
    EXPECT_NEAR(rec.TimeOf("i.loaded " + kIntr), 2, kFrame + 1e-9);

    Run(net, 0.3);
    const double askedAt = net.now();
    net.LoadRewardedAd(kRew);
    EXPECT_EQ(net.UnitState(kRew), AdUnitState::Loading);
    // Stops at 0.45 s of the 0.5 s latency; the 0.1 s after it crosses the limit.
    Run(net, 0.45);
    EXPECT_FALSE(net.IsRewardedAdReady(kRew));
    Run(net, 0.1);
    EXPECT_TRUE(net.IsRewardedAdReady(kRew));
    EXPECT_NEAR(rec.TimeOf("r.loaded " + kRew) - askedAt, 0.5, kFrame + 1e-9);
}

TEST_F(AdNetworkTest, OneLongStepKeepsTheOrderOfWhatFellDue) {
    AdSettings s;
    s.initialiseLatency = 1;
    s.loadLatency = 0.5;
    AdNetwork net(s);
    Recorder rec(net);
    net.Initialise();
    net.LoadRewardedAd("b");
    net.LoadInterstitial("a");
    net.LoadRewardedAd("c");
    net.Tick(0.2);
    net.LoadInterstitial("d");  // due 0.2 s later than the others
    // This one step passes the loads due at 0.5 s and 0.7 s and the initialisation at 1 s. Loads
    // wait for initialisation, so that is reported first. The three with equal due times keep the
    // order of their requests, b, a, c, even across formats, and d comes after them.
    net.Tick(10);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"initialised", "r.loaded b", "i.loaded a", "r.loaded c",
                                                    "i.loaded d"}));
}

TEST_F(AdNetworkTest, EventsNeverArriveFromInsideTheOperation) {
    AdSettings s;
    s.loadLatency = 0;
    s.initialiseLatency = 0;
    AdNetwork net(s);
    Recorder rec(net);
    net.Initialise();
    EXPECT_TRUE(rec.events.empty());
    net.Tick(0);
    net.LoadInterstitial(kIntr);
    net.ShowRewardedAd(kRew);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"initialised"}));
    // With a latency of 0 the load is already due, but it is not among the queued events; the next
    // Tick completes it. That Tick therefore brings two events, the display failure and the load,
    // for a total of 3.
    EXPECT_EQ(net.pendingEventCount(), 1u);  // the display failure
    net.Tick(0);
    EXPECT_EQ(rec.events.size(), 3u);
}

TEST_F(AdNetworkTest, EventsCausedByAHandlerGoOutOnTheNextTick) {
    AdNetwork net;
    Recorder rec(net);
    StartUp(net);
    // Like a game that retries a failed show at once: must not spin inside one tick.
    int failures = 0;
    // Each failure makes the handler ask for another show, which fails again. The new failure
    // waits for the next Tick, so the counter rises by one per Tick instead of looping within one.
    const AdHandlerToken retry =
        net.Interstitials().displayFailed.Add([&](const std::string& id, const AdError&, const AdInfo&) {
            ++failures;
            net.ShowInterstitial(id);
        });
    net.ShowInterstitial(kIntr);
    net.Tick(kFrame);
    EXPECT_EQ(failures, 1);
    net.Tick(kFrame);
    EXPECT_EQ(failures, 2);
    // The second retry has already queued a further failure, which the recorder still receives
    // later. The checks below therefore count "r.displayed" instead of comparing the whole list.
    net.Interstitials().displayFailed.Remove(retry);

    net.LoadRewardedAd(kRew);
    net.Rewarded().loaded.Add([&](const std::string& id, const AdInfo&) { net.ShowRewardedAd(id); });
    rec.events.clear();
    while (!net.IsShowing() && net.now() < 5) net.Tick(kFrame);
    ASSERT_TRUE(net.IsShowing());
    // The show began inside the Tick that delivered "loaded", so IsShowing is already true while
    // the displayed event it caused is still queued.
    EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "r.displayed " + kRew), 0);
    net.Tick(kFrame);
    EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "r.displayed " + kRew), 1);
}

TEST_F(AdNetworkTest, TickFromAHandlerAndBadStepsAreRefused) {
    AdNetwork net;
    StartUp(net);
    const double before = net.now();
    LogCapture log;
    // A refused step leaves the clock where it was and logs a line containing "refused", one for
    // each of the three values.
    net.Tick(-1);
    net.Tick(std::numeric_limits<double>::quiet_NaN());
    net.Tick(std::numeric_limits<double>::infinity());
    EXPECT_EQ(net.now(), before);
    EXPECT_EQ(log.Count("refused"), 3u);

    // Loading an empty unit id is a simple way to get a loadFailed event. Its handler asks for 100
    // s from inside the delivery, and the clock must still end up just one frame further on.
    net.Interstitials().loadFailed.Add([&](const std::string&, const AdError&) { net.Tick(100); });
    net.LoadInterstitial("");
    net.Tick(kFrame);
    EXPECT_NEAR(net.now(), before + kFrame, 1e-12);
}

// --- loading ---------------------------------------------------------------------------------

TEST_F(AdNetworkTest, UnitStatesThroughOneShow) {
    AdSettings s;
    s.autoClose = false;
    AdNetwork net(s);
    StartUp(net);
    EXPECT_EQ(net.UnitState(kRew), AdUnitState::Idle);
    net.LoadRewardedAd(kRew);
    EXPECT_EQ(net.UnitState(kRew), AdUnitState::Loading);
    Run(net, 1);
    EXPECT_EQ(net.UnitState(kRew), AdUnitState::Ready);
    EXPECT_FALSE(net.IsInterstitialReady(kRew));  // readiness is per format
    net.ShowRewardedAd(kRew);
    EXPECT_EQ(net.UnitState(kRew), AdUnitState::Showing);
    // The state changes within the call, so no Tick is needed before the unit reads Idle.
    net.Close();
    EXPECT_EQ(net.UnitState(kRew), AdUnitState::Idle);
    EXPECT_FALSE(net.IsRewardedAdReady(kRew));  // a shown advert is used up
}

struct LoadErrorCase {
    const char* name;
    // False skips the start-up, so the load meets a network that was not initialised.
    bool initialise;
    AdFormat format;
    std::string unit;
    AdErrorCode expected;
};

TEST_F(AdNetworkTest, LoadErrorsArriveAsLoadFailed) {
    const std::vector<LoadErrorCase> cases = {
        {"before initialise", false, AdFormat::Interstitial, kIntr, AdErrorCode::NotInitialised},
        {"empty unit id", true, AdFormat::Rewarded, "", AdErrorCode::InvalidUnit},
        {"unit of the other format", true, AdFormat::Rewarded, kIntr, AdErrorCode::FormatMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdNetwork net;
        Recorder rec(net);
        if (c.initialise) StartUp(net);
        // Ties the unit to the interstitial format, which the mismatch case needs when it loads
        // the same id as rewarded. Whatever this load reports is cleared before the load under
        // test, including its failure in the case without start-up.
        net.LoadInterstitial(kIntr);
        Run(net, 1);
        rec.events.clear();
        rec.errors.clear();
        // Created after the preparing load so that the single expected line can come from the
        // tested load alone.
        LogCapture log;
        c.format == AdFormat::Rewarded ? net.LoadRewardedAd(c.unit) : net.LoadInterstitial(c.unit);
        Run(net, 1);
        const std::string prefix = c.format == AdFormat::Rewarded ? "r" : "i";
        EXPECT_EQ(rec.events, (std::vector<std::string>{c.unit.empty() ? prefix + ".loadFailed"
                                                                       : prefix + ".loadFailed " + c.unit}));
        ASSERT_EQ(rec.errors.size(), 1u);
        EXPECT_EQ(rec.errors[0].code, c.expected);
        EXPECT_FALSE(rec.errors[0].message.empty());
        EXPECT_EQ(log.Count("load"), 1u);
    }
}

TEST_F(AdNetworkTest, RepeatedLoadsOfOneUnit) {
    AdSettings s;
    s.autoClose = false;
    AdNetwork net(s);
    Recorder rec(net);
    StartUp(net);
    rec.events.clear();
    net.LoadInterstitial(kIntr);
    net.LoadInterstitial(kIntr);  // answered by the load in flight
    Run(net, 1);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"i.loaded " + kIntr}));

    net.LoadInterstitial(kIntr);  // already loaded: confirmed again
    net.Tick(kFrame);
    EXPECT_EQ(rec.events.size(), 2u);
    EXPECT_EQ(rec.events.back(), "i.loaded " + kIntr);

    net.ShowInterstitial(kIntr);
    net.LoadInterstitial(kIntr);  // during its own show: starts when it closes
    Run(net, 3);
    EXPECT_EQ(net.UnitState(kIntr), AdUnitState::Showing);
    net.Close();
    // The request made during the show was kept, so closing takes the unit straight to Loading and
    // not to Idle.
    EXPECT_EQ(net.UnitState(kIntr), AdUnitState::Loading);
    Run(net, 1);
    EXPECT_TRUE(net.IsInterstitialReady(kIntr));
    EXPECT_EQ(rec.events.back(), "i.loaded " + kIntr);
}

TEST_F(AdNetworkTest, FillRateDecidesLoadsFromItsOwnSeed) {
    // Makes 200 loads and notes for each whether it was filled. The 0.2 s step is longer than the
    // 0.1 s latency, so each load is settled before its result is read.
    auto outcomes = [](double fillRate, uint64_t seed) {
        AdSettings s;
        s.fillRate = fillRate;
        s.fillSeed = seed;
        s.loadLatency = 0.1;
        AdNetwork net(s);
        net.Initialise();
        net.Tick(1);
        std::vector<bool> filled;
        for (int i = 0; i < 200; ++i) {
            net.LoadInterstitial(kIntr);
            net.Tick(0.2);
            filled.push_back(net.IsInterstitialReady(kIntr));
            // A filled advert is used up at once. If it stayed ready, the next load would merely
            // confirm it instead of deciding a new fill.
            if (filled.back()) {
                net.ShowInterstitial(kIntr);
                net.Close();
            }
        }
        return filled;
    };
    auto count = [](const std::vector<bool>& v) { return std::count(v.begin(), v.end(), true); };
    EXPECT_EQ(count(outcomes(1.0, 7)), 200);
    EXPECT_EQ(count(outcomes(0.0, 7)), 0);
    const auto half = outcomes(0.5, 7);
    // Of 200 loads at a rate of 0.5 about 100 should fill, with a standard deviation near 7. The
    // limits of 70 and 130 are more than four deviations away, and the fixed seed makes the result
    // repeatable.
    EXPECT_GT(count(half), 70);
    EXPECT_LT(count(half), 130);
    EXPECT_EQ(half, outcomes(0.5, 7));  // same seed, same fills
    EXPECT_NE(half, outcomes(0.5, 8));
}

TEST_F(AdNetworkTest, NoFillReportsLoadFailedAndLeavesTheUnitIdle) {
    AdSettings s;
    // A rate of 0 makes the failure certain, whatever the seed.
    s.fillRate = 0;
    AdNetwork net(s);
    Recorder rec(net);
    StartUp(net);
    net.LoadRewardedAd(kRew);
    Run(net, 1);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"initialised", "r.loadFailed " + kRew}));
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_EQ(rec.errors[0].code, AdErrorCode::NoFill);
    EXPECT_EQ(net.UnitState(kRew), AdUnitState::Idle);
}

// --- showing ---------------------------------------------------------------------------------

TEST_F(AdNetworkTest, OneAdvertOnScreenAtATime) {
    AdSettings s;
    s.autoClose = false;
    AdNetwork net(s);
    Recorder rec(net);
    StartUp(net);
    net.LoadInterstitial(kIntr);
    net.LoadRewardedAd(kRew);
    Run(net, 1);
    net.ShowInterstitial(kIntr);
    net.ShowRewardedAd(kRew);
    net.ShowInterstitial("other-format-check");
    // Drops nothing from the refused shows above: their failures are still queued and arrive with
    // the next Tick.
    rec.errors.clear();
    net.Tick(kFrame);
    ASSERT_EQ(rec.errors.size(), 2u);
    EXPECT_EQ(rec.errors[0].code, AdErrorCode::AlreadyShowing);
    EXPECT_TRUE(net.IsRewardedAdReady(kRew));  // still waiting for its turn
    ASSERT_TRUE(net.CurrentShow().has_value());
    EXPECT_EQ(net.CurrentShow()->unitId, kIntr);

    net.Close();
    // The screen is free again, so the refusal must come from the format and not from another
    // show. It also leaves the rewarded advert ready, since a refused show does not use it up.
    net.ShowInterstitial(kRew);  // a rewarded unit shown as an interstitial
    net.Tick(kFrame);
    EXPECT_EQ(rec.errors.back().code, AdErrorCode::FormatMismatch);
    EXPECT_TRUE(net.IsRewardedAdReady(kRew));
}

TEST_F(AdNetworkTest, CurrentShowDrivesTheOverlay) {
    AdSettings s;
    s.autoClose = false;
    s.rewardedDuration = 3;
    AdNetwork net(s);
    StartUp(net);
    EXPECT_FALSE(net.CurrentShow().has_value());
    net.LoadRewardedAd(kRew);
    net.LoadInterstitial(kIntr);
    Run(net, 1);

    net.ShowRewardedAd(kRew, "Shop", "player-data");
    auto show = net.CurrentShow();
    ASSERT_TRUE(show.has_value());
    EXPECT_EQ(show->format, AdFormat::Rewarded);
    EXPECT_DOUBLE_EQ(show->secondsLeft, 3);
    EXPECT_FALSE(show->closeButtonVisible);
    Run(net, 1);
    show = net.CurrentShow();
    EXPECT_NEAR(show->secondsLeft, 2, 1e-9);
    EXPECT_FALSE(show->watchedToEnd);
    Run(net, 2.5);
    show = net.CurrentShow();
    // By now 3.5 s of a 3 s countdown have passed. The remaining time stops at 0 instead of going
    // to -0.5, and the close button of a rewarded advert appears with the end of the countdown.
    EXPECT_EQ(show->secondsLeft, 0);
    EXPECT_TRUE(show->watchedToEnd);
    EXPECT_TRUE(show->closeButtonVisible);
    net.Close();
    EXPECT_FALSE(net.CurrentShow().has_value());

    net.ShowInterstitial(kIntr);
    EXPECT_TRUE(net.CurrentShow()->closeButtonVisible);  // closable at once
    EXPECT_EQ(net.CurrentShow()->format, AdFormat::Interstitial);
}

TEST_F(AdNetworkTest, PayloadsCarryRevenueRewardAndPlacement) {
    AdSettings s;
    s.rewardedRevenue = 0.25;
    s.rewardLabel = "gems";
    s.rewardAmount = 3;
    s.rewardedDuration = 1;
    AdNetwork net(s);
    Recorder rec(net);
    StartUp(net);
    net.LoadRewardedAd(kRew);
    Run(net, 1);
    // Removes the info from the load so that index 0 belongs to the displayed event.
    rec.infos.clear();
    net.ShowRewardedAd(kRew, "Garage", "extra");
    Run(net, 2);
    ASSERT_EQ(rec.events.back(), "r.hidden " + kRew);
    ASSERT_EQ(rec.rewards.size(), 1u);
    EXPECT_EQ(rec.rewards[0].label, "gems");
    EXPECT_EQ(rec.rewards[0].amount, 3);
    ASSERT_EQ(rec.infos.size(), 4u);  // displayed, revenue, reward, hidden
    // The displayed payload carries no revenue yet; the configured 0.25 comes with the revenue
    // event after it.
    EXPECT_EQ(rec.infos[0].revenue, 0);
    EXPECT_DOUBLE_EQ(rec.infos[1].revenue, 0.25);
    for (const auto& info : rec.infos) {
        EXPECT_EQ(info.unitId, kRew);
        EXPECT_EQ(info.format, AdFormat::Rewarded);
        EXPECT_EQ(info.placement, "Garage");
        EXPECT_EQ(info.customData, "extra");
    }
}

TEST_F(AdNetworkTest, CloseAndClickWithNothingOnScreen) {
    AdNetwork net;
    Recorder rec(net);
    StartUp(net);
    LogCapture log;
    EXPECT_FALSE(net.Close());
    EXPECT_FALSE(net.Click());
    // Delivers anything the two refused calls might have queued, so the unchanged list shows that
    // they cause a warning each but no event.
    net.Tick(kFrame);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"initialised"}));
    EXPECT_EQ(log.Count("Warning: Ads:"), 2u);
}

// --- settings, key, reset --------------------------------------------------------------------

TEST_F(AdNetworkTest, OutOfRangeSettingsAreReplaced) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void(AdSettings&)> set;
        // Reads back the field that set has spoiled. It returns double so that the reward amount
        // can share one table with the other settings.
        std::function<double(const AdSettings&)> get;
        double expected;
    };
    // Supplies the expected values for latencies and durations, which fall back to their defaults.
    // The fill rate is limited to the range 0 to 1 instead, so 3 becomes 1 and -0.5 becomes 0,
    // while NaN becomes 1. A negative reward amount becomes 0.
    const AdSettings d;
    const std::vector<Case> cases = {
        {"negative load latency", [](AdSettings& s) { s.loadLatency = -1; },
         [](const AdSettings& s) { return s.loadLatency; }, d.loadLatency},
        {"NaN init latency", [&](AdSettings& s) { s.initialiseLatency = nan; },
         [](const AdSettings& s) { return s.initialiseLatency; }, d.initialiseLatency},
        {"infinite duration", [](AdSettings& s) { s.rewardedDuration = INFINITY; },
         [](const AdSettings& s) { return s.rewardedDuration; }, d.rewardedDuration},
        {"fill above 1", [](AdSettings& s) { s.fillRate = 3; },
         [](const AdSettings& s) { return s.fillRate; }, 1},
        {"fill below 0", [](AdSettings& s) { s.fillRate = -0.5; },
         [](const AdSettings& s) { return s.fillRate; }, 0},
        {"NaN fill", [&](AdSettings& s) { s.fillRate = nan; }, [](const AdSettings& s) { return s.fillRate; },
         1},
        {"negative reward", [](AdSettings& s) { s.rewardAmount = -5; },
         [](const AdSettings& s) { return double(s.rewardAmount); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdSettings s;
        c.set(s);
        LogCapture log;
        AdNetwork net;
        net.SetSettings(s);
        EXPECT_EQ(c.get(net.settings()), c.expected);
        // Each case spoils one field, so a second warning would mean that a valid setting was
        // rejected too.
        EXPECT_EQ(log.Count("Warning: Ads: setting"), 1u);
    }
}

TEST_F(AdNetworkTest, SdkKeyNeverReachesTheLog) {
    AdNetwork net;
    LogCapture log;
    net.SetSdkKey("s3cr3t-account-key");
    net.Initialise();
    net.Tick(1);
    EXPECT_TRUE(net.hasSdkKey());
    // Without this check an empty log would pass the next one and prove nothing.
    EXPECT_FALSE(log.lines().empty());
    EXPECT_EQ(log.Count("s3cr3t"), 0u);
}

TEST_F(AdNetworkTest, ResetFromAHandlerDropsTheRestOfTheDelivery) {
    AdNetwork net;
    Recorder rec(net);
    StartUp(net);
    net.LoadInterstitial("a");
    net.LoadInterstitial("b");
    int after = 0;
    // Both loads fall due in the same Tick. The recorder was added first and notes "a", then this
    // handler resets the network, which drops the handler added below and the event for "b".
    net.Interstitials().loaded.Add([&](const std::string& id, const AdInfo&) {
        if (id == "a") net.Reset();
    });
    net.Interstitials().loaded.Add([&](const std::string&, const AdInfo&) { ++after; });
    Run(net, 1);
    EXPECT_EQ(after, 0);  // the reset removed it before its turn
    EXPECT_EQ(rec.events.back(), "i.loaded a");
    EXPECT_EQ(net.UnitState("b"), AdUnitState::Idle);
    EXPECT_FALSE(net.IsInitialised());
    net.Tick(1);  // still usable
}

TEST_F(AdNetworkTest, TheSharedInstanceResets) {
    AdSettings s;
    s.loadLatency = 2;
    AdNetwork::ResetInstance(s);
    AdNetwork& net = AdNetwork::Instance();
    EXPECT_EQ(&net, &AdNetwork::Instance());
    int loaded = 0;
    net.Interstitials().loaded.Add([&](const std::string&, const AdInfo&) { ++loaded; });
    net.Initialise();
    net.LoadInterstitial(kIntr);
    // Has to cover both the default initialise latency and the 2 s load latency set above.
    net.Tick(3);
    EXPECT_EQ(loaded, 1);

    // The reference taken earlier is still used below, so the reset has to renew the same object
    // in place. Called without settings, it also brings back the defaults, sets the clock to 0 and
    // drops the handlers, which keeps this test's state from reaching later ones.
    AdNetwork::ResetInstance();
    EXPECT_EQ(net.settings().loadLatency, AdSettings{}.loadLatency);
    EXPECT_EQ(net.now(), 0);
    EXPECT_FALSE(net.IsInterstitialReady(kIntr));
    EXPECT_TRUE(net.Interstitials().loaded.Empty());
    EXPECT_EQ(net.initState(), AdNetwork::InitState::NotStarted);
}

}  // namespace
}  // namespace platform
