// A race that cannot start says why within its first frames and quits with status 1, instead of
// running to the frame bound as an unfinished race.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "app/autoplay.h"
#include "app/runtime.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"

using namespace platform;

namespace {

// A content folder holding only the two scenes a race opens with, as each case writes them.
struct BrokenRace : ::testing::Test {
    std::filesystem::path root;
    // Held by pointer so that each case can have a new engine and TearDown can destroy it before
    // the folder goes.
    std::unique_ptr<Engine> engine;

    void SetUp() override {
        SetLogEcho(false);
        Application::ResetQuit();
        // mkdtemp writes the unique name over the X's in this string, which is why root is taken
        // from it afterwards.
        std::string tmpl = (std::filesystem::temp_directory_path() / "velmor-race-start-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        std::filesystem::create_directories(root / "content" / "scenes");
    }
    void TearDown() override {
        // The engine goes first, while the store and folder it was set up with are still there;
        // the store is swapped before the folder is deleted.
        engine.reset();
        SettingsStore::SetCurrent(SettingsStore::InMemory());
        Application::ResetQuit();
        // With an error code, a failed clean-up does not throw out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        SetLogEcho(true);
    }
    // Pastes the nodes between the brackets, so an empty string gives a scene with no nodes. The
    // stream is a temporary that closes at the end of the statement, so the file is complete
    // before it is loaded, and it replaces the previous case's file.
    void Scene(const std::string& name, const std::string& nodes) {
        std::ofstream(root / "content" / "scenes" / (name + ".json"))
            << R"({"name":")" << name << R"(","nodes":[)" << nodes << "]}";
    }
};

TEST_F(BrokenRace, SaysWhyWithinTheFirstFramesAndQuitsWithStatusOne) {
    // Each case gets one step further than the last: no nodes at all, then a node without an
    // EnvManager, then an EnvManager but no GameManager in the race scene.
    struct Case {
        std::string env, racing;
        std::string why;
    } cases[] = {
        {"", R"({"name":"Race"})", "scene \"TraditionalEnv\" has no nodes (it needs an EnvManager"},
        {R"({"name":"Hills"})", R"({"name":"Race"})",
         "scene \"TraditionalEnv\" has no active EnvManager to add the race scene \"Racing\""},
        {R"({"name":"Env","components":[{"type":"VelmorGameSet.EnvManager"}],"children":[{"name":"Land"}]})",
         R"({"name":"Race"})", "the race scene \"Racing\" has no active GameManager"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The previous case ended by asking to quit, and that request would still stand.
        Application::ResetQuit();
        Scene("TraditionalEnv", c.env);
        Scene("Racing", c.racing);
        engine = std::make_unique<Engine>();
        velmor::AppOptions options;
        options.headless = true;
        options.seed = 1;
        options.contentDir = (root / "content").string();
        options.dataDir = (root / "data").string();
        std::string error;
        ASSERT_TRUE(velmor::SetUpRuntime(options, *engine, error)) << error;
        LogCapture log;
        auto outcomes = velmor::PlayRaces(*engine, {velmor::RaceChoice{0, 1, 1, 0}}, 36000);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_FALSE(outcomes[0].finished);
        // The bound of 36000 frames passed above must not be what ends the run.
        EXPECT_LE(outcomes[0].frames, velmor::kRaceStartFrames + 10);
        EXPECT_TRUE(Application::quitRequested());
        EXPECT_EQ(Application::exitCode(), 1);
        EXPECT_EQ(log.Count("Race cannot start: " + c.why), 1u);
        // Destroyed here because the assignment at the top of the loop builds the new engine
        // before it drops the old one, and two would exist at once.
        engine.reset();
    }
}

}  // namespace
