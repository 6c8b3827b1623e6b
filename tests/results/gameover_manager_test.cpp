// The earnings panel: win or loss by the last race's level, the score bands and the wallet, the
// next racing level opened by a win, double cash, and a panel shown with no race behind it.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/store/settings_store.h"
#include "platform/ui/ui_text.h"
#include "race/GameManager.h"
#include "results/GameoverManager.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

using namespace platform;
using namespace VelmorGameSet;

namespace {

// Builds an earnings panel from bare text labels and judges it by what GameResults and DoubleCash
// write to the labels, the wallet and the level unlock keys. The panel takes its input from static
// state: Level stores the rules of the last race, and MyGlobalValues holds the place and the
// time-up flag. A test therefore sets these first, then calls the panel, then reads the result.
// Since that state outlives the engine, SetUp resets it and gives every test an empty in-memory
// store.
struct Earnings : ::testing::Test {
    Engine engine;
    GameoverManager* panel = nullptr;
    Node* next = nullptr;
    UiText *title = nullptr, *position = nullptr, *distance = nullptr, *drift = nullptr, *time = nullptr,
           *total = nullptr;

    void SetUp() override {
        SetLogEcho(false);
        SettingsStore::SetCurrent(SettingsStore::InMemory());
        MyGlobalValues::ResetToInitialValues();
        Application::ResetForTests();
        // The remembered level is static, so one left by an earlier test would make a panel
        // without a race look as if it had one.
        GameManager::ForgetLastLevel();
        Random::Seed(11);
        engine.CreateScene("Earnings");
        Node* root = engine.CreateNode("Panel");
        auto label = [root](const char* name) { return root->CreateChild(name)->AddComponent<UiText>(); };
        next = root->CreateChild("Next");
        next->SetActive(false);
        title = label("Title");
        position = label("Position");
        distance = label("Distance");
        drift = label("Drift");
        time = label("Time");
        total = label("Total");
        panel = root->AddComponent<GameoverManager>();
        panel->nextBtnObj = next;
        panel->titleText = title;
        panel->positionText = position;
        panel->distanceText = distance;
        panel->driftText = drift;
        panel->timeText = time;
        panel->totalText = total;
    }
    void TearDown() override {
        GameManager::ForgetLastLevel();
        SetLogEcho(true);
    }
    static void Level(bool timed, int winPos, int levels = 4) {
        GameplayLevelValues v;
        v.isTimeBase = timed;
        v.winPosLimit = winPos;
        GameManager::RememberLevel(v, levels);
    }
    static int Wallet() { return SettingsStore::Current().GetInt(Keys::TotalEarning); }
    // stoi throws on text that does not begin with a number, so a placeholder such as "---" in a
    // score label fails the test instead of counting as zero.
    static int Figure(const UiText* t) { return std::stoi(t->text); }
};

TEST_F(Earnings, DecidesByPlaceOrClockAndPaysFromTheBand) {
    struct Case {
        bool timed;
        int place;
        bool timeUp;
        const char* title;
        const char* position;
        bool won;
    } cases[] = {
        {false, 1, false, "WINNER", "1st", true},     {false, 3, false, "WINNER", "3rd", true},
        {false, 4, false, "TRY AGAIN", "4th", false}, {false, 8, true, "TRY AGAIN", "8th", false},
        {true, 6, false, "WINNER", "---", true},      {true, 1, true, "TIME'S UP", "---", false},
    };
    // One panel serves all the cases, so the next button opened by a win has to be hidden again by
    // the loss that follows it.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " place " + std::to_string(c.place));
        // The limit of 3 is inclusive: third wins and fourth loses. On a timed level only the
        // clock decides, so sixth still wins, while on an untimed one the time-up flag does not
        // change the title.
        Level(c.timed, 3);
        MyGlobalValues::positionStatus = c.place;
        MyGlobalValues::isTimeup = c.timeUp;
        // The wallet keeps growing from case to case, so the payment is measured as a difference.
        const int before = Wallet();
        panel->GameResults();
        EXPECT_EQ(title->text, c.title);
        EXPECT_EQ(position->text, c.position);
        EXPECT_EQ(next->activeSelf(), c.won);
        // Each of the three figures is drawn from the band on its own, so a win pays 240 to 357 in
        // all and a loss 60 to 147.
        const int lo = c.won ? 80 : 20, hi = c.won ? 119 : 49;
        int sum = 0;
        for (const UiText* t : {distance, drift, time}) {
            EXPECT_GE(Figure(t), lo);
            EXPECT_LE(Figure(t), hi);
            sum += Figure(t);
        }
        EXPECT_EQ(Figure(total), sum);
        EXPECT_EQ(panel->_totalScore, sum);
        EXPECT_EQ(Wallet() - before, sum);
    }
}

TEST_F(Earnings, AWinOpensTheNextRacingLevelWhileThereIsOne) {
    struct Case {
        int map;
        int place;
        // Winning map 0 opens 1. Map 3 is the last of four, so a win there has nothing to open,
        // and fifth place on map 1 is no win.
        const char* opened;  // null: nothing written
    } cases[] = {{0, 2, "1LevelUnlock"}, {2, 1, "3LevelUnlock"}, {3, 1, nullptr}, {1, 5, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE("map " + std::to_string(c.map) + " place " + std::to_string(c.place));
        // A new store per case, or a key written by an earlier win would still be found.
        SettingsStore::SetCurrent(SettingsStore::InMemory());
        Level(false, 3, 4);
        MyGlobalValues::selectedMap = c.map;
        MyGlobalValues::positionStatus = c.place;
        panel->GameResults();
        for (int i = 0; i <= 4; ++i) {
            // Every key from 0 to 4 is checked, so an unlock written for the wrong level fails
            // too. The null test comes first because a string must not be compared with a null
            // pointer.
            const std::string key = Keys::LevelUnlock(i);
            EXPECT_EQ(SettingsStore::Current().HasKey(key), c.opened && key == c.opened) << key;
        }
    }
}

TEST_F(Earnings, DoubleCashPaysTheShownFigureAgainAndDoublesIt) {
    Level(false, 3);
    MyGlobalValues::positionStatus = 1;
    panel->GameResults();
    const int first = panel->_totalScore;
    const int paid = Wallet();
    panel->DoubleCash();
    EXPECT_EQ(panel->_totalScore, 2 * first);
    EXPECT_EQ(total->text, std::to_string(2 * first));
    EXPECT_EQ(Wallet(), paid + first);
    panel->DoubleCash();
    EXPECT_EQ(panel->_totalScore, 4 * first);
    // With a first figure of 300, the wallet holds 300, then 600 after one doubling. The second
    // pays the 600 now shown, which makes 1200, or 300 + 3 * 300.
    EXPECT_EQ(Wallet(), paid + 3 * first);
}

TEST_F(Earnings, DoublingSaturatesTheFigureAndTheWallet) {
    Level(false, 3);
    MyGlobalValues::positionStatus = 1;
    // Only 100 below the maximum, while the smallest win pays 240, so the sum would overflow if it
    // were not clamped.
    SettingsStore::Current().SetInt(Keys::TotalEarning, INT_MAX - 100);
    panel->GameResults();
    EXPECT_EQ(Wallet(), INT_MAX);
    // Twice this value is 19 more than INT_MAX, so the figure itself has to be clamped, apart from
    // the wallet.
    panel->_totalScore = INT_MAX / 2 + 10;
    panel->DoubleCash();
    EXPECT_EQ(panel->_totalScore, INT_MAX);
    EXPECT_EQ(total->text, std::to_string(INT_MAX));
    EXPECT_EQ(Wallet(), INT_MAX);
}

TEST_F(Earnings, WithoutARaceNothingIsJudgedOrPaid) {
    // First place is set on purpose: with no remembered level even that must not count as a win.
    MyGlobalValues::positionStatus = 1;
    panel->DoubleCash();  // before the results: adds nothing
    EXPECT_EQ(Wallet(), 0);
    panel->GameResults();
    EXPECT_EQ(title->text, "TRY AGAIN");
    EXPECT_EQ(position->text, "---");
    EXPECT_FALSE(next->activeSelf());
    EXPECT_EQ(panel->_totalScore, 0);
    EXPECT_EQ(Wallet(), 0);
    EXPECT_FALSE(SettingsStore::Current().HasKey(Keys::LevelUnlock(1)));
}

TEST_F(Earnings, CleanUpCollectsOnceOutsideTheEditor) {
    Level(false, 3);
    panel->GameResults();
    // The count is compared with its value before the wait, so collections made earlier do not
    // matter.
    const int before = Application::forcedCollections();
    engine.Run(20);  // 0.33 s
    EXPECT_EQ(Application::forcedCollections(), before);
    // Forty frames are about 0.67 s, so the collection falls between the two checks and happens
    // once.
    engine.Run(20);
    EXPECT_EQ(Application::forcedCollections(), before + 1);
    EXPECT_FALSE(Application::automaticCollection());
}

}  // namespace
