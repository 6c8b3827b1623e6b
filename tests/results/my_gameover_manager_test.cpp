// The results screen: payout by place, the ranking rows, the place and best-time texts, the time-up
// presentation, short content, and which button shows an advert.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ads/AdNetworkManager.h"
#include "ads/PkgManager.h"
#include "frontend/MyHeaderManager.h"
#include "frontend/MyLoading.h"
#include "platform/ads/ad_network.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/registry.h"
#include "platform/core/time.h"
#include "platform/store/settings_store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"
#include "results/MyGameoverManager.h"
#include "results/ResultsTypes.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

using namespace platform;
using namespace VelmorGameSet;

namespace {

// Opens a results screen built from plain nodes and checks what its first frames write to the
// ranking rows, the texts and the stored coins and diamonds. The screen reads its input from
// MyGlobalValues and the settings store, so a test fills those, calls Build, and only then runs a
// frame. The order of the two name lists matters, because a row behind the player may draw only
// from its own index onwards. A second fixture adds the advert manager and the header, and follows
// the buttons to the scenes they load. The last test checks the names under which the screen is
// registered.
const std::vector<std::string> kNames = {"Ana", "Bo", "Cy", "Dee", "Eli", "Fox", "Gus", "Hal"};
const std::vector<std::string> kCars = {"Jeep", "Truck", "Buggy", "Quad", "Van", "Rover", "Pickup", "Rally"};

// Holds the engine and plain pointers into the node tree, which the scene owns once Build has run.
// The pointers in rows are valid only while that screen exists.
struct Results : ::testing::Test {
    Engine engine;
    MyGameoverManager* screen = nullptr;
    UiText* rank = nullptr;
    UiText* best = nullptr;
    UiText* coins = nullptr;
    std::vector<Node*> rows;

    void SetUp() override {
        SetLogEcho(false);
        SettingsStore::SetCurrent(nullptr);
        MyGlobalValues::ResetToInitialValues();
        Application::ResetForTests();
        Random::Seed(7);
        engine.CreateScene("Gameover");
        // Any scene name loads successfully and yields a single root named after it, so a test can
        // follow a button to its scene without real content.
        engine.SetSceneBuilder(
            [](const std::string& name, std::vector<std::unique_ptr<Node>>& roots, std::string&) {
                roots.push_back(Node::Create(name + "Root"));
                return true;
            });
    }
    void TearDown() override { SetLogEcho(true); }

    UiText* Label(Node* parent, const std::string& name) {
        Node* n = parent->CreateChild(name);
        return n->AddComponent<UiText>();
    }

    // A results screen with `bars` rank rows (inactive, as content leaves them) and the name lists.
    void Build(int bars = 8, std::vector<std::string> names = kNames, std::vector<std::string> cars = kCars) {
        auto root = Node::Create("Results");
        Node* r = root.get();
        rank = Label(r, "Rank");
        best = Label(r, "Best");
        coins = Label(r, "Coins");
        for (int i = 0; i < bars; ++i) {
            Node* bar = r->CreateChild("Bar" + std::to_string(i));
            bar->AddComponent<UiImage>()->color = Color(1, 1, 1, 1);
            // The dash marks text the screen has not touched, which lets a test tell a cell left
            // alone from one that was filled with "---".
            Label(bar, "PlayerNameText")->text = "-";
            Label(bar, "PlayerVehicleText")->text = "-";
            Label(bar, "TotalTimeText")->text = "-";
            bar->SetActive(false);
            // Rows are appended and never cleared here, so a test that builds a second screen must
            // empty the list first.
            rows.push_back(bar);
        }
        screen = r->AddComponent<MyGameoverManager>();
        screen->playerRankText = rank;
        screen->bestTimeText = best;
        screen->totalCoinsText = coins;
        screen->otherPlayerNames = std::move(names);
        screen->otherPlayerCarNames = std::move(cars);
        for (Node* b : rows) screen->rankBars.push_back(b);
        // The tree joins the scene only after all the fields are set, so the component never runs
        // a frame half wired. The raw pointers stay valid, since the move hands over ownership
        // without moving the nodes.
        engine.activeScene()->AddRoot(std::move(root));
    }

    std::string Cell(int row, const char* child) {
        return rows[row]->Find(child)->GetComponent<UiText>()->text;
    }
    bool Cyan(int row) { return rows[row]->GetComponent<UiImage>()->color == Color(0, 1, 1, 1); }
    static int Stored(const char* key) { return SettingsStore::Current().GetInt(key); }

    void PlayerFinished(int place, int time) {
        MyGlobalValues::positionStatus = place;
        // The name in the record differs from the stored one, so a row showing "ACE" proves the
        // name comes from the settings, while the vehicle and time come from the record.
        MyGlobalValues::playerInfo = {"ignored", "Buggy", time};
        SettingsStore::Current().SetString(Keys::PlayerName, "ACE");
    }
};

TEST_F(Results, FirstOfFivePaysAndFillsTheRowsBelowWithDrawnNamesAndLaterTimes) {
    MyGlobalValues::totalAICars = 5;
    PlayerFinished(1, 100);
    SettingsStore::Current().SetInt(Keys::TotalCoins, 50);
    Build();
    engine.Frame();

    // Payouts fall by 100 a place from 900 for first, and they add to what is stored: 50 + 900 =
    // 950.
    EXPECT_EQ(Stored(Keys::TotalCoins), 950);
    EXPECT_EQ(coins->text, "950");
    EXPECT_EQ(Stored(Keys::TotalDiamonds), 10);
    EXPECT_EQ(rank->text, "1st");
    // Five opponents and the player make six racers, so rows 0 to 5 are shown and the last two
    // stay hidden.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(rows[i]->activeSelf(), i <= 5) << "row " << i;

    EXPECT_TRUE(Cyan(0));
    EXPECT_EQ(Cell(0, "PlayerNameText"), "ACE");
    EXPECT_EQ(Cell(0, "PlayerVehicleText"), "Buggy");
    EXPECT_EQ(Cell(0, "TotalTimeText"), "01:40");
    for (int j = 1; j <= 5; ++j) {
        EXPECT_FALSE(Cyan(j));
        // A row behind the player gets the player's time plus its own index in seconds: 100 + 3 =
        // 103 s, shown as 01:43.
        EXPECT_EQ(Cell(j, "TotalTimeText"), "01:4" + std::to_string(j));
        // A drawn name comes from the row's own index onwards.
        auto nameAt = std::find(kNames.begin(), kNames.end(), Cell(j, "PlayerNameText"));
        auto carAt = std::find(kCars.begin(), kCars.end(), Cell(j, "PlayerVehicleText"));
        ASSERT_NE(nameAt, kNames.end());
        ASSERT_NE(carAt, kCars.end());
        // Drawing from the row's own index keeps enough names for the rows, but the lists must be
        // at least as long as the field.
        EXPECT_GE(nameAt - kNames.begin(), j);
        EXPECT_GE(carAt - kCars.begin(), j);
    }
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(Results, ThirdShowsTheTwoOpponentsAheadWithTheirOwnRecords) {
    MyGlobalValues::totalAICars = 5;
    // Opponents ahead have really finished, so their rows take the records in order, with nothing
    // drawn or made up.
    MyGlobalValues::aiPlayerInfo = {{"Rex", "Hauler", 95}, {"Max", "Dune", 98}};
    PlayerFinished(3, 100);
    Build();
    engine.Frame();

    EXPECT_EQ(Stored(Keys::TotalCoins), 700);
    EXPECT_EQ(rank->text, "3rd");
    EXPECT_EQ(Cell(0, "PlayerNameText"), "Rex");
    EXPECT_EQ(Cell(0, "PlayerVehicleText"), "Hauler");
    EXPECT_EQ(Cell(0, "TotalTimeText"), "01:35");
    EXPECT_EQ(Cell(1, "PlayerNameText"), "Max");
    EXPECT_EQ(Cell(1, "TotalTimeText"), "01:38");
    EXPECT_FALSE(Cyan(0));
    EXPECT_FALSE(Cyan(1));
    EXPECT_TRUE(Cyan(2));
    EXPECT_EQ(Cell(2, "PlayerNameText"), "ACE");
    EXPECT_EQ(Cell(2, "TotalTimeText"), "01:40");
    // The added seconds follow the row index and not the distance from the player: row 3 is one
    // place behind yet shows 100 + 3.
    EXPECT_EQ(Cell(3, "TotalTimeText"), "01:43");
    EXPECT_EQ(Cell(5, "TotalTimeText"), "01:45");
}

TEST_F(Results, PayoutAndOrdinalFollowThePlace) {
    struct Case {
        int place;
        int coins;
        const char* ordinal;
    };
    for (Case c : {Case{2, 800, "2nd"}, Case{4, 600, "4th"}, Case{8, 200, "8th"}}) {
        // Dropping the store empties the wallet, so the stored coins equal this case's payout
        // alone.
        SettingsStore::SetCurrent(nullptr);
        rows.clear();
        MyGlobalValues::totalAICars = 7;
        // One record for each place ahead, since fewer would leave rows unfilled and log a
        // warning.
        MyGlobalValues::aiPlayerInfo.assign(c.place - 1, AICarInfo{"Rex", "Hauler", 90});
        PlayerFinished(c.place, 100);
        Build();
        engine.Frame();
        EXPECT_EQ(Stored(Keys::TotalCoins), c.coins) << "place " << c.place;
        EXPECT_EQ(rank->text, c.ordinal);
        EXPECT_TRUE(Cyan(c.place - 1));
        // The old screen is destroyed and a frame is run before the next case builds, so two
        // screens never work on the same results.
        Engine::Destroy(screen->node());
        engine.Frame();
    }
}

TEST_F(Results, BestTimeIsShownAsMinutesAndSeconds) {
    struct Case {
        int stored;
        const char* text;
    };
    Build();
    for (Case c : {Case{125, "02:05"}, Case{3599, "59:59"}, Case{6000, "100:00"}, Case{0, "00:00"}}) {
        // SetTime is called directly, before the screen has had a frame. Minutes are not turned
        // into hours: 6000 s gives 100:00.
        screen->SetTime(best, c.stored);
        EXPECT_EQ(best->text, c.text);
    }
    SettingsStore::Current().SetInt(Keys::BestTime, 125);
    // This race took 130 s, slower than the stored 125, so the text must show the stored best and
    // not the latest time.
    PlayerFinished(1, 130);
    engine.Frame();
    EXPECT_EQ(best->text, "02:05");
}

TEST_F(Results, TimeUpReadsTimesUpAndPutsThePlayerLastWithoutATime) {
    MyGlobalValues::totalAICars = 3;
    MyGlobalValues::isTimeup = true;
    // The place says first although an opponent has finished, so after a time-up the screen must
    // not take the player's row from it.
    MyGlobalValues::positionStatus = 1;  // one opponent finished in time
    MyGlobalValues::aiPlayerInfo = {{"Rex", "Hauler", 170}};
    MyGlobalValues::playerInfo = {"old", "LastRaceCar", 99};  // a stale record from an earlier race
    SettingsStore::Current().SetString(Keys::PlayerName, "ACE");
    Build();
    engine.Frame();

    EXPECT_EQ(rank->text, "TIME'S UP");
    // Three opponents and the player make four racers, and fourth place pays 600.
    EXPECT_EQ(Stored(Keys::TotalCoins), 600);  // paid as the last of four
    EXPECT_EQ(Stored(Keys::TotalDiamonds), 10);
    EXPECT_EQ(Cell(0, "PlayerNameText"), "Rex");
    EXPECT_EQ(Cell(0, "TotalTimeText"), "02:50");
    // These two opponents had not finished either: they get drawn names but no time.
    for (int j = 1; j <= 2; ++j) {
        EXPECT_EQ(Cell(j, "TotalTimeText"), "---");
        EXPECT_NE(Cell(j, "PlayerNameText"), "-");
    }
    EXPECT_TRUE(Cyan(3));
    EXPECT_EQ(Cell(3, "PlayerNameText"), "ACE");
    // The record still holds a vehicle and a time from before, and showing either would present an
    // old race as this one.
    EXPECT_EQ(Cell(3, "PlayerVehicleText"), "---");
    EXPECT_EQ(Cell(3, "TotalTimeText"), "---");
    EXPECT_FALSE(rows[4]->activeSelf());
}

TEST_F(Results, ShortContentFillsWhatExistsAndWarns) {
    MyGlobalValues::totalAICars = 5;
    PlayerFinished(2, 60);  // but no finish record for the opponent ahead
    // The capture has to exist before the frame, because the warnings are logged while the screen
    // fills its rows.
    LogCapture log;
    Build(/*bars=*/3, /*names=*/{"Ana", "Bo"}, /*cars=*/{"Jeep"});
    engine.Frame();

    EXPECT_EQ(Stored(Keys::TotalCoins), 800);
    for (Node* r : rows) EXPECT_TRUE(r->activeSelf());
    EXPECT_EQ(Cell(0, "PlayerNameText"), "-");  // no record: the content's text stays
    EXPECT_TRUE(Cyan(1));
    EXPECT_EQ(Cell(2, "PlayerNameText"), "-");  // row 2 needs a name at index 2 or later
    EXPECT_EQ(Cell(2, "PlayerVehicleText"), "-");
    // The time needs no list, so it is still written when the names run out: 60 + 2 = 62 s.
    EXPECT_EQ(Cell(2, "TotalTimeText"), "01:02");
    EXPECT_TRUE(log.Contains("3 rank bars for 6 racers"));
    EXPECT_TRUE(log.Contains("0 finish records for 1 opponents ahead"));
    EXPECT_TRUE(log.Contains("no driver name for row 2"));
    EXPECT_TRUE(log.Contains("no vehicle name for row 2"));
}

TEST_F(Results, PlaceOutsideTheFieldIsShownAsTheNearestAndWarned) {
    MyGlobalValues::totalAICars = 2;
    PlayerFinished(0, 60);  // a results screen opened without a race
    LogCapture log;
    Build();
    engine.Frame();
    EXPECT_EQ(rank->text, "1st");
    EXPECT_TRUE(Cyan(0));
    // Two opponents give a field of three, so place 0 is moved to 1, the nearest valid place, and
    // the rows are filled as for a winner.
    EXPECT_TRUE(log.Contains("finishing place 0 is outside 1..3"));
}

// The header is hidden; an interstitial is requested when the screen opens and on replay, never on
// next; each button loads its scene.
struct ResultsWithAdverts : Results {
    VelmorPkg::PkgManager* ads = nullptr;
    Canvas* headerCanvas = nullptr;
    UiText* headerCoins = nullptr;
    UiText* headerName = nullptr;

    void SetUp() override {
        Results::SetUp();
        // The ad network is a single shared instance that outlives the engine, so it is reset
        // before and after each test to keep loaded units from carrying over.
        AdNetwork::ResetInstance();
        Node* services = engine.CreateNode("Services");
        auto* adapter = services->AddComponent<VelmorPkg::AdNetworkManager>();
        adapter->intrId = "intr";
        adapter->rewardedId = "rewarded";
        ads = services->AddComponent<VelmorPkg::PkgManager>();
        Node* header = engine.CreateNode("Header");
        headerCanvas = header->AddComponent<Canvas>();
        auto* wallet = header->AddComponent<MyHeaderManager>();
        headerCoins = header->CreateChild("Coins")->AddComponent<UiText>();
        headerName = header->CreateChild("Name")->AddComponent<UiText>();
        wallet->totalCoinsText = headerCoins;
        wallet->nameText = headerName;
        engine.Frame();  // their first frame: the advert manager takes the adapter
        // The link between manager and adapter is made in the frame above; without it the advert
        // tests would say nothing about the network.
        ASSERT_EQ(ads->adNetworkManager.get(), adapter);
        MyGlobalValues::totalAICars = 2;
        MyGlobalValues::currentSceneName = "SnowEnv";
        PlayerFinished(1, 60);
        // The screen's first frame is left to the test, which can still change the settings or
        // start the ad network before the opening request is made.
        Build();
    }
    void TearDown() override {
        AdNetwork::ResetInstance();
        Results::TearDown();
    }
};

TEST_F(ResultsWithAdverts, OpeningHidesTheHeaderAndAsksForAnInterstitial) {
    engine.Frame();
    EXPECT_FALSE(headerCanvas->enabled());
    // The wallet began empty, so 900 is the first-place payout, and the header must be refreshed
    // after it is stored.
    EXPECT_EQ(headerCoins->text, "900");  // refreshed after the payout
    EXPECT_EQ(headerName->text, "ACE");
    EXPECT_EQ(ads->adCounter, 1);
}

TEST_F(ResultsWithAdverts, NextLoadsMapSelectionWithoutAnAdvert) {
    engine.Frame();
    screen->Next();
    // The count stays at the one request made on opening.
    EXPECT_EQ(ads->adCounter, 1);
    engine.Run(3);
    EXPECT_EQ(engine.activeSceneName(), "MapSelection");
}

TEST_F(ResultsWithAdverts, ReplayShowsAnAdvertThenLoadsTheRaceScene) {
    AdNetwork::Instance().Initialise();
    // The network is given time to finish starting, so that the opening request can begin a load.
    AdNetwork::Instance().Tick(5);
    engine.Frame();  // the opening request finds nothing loaded and starts a load
    EXPECT_EQ(AdNetwork::Instance().UnitState("intr"), AdUnitState::Loading);
    // This lets the load finish, so the advert asked for on replay is ready to be shown.
    AdNetwork::Instance().Tick(5);
    ASSERT_TRUE(AdNetwork::Instance().IsInterstitialReady("intr"));
    screen->Replay();
    EXPECT_EQ(ads->adCounter, 2);
    EXPECT_TRUE(AdNetwork::Instance().IsShowing());
    engine.Run(3);
    EXPECT_EQ(engine.activeSceneName(), "SnowEnv");
}

TEST_F(ResultsWithAdverts, WithTheLoadingOverlayTheNextSceneLoadsThroughIt) {
    Node* overlay = engine.CreateNode("Loading");
    Canvas* canvas = overlay->AddComponent<Canvas>();
    // The canvas starts hidden, so finding it enabled after Next shows that the load went through
    // the overlay.
    canvas->SetEnabled(false);
    auto* loading = overlay->AddComponent<MyLoading>();
    // The overlay and the screen both need their first frame before the button is pressed.
    engine.Frame();
    screen->Next();
    EXPECT_TRUE(canvas->enabled());
    engine.Run(5);
    ASSERT_TRUE(loading->currentLoad());
    EXPECT_EQ(loading->currentLoad()->sceneName, "MapSelection");
    EXPECT_EQ(engine.activeSceneName(), "MapSelection");
}

TEST_F(ResultsWithAdverts, RemovedAdvertsAreNeverRequested) {
    // Set before the first frame, since opening the screen asks for an advert too: the count must
    // be 0 after both opening and replay.
    SettingsStore::Current().SetInt(Keys::RemoveAds, 1);
    engine.Frame();
    screen->Replay();
    EXPECT_EQ(ads->adCounter, 0);
}

}  // namespace

namespace {

TEST(ResultsTypes, TheResultsScreenIsRegisteredWithItsFieldsAndButtons) {
    Registry reg;
    RegisterResultsTypes(reg);
    const TypeInfo* t = reg.Find("VelmorGameSet.MyGameoverManager");
    // An assertion and not an expectation, because the checks below follow this pointer.
    ASSERT_NE(t, nullptr);
    // Fields and operations are looked up by string, so renaming one in the registration breaks
    // whatever uses the old name, and this test shows it.
    for (const char* f : {"playerRankText", "bestTimeText", "totalCoinsText", "otherPlayerNames",
                          "otherPlayerCarNames", "rankBars"})
        EXPECT_NE(t->FindField(f), nullptr) << f;
    EXPECT_NE(t->FindOperation("Replay"), nullptr);
    EXPECT_NE(t->FindOperation("Next"), nullptr);
}

}  // namespace
