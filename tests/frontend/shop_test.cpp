// The reward shop: what each completed video grants, the progress labels, the unlock events,
// and which video type reaches which listener.
#include <climits>
#include <string>
#include <vector>

#include "ads/PkgManager.h"
#include "frontend/MyHeaderManager.h"
#include "frontend/MyShopManager.h"
#include "frontend_fixture.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_text.h"
#include "state/StoredKeys.h"

namespace frontendtest {
namespace {

// Plays completed videos into the reward shop through the static reward event and checks the
// stored grants, the progress labels and the unlock events. Set-up empties the static events,
// registers the scene recipes and two counting listeners, then loads Menu, whose recipe fills in
// the shop, canvas and label pointers the tests use. The reward type is a global that listeners
// read when the event is raised, so it has to be set before the raise.
class ShopTest : public FrontendTest {
protected:
    MyShopManager* shop = nullptr;
    Canvas* canvas = nullptr;
    UiText* carsText = nullptr;
    UiText* lvlsText = nullptr;
    UiText* headerCoins = nullptr;
    int carsEvents = 0, lvlsEvents = 0;

    void SetUp() override {
        FrontendTest::SetUp();
        VelmorPkg::PkgManager::grantReward.Clear();
        MyShopManager::onAllVehiclesUnlock.Clear();
        MyShopManager::onAllLvlsUnlock.Clear();
        // The recipe runs when Menu is loaded, so the pointers it assigns are null until the
        // LoadScene call at the end of set-up.
        recipes["Menu"] = [this](std::vector<std::unique_ptr<Node>>& roots) {
            roots.push_back(Node::Create("MyShopManager"));
            Node* root = roots.back().get();
            canvas = root->AddComponent<Canvas>();
            canvas->SetEnabled(false);
            shop = root->AddComponent<MyShopManager>();
            carsText = root->CreateChild("AllCarsText")->AddComponent<UiText>();
            carsText->text = "0/2";
            lvlsText = root->CreateChild("AllLvlsText")->AddComponent<UiText>();
            lvlsText->text = "0/3";
            shop->allCarsText = carsText;
            shop->allLvlsText = lvlsText;

            roots.push_back(Node::Create("MyHeaderManager"));
            auto* header = roots.back()->AddComponent<MyHeaderManager>();
            headerCoins = roots.back()->CreateChild("Coins")->AddComponent<UiText>();
            header->totalCoinsText = headerCoins;
        };
        recipes["MapSelection"] = [](std::vector<std::unique_ptr<Node>>& roots) {
            roots.push_back(Node::Create("MapSelectionRoot"));
            roots.push_back(Node::Create("MyShopManager"));
            roots.back()->AddComponent<Canvas>();
            roots.back()->AddComponent<MyShopManager>();  // a later scene's own copy
        };
        MyShopManager::onAllVehiclesUnlock.Add(this, [this] { ++carsEvents; });
        MyShopManager::onAllLvlsUnlock.Add(this, [this] { ++lvlsEvents; });
        ASSERT_TRUE(engine->LoadScene("Menu"));
        Frames(1);
    }
    // The events are static and hold lambdas that capture this fixture, so they are emptied here
    // as well; a raise in a later test would otherwise call into a destroyed object.
    void TearDown() override {
        FrontendTest::TearDown();
        VelmorPkg::PkgManager::grantReward.Clear();
        MyShopManager::onAllVehiclesUnlock.Clear();
        MyShopManager::onAllLvlsUnlock.Clear();
    }
    void Video(const std::string& type) {
        MyGlobalValues::rewardType = type;
        VelmorPkg::PkgManager::grantReward.Raise();
    }
    int Stored(const char* key) const { return SettingsStore::Current().GetInt(key); }
};

TEST_F(ShopTest, EveryCoinsVideoPaysFiveThousandAndTheHeaderShowsIt) {
    Video("addcoins");
    Video("addcoins");
    EXPECT_EQ(Stored(Keys::TotalCoins), 10000);
    EXPECT_EQ(headerCoins->text, "10000");
    // Only 10 below the limit, so adding 5000 would overflow an int; the wallet has to stop at
    // INT_MAX.
    SettingsStore::Current().SetInt(Keys::TotalCoins, INT_MAX - 10);
    Video("addcoins");
    EXPECT_EQ(Stored(Keys::TotalCoins), INT_MAX) << "a full wallet does not wrap round";
}

TEST_F(ShopTest, EverySecondVehiclesVideoOpensEveryVehicle) {
    struct Step {
        const char* label;
        // The label stops at 2/2 while the underlying count goes on: videos 2 and 4 raise the
        // event, video 3 does not. The raw count therefore ends at 4.
        int events;
    } steps[] = {{"1/2", 0}, {"2/2", 1}, {"2/2", 1}, {"2/2", 2}};
    for (const Step& s : steps) {
        Video("allcars");
        EXPECT_EQ(carsText->text, s.label);
        EXPECT_EQ(carsEvents, s.events);
    }
    EXPECT_EQ(Stored(Keys::AllCars), 1);
    EXPECT_EQ(MyGlobalValues::shouldUnlockCars, 4);
    EXPECT_EQ(lvlsEvents, 0);
    EXPECT_FALSE(SettingsStore::Current().HasKey(Keys::AllLvls));
}

TEST_F(ShopTest, EveryThirdLevelsVideoOpensEveryLevel) {
    const char* labels[] = {"1/3", "2/3", "3/3", "3/3", "3/3", "3/3"};
    // The same rule with a period of three: the event is raised on videos 3 and 6, and the label
    // stays at 3/3 from the third on.
    const int events[] = {0, 0, 1, 1, 1, 2};
    for (int i = 0; i < 6; ++i) {
        Video("alllvls");
        EXPECT_EQ(lvlsText->text, labels[i]) << i;
        EXPECT_EQ(lvlsEvents, events[i]) << i;
    }
    EXPECT_EQ(Stored(Keys::AllLvls), 1);
    EXPECT_EQ(carsEvents, 0);
    EXPECT_EQ(carsText->text, "0/2") << "untouched until its first video";
}

TEST_F(ShopTest, OnlyTheShopsOwnVideosCount) {
    // Type matching is exact, so the upper-case spelling and the empty type count for nothing.
    for (const char* other : {"dcoins", "BuyCar", "", "ALLCARS"}) Video(other);
    EXPECT_EQ(carsEvents + lvlsEvents, 0);
    EXPECT_EQ(MyGlobalValues::shouldUnlockCars, 0);
    // The header pays its own free coins from the same event; the shop adds nothing to them.
    EXPECT_EQ(Stored(Keys::TotalCoins), MyHeaderManager::kFreeCoins);
}

TEST_F(ShopTest, TheWholeGameGrantsEverything) {
    shop->AllGame();
    EXPECT_EQ(Stored(Keys::RemoveAds), 1);
    EXPECT_EQ(Stored(Keys::AllCars), 1);
    EXPECT_EQ(Stored(Keys::AllLvls), 1);
    EXPECT_EQ(carsEvents, 1);
    EXPECT_EQ(lvlsEvents, 1);
}

TEST_F(ShopTest, VideoButtonsNeedTheAdvertManager) {
    // A known type is put in first, so a refused request shows up as this value left unchanged.
    MyGlobalValues::rewardType = "dcoins";
    shop->ShowRewarded("allcars");
    EXPECT_EQ(MyGlobalValues::rewardType, "dcoins") << "no advert manager: nothing is asked for";
    engine->CreateNode("PkgManager")->AddComponent<VelmorPkg::PkgManager>();
    Frames(1);
    shop->ShowRewarded("allcars");
    EXPECT_EQ(MyGlobalValues::rewardType, "allcars");
}

TEST_F(ShopTest, OneShopLivesForTheRunAndListensOnce) {
    shop->HandleShopCanvas(true);
    EXPECT_TRUE(canvas->enabled());
    ASSERT_TRUE(engine->LoadScene("MapSelection"));
    // By the end of this frame the copy built by the second scene must be gone. If both shops were
    // listening, the single coin video below would pay 10000 instead of 5000.
    Frames(1);
    EXPECT_EQ(MyShopManager::Instance.get(), shop);
    EXPECT_EQ(engine->FindComponents<MyShopManager>().size(), 1u);
    Video("addcoins");
    EXPECT_EQ(Stored(Keys::TotalCoins), 5000);
    shop->HandleShopCanvas(false);
    EXPECT_FALSE(canvas->enabled());
}

}  // namespace
}  // namespace frontendtest
