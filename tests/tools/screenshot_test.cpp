// Numbered screenshots: the next number is stored after every capture, so a killed run never
// reuses one; a failed capture says so and keeps its number; the data folder is the default.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/application.h"
#include "platform/store/settings_store.h"
#include "state/StoredKeys.h"
#include "tools/TakeScreenshot.h"
#include "tools_fixture.h"

namespace toolstest {
namespace {

using namespace platform;
namespace fs = std::filesystem;
using VelmorGameSet::TakeScreenshot;

// Stands in for the renderer: writes a small file where the capture should go.
bool WriteFakeCapture(const std::string& path, int /*multiplier*/) {
    std::ofstream out(path, std::ios::binary);
    out << "png";
    return static_cast<bool>(out);
}

class Screenshots : public ToolsTest {
protected:
    fs::path dir;
    void SetUp() override {
        ToolsTest::SetUp();
        dir = fs::path(::testing::TempDir()) /
              ("shots-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        Application::SetScreenshotHandler(WriteFakeCapture);
    }
    void TearDown() override {
        Application::SetScreenshotHandler(nullptr);
        SettingsStore::SetCurrent(nullptr);
        ToolsTest::TearDown();
        fs::remove_all(dir);
    }
    void OpenStore() { SettingsStore::SetCurrent(SettingsStore::Open((dir / "settings.db").string())); }
    TakeScreenshot* AddTool(const std::string& customPath = {}) {
        Node* n = engine->CreateNode("Camera");
        auto shot = std::make_unique<TakeScreenshot>();
        shot->customPath = customPath;
        TakeScreenshot* raw = shot.get();
        n->AttachComponent(std::move(shot));  // created now, with the folder set
        return raw;
    }
    void PressL() {
        InputFeed::KeyDown(Key::L);
        Frames(1);
        InputFeed::KeyUp(Key::L);
        Frames(1);
    }
};

TEST_F(Screenshots, NumbersGoOnAfterAKilledRun) {
    // The first run captures twice and is killed: no quit notice ever comes.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OpenStore();  // the store's file is opened by this process only
        AddTool();
        PressL();
        PressL();
        kill(getpid(), SIGKILL);
        _exit(3);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(fs::exists(dir / "Screenshot_1.png"));
    EXPECT_TRUE(fs::exists(dir / "Screenshot_2.png"));

    OpenStore();  // the restart reads what the killed run stored
    TakeScreenshot* shot = AddTool();
    EXPECT_EQ(shot->index, 3);
    PressL();
    EXPECT_TRUE(fs::exists(dir / "Screenshot_3.png"));
    EXPECT_TRUE(Logged("Screenshot saved: " + dir.string() + "/ --- Screenshot_3"));
    EXPECT_EQ(SettingsStore::Current().GetInt(VelmorGameSet::Keys::ScreenshotIndex), 4);
}

TEST_F(Screenshots, AFailedCaptureIsReportedAndKeepsItsNumber) {
    OpenStore();
    Application::SetScreenshotHandler([](const std::string&, int) { return false; });
    TakeScreenshot* shot = AddTool();
    PressL();
    EXPECT_FALSE(Logged("Screenshot saved"));
    EXPECT_TRUE(Logged("Screenshot not saved: " + (dir / "Screenshot_1.png").string()));
    EXPECT_EQ(shot->index, 1);
    EXPECT_FALSE(SettingsStore::Current().HasKey(VelmorGameSet::Keys::ScreenshotIndex));

    Application::SetScreenshotHandler(WriteFakeCapture);
    PressL();
    EXPECT_TRUE(fs::exists(dir / "Screenshot_1.png"));
}

TEST_F(Screenshots, FoldersResetAndTheKeyWithoutFlying) {
    struct Case {
        const char* customPath;
        fs::path expected;  // relative to the data folder
    };
    const Case cases[] = {{"", "Screenshot_1.png"}, {"shots/deeper", "shots/deeper/Screenshot_1.png"}};
    OpenStore();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.customPath);
        SettingsStore::Current().SetInt(VelmorGameSet::Keys::ScreenshotIndex, 7);
        TakeScreenshot* shot = AddTool(c.customPath);
        EXPECT_EQ(shot->index, 7);
        Node* again = engine->CreateNode("Camera2");
        auto reset = std::make_unique<TakeScreenshot>();
        reset->resetIndex = true;
        reset->customPath = c.customPath;
        auto* r = reset.get();
        again->AttachComponent(std::move(reset));
        EXPECT_EQ(r->index, 1);
        Engine::Destroy(shot->node());
        Frames(1);
        PressL();  // fly controls are off: L still captures
        EXPECT_TRUE(fs::exists(dir / c.expected));
        Engine::Destroy(again);
        Frames(1);
    }
}

TEST_F(Screenshots, FliesOnlyInDevelopmentRunsWhenControllable) {
    OpenStore();
    TakeScreenshot* shot = AddTool();
    shot->controlable = true;
    shot->moveSpeed = 2.0f;
    Node* cam = shot->node();
    InputFeed::KeyDown(Key::W);
    Frames(60);
    EXPECT_NEAR(cam->position().z, 0.0f, 1e-4f);  // not a development run

    Application::SetEditor(true);
    Frames(60);
    EXPECT_NEAR(cam->position().z, 2.0f, 0.05f);
    InputFeed::KeyDown(Key::LeftShift);
    Frames(60);
    EXPECT_NEAR(cam->position().z, 10.0f, 0.1f);
    InputFeed::KeyUp(Key::LeftShift);
    InputFeed::KeyUp(Key::W);
    InputFeed::KeyDown(Key::A);
    InputFeed::KeyDown(Key::D);  // left wins
    Frames(60);
    EXPECT_NEAR(cam->position().x, -2.0f, 0.05f);
    Application::SetEditor(false);
}

}  // namespace
}  // namespace toolstest
