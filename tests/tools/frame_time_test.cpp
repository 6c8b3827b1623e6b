// The frame-time overlays: the sampled readout and its format, the show gesture, one kept
// overlay per run.
#include <string>

#include "platform/core/time.h"
#include "platform/input/key.h"
#include "tools/FPSDebug.h"
#include "tools/FPSDebugNew.h"
#include "tools/FrameTimeReadout.h"
#include "tools_fixture.h"

namespace toolstest {
namespace {

using namespace platform;
using VelmorGameSet::FPSDebug;
using VelmorGameSet::FPSDebugNew;
using VelmorGameSet::FrameTimeReadout;

class FrameTime : public ToolsTest {
protected:
    void SetUp() override {
        ToolsTest::SetUp();
        FPSDebug::show_ = false;
        FPSDebugNew::show_ = false;
        FPSDebug::instanceRef.reset();
    }
};

struct FormatCase {
    float ms;
    const char* text;
};

TEST(FrameTimeFormat, AtMostOneDecimalAndNoLeadingZero) {
    const FormatCase cases[] = {{16.6667f, "16.7"}, {0.5f, ".5"}, {33.0f, "33"},     {1.04f, "1"},
                                {0.96f, "1"},       {0.0f, "0"},  {250.25f, "250.3"}};
    for (const auto& c : cases) EXPECT_EQ(FrameTimeReadout::FormatMsf(c.ms), c.text) << c.ms;
}

TEST_F(FrameTime, ReadsOneFrameEveryQuarterSecondAfterHalfASecond) {
    Node* n = engine->CreateNode("Overlay");
    auto* overlay = n->AddComponent<FPSDebug>();
    auto* newer = n->AddComponent<FPSDebugNew>();
    Frames(29);  // 29/60 s: the first half second has not run out
    EXPECT_EQ(overlay->fps_s, "");
    Frames(3);
    EXPECT_EQ(overlay->fps_s, "16.7 msf\n(60 FPS)");
    EXPECT_EQ(newer->fps_s, "16.7 msf\n(80 FPS)");
    EXPECT_GT(overlay->update_timer, 0.2f);

    // A frame inside the quarter second is not read; the one that ends it is.
    Frames(1, 0.0005f);
    EXPECT_EQ(overlay->fps_s, "16.7 msf\n(60 FPS)");
    overlay->update_timer = 0.0f;
    newer->update_timer = 0.0f;
    Frames(1, 0.0005f);  // half a millisecond
    EXPECT_EQ(overlay->fps_s, ".5 msf\n(2000 FPS)");
    EXPECT_EQ(newer->fps_s, ".5 msf\n(2020 FPS)");
}

TEST_F(FrameTime, KeepsRefreshingWhilePausedAndSkipsAFrameOfNoTime) {
    Node* n = engine->CreateNode("Overlay");
    auto* overlay = n->AddComponent<FPSDebug>();
    Time::SetTimeScale(0.0f);
    Frames(31, 1.0f / 30.0f);
    EXPECT_EQ(overlay->fps_s, "33.3 msf\n(30 FPS)");

    // Due to refresh, but the frame took no time: no infinite rate, the next frame is read.
    overlay->update_timer = 0.0f;
    overlay->StepRefresh(0.0f);
    EXPECT_EQ(overlay->fps_s, "33.3 msf\n(30 FPS)");
    EXPECT_FLOAT_EQ(overlay->update_timer, 0.0f);
    overlay->StepRefresh(0.02f);
    EXPECT_EQ(overlay->fps_s, "20 msf\n(50 FPS)");
    Time::SetTimeScale(1.0f);
}

TEST_F(FrameTime, HoldingEscapeOrThreeTouchesForFiveSecondsShowsIt) {
    struct Gesture {
        const char* name;
        void (*down)();
        void (*up)();
    };
    const Gesture gestures[] = {
        {"Escape", [] { InputFeed::KeyDown(Key::Escape); }, [] { InputFeed::KeyUp(Key::Escape); }},
        {"three touches",
         [] {
             for (int i = 0; i < 3; ++i) InputFeed::TouchDown(i + 1, Vec2(100.0f * (i + 1), 300));
         },
         [] {
             for (int i = 0; i < 3; ++i) InputFeed::TouchUp(i + 1);
         }},
    };
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.name);
        FPSDebug::show_ = false;
        Node* n = engine->CreateNode("Overlay");
        auto* overlay = n->AddComponent<FPSDebug>();
        overlay->startShown = false;
        Frames(1);
        EXPECT_FALSE(FPSDebug::show_);

        g.down();
        Frames(60 * 4);  // four seconds held, then let go: starts again from nothing
        g.up();
        Frames(2);
        EXPECT_FALSE(FPSDebug::show_);
        EXPECT_FLOAT_EQ(overlay->timer_, 0.0f);

        g.down();
        Frames(60 * 5 + 2);
        EXPECT_TRUE(FPSDebug::show_);
        EXPECT_LT(overlay->timer_, 1.0f);  // started again once shown
        g.up();
        Frames(1);
        EXPECT_TRUE(FPSDebug::show_);  // nothing hides it again
        Engine::Destroy(n);
        FPSDebug::instanceRef.reset();
        Frames(1);
    }
}

TEST_F(FrameTime, OnlyTheFirstKeptOverlayLivesAndTheNewerOneEndsWithItsScene) {
    Node* first = engine->CreateNode("Overlay");
    first->AddComponent<FPSDebug>()->startShown = false;
    Node* scenic = engine->CreateNode("SceneOverlay");
    scenic->AddComponent<FPSDebugNew>();
    Frames(1);
    EXPECT_TRUE(FPSDebugNew::show_);  // shown from its first frame
    EXPECT_FALSE(FPSDebug::show_);

    const Ref<Node> firstRef = first;
    const Ref<Node> scenicRef = scenic;
    ASSERT_TRUE(engine->LoadScene("Next"));
    Frames(1);
    const Ref<Node> second = engine->CreateNode("Overlay2");
    second->AddComponent<FPSDebug>();
    Frames(1);
    EXPECT_FALSE(second);
    ASSERT_TRUE(firstRef);
    EXPECT_EQ(FPSDebug::instanceRef.get(), firstRef->GetComponent<FPSDebug>());
    EXPECT_FALSE(scenicRef);
}

}  // namespace
}  // namespace toolstest
