// The older menus' autoplay on the shipped content: races and parking levels by turns from the
// start scene, what each panel paid against the wallet, a car bought once the wallet reaches
// it, a level card out of view dragged in, and the ways a screen can stop the run.
#include "app/menu_driver_a.h"

#include "integration/content_fixture.h"
#include "platform/store/settings_store.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_text.h"
#include "state/StoredKeys.h"

namespace {

using contenttest::ContentTest;
using namespace platform;
using velmor::PlayOutcome;

class MenuDriverATest : public ContentTest {
protected:
    velmor::MenuDriverA* driver = nullptr;

    void Start(int plays, uint64_t seed = 3) {
        driver = &velmor::MenuDriverA::Install(*engine, {plays, seed});
        ASSERT_TRUE(engine->LoadScene("SplashA"));
    }
    // Frames until the driver has played what it was asked, or is stuck; -1 past the limit.
    int Play(int maxFrames = 60 * 60 * 10) {
        return RunUntil([&] { return driver->done() || driver->stuck(); }, maxFrames);
    }
    static int Warnings(const LogCapture& log) {
        int n = 0;
        for (const std::string& l : log.lines())
            n += l.rfind("Warning: ", 0) == 0 || l.rfind("Error: ", 0) == 0;
        return n;
    }
    static std::string Last(const LogCapture& log) { return log.lines().empty() ? "" : log.lines().back(); }
    int Wallet() const { return SettingsStore::Current().GetInt(VelmorGameSet::Keys::TotalEarning); }
};

TEST_F(MenuDriverATest, PlaysRacesAndParkingLevelsByTurnsAndTheWalletHoldsWhatTheyPaid) {
    LogCapture log;
    Start(4);
    ASSERT_GE(Play(), 0);
    ASSERT_FALSE(driver->stuck()) << Last(log);
    EXPECT_EQ(Warnings(log), 0) << Last(log);
    ASSERT_EQ(driver->outcomes().size(), 4u);
    EXPECT_FALSE(driver->outcomes()[0].parking) << "a race comes first";
    int races = 0, parkings = 0, paid = 0;
    for (size_t i = 0; i < driver->outcomes().size(); ++i) {
        const PlayOutcome& p = driver->outcomes()[i];
        paid += p.earned();
        if (p.parking) {
            ++parkings;
            EXPECT_TRUE(p.park.won) << p.Line();
            EXPECT_EQ(p.park.hits, 0) << p.Line();
            EXPECT_GE(p.earned(), 75) << p.Line();
            EXPECT_LT(p.earned(), 130) << p.Line();
            continue;
        }
        ++races;
        const velmor::RaceOutcome& r = p.race;
        EXPECT_TRUE(r.finished) << p.Line();
        // Three figures of 80..119 for a win, 20..49 for a loss; the double pays them again.
        const int lo = r.won ? 240 : 60, hi = r.won ? 357 : 147;
        EXPECT_TRUE((r.earned >= lo && r.earned <= hi) ||
                    (r.earned >= 2 * lo && r.earned <= 2 * hi && r.earned % 2 == 0))
            << p.Line();
        // A race follows a race only when the lost one was run again.
        if (i > 0 && !driver->outcomes()[i - 1].parking) {
            EXPECT_FALSE(driver->outcomes()[i - 1].race.won);
        }
    }
    EXPECT_GE(races, 1);
    EXPECT_GE(parkings, 1);
    int spent = 0;
    for (const velmor::Purchase& b : driver->purchases()) spent += b.price;
    EXPECT_EQ(Wallet(), paid - spent);
    EXPECT_EQ(SettingsStore::Current().GetInt(VelmorGameSet::Keys::PPAccept), 1);
}

TEST_F(MenuDriverATest, BuysTheCheapestCarTheWalletReachesAndPlaysOnlyOwnedCars) {
    LogCapture log;
    SettingsStore::Current().SetInt(VelmorGameSet::Keys::TotalEarning, 1300);
    Start(2);
    ASSERT_GE(Play(), 0);
    ASSERT_FALSE(driver->stuck()) << Last(log);
    // 500 for the second car first; then 800 is short of the third car's 1200 until a payout.
    ASSERT_GE(driver->purchases().size(), 1u);
    const velmor::Purchase& first = driver->purchases()[0];
    EXPECT_EQ(first.car, 1);
    EXPECT_EQ(first.price, 500);
    EXPECT_EQ(first.wallet, 800);
    EXPECT_EQ(first.Line(), "garage buy car=1 price=500 wallet=800");
    EXPECT_EQ(SettingsStore::Current().GetInt(VelmorGameSet::Keys::CarUnlock(1)), 1);
    for (const PlayOutcome& p : driver->outcomes()) {
        const int car = p.parking ? p.park.vehicle : p.race.vehicle;
        EXPECT_NE(SettingsStore::Current().GetInt(VelmorGameSet::Keys::CarUnlock(car)), 0) << p.Line();
    }
    EXPECT_EQ(Warnings(log), 0) << Last(log);
}

TEST_F(MenuDriverATest, DragsAParkingCardOutOfViewInBeforePressingIt) {
    // Only the last parking level is open besides the first: its card sits far right of the view.
    // Whichever the player picks, the card it presses must be in view; some seed picks the last.
    bool playedLast = false;
    for (uint64_t seed = 1; seed <= 6 && !playedLast; ++seed) {
        TearDown();
        SetUp();
        LogCapture log;
        SettingsStore::Current().SetInt(VelmorGameSet::Keys::ParkingLevelUnlock(9), 1);
        Start(2, seed);
        ASSERT_GE(Play(), 0);
        ASSERT_FALSE(driver->stuck()) << "seed " << seed << ": " << Last(log);
        EXPECT_EQ(Warnings(log), 0) << Last(log);
        const PlayOutcome& p = driver->outcomes().back();
        ASSERT_TRUE(p.parking) << p.Line();
        if (p.park.level == 9) {
            playedLast = true;
            EXPECT_TRUE(log.Contains("Autoplay: dragging /LevelCanvas/ParkingLevels by -"))
                << "seed " << seed;
        }
    }
    EXPECT_TRUE(playedLast);
}

TEST_F(MenuDriverATest, AScreenThatDoesNotAnswerStopsTheRunWithALineNamingIt) {
    struct Case {
        const char* name;
        std::function<void(Engine&)> spoil;  // done once the main menu is up
        const char* line;
    };
    const Case cases[] = {
        {"dead race button",
         [](Engine& e) {
             e.FindByPath("/MenuCanvas/RaceBtn")->GetComponent<Button>()->onClick.actions.clear();
         },
         "Error: Autoplay: waited in vain for /MenuCanvas/RaceBtn to open Garage (scene \"MainMenu\")"},
        {"button under a panel", [](Engine& e) { e.FindByPath("/SettingsPanel")->SetActive(true); },
         "Error: Autoplay: the button at /MenuCanvas/RaceBtn is covered: a touch there lands on '"},
        {"wallet label out of step",
         [](Engine& e) {
             e.FindByPath("/MenuCanvas/WalletBack/TotalEarning")->GetComponent<UiText>()->SetText("12");
         },
         "Error: Autoplay: the wallet at /MenuCanvas/WalletBack/TotalEarning reads \"12\" while 0 is stored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        LogCapture log;
        Start(1);
        ASSERT_GE(RunUntil([&] { return engine->activeSceneName() == "MainMenu"; }, 60 * 10), 0);
        engine->Frame(contenttest::kFrame);  // the menu's first frame fills its labels
        c.spoil(*engine);
        ASSERT_GE(RunUntil([&] { return driver->stuck(); }, 60 * 60), 0);
        EXPECT_TRUE(log.Contains(c.line)) << Last(log);
        EXPECT_EQ(engine->activeSceneName(), "MainMenu");
        EXPECT_TRUE(driver->outcomes().empty());
    }
}

}  // namespace
