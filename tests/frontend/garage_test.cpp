// The older menus' garage: what it shows on a start, buying with "TotalEarning", the choice it
// stores on leaving (owned cars only), the offers on every third change, the unlock-all event,
// the camera views and the turning camera.
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "frontend/CameraRotate.h"
#include "frontend/GarageAnimator.h"
#include "frontend/GarageManager.h"
#include "frontend/Loading.h"
#include "frontend/ShopManager.h"
#include "frontend/UnlockOffersManager.h"
#include "frontend_fixture.h"
#include "platform/input/input_feed.h"
#include "platform/input/input_system.h"
#include "platform/ui/ui_text.h"
#include "state/StoredKeys.h"

namespace frontendtest {
namespace {

// The scene gives both the cars node and the names node this many children, and carPrices lists
// one price per car. A change here needs a matching entry in that price list, because an index
// without a price is ignored.
constexpr int kCars = 3;

class GarageTest : public FrontendTest {
protected:
    // These raw pointers aim at nodes owned by the scene's roots. They are null until the recipe
    // runs, and the recipe sets them anew on each load of "Garage", so a test that reopens the
    // scene reads the new nodes.
    GarageManager* garage = nullptr;
    Node* cars = nullptr;
    Node* names = nullptr;
    Node* play = nullptr;
    Node* buy = nullptr;
    Node* shopPanel = nullptr;
    UiText* price = nullptr;
    UiText* wallet = nullptr;
    Node* offerPanel = nullptr;

    void SetUp() override {
        FrontendTest::SetUp();
        // The event is static and outlives a test's engine, so listeners left by an earlier test
        // are dropped before this one builds its scene.
        ShopManager::onUnlockAllVehicles.Clear();
        recipes["Garage"] = [this](std::vector<std::unique_ptr<Node>>& roots) {
            roots.push_back(Node::Create("cars"));
            cars = roots.back().get();
            roots.push_back(Node::Create("carNames"));
            names = roots.back().get();
            for (int i = 0; i < kCars; ++i) {
                cars->CreateChild("Car" + std::to_string(i));
                names->CreateChild("Name" + std::to_string(i));
            }
            roots.push_back(Node::Create("TotalEarning"));
            wallet = roots.back()->AddComponent<UiText>();
            roots.push_back(Node::Create("Buttons"));
            play = roots.back()->CreateChild("Play");
            buy = roots.back()->CreateChild("Buy");
            price = buy->CreateChild("Price")->AddComponent<UiText>();
            shopPanel = roots.back()->CreateChild("ShopPanel");
            // The panel starts hidden, so finding it active later means that a refused purchase
            // opened it.
            shopPanel->SetActive(false);
            roots.push_back(Node::Create("Loading"));
            roots.back()->AddComponent<Loading>();
            roots.back()->CreateChild("Panel")->SetActive(false);
            roots.push_back(Node::Create("Offer"));
            auto* offer = roots.back()->AddComponent<UnlockOffersManager>();
            offer->isUnlockVehiclesPanel = true;
            offerPanel = roots.back()->CreateChild("OfferPanel");
            offerPanel->SetActive(false);
            offer->offerPanel = offerPanel;
            roots.push_back(Node::Create("GarageManager"));
            garage = roots.back()->AddComponent<GarageManager>();
            garage->cars = cars;
            garage->carNames = names;
            garage->playBtn = play;
            garage->buyBtn = buy;
            garage->shopPanel = shopPanel;
            // Prices are looked up by car index: car 0 is free, car 1 costs 500 and car 2 costs
            // 1200.
            garage->carPrices = {0, 500, 1200};
        };
        Plain("MainMenu");
    }
    // The single frame lets the components start, which is when the garage reads the store. Values
    // a test wants seen on opening must be stored before this call. A failed ASSERT here returns
    // from the helper but does not stop the calling test.
    void Open() {
        ASSERT_TRUE(engine->LoadScene("Garage"));
        Frames(1);
    }
    // Looks up the current store on each call, so it stays right after a test swaps the store.
    int Store(const char* key) const { return SettingsStore::Current().GetInt(key); }
    // Gives one flag per child, in child order, from the child's own switch. A hidden parent would
    // not change the result.
    std::vector<bool> Shown(Node* parent) const {
        std::vector<bool> out;
        for (const auto& c : parent->children()) out.push_back(c->activeSelf());
        return out;
    }
};

TEST_F(GarageTest, AFreshStartShowsTheSelectedCarOwnedWithPlay) {
    // Car 2 gets no unlock key of its own, yet Play is expected below: on a start the stored
    // choice is shown as owned.
    SettingsStore::Current().SetInt(Keys::SelectedCar, 2);
    SettingsStore::Current().SetInt(Keys::TotalEarning, 42);
    Open();
    EXPECT_EQ(Store("0CarUnlock"), 1);
    EXPECT_EQ(Shown(cars), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(Shown(names), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(play->activeSelf());
    EXPECT_FALSE(buy->activeSelf());
    EXPECT_EQ(wallet->text, "42");
    EXPECT_EQ(garage->_totalCars, kCars);
}

TEST_F(GarageTest, AStoredChoiceOutsideTheRosterShowsTheFirstCar) {
    // Valid indexes run from 0 to 2, so 9 falls back to car 0 instead of leaving no car shown.
    SettingsStore::Current().SetInt(Keys::SelectedCar, 9);
    Open();
    EXPECT_EQ(Shown(cars), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(garage->_carsCounter, 0);
}

TEST_F(GarageTest, BuyingTakesThePriceOrOpensTheShop) {
    // The wallets sit around car 1's price of 500: the exact sum leaves 0, one coin short is
    // refused and keeps 499, one coin over leaves 1, and INT_MAX leaves 2147483147.
    struct Case {
        int wallet;
        bool bought;
        int left;
    } cases[] = {{500, true, 0}, {499, false, 499}, {501, true, 1}, {INT_MAX, true, INT_MAX - 500}};
    for (const Case& c : cases) {
        // A new store per case keeps the "1CarUnlock" written by one purchase from making the car
        // owned in the next. The reload in Open() then starts a garage that reads this store.
        SettingsStore::SetCurrent(SettingsStore::InMemory());
        SettingsStore::Current().SetInt(Keys::TotalEarning, c.wallet);
        Open();
        garage->ChangeCars(1);
        EXPECT_EQ(price->text, "500");
        EXPECT_FALSE(play->activeSelf());
        EXPECT_TRUE(buy->activeSelf());
        garage->Buy();
        EXPECT_EQ(Store(Keys::TotalEarning), c.left) << c.wallet;
        // Checks that the key exists, not its value, because a refused purchase must leave no
        // trace in the store.
        EXPECT_EQ(SettingsStore::Current().HasKey("1CarUnlock"), c.bought) << c.wallet;
        EXPECT_EQ(shopPanel->activeSelf(), !c.bought) << c.wallet;
        EXPECT_EQ(play->activeSelf(), c.bought);
        EXPECT_EQ(buy->activeSelf(), !c.bought);
        EXPECT_EQ(wallet->text, std::to_string(c.bought ? c.left : c.wallet));
    }
}

TEST_F(GarageTest, LeavingStoresOnlyACarThePlayerMayDrive) {
    // No frames run after the SwitchScene calls in this test, so the garage stays open through all
    // three exits. "LevelSelection" has no recipe here and could not be built.
    Open();
    garage->ChangeCars(1);
    garage->Buy();  // no money: not bought
    garage->SwitchScene("LevelSelection");
    EXPECT_EQ(Store(Keys::SelectedCar), 0);  // the last owned choice stays

    // Writing the key directly, without Buy(), shows that ownership is read from the store when
    // the player leaves.
    SettingsStore::Current().SetInt("2CarUnlock", 1);
    garage->ChangeCars(2);
    garage->SwitchScene("LevelSelection");
    EXPECT_EQ(Store(Keys::SelectedCar), 2);

    // The all-vehicles flag makes car 1 a valid choice without a purchase, and its own unlock key
    // must stay absent.
    SettingsStore::Current().SetInt(Keys::AllVehicles, 1);
    garage->ChangeCars(1);
    garage->SwitchScene("LevelSelection");
    EXPECT_EQ(Store(Keys::SelectedCar), 1);
    EXPECT_FALSE(SettingsStore::Current().HasKey("1CarUnlock"));
    // Through the scene's loading panel, half a second of real time later.
    EXPECT_TRUE(engine->FindByPath("/Loading/Panel")->activeSelf());
}

TEST_F(GarageTest, BackFromTheGarageMarksTheWayBack) {
    Open();
    garage->IsBackFromGarage();
    garage->SwitchScene("MainMenu");
    EXPECT_TRUE(MyGlobalValues::isFromGarage);
    // 40 frames of 1/64 s are 0.625 s, enough to outlast the loading panel's half second, which is
    // 32 frames.
    Frames(40);
    EXPECT_TRUE(IsOpen("MainMenu"));
}

TEST_F(GarageTest, EveryThirdCarChangeAsksForAnOffer) {
    SettingsStore::Current().SetInt(Keys::AllVehiclesShowStatus, 1);  // its silent occasion is past
    Open();
    EXPECT_TRUE(offerPanel->activeSelf());  // the panel's own check when the garage opened
    offerPanel->SetActive(false);
    const int changes[] = {1, 2, 0, 1, 2, 0};
    for (int i = 0; i < 6; ++i) {
        garage->ChangeCars(changes[i]);
        // The count goes by changes, not by car index, so the offer is due after changes 3 and 6.
        EXPECT_EQ(offerPanel->activeSelf(), (i + 1) % 3 == 0) << "change " << i + 1;
        // Hidden again after each step, so the next check sees what that change did and not a
        // panel left open.
        offerPanel->SetActive(false);
    }
    // The counter keeps running after an offer instead of going back to zero.
    EXPECT_EQ(garage->offerPanelStatusCounter, 6);
}

TEST_F(GarageTest, UnlockingEveryCarShowsPlayOnEachAndBringsBackTheChoice) {
    Open();
    garage->ChangeCars(2);
    EXPECT_TRUE(buy->activeSelf());
    // The flag is stored before the event is raised, since raising the event carries no data and
    // the garage has to find the new ownership in the store.
    SettingsStore::Current().SetInt(Keys::AllVehicles, 1);
    ShopManager::onUnlockAllVehicles.Raise();
    // No choice was stored in this test, so the display returns from car 2 to car 0.
    EXPECT_EQ(Shown(cars), (std::vector<bool>{true, false, false}));
    for (int i = 0; i < kCars; ++i) {
        garage->ChangeCars(i);
        EXPECT_TRUE(play->activeSelf()) << i;
        EXPECT_FALSE(buy->activeSelf()) << i;
    }
}

TEST_F(GarageTest, IndexesWithoutAPriceChangeNothing) {
    Open();
    // With two prices for three cars, index 2 is a real car without a price, while -1 and 7 lie
    // outside both lists.
    garage->carPrices = {0, 500};
    for (int bad : {-1, 2, 7}) {
        garage->ChangeCars(bad);
        EXPECT_EQ(garage->_carsCounter, 0) << bad;
        EXPECT_EQ(Shown(cars), (std::vector<bool>{true, false, false})) << bad;
    }
    // Rejected indexes must not count toward the next offer either.
    EXPECT_EQ(garage->offerPanelStatusCounter, 0);
}

TEST_F(GarageTest, TheCameraViewsCycleAndNeverShowTheLast) {
    recipes["Views"] = [](std::vector<std::unique_ptr<Node>>& roots) {
        roots.push_back(Node::Create("Views"));
        roots.back()->AddComponent<GarageAnimator>();
        for (int i = 0; i < 4; ++i) roots.back()->CreateChild("View" + std::to_string(i));
    };
    ASSERT_TRUE(engine->LoadScene("Views"));
    Node* views = engine->FindByPath("/Views");
    auto shown = [&] {
        // Returns the index of the active view, or -1 when none or several are active, so an
        // overlap of two views also fails the comparison.
        int only = -1, count = 0;
        for (int i = 0; i < views->childCount(); ++i)
            if (views->GetChild(i)->activeSelf()) only = i, ++count;
        return count == 1 ? only : -1;
    };
    Frames(1);
    std::vector<int> seen{shown()};
    // The first change comes within 3 s and moves from view 2 to view 1. The samples after it are
    // 10 s apart and run 2, 0, 1, 2, 0, without view 3.
    engine->RunFor(3.0, kFrame);
    seen.push_back(shown());
    for (int i = 0; i < 5; ++i) {
        engine->RunFor(10.0, kFrame);
        seen.push_back(shown());
    }
    EXPECT_EQ(seen, (std::vector<int>{2, 1, 2, 0, 1, 2, 0}));
}

TEST_F(GarageTest, TheCameraIdlesAtATenthOfADegreeAndAFingerSpinsIt) {
    InputSystem::Ensure();
    recipes["Turn"] = [](std::vector<std::unique_ptr<Node>>& roots) {
        roots.push_back(Node::Create("Vehicle"));
        roots.back()->SetPosition({0, 0, 0});
        roots.push_back(Node::Create("Cam"));
        roots.back()->SetPosition({0, 2, -6});
        roots.back()->AddComponent<CameraRotate>();
    };
    ASSERT_TRUE(engine->LoadScene("Turn"));
    auto* turn = engine->FindComponent<CameraRotate>();
    // Set after the load but before the first frame, so the camera has its centre when it starts
    // to turn.
    turn->vehicleRoot = engine->FindByPath("/Vehicle");
    Node* cam = engine->FindByPath("/Cam");
    engine->RunFor(20.0, kFrame);
    EXPECT_NEAR(turn->x, 0.1f, 1e-4f);
    // The camera keeps its distance and height from the vehicle as it goes round.
    const Vec3 p = cam->position();
    // The camera started at (0, 2, -6) with the vehicle at the origin, so its flat distance stays
    // 6 and its height 2.
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.z * p.z), 6.0f, 1e-3f);
    EXPECT_NEAR(p.y, 2.0f, 1e-4f);
    const float before = cam->eulerAngles().y;
    Frames(1);
    // The wrap keeps a step across the 0/360 seam at 0.1 degrees instead of about -359.9.
    EXPECT_NEAR(platform::math::WrapAngle180(cam->eulerAngles().y - before), 0.1f, 1e-3f);

    InputFeed::TouchDown(1, {100, 100});
    // One frame with the finger down but still, so the drag starts from a touch the camera has
    // already seen.
    Frames(1);
    for (int i = 0; i < 100; ++i) {
        InputFeed::TouchMove(1,
                             {100.0f + 10.0f * static_cast<float>(i + 1), 100});  // 10 px a frame, held to 2
        Frames(1);
    }
    EXPECT_NEAR(turn->x, 10.0f, 0.5f);
    const float held = turn->x;
    Frames(5);  // a finger that stays put leaves the turn alone
    EXPECT_FLOAT_EQ(turn->x, held);
    InputFeed::TouchUp(1);
    // Once the finger lifts, the speed falls from about 10 back to the idle 0.1, which 20 s leaves
    // ample time for.
    engine->RunFor(20.0, kFrame);
    EXPECT_NEAR(turn->x, 0.1f, 1e-3f);
}

}  // namespace
}  // namespace frontendtest
