// The shipped content run through the real runtime: every type registered, the content folder
// installed, the store in a fresh data folder, fixed 1/60 s frames. One engine per test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

#include "app/app_options.h"
#include "app/runtime.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/nav/nav_world.h"
#include "platform/store/settings_store.h"
#include "platform/vehicle/vehicle_controller.h"
#include "state/MyGlobalValues.h"

namespace contenttest {

using namespace platform;

constexpr float kFrame = 1.0f / 60.0f;

class ContentTest : public ::testing::Test {
protected:
    std::unique_ptr<Engine> engine;
    std::string dataDir;

    void SetUp() override {
        SetLogEcho(false);
        Application::ResetForTests();
        Application::ResetQuit();
        VehicleController::ResetPackageState();
        ClearCurrentNavMesh();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dataDir = (std::filesystem::temp_directory_path() /
                   ("velmor-content-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                    std::to_string(::getpid())))
                      .string();
        std::filesystem::remove_all(dataDir);
        engine = std::make_unique<Engine>();
        velmor::AppOptions options;
        options.headless = true;
        options.dataDir = dataDir;
        options.seed = 1;
        std::string error;
        ASSERT_TRUE(velmor::SetUpRuntime(options, *engine, error)) << error;
    }

    void TearDown() override {
        engine.reset();
        ClearCurrentNavMesh();
        VehicleController::ResetPackageState();
        Application::ResetQuit();
        SettingsStore::SetCurrent(SettingsStore::InMemory());
        std::filesystem::remove_all(dataDir);
        SetLogEcho(true);
    }

    // Runs fixed frames until `done` holds or `maxFrames` have run; the frames it took, or -1.
    int RunUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return i;
            if (Application::quitRequested()) return -1;
            engine->Frame(kFrame);
        }
        return done() ? maxFrames : -1;
    }

    // Loads a map's landscape the way the map screen does; the race scene follows on top of it.
    bool OpenRace(int map, int laps = 1, int opponents = 5) {
        VelmorGameSet::MyGlobalValues::selectedMap = map;
        VelmorGameSet::MyGlobalValues::totalLaps = laps;
        VelmorGameSet::MyGlobalValues::totalAICars = opponents;
        VelmorGameSet::MyGlobalValues::selectedMode = 0;
        const char* env = map == 0 ? "TraditionalEnv" : map == 1 ? "SnowEnv" : "DessertEnv";
        VelmorGameSet::MyGlobalValues::currentSceneName = env;
        engine->LoadSceneAsync(env);
        return RunUntil([this] { return engine->FindScene("Racing") != nullptr; }, 30) >= 0;
    }

    Node* At(const std::string& path) const { return engine->FindByPath(path); }
};

}  // namespace contenttest
