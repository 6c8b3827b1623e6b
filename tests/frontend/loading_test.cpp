// The two loading screens: the overlay kept for the run (MyLoading) and the per-scene panel
// of the older menus (Loading).
#include "frontend/Loading.h"

#include <ostream>
#include <string>

#include "frontend/MyLoading.h"
#include "frontend_fixture.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"

namespace frontendtest {
namespace {

struct Overlay {
    Canvas* canvas = nullptr;
    MyLoading* loading = nullptr;
    UiImage* bar = nullptr;
    UiText* label = nullptr;
};

// The overlay as content builds it: hidden canvas, a bar and a percentage label.
Overlay AddOverlay(std::vector<std::unique_ptr<Node>>& roots) {
    Overlay o;
    roots.push_back(Node::Create("LoadingOverlay"));
    Node* root = roots.back().get();
    o.canvas = root->AddComponent<Canvas>();
    o.canvas->SetEnabled(false);
    o.loading = root->AddComponent<MyLoading>();
    o.bar = root->CreateChild("Bar")->AddComponent<UiImage>();
    o.bar->fillAmount = 0;
    o.label = root->CreateChild("Percent")->AddComponent<UiText>();
    o.loading->loadingBar = o.bar;
    o.loading->loadingPerctText = o.label;
    return o;
}

class MyLoadingTest : public FrontendTest {
protected:
    Overlay overlay;
    int copies = 0;  // overlays built by later scenes

    void SetUp() override {
        FrontendTest::SetUp();
        recipes["Menu"] = [this](std::vector<std::unique_ptr<Node>>& roots) {
            roots.push_back(Node::Create("MenuRoot"));
            overlay = AddOverlay(roots);
        };
        Plain("MapSelection");
    }
    // VehicleSelection: its manager hides the overlay on its first frame, as the real one does;
    // it also carries its own overlay copy, which must give way to the live one.
    void HidingScene() {
        recipes["VehicleSelection"] = [this](std::vector<std::unique_ptr<Node>>& roots) {
            roots.push_back(Node::Create("VehicleSelectionRoot"));
            roots.back()->AddComponent<OnFirstFrame>()->fn = [] {
                if (MyLoading::Instance) MyLoading::Instance->HideCanvas();
            };
            AddOverlay(roots);
            ++copies;
        };
    }
    void OpenMenu() {
        ASSERT_TRUE(engine->LoadScene("Menu"));
        Frames(1);
    }
};

TEST_F(MyLoadingTest, ShowsProgressAndHandsOverAtNinetyPercent) {
    OpenMenu();
    MyLoading::Instance->ShowLoading("MapSelection");
    EXPECT_TRUE(overlay.canvas->enabled());
    EXPECT_EQ(overlay.loading->currentLoad(), nullptr);  // one frame passes before the load starts

    Frames(1);
    ASSERT_NE(overlay.loading->currentLoad(), nullptr);
    EXPECT_EQ(overlay.label->text, "Loading : 0%");
    EXPECT_FLOAT_EQ(overlay.bar->fillAmount, 0.0f);
    EXPECT_TRUE(IsOpen("Menu"));  // built, but held back

    Frames(1);
    EXPECT_EQ(overlay.label->text, "Loading : 90%");
    EXPECT_FLOAT_EQ(overlay.bar->fillAmount, 0.9f);
    EXPECT_TRUE(IsOpen("MapSelection"));

    // The new scene does not hide the overlay: it stays on top with its last progress.
    Frames(3);
    EXPECT_TRUE(overlay.loading->currentLoad()->isDone);
    EXPECT_TRUE(overlay.canvas->enabled());
    EXPECT_EQ(overlay.label->text, "Loading : 90%");
    EXPECT_FLOAT_EQ(overlay.bar->fillAmount, 0.9f);
    EXPECT_EQ(builds["MapSelection"], 1);
}

struct HeldCase {
    float progress;
    const char* label;
};

void PrintTo(const HeldCase& c, std::ostream* os) {
    *os << c.label;
}

class MyLoadingHeld : public MyLoadingTest, public ::testing::WithParamInterface<HeldCase> {};

// A slow load reports its progress; the scene only switches once it reaches 0.9.
TEST_P(MyLoadingHeld, ShowsProgressAndHoldsTheSceneBelowNinetyPercent) {
    const HeldCase& c = GetParam();
    OpenMenu();
    MyLoading::Instance->ShowLoading("MapSelection");
    Frames(1);
    auto load = overlay.loading->currentLoad();
    ASSERT_NE(load, nullptr);
    load->progress = c.progress;

    Frames(5);
    EXPECT_EQ(overlay.label->text, c.label);
    EXPECT_FLOAT_EQ(overlay.bar->fillAmount, c.progress);
    EXPECT_FALSE(load->allowActivation);
    EXPECT_TRUE(IsOpen("Menu"));

    load->progress = 0.9f;
    Frames(1);
    EXPECT_TRUE(IsOpen("MapSelection"));
    EXPECT_EQ(overlay.label->text, "Loading : 90%");
}

INSTANTIATE_TEST_SUITE_P(Table, MyLoadingHeld,
                         ::testing::Values(HeldCase{0.5f, "Loading : 50%"},
                                           HeldCase{0.123f, "Loading : 12.3%"},
                                           HeldCase{0.89f, "Loading : 89%"}, HeldCase{0.0f, "Loading : 0%"}),
                         [](const auto& info) { return "Progress" + std::to_string(info.index); });

TEST_F(MyLoadingTest, SceneThatHidesTheOverlayRemovesItAndItsCopyGivesWay) {
    HidingScene();
    OpenMenu();
    MyLoading* live = MyLoading::Instance.get();
    MyLoading::Instance->ShowLoading("VehicleSelection");
    Frames(3);
    ASSERT_TRUE(IsOpen("VehicleSelection"));
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(MyLoading::Instance.get(), live);
    EXPECT_EQ(engine->FindComponents<MyLoading>().size(), 1u);
    EXPECT_FALSE(overlay.canvas->enabled());

    // The same overlay serves the next change too.
    MyLoading::Instance->ShowLoading("MapSelection");
    EXPECT_TRUE(overlay.canvas->enabled());
    Frames(3);
    EXPECT_TRUE(IsOpen("MapSelection"));
}

TEST_F(MyLoadingTest, HideBeforeTheFirstFrameTakesTheCanvasFirst) {
    ASSERT_TRUE(engine->LoadScene("Menu"));
    overlay.canvas->SetEnabled(true);
    MyLoading::Instance->HideCanvas();
    EXPECT_FALSE(overlay.canvas->enabled());
}

TEST_F(MyLoadingTest, SceneThatCannotBeLoadedTakesTheOverlayDown) {
    OpenMenu();
    LogCapture log;
    MyLoading::Instance->ShowLoading("Nowhere");
    Frames(4);
    EXPECT_TRUE(IsOpen("Menu"));
    EXPECT_FALSE(overlay.canvas->enabled());
    EXPECT_TRUE(log.Contains("could not load 'Nowhere'"));
}

// ------------------------------------------------------------------ Loading (older menus)

class LoadingTest : public FrontendTest {
protected:
    Node* panel = nullptr;  // MainMenu's panel
    Loading* garageLoading = nullptr;

    void SetUp() override {
        FrontendTest::SetUp();
        recipes["MainMenu"] = [this](std::vector<std::unique_ptr<Node>>& roots) {
            roots.push_back(Node::Create("MainMenuRoot"));
            Node* loading = roots.back()->CreateChild("Loading");
            loading->AddComponent<Loading>();
            panel = loading->CreateChild("LoadingPanel");
            panel->SetActive(false);
            loading->CreateChild("Tip")->SetActive(false);
        };
        recipes["Garage"] = [this](std::vector<std::unique_ptr<Node>>& roots) {
            roots.push_back(Node::Create("GarageRoot"));
            Node* loading = roots.back()->CreateChild("Loading");
            garageLoading = loading->AddComponent<Loading>();
            loading->CreateChild("LoadingPanel")->SetActive(false);
        };
        ASSERT_TRUE(engine->LoadScene("MainMenu"));
    }
};

struct SwitchCase {
    const char* name;
    float timeScale;        // before the call
    bool pausedAgainAfter;  // the time scale drops to 0 again during the wait
};

void PrintTo(const SwitchCase& c, std::ostream* os) {
    *os << c.name;
}

class LoadingSwitch : public LoadingTest, public ::testing::WithParamInterface<SwitchCase> {};

// The wait counts real time, so neither a paused scene nor a pause during the wait holds it up.
TEST_P(LoadingSwitch, LoadsHalfASecondOfRealTimeLater) {
    const SwitchCase& c = GetParam();
    Frames(1);
    engine->SetTimeScale(c.timeScale);
    Loading::Instance->SwitchScene("Garage");
    EXPECT_FLOAT_EQ(engine->timeScale(), 1.0f);
    EXPECT_TRUE(panel->activeSelf());
    if (c.pausedAgainAfter) engine->SetTimeScale(0.0f);

    Frames(30);  // 0.47 s
    EXPECT_TRUE(IsOpen("MainMenu"));
    Frames(3);  // 0.52 s
    EXPECT_TRUE(IsOpen("Garage"));
    EXPECT_EQ(builds["Garage"], 1);
    // The new scene's panel is the one callers reach now.
    EXPECT_EQ(Loading::Instance.get(), garageLoading);
}

INSTANTIATE_TEST_SUITE_P(Table, LoadingSwitch,
                         ::testing::Values(SwitchCase{"Running", 1.0f, false},
                                           SwitchCase{"Paused", 0.0f, false},
                                           SwitchCase{"PausedDuringWait", 0.0f, true},
                                           SwitchCase{"SlowMotion", 0.1f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadingTest, CalledBeforeItsFirstFrameStillShowsItsFirstChild) {
    Loading::Instance->SwitchScene("Garage");
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_FALSE(panel->parent()->Find("Tip")->activeSelf());  // only the first child is the panel
    Frames(33);
    EXPECT_TRUE(IsOpen("Garage"));
}

}  // namespace
}  // namespace frontendtest
