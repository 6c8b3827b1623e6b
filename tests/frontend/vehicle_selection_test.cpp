// The vehicle screens of the newer menus: the browser (arrows with their delay, statistics bars,
// unlocking by rewarded video, Play), the stand-alone statistics panel and the one-tap layout.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "ads/AdNetworkManager.h"
#include "ads/PkgManager.h"
#include "frontend/MyHeaderManager.h"
#include "frontend/MyLoading.h"
#include "frontend/VehicleStatsPanel.h"
#include "frontend/VehicleSelection.h"
#include "frontend/VehicleSelectionManager.h"
#include "frontend_fixture.h"
#include "platform/ads/ad_network.h"
#include "platform/ads/ad_network_system.h"
#include "platform/core/random.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"
#include "state/StoredKeys.h"

namespace frontendtest {
namespace {

using VelmorPkg::AdNetworkManager;
using VelmorPkg::PkgManager;

// Builds the vehicle screens from code and drives them by frames of game time: the browser with
// its arrows, bars, video unlocks and Play, then the statistics panel and the one-tap picker. Each
// fixture registers a scene recipe, and loading that scene runs it and fills in the raw pointers
// the tests read, so settings that shape the screen must be made before the load. Vehicle locks,
// the selected vehicle and coins go through the shared settings store, while the reward type and
// current selection are globals. Tests therefore check both what is shown and what is stored.
SettingsStore& Store() {
    return SettingsStore::Current();
}
// Returns the stored lock value, where 1 means open. Tests that must tell an unwritten key from a
// stored value ask HasKey instead.
int Lock(int i) {
    return Store().GetInt(Keys::VehicleLockStatus(i));
}

// The browser as content builds it: n display models (only the first shown), the arrows, the
// play and unlock buttons and a row of bars with their labels.
struct Browser {
    VehicleSelectionManager* m = nullptr;
    Node* vehicles = nullptr;
    Button* left = nullptr;
    Button* right = nullptr;
    Node* play = nullptr;
    Node* price = nullptr;
    UiText* priceText = nullptr;
    std::vector<UiImage*> bars;
    std::vector<UiText*> labels;

    // Finds the one active display model by scanning all the children: -1 means none is active,
    // and a second active one turns the result into -2 for the rest of the scan. Comparing with an
    // index thus also proves that the other models are hidden.
    int Shown() const {
        int shown = -1;
        for (int i = 0; i < vehicles->childCount(); ++i)
            if (vehicles->GetChild(i)->activeSelf()) shown = shown == -1 ? i : -2;
        return shown;  // -2: more than one
    }
};

// Adds the root to roots, which owns it, and returns plain pointers into it. They stay valid when
// the vector grows, because only the unique_ptrs move and not the nodes, but they must not be used
// once the scene is destroyed.
Browser AddBrowser(std::vector<std::unique_ptr<Node>>& roots, int vehicleCount, int barCount = 3) {
    Browser b;
    roots.push_back(Node::Create("VehicleSelectionRoot"));
    Node* root = roots.back().get();
    b.vehicles = root->CreateChild("vehicles");
    for (int i = 0; i < vehicleCount; ++i)
        b.vehicles->CreateChild("Car" + std::to_string(i))->SetActive(i == 0);
    Node* canvas = root->CreateChild("Canvas");
    canvas->AddComponent<Canvas>();
    b.left = canvas->CreateChild("LeftBtn")->AddComponent<Button>();
    // The starting state suits vehicle 0: no left arrow, Play visible and the video button hidden.
    b.left->interactable = false;
    b.right = canvas->CreateChild("RightBtn")->AddComponent<Button>();
    b.play = canvas->CreateChild("PlayBtn");
    b.price = canvas->CreateChild("WatchVideoBtn");
    b.price->SetActive(false);
    b.priceText = b.price->CreateChild("Label")->AddComponent<UiText>();
    // A placeholder the browser would overwrite, so a test can tell whether the screen has been
    // redrawn.
    b.priceText->text = "?";
    b.m = root->AddComponent<VehicleSelectionManager>();
    b.m->vehicles = b.vehicles;
    b.m->leftBtn = b.left;
    b.m->rightBtn = b.right;
    b.m->playBtnObj = b.play;
    b.m->vechiclePriceBtnObj = b.price;
    b.m->vehiclePriceText = b.priceText;
    // Bars and labels are paired by index, so bar k and label k must be pushed in the same pass.
    for (int k = 0; k < barCount; ++k) {
        b.bars.push_back(canvas->CreateChild("Bar" + std::to_string(k))->AddComponent<UiImage>());
        b.bars.back()->fillAmount = 0;
        b.labels.push_back(canvas->CreateChild("Value" + std::to_string(k))->AddComponent<UiText>());
        b.m->valuesFiller.push_back(b.bars.back());
        b.m->valuesText.push_back(b.labels.back());
    }
    return b;
}

// A kept overlay: the loading screen or the wallet header, each a hidden canvas.
template <typename T>
T* AddKept(std::vector<std::unique_ptr<Node>>& roots, const std::string& name, Canvas** canvas = nullptr) {
    roots.push_back(Node::Create(name));
    Canvas* c = roots.back()->AddComponent<Canvas>();
    // Starts hidden, so an enabled canvas later shows that some screen turned it on.
    c->SetEnabled(false);
    if (canvas) *canvas = c;
    return roots.back()->AddComponent<T>();
}

// Holds the recipe for the browser screen. The recipe reads vehicleCount, tune and extra when the
// scene loads, so a test sets them before Open; changing them afterwards has no effect on the
// screen already built.
class VehicleBrowserTest : public FrontendTest {
protected:
    Browser b;
    int vehicleCount = 5;
    std::function<void(std::vector<std::unique_ptr<Node>>&)> extra;  // more roots in the screen
    std::function<void(VehicleSelectionManager&)> tune;              // content field values

    void SetUp() override {
        FrontendTest::SetUp();
        Plain("MapSelection");
        recipes["VehicleSelection"] = [this](std::vector<std::unique_ptr<Node>>& roots) {
            b = AddBrowser(roots, vehicleCount);
            // Runs after AddBrowser has filled in the fields, so a test's values replace the
            // defaults.
            if (tune) tune(*b.m);
            if (extra) extra(roots);
        };
    }
    void Open() {
        ASSERT_TRUE(engine->LoadScene("VehicleSelection"));
        Frames(1);
    }
    // Turns seconds into the nearest whole number of frames; game time moves only in frame steps,
    // so the wait can differ from the request by up to half a frame.
    void Advance(double seconds) { Frames(static_cast<int>(std::lround(seconds / kFrame))); }
    // Past the arrows' delay since the last accepted press.
    void Shift(bool isLeft) {
        // 0.7 s is longer than the 0.6 s delay, so the press that follows is accepted whenever the
        // previous one was made.
        Advance(0.7);
        b.m->VehicleShift(isLeft);
    }
};

TEST_F(VehicleBrowserTest, FreshInstallOpensVehicleZeroAndLocksTheRestBehindAVideo) {
    Open();
    EXPECT_EQ(Lock(0), 1);
    EXPECT_FALSE(Store().HasKey(Keys::VehicleLockStatus(1)));
    // Until the first press the screen is as the content left it.
    EXPECT_EQ(b.Shown(), 0);
    EXPECT_TRUE(b.play->activeSelf());
    EXPECT_FALSE(b.price->activeSelf());
    EXPECT_EQ(b.priceText->text, "?");

    Shift(false);
    EXPECT_EQ(b.m->vehicleCounter, 1);
    EXPECT_EQ(b.Shown(), 1);
    EXPECT_FALSE(b.play->activeSelf());
    EXPECT_TRUE(b.price->activeSelf());
    EXPECT_EQ(b.priceText->text, "Watch Video");
    EXPECT_TRUE(b.left->interactable);
    EXPECT_TRUE(b.right->interactable);

    Shift(true);
    EXPECT_EQ(b.Shown(), 0);
    EXPECT_TRUE(b.play->activeSelf());
    EXPECT_FALSE(b.price->activeSelf());
    EXPECT_FALSE(b.left->interactable);
}

TEST_F(VehicleBrowserTest, VehicleZeroStaysOpenWhateverIndexTheContentStartsOn) {
    // Only the starting index changes. The lock that gets opened must still be that of vehicle 0,
    // and vehicle 3 must not have a key written for it.
    tune = [](VehicleSelectionManager& m) { m.vehicleCounter = 3; };
    Open();
    EXPECT_EQ(Lock(0), 1);
    EXPECT_FALSE(Store().HasKey(Keys::VehicleLockStatus(3)));
}

struct PressCase {
    const char* name;
    double firstAt;  // game time of the first press
    double gap;      // seconds between the two presses
    int moved;       // vehicles moved by both
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const PressCase& c, std::ostream* os) {
    *os << c.name;
}

class VehicleBrowserPresses : public VehicleBrowserTest, public ::testing::WithParamInterface<PressCase> {};

// An arrow press counts only once delayTime (0.6 s of game time) has passed since the last one
// that counted; the run's start counts as a press at time 0.
TEST_P(VehicleBrowserPresses, ArrowsWaitOutTheDelay) {
    const PressCase& c = GetParam();
    Open();
    // Opening the screen has already used some game time, so it is subtracted to make firstAt
    // count from the start of the run.
    Advance(c.firstAt - engine->time());
    b.m->VehicleShift(false);
    Advance(c.gap);
    b.m->VehicleShift(false);
    EXPECT_EQ(b.m->vehicleCounter, c.moved);
    EXPECT_EQ(b.Shown(), c.moved);
}

// In the last case the press at 0.5 s is refused and the one at 0.7 s is accepted, which gives one
// move. A refused press must not restart the delay, or the second would come only 0.2 s after it
// and nothing would move. The case names become test names, so they must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Table, VehicleBrowserPresses,
                         ::testing::Values(PressCase{"TwoPressesPointFourApartMoveOne", 1.0, 0.4, 1},
                                           PressCase{"TwoPressesPointSevenApartMoveTwo", 1.0, 0.7, 2},
                                           PressCase{"JustUnderTheDelayIsTooSoon", 1.0, 0.59, 1},
                                           PressCase{"TooSoonAfterTheStartThenOne", 0.5, 0.2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VehicleBrowserTest, ArrowsStopAtBothEndsAndTheLastVehicleStillRedraws) {
    vehicleCount = 3;
    Open();
    Shift(true);  // left on the first: stays
    EXPECT_EQ(b.m->vehicleCounter, 0);
    EXPECT_FALSE(b.left->interactable);
    Shift(false);
    Shift(false);
    EXPECT_EQ(b.m->vehicleCounter, 2);
    EXPECT_FALSE(b.right->interactable);
    EXPECT_TRUE(b.left->interactable);
    // Blanked so that the text checked below can only come from a new draw, even though the index
    // cannot move any further.
    for (UiText* label : b.labels) label->text = "";
    Shift(false);
    EXPECT_EQ(b.m->vehicleCounter, 2);
    EXPECT_EQ(b.Shown(), 2);
    for (UiText* label : b.labels) EXPECT_EQ(label->text, "75%");  // 3 of 4
}

TEST_F(VehicleBrowserTest, AStartIndexOutsideTheRosterStepsBackIntoIt) {
    // Index 9 lies well past the five vehicles. A press to the right has to bring it to the last
    // one, 4, and not on to 10.
    tune = [](VehicleSelectionManager& m) { m.vehicleCounter = 9; };
    Open();
    Shift(false);
    EXPECT_EQ(b.m->vehicleCounter, vehicleCount - 1);
    EXPECT_EQ(b.Shown(), vehicleCount - 1);
}

// With 8 vehicles: the last reads 8/9 on every bar; the first 1/14 to 1/10.
TEST_F(VehicleBrowserTest, BarsReadTheVehicleIndexOverTheDrawnDivisor) {
    vehicleCount = 8;
    Open();
    // A fixed seed makes the divisors drawn below the same on every run, so finding all four
    // labels does not depend on luck.
    Random::Seed(3);
    // The last vehicle ignores the drawn divisor and uses the count plus one: 8/9 is 0.888, and
    // the label rounds down to 88%.
    b.m->SetValues(7);
    for (UiText* label : b.labels) EXPECT_EQ(label->text, "88%");
    std::vector<std::string> seen;
    for (int round = 0; round < 60; ++round) {
        b.m->SetValues(0);
        for (UiText* label : b.labels) {
            const std::string& t = label->text;
            EXPECT_TRUE(t == "7%" || t == "8%" || t == "9%" || t == "10%") << t;
            if (std::find(seen.begin(), seen.end(), t) == seen.end()) seen.push_back(t);
        }
    }
    EXPECT_EQ(seen.size(), 4u);  // 1/14 and 1/13 read 7%, 1/12 8%, 1/11 9%, 1/10 10%
}

// The value is (counter + 1) / divisor, except for the last vehicle, which uses count + 1 as its
// divisor; a single vehicle is also the last, hence 1/2. Labels round down rather than towards
// zero, so -1/12, about -8.3%, reads -9%. Nothing is clamped at 100%: 13/10 reads 130%. 7/10 has
// no exact binary form, yet it must read 70% and not 69%.
TEST(StatBarsValues, FormulaAndLabels) {
    struct {
        int counter, count, divisor;
        const char* label;
    } cases[] = {
        {7, 8, 10, "88%"},    {0, 8, 14, "7%"},  {0, 8, 13, "7%"},       {0, 8, 12, "8%"},
        {0, 8, 11, "9%"},     {0, 8, 10, "10%"}, {-1, 8, 12, "0%"},      {-2, 8, 12, "-9%"},
        {12, 14, 10, "130%"}, {0, 1, 12, "50%"}, {99, 200, 10, "1000%"}, {6, 10, 10, "70%"},
    };
    for (auto& c : cases)
        EXPECT_EQ(StatBars::Label(StatBars::Value(c.counter, c.count, c.divisor)), c.label)
            << c.counter << " of " << c.count << " over " << c.divisor;
    // An index stepped to the end of the int range still reads as a (large) percentage.
    const std::string far = StatBars::Label(StatBars::Value(std::numeric_limits<int>::max(), 5, 10));
    EXPECT_EQ(far.substr(0, 4), "2147");
    EXPECT_EQ(far.back(), '%');
}

TEST_F(VehicleBrowserTest, BarsFillOverAThirdOfASecondFromWhereTheyAre) {
    Open();
    Shift(false);  // vehicle 1: 2/14 .. 2/10
    // The fill takes 0.3 s in all, so this is its midpoint; having started from 0, a linear fill
    // stands at half its final value here.
    Advance(0.15);
    const float half = b.bars[0]->fillAmount;
    Advance(0.15);
    const float end = b.bars[0]->fillAmount;
    EXPECT_GE(end, 2.0f / 14 - 1e-6f);
    EXPECT_LE(end, 2.0f / 10 + 1e-6f);
    EXPECT_NEAR(half, end / 2, 0.02f);  // linear
    // Well past the end of the fill, the bar must hold its value.
    Advance(0.2);
    EXPECT_FLOAT_EQ(b.bars[0]->fillAmount, end);

    // A press while the bars move starts them from where they are, and the old fill stops.
    Advance(0.6);
    b.m->VehicleShift(false);  // vehicle 2
    Advance(0.1);
    // Moves the last press far into the past, so the next one is accepted only 0.1 s after the
    // previous one, while the bars are still moving.
    b.m->lastPressTime = -10;
    b.m->VehicleShift(false);  // vehicle 3 after a third of the way
    const float from = b.bars[0]->fillAmount;
    // Exactly one tween on the bar means the second press ended the first fill; two would both
    // write fillAmount and pull it towards different targets.
    EXPECT_EQ(Tweens::CountOn(b.bars[0]->node()), 1);
    Advance(0.4);
    const float last = b.bars[0]->fillAmount;
    EXPECT_GE(last, 4.0f / 14 - 1e-6f);
    EXPECT_LE(last, 4.0f / 10 + 1e-6f);
    // The bar was already rising when the second press came: vehicle 1 ends at 2/10 at most, while
    // vehicle 2 aims for at least 3/14, about 0.214. A restart from zero would fail here.
    EXPECT_GT(from, end);
    Advance(0.5);
    EXPECT_FLOAT_EQ(b.bars[0]->fillAmount, last);
}

// Replaces the fixture's recipe with one that leaves three bars but a single label. The mismatch
// may be logged once, however often the values are set, and must not stop the bars without labels
// from filling. Vehicle 4 is the last of five, so the value is 5/6, which reads 83%.
TEST_F(VehicleBrowserTest, FewerLabelsThanBarsWarnOnceAndFillTheBars) {
    recipes["VehicleSelection"] = [this](std::vector<std::unique_ptr<Node>>& roots) {
        b = AddBrowser(roots, vehicleCount);
        b.m->valuesText.resize(1);
    };
    Open();
    LogCapture log;
    b.m->SetValues(4);
    b.m->SetValues(4);
    EXPECT_EQ(log.Count("3 bars but only 1 labels"), 1u);
    EXPECT_EQ(b.labels[0]->text, "83%");
    Advance(0.4);
    for (UiImage* bar : b.bars) EXPECT_NEAR(bar->fillAmount, 5.0f / 6, 1e-5f);
}

// ------------------------------------------------------------------ unlocking by video

class VehicleUnlockTest : public VehicleBrowserTest {
protected:
    Canvas* headerCanvas = nullptr;
    UiText* coins = nullptr;
    int grantsSeen = 0;

    // Adds a simulated advert network to the browser screen: loads take 0.5 s and a rewarded video
    // runs for 15 s of game time. The network is reset with these settings before it is
    // initialised, and the header and advert managers join the screen through extra.
    void SetUp() override {
        VehicleBrowserTest::SetUp();
        AdSettings s;
        s.loadLatency = 0.5;
        s.rewardedDuration = 15;
        AdNetwork::ResetInstance(s);
        AdNetworkSystem::Install(*engine);
        extra = [this](std::vector<std::unique_ptr<Node>>& roots) {
            roots.push_back(Node::Create("Ads"));
            roots.back()->AddComponent<AdNetworkManager>()->rewardedId = "R";
            roots.back()->AddComponent<PkgManager>();
            auto* header = AddKept<MyHeaderManager>(roots, "Header", &headerCanvas);
            // AddKept has just pushed the header node, so roots.back() is the header here and the
            // coin label becomes its child.
            coins = roots.back()->CreateChild("Coins")->AddComponent<UiText>();
            header->totalCoinsText = coins;
        };
        // What the advert adapter does with a video watched to the end.
        AdNetwork::Instance().Rewarded().receivedReward.Add(
            [this](const std::string&, const AdReward&, const AdInfo&) {
                ++grantsSeen;
                // The instance is checked because the network can outlive the screen that holds
                // the manager.
                if (PkgManager::Instance) PkgManager::Instance->GiveReward();
            });
        AdNetwork::Instance().SetSdkKey("key");
        AdNetwork::Instance().Initialise();
    }
    // The engine goes first, taking the screen's components and the installed advert system with
    // it, and only then is the network they use reset.
    void TearDown() override {
        engine.reset();
        AdNetwork::ResetInstance();
        FrontendTest::TearDown();
    }
    // A rewarded video ready to show.
    void LoadVideo() {
        AdNetwork::Instance().LoadRewardedAd("R");
        // Twice the load latency, so the video is ready by the time it is checked.
        Advance(1.0);
        ASSERT_TRUE(AdNetwork::Instance().IsRewardedAdReady("R"));
    }
};

TEST_F(VehicleUnlockTest, VideoWatchedToTheEndUnlocksTheShownVehicleAndShowsPlay) {
    Open();
    EXPECT_TRUE(headerCanvas->enabled());  // the screen brings the header back
    Shift(false);
    LoadVideo();
    // Written straight to the store, so the header's label does not follow by itself; it can show
    // 70 later only if the reward makes it read the store again.
    Store().SetInt(Keys::TotalCoins, 70);
    b.m->BuyVehicle();
    EXPECT_EQ(MyGlobalValues::rewardType, "BuyCar");
    EXPECT_TRUE(AdNetwork::Instance().IsShowing());
    Advance(10);
    EXPECT_EQ(Lock(1), 0);  // nothing before the end
    EXPECT_TRUE(b.price->activeSelf());
    // Brings the total to 16 s, just past the 15 s video.
    Advance(6);
    EXPECT_EQ(grantsSeen, 1);
    EXPECT_EQ(Lock(1), 1);
    EXPECT_TRUE(b.play->activeSelf());
    EXPECT_FALSE(b.price->activeSelf());
    EXPECT_EQ(coins->text, "70");  // the header was refreshed
    EXPECT_FALSE(Store().HasKey(Keys::VehicleLockStatus(2)));
}

TEST_F(VehicleUnlockTest, VideoClosedEarlyGrantsNothing) {
    Open();
    Shift(false);
    LoadVideo();
    b.m->BuyVehicle();
    Advance(5);
    ASSERT_TRUE(AdNetwork::Instance().Close());
    // Runs past the full length of the video, so a reward that still arrived after the early close
    // would be caught.
    Advance(20);
    EXPECT_EQ(grantsSeen, 0);
    EXPECT_EQ(Lock(1), 0);
    EXPECT_TRUE(b.price->activeSelf());
    EXPECT_FALSE(b.play->activeSelf());
}

// The reward applies to the vehicle on display when it is paid, not the one shown when the button
// was pressed. The arrows keep working during the video, so the unlock moves from vehicle 1 to
// vehicle 2.
TEST_F(VehicleUnlockTest, TheVehicleShownWhenTheVideoEndsIsTheOneUnlocked) {
    Open();
    Shift(false);
    LoadVideo();
    b.m->BuyVehicle();
    Advance(2);
    b.m->VehicleShift(false);  // on to vehicle 2 while the video plays
    Advance(15);
    EXPECT_EQ(Lock(1), 0);
    EXPECT_EQ(Lock(2), 1);
}

TEST_F(VehicleUnlockTest, OtherRewardTypesAndAClosedScreenLeaveTheLocksAlone) {
    Open();
    Shift(false);
    MyGlobalValues::rewardType = "dcoins";
    PkgManager::grantReward.Raise();
    EXPECT_EQ(Lock(1), 0);

    MyGlobalValues::rewardType = "BuyCar";
    // A disabled browser must not react to the event, even with the right reward type; enabling it
    // again makes it listen once more, and the same raise then opens vehicle 1.
    b.m->SetEnabled(false);
    PkgManager::grantReward.Raise();
    EXPECT_EQ(Lock(1), 0);
    b.m->SetEnabled(true);
    PkgManager::grantReward.Raise();
    EXPECT_EQ(Lock(1), 1);
}

// This fixture adds no advert manager, so the button has nothing to ask. The long wait rules out
// an unlock that comes later.
TEST_F(VehicleBrowserTest, WithoutAnAdvertManagerTheUnlockButtonDoesNothing) {
    Open();
    Shift(false);
    b.m->BuyVehicle();
    Advance(20);
    EXPECT_EQ(Lock(1), 0);
    EXPECT_TRUE(b.price->activeSelf());
}

TEST_F(VehicleBrowserTest, AllVehiclesRewardOpensEveryVehicleIncludingUnvisitedOnes) {
    Open();
    Shift(false);
    b.m->OnAllVehiclesUnlock();
    EXPECT_TRUE(b.play->activeSelf());
    EXPECT_FALSE(b.price->activeSelf());
    for (int i = 0; i < vehicleCount; ++i) EXPECT_EQ(Lock(i), 1) << i;
    // Vehicles 2 and up were not visited before the reward; stepping through them checks that each
    // redraw follows the new lock state too.
    for (int i = 2; i < vehicleCount; ++i) {
        Shift(false);
        EXPECT_TRUE(b.play->activeSelf()) << i;
    }
}

// The all-vehicles reward can be paid on another screen; the browser honours it when it opens.
TEST_F(VehicleBrowserTest, AllVehiclesPaidElsewhereOpensThemWhenTheScreenOpens) {
    Store().SetInt(Keys::AllCars, 1);
    Open();
    for (int i = 0; i < vehicleCount; ++i) EXPECT_EQ(Lock(i), 1) << i;
    // The key just past the roster must stay unwritten, which catches a loop that runs one vehicle
    // too far.
    EXPECT_FALSE(Store().HasKey(Keys::VehicleLockStatus(vehicleCount)));
}

// ------------------------------------------------------------------ Play

TEST_F(VehicleBrowserTest, PlayTakesAnOpenVehicleOnToTheMapScreen) {
    // Opened before the screen loads, so that Play has a vehicle other than 0 it may take.
    Store().SetInt(Keys::VehicleLockStatus(2), 1);
    Open();
    Shift(false);
    Shift(false);
    b.m->Play();
    // The choice must be both in the global and in the store.
    EXPECT_EQ(MyGlobalValues::selectedVehicle, 2);
    EXPECT_EQ(Store().GetInt(Keys::SelectedVehicle), 2);
    Frames(2);
    EXPECT_TRUE(IsOpen("MapSelection"));
}

TEST_F(VehicleBrowserTest, PlayGoesThroughTheLoadingOverlayWhenThereIsOne) {
    Canvas* overlay = nullptr;
    extra = [&overlay](std::vector<std::unique_ptr<Node>>& roots) {
        AddKept<MyLoading>(roots, "LoadingOverlay", &overlay);
        // Enabled by hand, so that finding it off after Open proves that the browser hid it.
        overlay->SetEnabled(true);  // still up from the scene change that led here
    };
    Open();
    ASSERT_TRUE(MyLoading::Instance);
    EXPECT_FALSE(overlay->enabled());  // the screen hides it when it starts
    b.m->Play();
    EXPECT_TRUE(overlay->enabled());
    EXPECT_EQ(MyLoading::Instance->currentLoad(), nullptr);  // the overlay starts it next frame
    Frames(3);
    EXPECT_TRUE(IsOpen("MapSelection"));
    // The overlay is still there after the scene change, so its last load can be read from the map
    // screen.
    EXPECT_EQ(MyLoading::Instance->currentLoad()->sceneName, "MapSelection");
}

struct RefusedPlay {
    const char* name;
    int counter;  // what the content left in vehicleCounter
    bool unlocked;
    const char* log;
};

void PrintTo(const RefusedPlay& c, std::ostream* os) {
    *os << c.name;
}

// Each case starts the browser on an index Play must refuse and expects no scene change, no new
// selection and a log line giving the reason.
class VehicleBrowserRefusedPlay : public VehicleBrowserTest,
                                  public ::testing::WithParamInterface<RefusedPlay> {};

// Play never sends the race a vehicle it cannot place or one the player has not opened.
TEST_P(VehicleBrowserRefusedPlay, StaysOnTheScreen) {
    const RefusedPlay& c = GetParam();
    tune = [&c](VehicleSelectionManager& m) { m.vehicleCounter = c.counter; };
    Open();
    // Opening the lock of an index outside the roster leaves the roster check as the only reason
    // to refuse it.
    if (c.unlocked) Store().SetInt(Keys::VehicleLockStatus(c.counter), 1);
    LogCapture log;
    b.m->Play();
    Frames(3);
    EXPECT_TRUE(IsOpen("VehicleSelection"));
    EXPECT_EQ(MyGlobalValues::selectedVehicle, 0);
    EXPECT_TRUE(log.Contains(c.log)) << c.log;
}

INSTANTIATE_TEST_SUITE_P(
    Table, VehicleBrowserRefusedPlay,
    ::testing::Values(
        RefusedPlay{"Locked", 3, false, "vehicle 3 is locked"},
        RefusedPlay{"PastTheRoster", 5, true, "Warning: VehicleSelectionManager: vehicle 5 is not one"},
        RefusedPlay{"Negative", -1, true, "Warning: VehicleSelectionManager: vehicle -1 is not one"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VehicleBrowserTest, NoVehiclesWarnsAndIgnoresTheArrows) {
    vehicleCount = 0;
    // Capturing starts before Open, because the warning is logged while the screen starts.
    LogCapture log;
    Open();
    EXPECT_TRUE(log.Contains("has no vehicles to show"));
    Shift(false);
    EXPECT_EQ(b.m->vehicleCounter, 0);
    b.m->Play();
    Frames(2);
    EXPECT_TRUE(IsOpen("VehicleSelection"));
}

// ------------------------------------------------------------------ the statistics panel

class VehicleStatsPanelTest : public FrontendTest {
protected:
    VehicleStatsPanel* panel = nullptr;
    std::vector<UiText*> labels;

    // Builds a panel with two label and bar pairs over the given number of vehicles. Labels are
    // appended to the fixture's list, so each test opens the panel once; the stored vehicle must
    // be set beforehand, since the panel reads it when it starts.
    void Open(int vehicles) {
        recipes["VehicleStatsPanel"] = [this, vehicles](std::vector<std::unique_ptr<Node>>& roots) {
            roots.push_back(Node::Create("StatsRoot"));
            Node* list = roots.back()->CreateChild("vehicles");
            for (int i = 0; i < vehicles; ++i) list->CreateChild("Car" + std::to_string(i));
            panel = roots.back()->AddComponent<VehicleStatsPanel>();
            panel->vehicles = list;
            for (int k = 0; k < 2; ++k) {
                labels.push_back(roots.back()->CreateChild("Value")->AddComponent<UiText>());
                panel->valuesText.push_back(labels.back());
                panel->valuesFiller.push_back(roots.back()->CreateChild("Bar")->AddComponent<UiImage>());
            }
        };
        ASSERT_TRUE(engine->LoadScene("VehicleStatsPanel"));
    }
};

TEST_F(VehicleStatsPanelTest, StartsFromTheStoredVehicleAndStepsWithoutBounds) {
    SettingsStore::Current().SetInt(Keys::SelectedVehicle, 4);
    Open(5);
    EXPECT_EQ(panel->_carCounter, 4);
    for (UiText* l : labels) EXPECT_EQ(l->text, "83%");  // the last of 5: 5/6
    panel->HandleStats(false);
    EXPECT_EQ(panel->_carCounter, 5);
    // Six steps back from 5 give -1, past the first vehicle. There the value is 0 over the
    // divisor, so the label is 0% whichever divisor was drawn.
    for (int i = 0; i < 6; ++i) panel->HandleStats(true);
    EXPECT_EQ(panel->_carCounter, -1);
    for (UiText* l : labels) EXPECT_EQ(l->text, "0%");
}

TEST_F(VehicleStatsPanelTest, AStoredVehicleOutsideTheRosterStartsFromTheFirst) {
    SettingsStore::Current().SetInt(Keys::SelectedVehicle, std::numeric_limits<int>::max());
    LogCapture log;
    Open(3);
    EXPECT_EQ(panel->_carCounter, 0);
    EXPECT_TRUE(log.Contains("stored vehicle 2147483647 is not one of the 3 vehicles"));
    // The first of three vehicles shows 1 over a drawn divisor from 10 to 14, so any of these four
    // labels is right.
    for (UiText* l : labels)
        EXPECT_TRUE(l->text == "7%" || l->text == "8%" || l->text == "9%" || l->text == "10%");
}

// ------------------------------------------------------------------ the one-tap layout

class OneTapTest : public FrontendTest {
protected:
    VehicleSelection* picker = nullptr;
    Node* cover = nullptr;
    Node* buttons = nullptr;
    bool withRoster = true;

    void SetUp() override {
        FrontendTest::SetUp();
        Plain("MapSelection");
        recipes["VehicleSelection"] = [this](std::vector<std::unique_ptr<Node>>& roots) {
            roots.push_back(Node::Create("VehicleSelectionRoot"));
            Node* root = roots.back().get();
            Node* list = root->CreateChild("vehicles");
            for (int i = 0; i < 5; ++i) list->CreateChild("Car" + std::to_string(i));
            buttons = root->CreateChild("Buttons");
            cover = root->CreateChild("Loading");
            cover->SetActive(false);
            picker = root->AddComponent<VehicleSelection>();
            picker->loading = cover;
            if (withRoster) picker->vehicles = list;
        };
    }
    // A tap on a button of this name.
    void Tap(const std::string& name) {
        Node* button = buttons->CreateChild(name);
        button->AddComponent<Button>();
        EventSystem::SetSelected(button);
        picker->SelectVehile();
    }
};

struct OneTapCase {
    const char* name;
    const char* button;
    bool roster;      // the layout knows the roster
    int opened;       // vehicle whose lock key is set first (-1: none)
    int selected;     // -1: refused
    const char* log;  // expected in the log when refused
};

void PrintTo(const OneTapCase& c, std::ostream* os) {
    *os << c.name;
}

class OneTapCases : public OneTapTest, public ::testing::WithParamInterface<OneTapCase> {};

TEST_P(OneTapCases, SelectsOnlyAnOpenVehicleItsButtonNames) {
    const OneTapCase& c = GetParam();
    // The recipe reads this flag when the scene loads, so it has to be set before LoadScene.
    withRoster = c.roster;
    if (c.opened >= 0) SettingsStore::Current().SetInt(Keys::VehicleLockStatus(c.opened), 1);
    ASSERT_TRUE(engine->LoadScene("VehicleSelection"));
    // No case selects -7, so finding it afterwards proves that a refused tap wrote nothing.
    MyGlobalValues::selectedVehicle = -7;
    LogCapture log;
    Tap(c.button);
    Frames(2);
    if (c.selected >= 0) {
        EXPECT_EQ(MyGlobalValues::selectedVehicle, c.selected);
        EXPECT_TRUE(IsOpen("MapSelection"));
    } else {
        EXPECT_EQ(MyGlobalValues::selectedVehicle, -7);
        // A refused tap must not leave the loading cover over a screen the player is still using.
        EXPECT_FALSE(cover->activeSelf());
        EXPECT_TRUE(IsOpen("VehicleSelection"));
        EXPECT_TRUE(log.Contains(c.log)) << c.log;
    }
}

// Two digits are read from the start of the name, and any text after them is ignored. Cases that
// open a lock and still expect a refusal separate the checks: '3' fails on its format and '07' on
// the roster of five, though vehicles 3 and 7 are open. Without a roster the range cannot be
// checked, so '09' gets as far as the lock and is refused there.
INSTANTIATE_TEST_SUITE_P(
    Table, OneTapCases,
    ::testing::Values(
        OneTapCase{"ZeroThreeOpenSelectsThree", "03", true, 3, 3, ""},
        OneTapCase{"NameAfterTheDigits", "03Dust Hawk", true, 3, 3, ""},
        OneTapCase{"VehicleZeroIsAlwaysOpen", "00", true, -1, 0, ""},
        OneTapCase{"LockedVehicleIsRefused", "02", true, 3, -1, "vehicle 2 is locked"},
        OneTapCase{"OneDigit", "3", true, 3, -1, "Warning: VehicleSelection: button '3' does not start with"},
        OneTapCase{"Letters", "Jeep", true, -1, -1, "does not start with a two-digit vehicle index"},
        OneTapCase{"Sign", "-1", true, -1, -1, "does not start with a two-digit vehicle index"},
        OneTapCase{"PastTheRoster", "07", true, 7, -1,
                   "Warning: VehicleSelection: button '07' names vehicle 7 of 5"},
        OneTapCase{"PastTheRosterWithoutOneIsLocked", "09", false, -1, -1, "vehicle 9 is locked"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OneTapTest, ATapOnNothingWarns) {
    ASSERT_TRUE(engine->LoadScene("VehicleSelection"));
    // Clears the selection explicitly, so the picker finds no button whose name it could read.
    EventSystem::SetSelected(nullptr);
    LogCapture log;
    picker->SelectVehile();
    Frames(2);
    EXPECT_TRUE(IsOpen("VehicleSelection"));
    EXPECT_TRUE(log.Contains("no button was tapped"));
}

}  // namespace
}  // namespace frontendtest
