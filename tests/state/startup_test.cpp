// The start-up screens: the rendering profile by memory, first-run defaults, the low-memory
// check, the hand-over to the first menu and the node that removes itself.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/MyLoading.h"
#include "frontend/frontend_fixture.h"
#include "platform/content/content_system.h"
#include "platform/ui/canvas.h"
#include "state/FrontEnd.h"
#include "state/PreLoadData.h"
#include "state/RamDetector.h"
#include "state/Splash.h"
#include "state/SplashB.h"
#include "state/StoredKeys.h"

namespace frontendtest {
namespace {

namespace Keys = VelmorGameSet::Keys;

// Loads small start scenes into the test engine and checks what they set up, when they move on and
// to which scene. A test stores a recipe under a scene name, loads that scene and, where time
// matters, steps a set number of frames, so that a deadline is pinned by the last frame before it
// and the frame on it. Tests that loop over cases call Fresh at the top of each pass, before they
// set the memory size, the editor flag or stored values, because Fresh runs the whole set-up
// again.
class StartupTest : public FrontendTest {
protected:
    // The base set-up has to come first. The three scenes added after it are the places a test can
    // move on to: the two menus, and a neutral one for leaving the splash early.
    void SetUp() override {
        FrontendTest::SetUp();
        Plain("MainMenu");
        Plain("Menu");
        Plain("Other");
    }
    // Gives a loop pass the state of a new test. The maps are cleared between the two calls, so
    // nothing SetUp adds is lost, and the pair stays balanced with the SetUp and TearDown that the
    // test framework calls itself.
    void Fresh() {
        TearDown();
        recipes.clear();
        builds.clear();
        SetUp();
    }
    SettingsStore& store() { return SettingsStore::Current(); }
    // A start scene with one behaviour of type T on its root.
    template <typename T>
    void StartScene(const std::string& name = "Start") {
        // The recipe only runs when the scene is loaded. Its root node is called "Start" whatever
        // scene name is passed, so paths begin with "/Start" even for a scene such as "StartA".
        recipes[name] = [](std::vector<std::unique_ptr<Node>>& roots) {
            roots.push_back(Node::Create("Start"));
            roots.back()->AddComponent<T>();
        };
    }
};

TEST_F(StartupTest, RenderingProfileByMemory) {
    struct Case {
        int memoryMb;
        int quality;
        bool fog;
        int width, height;
        bool fullScreen;
    };
    // 1100 and 1101 sit on either side of the limit: 1100 MB still gets the low profile, 1101 MB
    // the normal one.
    const Case cases[] = {
        {512, 0, false, 800, 480, true},
        {1100, 0, false, 800, 480, true},
        {1101, 1, true, 1280, 720, false},
        {4096, 1, true, 1280, 720, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.memoryMb) + " MB");
        Fresh();
        Application::OverrideSystemMemorySize(c.memoryMb);
        // These starting values differ from the low profile in every checked field, so a low row
        // passes only if the splash changes them all. For the upper rows only the quality moves,
        // from 2 to 1, while fog and the 1280x720 window must be left alone.
        Application::fog().enabled = true;
        Application::SetResolution(1280, 720, false);
        Application::SetQualityLevel(2);
        StartScene<Splash>();
        ASSERT_TRUE(engine->LoadScene("Start"));
        EXPECT_EQ(Application::qualityLevel(), c.quality);
        EXPECT_EQ(Application::fog().enabled, c.fog);
        EXPECT_EQ(Application::screenWidth(), c.width);
        EXPECT_EQ(Application::screenHeight(), c.height);
        EXPECT_EQ(Application::fullScreen(), c.fullScreen);
    }
}

TEST_F(StartupTest, FirstRunDefaultsAndTheEditorWallet) {
    struct Case {
        const char* label;
        bool editor;
        bool secondStart;  // the store already holds the player's values
    };
    const Case cases[] = {{"first start", false, false},
                          {"second start", false, true},
                          {"editor, first start", true, false},
                          {"editor, second start", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Fresh();
        Application::SetEditor(c.editor);
        // Each stored value differs from its first-run default, so an overwrite would show. The
        // music volume of 0 also checks that a stored zero counts as a value and is not replaced
        // by 0.75.
        if (c.secondStart) {
            store().SetFloat(Keys::SetSound, 0.3f);
            store().SetFloat(Keys::SetMusic, 0.0f);
            store().SetInt(Keys::QualityValue, 2);
            store().SetInt(Keys::SelectedCar, 4);
            store().SetInt(Keys::TotalEarning, 5000);
        }
        StartScene<Splash>();
        ASSERT_TRUE(engine->LoadScene("Start"));
        EXPECT_FLOAT_EQ(store().GetFloat(Keys::SetSound), c.secondStart ? 0.3f : 0.5f);
        EXPECT_FLOAT_EQ(store().GetFloat(Keys::SetMusic), c.secondStart ? 0.0f : 0.75f);
        EXPECT_EQ(store().GetInt(Keys::QualityValue), c.secondStart ? 2 : 1);
        EXPECT_EQ(store().GetInt(Keys::SelectedCar), c.secondStart ? 4 : 0);
        // The number 0 by itself could also be what a read of an absent key returns, so the key's
        // presence is checked separately.
        EXPECT_TRUE(store().HasKey(Keys::SelectedCar));
        // In the editor the wallet is set to 100 at every start, even over a stored 5000.
        // Elsewhere it is left untouched: 5000 stays 5000, and on a first start the key is not
        // even created.
        if (c.editor)
            EXPECT_EQ(store().GetInt(Keys::TotalEarning), 100);
        else if (c.secondStart)
            EXPECT_EQ(store().GetInt(Keys::TotalEarning), 5000);
        else
            EXPECT_FALSE(store().HasKey(Keys::TotalEarning));
    }
}

TEST_F(StartupTest, SplashHandsOverAfterTwoSecondsOfRealTime) {
    // The same frame count must hold at time scale 0, which shows that the wait does not depend on
    // game time.
    for (float timeScale : {1.0f, 0.0f}) {
        SCOPED_TRACE("time scale " + std::to_string(timeScale));
        Fresh();
        engine->SetTimeScale(timeScale);
        StartScene<Splash>();
        ASSERT_TRUE(engine->LoadScene("Start"));
        Frames(1);    // first frame: the wait starts at 1/64 s
        Frames(127);  // 2 s later is frame 129
        EXPECT_EQ(builds["MainMenu"], 0);
        Frames(1);
        EXPECT_EQ(builds["MainMenu"], 1);
        Frames(2);
        EXPECT_TRUE(IsOpen("MainMenu"));
    }
}

TEST_F(StartupTest, SplashLeftEarlyLoadsNothing) {
    StartScene<Splash>();
    ASSERT_TRUE(engine->LoadScene("Start"));
    // 60 frames are less than one second, so the two-second wait is still pending when the other
    // scene is requested.
    Frames(60);
    engine->LoadSceneAsync("Other");
    // Together with the first 60 this makes 360 frames, far past the hand-over at frame 129, so a
    // wait that outlived its scene would have built a menu by now.
    Frames(300);
    EXPECT_TRUE(IsOpen("Other"));
    EXPECT_EQ(builds["MainMenu"], 0);
    EXPECT_EQ(builds["Menu"], 0);
}

TEST_F(StartupTest, SplashOpensMenuWhileTheContentHasNoMainMenu) {
    // The process id in the name keeps test runs that go on at the same time out of each other's
    // folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("velmor-startup-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "scenes");
    for (bool hasMainMenu : {true, false}) {
        SCOPED_TRACE(hasMainMenu ? "with MainMenu" : "without MainMenu");
        Fresh();
        // Removing a file that does not exist is no error, so this also works on the first pass.
        // On the second it takes away the file written by the first.
        std::filesystem::remove(dir / "scenes" / "MainMenu.json");
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the content system is pointed at the folder.
        if (hasMainMenu) std::ofstream(dir / "scenes" / "MainMenu.json") << "{}";
        engine->System<ContentSystem>().SetRoot(dir.string());
        StartScene<Splash>();
        ASSERT_TRUE(engine->LoadScene("Start"));
        LogCapture log;
        // The hand-over falls on frame 129, which leaves 11 frames for the chosen scene to open.
        Frames(140);
        EXPECT_EQ(IsOpen("MainMenu"), hasMainMenu);
        EXPECT_EQ(IsOpen("Menu"), !hasMainMenu);
        EXPECT_EQ(log.Count("no scene \"MainMenu\""), hasMainMenu ? 0u : 1u);
    }
    std::filesystem::remove_all(dir);
}

TEST_F(StartupTest, NewerSplashOpensMenuAtFiveSecondsOfGameTime) {
    constexpr float kSixtieth = 1.0f / 60.0f;
    StartScene<VelmorPkg::Splash>();
    ASSERT_TRUE(engine->LoadScene("Start"));
    // 299 frames of 1/60 s make about 4.98 s, just short of the five seconds.
    engine->Run(299, kSixtieth);
    EXPECT_EQ(builds["Menu"], 0);
    engine->Run(1, kSixtieth);  // frame 300: 5.00 s
    EXPECT_EQ(builds["Menu"], 1);
    EXPECT_TRUE(IsOpen("Menu"));

    // Game time: a stopped clock never gets there.
    Fresh();
    StartScene<VelmorPkg::Splash>();
    ASSERT_TRUE(engine->LoadScene("Start"));
    engine->SetTimeScale(0);
    // Ten seconds of frames, twice the wait, pass without any game time.
    engine->Run(600, kSixtieth);
    EXPECT_EQ(builds["Menu"], 0);
}

TEST_F(StartupTest, NewerSplashGoesThroughTheLoadingOverlay) {
    Canvas* overlay = nullptr;
    // The recipe captures by reference because overlay is only assigned while LoadScene builds the
    // nodes. The canvas starts disabled, so that finding it enabled later proves the overlay was
    // shown.
    recipes["Start"] = [&](std::vector<std::unique_ptr<Node>>& roots) {
        roots.push_back(Node::Create("Start"));
        roots.back()->AddComponent<VelmorPkg::Splash>();
        roots.push_back(Node::Create("LoadingOverlay"));
        overlay = roots.back()->AddComponent<Canvas>();
        overlay->SetEnabled(false);
        roots.back()->AddComponent<MyLoading>();
    };
    ASSERT_TRUE(engine->LoadScene("Start"));
    // 319 frames of 1/64 s are about 4.98 s; the next one reaches 5 s and must show the overlay in
    // that same frame.
    Frames(5 * 64 - 1);
    EXPECT_FALSE(overlay->enabled());
    Frames(1);
    EXPECT_TRUE(overlay->enabled());
    ASSERT_TRUE(MyLoading::Instance);
    Frames(120);
    // Read after the move to the menu, so the loader and its record of the load must still exist
    // once the start scene has been left.
    ASSERT_NE(MyLoading::Instance->currentLoad(), nullptr);
    EXPECT_EQ(MyLoading::Instance->currentLoad()->sceneName, "Menu");
    EXPECT_TRUE(IsOpen("Menu"));
}

TEST_F(StartupTest, LowMemorySwitchesTheAdvertsOff) {
    struct Case {
        int memoryMb;
        bool lowRam;
    };
    // The limit itself counts as low: 2048 MB switches the adverts off, 2049 MB does not.
    const Case cases[] = {{1024, true}, {2048, true}, {2049, false}, {8192, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.memoryMb) + " MB");
        // Both starting states are tried because the check has to set the nodes either way: with
        // enough memory it must also switch on nodes that began inactive.
        for (bool startActive : {true, false}) {
            Fresh();
            Application::OverrideSystemMemorySize(c.memoryMb);
            recipes["Start"] = [startActive](std::vector<std::unique_ptr<Node>>& roots) {
                roots.push_back(Node::Create("Start"));
                Node* root = roots.back().get();
                Node* pkg = root->CreateChild("PkgManager");
                Node* canvas = root->CreateChild("AdsLoadCanvas");
                pkg->SetActive(startActive);
                canvas->SetActive(startActive);
                // The links are filled in after the component is added, so the check must read
                // them later than that, yet before LoadScene returns, as no frame is run before
                // the results are read.
                auto* d = root->AddComponent<VelmorPkg::RamDetector>();
                d->pkgManager = pkg;
                d->adsLoadCanvas = canvas;
            };
            ASSERT_TRUE(engine->LoadScene("Start"));
            EXPECT_EQ(MyGlobalValues::isLowRam, c.lowRam);
            EXPECT_EQ(engine->FindByPath("/Start/PkgManager")->activeSelf(), !c.lowRam);
            EXPECT_EQ(engine->FindByPath("/Start/AdsLoadCanvas")->activeSelf(), !c.lowRam);
        }
    }
}

TEST_F(StartupTest, LowMemoryCheckWithoutItsObjectsWarns) {
    Application::OverrideSystemMemorySize(1000);
    StartScene<VelmorPkg::RamDetector>();
    // Capturing starts before the load because the check does its work, and gives its warnings,
    // during it. One warning is expected for each of the two links left unset, and the low-memory
    // flag is still raised.
    LogCapture log;
    ASSERT_TRUE(engine->LoadScene("Start"));
    EXPECT_TRUE(MyGlobalValues::isLowRam);
    EXPECT_EQ(log.Count("RamDetector: no"), 2u);
}

TEST_F(StartupTest, PreloadNodeGoesAfterThreeSecondsOfRealTime) {
    recipes["Start"] = [](std::vector<std::unique_ptr<Node>>& roots) {
        roots.push_back(Node::Create("Start"));
        Node* pre = roots.back()->CreateChild("Preload");
        pre->AddComponent<PreLoadData>();
        pre->CreateChild("Warm");
    };
    ASSERT_TRUE(engine->LoadScene("Start"));
    engine->SetTimeScale(0);
    // 191 frames are just under 3 s and the next one completes them. Unlike the splash wait, which
    // starts with the first frame, this one counts from the load. The stopped game clock must not
    // hold it up.
    Frames(3 * 64 - 1);
    EXPECT_NE(engine->FindByPath("/Start/Preload/Warm"), nullptr);
    Frames(1);
    EXPECT_EQ(engine->FindByPath("/Start/Preload"), nullptr);
    EXPECT_EQ(engine->FindByPath("/Start/Preload/Warm"), nullptr);
    EXPECT_NE(engine->FindByPath("/Start"), nullptr);
}

// Each start screen names the front end that runs for the rest of the run.
TEST_F(StartupTest, StartScreensNameTheirFrontEnd) {
    using VelmorGameSet::FrontEnd;
    using VelmorGameSet::RunningFrontEnd;
    // Cleared first, so that the value read after the load can only come from the splash.
    RunningFrontEnd::Set(FrontEnd::None);
    StartScene<Splash>("StartA");
    ASSERT_TRUE(engine->LoadScene("StartA"));
    EXPECT_EQ(RunningFrontEnd::Get(), FrontEnd::A);
    // Loaded with the first value still set, so this also shows that a later start screen replaces
    // an earlier one's choice.
    StartScene<VelmorPkg::Splash>("StartB");
    ASSERT_TRUE(engine->LoadScene("StartB"));
    EXPECT_EQ(RunningFrontEnd::Get(), FrontEnd::B);
    EXPECT_EQ(RunningFrontEnd::Name(FrontEnd::None), "none");
    RunningFrontEnd::Set(FrontEnd::None);
}

}  // namespace
}  // namespace frontendtest
