// The window app under a private X server: what the game asks of the display reaches the
// window and the renderer, and a screenshot that cannot be taken fails the run.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/window_app.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/render/render_system.h"
#include "platform/render/test_display.h"
#include "support/temp_dir.h"

// Mesa and the X libraries keep allocations until exit; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libGLX_mesa\nleak:libGLX\nleak:libLLVM\nleak:swrast_dri\nleak:libgallium\nleak:libglapi\n"
           "leak:libX11\nleak:libxcb\nleak:libSDL2\nleak:libdbus\nleak:libdrm\nleak:libEGL\nleak:dri\n";
}

namespace {

using namespace platform;

// Plays the game's part: asks for a size and a quality on one frame, and notes what the
// renderer has on every frame.
struct DisplayAsker : Behaviour {
    bool fullScreen = false;
    int frame = 0;
    std::vector<int> widths;
    int quality = -1;
    bool sawFullScreen = false;
    void OnUpdate() override {
        if (++frame == 3) {
            Application::SetResolution(800, 480, fullScreen);
            Application::SetQualityLevel(0);
        }
        RenderSystem* rs = RenderSystem::Current();
        if (rs && rs->renderer()) {
            widths.push_back(rs->renderer()->width());
            auto* win = static_cast<SDL_Window*>(rs->renderer()->context().nativeWindow());
            if (win && (SDL_GetWindowFlags(win) & SDL_WINDOW_FULLSCREEN)) sawFullScreen = true;
        }
        if (rs) quality = rs->qualityLevel();
    }
};

struct WindowRun : ::testing::Test {
    Engine engine;
    void SetUp() override {
        const std::string& problem = velmor_test::TestDisplay::Ensure();
        if (!problem.empty()) GTEST_SKIP() << problem;
        setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound card here; the mixer still runs
        SetLogEcho(false);
        Application::ResetForTests();
        Application::ResetQuit();
        engine.CreateScene("Test");
    }
    void TearDown() override {
        Application::ResetForTests();
        Application::ResetQuit();
        SetLogEcho(true);
    }
};

TEST_F(WindowRun, TheGamesResolutionAndQualityReachTheWindowAndStay) {
    // Asked before the window opens (the start-up screen does this): the window opens so.
    Application::SetResolution(640, 400, false);
    auto* asker = engine.CreateNode("Asker")->AddComponent<DisplayAsker>();
    velmor::AppOptions o;
    o.frames = 30;
    const int rc = velmor::RunWindow(engine, o);
    if (rc == velmor::kNoWindow) GTEST_SKIP() << "no OpenGL 3.3 context on this display";
    EXPECT_EQ(rc, 0);
    ASSERT_FALSE(asker->widths.empty());
    EXPECT_EQ(asker->widths.front(), 640);
    EXPECT_EQ(asker->widths.back(), 800);
    EXPECT_EQ(Application::screenWidth(), 800);
    EXPECT_EQ(Application::screenHeight(), 480);
    EXPECT_EQ(asker->quality, 0);
    EXPECT_FALSE(asker->sawFullScreen);
}

TEST_F(WindowRun, TheLowMemoryProfilesFullScreenGoesFullScreen) {
    auto* asker = engine.CreateNode("Asker")->AddComponent<DisplayAsker>();
    asker->fullScreen = true;
    velmor::AppOptions o;
    o.frames = 20;
    const int rc = velmor::RunWindow(engine, o);
    if (rc == velmor::kNoWindow) GTEST_SKIP() << "no OpenGL 3.3 context on this display";
    EXPECT_TRUE(asker->sawFullScreen);
    EXPECT_TRUE(Application::fullScreen());  // the window never took it back
}

TEST_F(WindowRun, AScreenshotNeverReachedOrNotWrittenFailsTheRun) {
    const testsupport::TempDir scratch("velmor-window-run");
    const std::filesystem::path dir = scratch.path();
    ASSERT_FALSE(dir.empty());
    velmor::AppOptions late;
    late.frames = 5;
    late.screenshotAt = 3600;
    late.screenshotFile = (dir / "late.png").string();
    const int rc = velmor::RunWindow(engine, late);
    if (rc == velmor::kNoWindow) GTEST_SKIP() << "no OpenGL 3.3 context on this display";
    EXPECT_EQ(rc, 1);
    EXPECT_FALSE(std::filesystem::exists(late.screenshotFile));

    velmor::AppOptions unwritable;
    unwritable.frames = 50;
    unwritable.screenshotAt = 0;
    unwritable.screenshotFile = (dir / "no-such-folder" / "shot.png").string();
    EXPECT_EQ(velmor::RunWindow(engine, unwritable), 1);
    EXPECT_LT(engine.frameCount(), 5u + 50u);  // it stopped at the failed write

    velmor::AppOptions good;
    good.frames = 3;
    good.screenshotAt = 0;
    good.screenshotFile = (dir / "shot.png").string();
    std::filesystem::remove(good.screenshotFile);
    EXPECT_EQ(velmor::RunWindow(engine, good), 0);
    EXPECT_TRUE(std::filesystem::exists(good.screenshotFile));
}

}  // namespace
