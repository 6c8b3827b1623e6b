// The older menus' shop and offer panels: the grants and their events, the wallet that never
// wraps round, tabs, and the offers' silent first occasion, the skip after the garage, and the
// offer that never returns once taken.
#include <climits>
#include <string>
#include <vector>

#include "frontend/ShopManager.h"
#include "frontend/UnlockOffersManager.h"
#include "frontend_fixture.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"
#include "state/StoredKeys.h"

namespace frontendtest {
namespace {

// Checks ShopManager and UnlockOffersManager inside a "MainMenu" scene that the fixtures assemble
// in code. SetAShopTest registers a scene recipe and loads it in SetUp, while OfferTest splits
// this into Build, which registers the recipe, and Visit, which loads it and reports whether the
// panel shows, so Build has to come first. The recipes refill the raw pointers that the tests
// read. Results are read back from the current SettingsStore, the labels and sprites, and the
// static events, with MyGlobalValues carrying the garage and ad flags.
class SetAShopTest : public FrontendTest {
protected:
    ShopManager* shop = nullptr;
    UiText* wallet = nullptr;
    UiText* shopWallet = nullptr;
    std::vector<UiImage*> tabs;
    std::vector<Node*> panels;
    // Names of the raised events in the order they arrive; it stays empty until Listen has been
    // called.
    std::vector<std::string> events;

    void SetUp() override {
        FrontendTest::SetUp();
        // The events are static and outlive a test, so a listener left by an earlier one would
        // still hold that test's `this`. Clearing them first also lets a test run with no
        // listeners.
        for (auto* e :
             {&ShopManager::onRemoveAds, &ShopManager::onUnlockAllVehicles, &ShopManager::onUnlockAllLevels,
              &ShopManager::onUnlockAll, &ShopManager::onPurchaseGold, &ShopManager::onPurchaseGems})
            e->Clear();
        recipes["MainMenu"] = [this](std::vector<std::unique_ptr<Node>>& roots) {
            roots.push_back(Node::Create("TotalEarning"));
            // This label is not handed to the shop, unlike shopWallet below, yet the tests expect
            // both to follow the stored total.
            wallet = roots.back()->AddComponent<UiText>();
            roots.push_back(Node::Create("Shop"));
            Node* root = roots.back().get();
            shop = root->AddComponent<ShopManager>();
            shopWallet = root->CreateChild("Wallet")->AddComponent<UiText>();
            shop->_totalEarningShopText = shopWallet;
            shop->headerStatusSprites = {"on", "off"};
            // Without the clearing, a second load of the scene would leave pointers to the old
            // nodes in front of the new ones.
            tabs.clear();
            panels.clear();
            for (int i = 0; i < 3; ++i) {
                tabs.push_back(root->CreateChild("Tab" + std::to_string(i))->AddComponent<UiImage>());
                // Every tab starts as "off", so an "on" after loading can only have been set by
                // the shop.
                tabs.back()->sprite = "off";
                panels.push_back(root->CreateChild("Panel" + std::to_string(i)));
                shop->headerImgs.emplace_back(tabs.back());
                shop->shopPanels.emplace_back(panels.back());
            }
        };
        // Stored before the load, because the labels are expected to show the total as soon as the
        // scene has come up.
        SettingsStore::Current().SetInt(Keys::TotalEarning, 350);
        ASSERT_TRUE(engine->LoadScene("MainMenu"));
        Frames(1);
    }
    // Kept out of SetUp so that a test can make grants without listeners first and subscribe
    // later.
    void Listen() {
        ShopManager::onRemoveAds.Add(this, [this] { events.push_back("remove-ads"); });
        ShopManager::onUnlockAllVehicles.Add(this, [this] { events.push_back("all-vehicles"); });
        ShopManager::onUnlockAllLevels.Add(this, [this] { events.push_back("all-levels"); });
        ShopManager::onUnlockAll.Add(this, [this] { events.push_back("everything"); });
        ShopManager::onPurchaseGold.Add(this, [this] { events.push_back("gold"); });
        ShopManager::onPurchaseGems.Add(this, [this] { events.push_back("gems"); });
    }
    int Store(const std::string& key) const { return SettingsStore::Current().GetInt(key); }
};

TEST_F(SetAShopTest, OpeningShowsTheWalletInBothLabelsAndMarksTheFirstTab) {
    EXPECT_EQ(ShopManager::instance.get(), shop);
    EXPECT_EQ(wallet->text, "350");
    EXPECT_EQ(shopWallet->text, "350");
    EXPECT_EQ(tabs[0]->sprite, "on");
    EXPECT_EQ(tabs[1]->sprite, "off");
}

TEST_F(SetAShopTest, TabsShowOnePanelAndMarkItsHeader) {
    shop->HandleShopPanels(2);
    EXPECT_EQ((std::vector<bool>{panels[0]->activeSelf(), panels[1]->activeSelf(), panels[2]->activeSelf()}),
              (std::vector<bool>{false, false, true}));
    EXPECT_EQ((std::vector<std::string>{tabs[0]->sprite, tabs[1]->sprite, tabs[2]->sprite}),
              (std::vector<std::string>{"off", "off", "on"}));
    // Three tabs give the indexes 0 to 2, so 3 is the first one past the end and -1 the first
    // before the start.
    shop->HandleShopPanels(3);  // no such tab: nothing changes
    shop->HandleShopPanels(-1);
    EXPECT_TRUE(panels[2]->activeSelf());
}

TEST_F(SetAShopTest, UnlockEverythingRaisesItsEventsInOrderAndStoresEveryFlag) {
    Listen();
    shop->UnlockEverything();
    // The three single grants come first, in this order, and the event for the whole bundle comes
    // last.
    EXPECT_EQ(events, (std::vector<std::string>{"remove-ads", "all-vehicles", "all-levels", "everything"}));
    for (const char* key : {Keys::UnlockAll, Keys::RemoveAds, Keys::AllVehicles, Keys::AllLevels})
        EXPECT_EQ(Store(key), 1) << key;
    EXPECT_TRUE(MyGlobalValues::isAdsBlock);
}

TEST_F(SetAShopTest, EventsWithoutListenersAreNotRaisedAndGrantsStillStore) {
    // Nothing listens yet, so these grants must work with empty events. Gold is added to what is
    // stored: 50 and then 25 give 75.
    shop->UnlockEverything();
    shop->PurcahseGold(50);
    shop->PurcahseGems(10);
    shop->PurcahseGold(25);
    EXPECT_EQ(Store(Keys::TotalGoldEarned), 75);
    EXPECT_EQ(Store(Keys::TotalGemEarned), 10);
    Listen();
    // Subscribing does not replay the earlier grants, so this one gem leaves a single entry in the
    // list.
    shop->PurcahseGems(1);
    EXPECT_EQ(events, (std::vector<std::string>{"gems"}));
}

TEST_F(SetAShopTest, TheWalletSaturatesInsteadOfWrapping) {
    // One operation on a stored wallet: "double" ignores arg, and "cash" adds it.
    struct Case {
        int start;
        const char* op;
        int arg;
        int expected;
    } cases[] = {
        {350, "double", 0, 700},
        {0, "double", 0, 0},
        {INT_MAX / 2 + 1, "double", 0, INT_MAX},  // the 23rd doubling or so of a growing wallet
        {INT_MAX - 10, "cash", 500, INT_MAX},
        {499, "cash", 500, 999},
    };
    // INT_MAX / 2 + 1 is 1073741824, whose double is one more than INT_MAX, so the result stops at
    // INT_MAX. INT_MAX - 10 plus 500 would pass the limit by 490 and stops there too, while 499
    // plus 500 is an ordinary 999.
    for (const Case& c : cases) {
        // Writing the store directly sets only the starting total; the labels are compared after
        // the operation, which has to refresh both.
        SettingsStore::Current().SetInt(Keys::TotalEarning, c.start);
        if (std::string(c.op) == "double")
            shop->DoubleCash();
        else
            shop->PurcahsedCash(c.arg);
        EXPECT_EQ(Store(Keys::TotalEarning), c.expected) << c.start << " " << c.op;
        EXPECT_EQ(wallet->text, std::to_string(c.expected));
        EXPECT_EQ(shopWallet->text, std::to_string(c.expected));
    }
    // Set by the doubling rows; the cash rows that run after them leave it at 1.
    EXPECT_EQ(Store(Keys::Doublecash), 1);
}

TEST_F(SetAShopTest, UnlockThisVehicleStoresTheKeyItIsGiven) {
    shop->UnlockThisVehicle("3CarUnlock");
    EXPECT_EQ(Store("3CarUnlock"), 1);
    shop->UnlockThisVehicle("");
    EXPECT_FALSE(SettingsStore::Current().HasKey(""));
}

// ---------------------------------------------------------------- offers

class OfferTest : public FrontendTest {
protected:
    UnlockOffersManager* offer = nullptr;
    Node* panel = nullptr;

    // Only registers the recipe. The lambda runs later, during Visit, so it captures the flags by
    // value; references to these parameters would dangle by then.
    void Build(bool removeAds, bool vehicles, bool levels, bool all, bool gameplay = false) {
        recipes["MainMenu"] = [=, this](std::vector<std::unique_ptr<Node>>& roots) {
            roots.push_back(Node::Create("Offer"));
            offer = roots.back()->AddComponent<UnlockOffersManager>();
            offer->isRemoveAdsPanel = removeAds;
            offer->isUnlockVehiclesPanel = vehicles;
            offer->isUnlockLevelsPanel = levels;
            offer->isUnlockAllPanel = all;
            offer->isGameplayScene = gameplay;
            panel = roots.back()->CreateChild("OfferPanel");
            // Hidden at every load, so an active panel after Visit means the manager showed it.
            panel->SetActive(false);
            offer->offerPanel = panel;
        };
    }
    // Each call rebuilds the scene with a new manager and panel, while the store carries over and
    // remembers earlier occasions. EXPECT is used because the ASSERT macros cannot be used in a
    // function that returns a value.
    bool Visit() {
        EXPECT_TRUE(engine->LoadScene("MainMenu"));
        Frames(1);
        return panel->activeSelf();
    }
    int Store(const std::string& key) const { return SettingsStore::Current().GetInt(key); }
};

TEST_F(OfferTest, EachKindIsSilentFirstThenShownUntilTaken) {
    // The flags are in the order of Build's parameters: remove ads, vehicles, levels, everything.
    struct Kind {
        bool flags[4];
        const char* occasion;
        const char* taken;
    } kinds[] = {
        {{true, false, false, false}, "RemoveAdsShowStatus", "RemoveAds"},
        {{false, true, false, false}, "AllVehiclesShowStatus", "AllVehicles"},
        {{false, false, true, false}, "AllLevelsShowStatus", "AllLevels"},
        {{false, false, false, true}, "UnlockAllShowStatus", "UnlockAll"},
        {{true, true, false, false}, "RemoveAdsShowStatus", "RemoveAds"},  // the first flag wins
    };
    for (const Kind& k : kinds) {
        // The first and last rows use the same keys. With a shared store the last row would start
        // with its offer already taken and never be shown.
        SettingsStore::SetCurrent(SettingsStore::InMemory());
        Build(k.flags[0], k.flags[1], k.flags[2], k.flags[3]);
        // The first visit stores the occasion and stays silent, the next two show the panel, and
        // setting the taken key hides it again.
        EXPECT_FALSE(Visit()) << k.occasion;
        EXPECT_EQ(Store(k.occasion), 1);
        EXPECT_TRUE(Visit()) << k.occasion;
        EXPECT_TRUE(Visit()) << k.occasion;
        SettingsStore::Current().SetInt(k.taken, 1);
        EXPECT_FALSE(Visit()) << k.occasion;
    }
}

TEST_F(OfferTest, ATakenFlagOtherThanOneStillCountsAsNotTaken) {
    Build(false, false, true, false);
    Visit();
    SettingsStore::Current().SetInt(Keys::AllLevels, 2);
    EXPECT_TRUE(Visit());
}

TEST_F(OfferTest, ComingBackFromTheGarageSkipsExactlyOneCheck) {
    Build(true, false, false, false);
    // Uses up the silent first occasion; otherwise a hidden panel on the next visit would say
    // nothing about the garage flag.
    Visit();
    MyGlobalValues::isFromGarage = true;
    EXPECT_FALSE(Visit());  // left as it was
    EXPECT_FALSE(MyGlobalValues::isFromGarage);
    EXPECT_TRUE(Visit());
    // The skip is tried again with the panel visible. The check is called directly because a new
    // load would rebuild the panel hidden.
    panel->SetActive(true);
    MyGlobalValues::isFromGarage = true;
    offer->HandleOfferPanel();
    EXPECT_TRUE(panel->activeSelf());  // unchanged, shown or not
}

TEST_F(OfferTest, APanelWithoutAnOfferOrInAPlaySceneIsNotTouched) {
    Build(false, false, false, false);
    // Two visits, since the second is the one on which a real offer would appear.
    Visit();
    Visit();
    EXPECT_FALSE(panel->activeSelf());
    Build(true, false, false, false, true);
    Visit();
    // In a play scene the check does not even count the occasion, so the first visit to a menu
    // would still be the silent one.
    EXPECT_FALSE(SettingsStore::Current().HasKey(Keys::RemoveAdsShowStatus));
}

TEST_F(OfferTest, AcceptGoesThroughTheShopWhenThereIsOne) {
    Build(false, true, false, false);
    Visit();
    offer->UnlockAllVehicles();  // no shop in this scene: nothing happens
    EXPECT_FALSE(SettingsStore::Current().HasKey(Keys::AllVehicles));
    // The shop is added to the running scene, and the offer has to find it without another frame.
    engine->CreateNode("Shop")->AddComponent<ShopManager>();
    offer->UnlockAllVehicles();
    offer->UnlockEverything();
    EXPECT_EQ(Store(Keys::AllVehicles), 1);
    EXPECT_EQ(Store(Keys::UnlockAll), 1);
}

}  // namespace
}  // namespace frontendtest
