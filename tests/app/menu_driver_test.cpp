// The menu autoplay on the shipped content: a whole loop from the start scene to the results
// and back to the maps, and a dead button that stops it with a line naming the button.
#include "app/menu_driver.h"

#include "integration/content_fixture.h"
#include "platform/store/settings_store.h"
#include "platform/ui/button.h"
#include "state/StoredKeys.h"

namespace {

using contenttest::ContentTest;
using namespace platform;

class MenuDriverTest : public ContentTest {
protected:
    velmor::MenuDriver* driver = nullptr;

    void Start(int races) {
        driver = &velmor::MenuDriver::Install(*engine, {races, 1, 3});
        ASSERT_TRUE(engine->LoadScene("SplashB"));
    }
    int Warnings(const LogCapture& log) const {
        int n = 0;
        for (const std::string& l : log.lines())
            n += l.rfind("Warning: ", 0) == 0 || l.rfind("Error: ", 0) == 0;
        return n;
    }
};

TEST_F(MenuDriverTest, PlaysFromTheStartSceneToTheResultsAndBackToTheMaps) {
    LogCapture log;
    Start(2);
    // Two one-lap races take a few thousand frames each; the menus a few hundred.
    ASSERT_GE(RunUntil([&] { return driver->done() || driver->stuck(); }, 60 * 60 * 8), 0);
    ASSERT_FALSE(driver->stuck()) << (log.lines().empty() ? "" : log.lines().back());
    EXPECT_EQ(Warnings(log), 0);
    ASSERT_EQ(driver->outcomes().size(), 2u);
    int paid = 0;
    for (const velmor::RaceOutcome& r : driver->outcomes()) {
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.race.laps, 1);
        EXPECT_GE(r.vehicle, 0);
        EXPECT_LT(r.vehicle, 5);
        EXPECT_EQ(r.coins, 1000 - 100 * r.position) << r.Line();
        EXPECT_EQ(r.diamonds, 10);
        paid += r.coins;
    }
    // The privacy panel was answered by its button, and the wallet holds what the races paid.
    EXPECT_EQ(SettingsStore::Current().GetInt(VelmorGameSet::Keys::PPAccept), 1);
    EXPECT_EQ(SettingsStore::Current().GetInt(VelmorGameSet::Keys::TotalCoins), paid);
}

TEST_F(MenuDriverTest, ADeadButtonStopsTheRunWithALineNamingIt) {
    LogCapture log;
    Start(1);
    ASSERT_GE(RunUntil([&] { return engine->activeSceneName() == "Menu"; }, 60 * 10), 0);
    Node* play = engine->FindByPath("/MenuCanvas/PlayBtn");
    ASSERT_NE(play, nullptr);
    play->GetComponent<Button>()->onClick.actions.clear();
    ASSERT_GE(RunUntil([&] { return driver->stuck(); }, 60 * 60), 0);
    EXPECT_TRUE(log.Contains("Error: Autoplay: waited in vain for Play on the menu to open the vehicles"));
    EXPECT_EQ(engine->activeSceneName(), "Menu");
    EXPECT_TRUE(driver->outcomes().empty());
}

}  // namespace
