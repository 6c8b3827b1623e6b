// A walk through every screen of the older menus on the shipped content (the seta_walk script:
// settings, garage, shop, offers, main menu visits), then the keys in the store: exactly those
// the screens write, nothing of the newer menus and nothing stray.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "app/headless.h"
#include "app/runtime.h"
#include "app/scenario_runner.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/nav/nav_world.h"
#include "platform/store/settings_store.h"

namespace {

using namespace platform;

TEST(SetAWalk, StoresExactlyTheKeysItsScreensWrite) {
    SetLogEcho(false);
    Application::ResetForTests();
    Application::ResetQuit();
    ClearCurrentNavMesh();
    velmor::AppOptions o;
    o.headless = true;
    o.menuSet = "a";
    o.seed = 1;
    o.dataDir = (std::filesystem::temp_directory_path() / "velmor-set-a-walk-test").string();
    std::filesystem::remove_all(o.dataDir);
    {
        Engine engine;
        std::string error;
        ASSERT_TRUE(velmor::SetUpRuntime(o, engine, error)) << error;
        velmor::ScenarioRunner runner(engine, velmor::HeadlessHooks());
        const auto r = runner.RunFile(std::string(VELMOR_SOURCE_DIR) + "/tests/scenarios/seta_walk.txt");
        ASSERT_TRUE(r.ok) << r.Describe("seta_walk.txt");
        EXPECT_EQ(SettingsStore::Current().Keys(),
                  (std::vector<std::string>{"0CarUnlock", "4CarUnlock", "AllLevels", "AllVehicles",
                                            "AllVehiclesShowStatus", "PPAccept", "QualityValue", "RemoveAds",
                                            "RemoveAdsShowStatus", "SelectedCar", "SetMusic", "SetSound",
                                            "TotalGemEarned", "TotalGoldEarned", "UnlockAll", "isTiltCtrl"}));
    }
    SettingsStore::SetCurrent(SettingsStore::InMemory());
    std::filesystem::remove_all(o.dataDir);
    Application::ResetForTests();
    SetLogEcho(true);
}

}  // namespace
