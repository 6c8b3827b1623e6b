// Scroll views: a drag moves the content by the finger's distance and costs the press its click,
// the content stays within its bounds, a flick coasts, and what lies outside the view is neither
// touched nor drawn outside it.
#include "platform/ui/scroll_rect.h"

#include <cmath>

#include "ui_fixture.h"

namespace uitest {
namespace {

// A 400 x 200 view at (100, 100) over a 1000-wide row of four 200-wide buttons, 250 apart.
struct ScrollFixture : UiFixture {
    ScrollRect* scroll = nullptr;
    Node* content = nullptr;
    std::vector<Node*> cards;

    void SetUp() override {
        UiFixture::SetUp();
        Node* canvas = MakeCanvas("C")->node();
        Node* view = Element(canvas, "View", UiRect{100, 100, 400, 200});
        scroll = view->AddComponent<ScrollRect>();
        Node* viewport = Element(view, "Viewport", UiRect{0, 0, 400, 200}, false);
        content = Element(viewport, "Content", UiRect{0, 0, 1000, 200}, false);
        for (int i = 0; i < 4; ++i) {
            Button* b = MakeButton(content, "Card" + std::to_string(i), UiRect{250.0f * i, 0, 200, 200});
            b->onClick.actions = {Call("/P", "Note", std::to_string(i))};
            cards.push_back(b->node());
        }
        engine.Frame();
    }
    float X() const { return scroll->contentPosition().x; }
    // A finger down at `from`, moved to `to` in `steps` frames, then lifted there.
    void Drag(Vec2 from, Vec2 to, int steps) {
        Down(from);
        for (int i = 1; i <= steps; ++i) Move(from + (to - from) * (static_cast<float>(i) / steps));
        Up(to);
    }
};

TEST_F(ScrollFixture, DragMovesTheContentByTheFingersDistanceAndClicksNothing) {
    Drag(Vec2(200, 200), Vec2(-50, 200), 30);
    EXPECT_NEAR(X(), -250.0f, 1e-3f);
    EXPECT_TRUE(Probe::Calls().empty());
    // The drag that started on card 0 took the press: card 1 now sits where card 0 was.
    Tap(Vec2(200, 200));
    EXPECT_EQ(Probe::Calls(), std::vector<std::string>{"P.Note(1)"});
}

TEST_F(ScrollFixture, SmallWobbleIsStillATap) {
    Down(Vec2(200, 200));
    Move(Vec2(205, 203));
    Up(Vec2(205, 203));
    EXPECT_EQ(Probe::Calls(), std::vector<std::string>{"P.Note(0)"});
    EXPECT_FLOAT_EQ(X(), 0.0f);
}

TEST_F(ScrollFixture, OnlyThePartInsideTheViewTakesTouches) {
    struct Case {
        Vec2 at;
        const char* expect;  // null: nothing clicked
    } cases[] = {
        {Vec2(450, 200), "P.Note(1)"},  // card 1 spans 350..550 on screen; the view ends at 500
        {Vec2(520, 200), nullptr},      // card 1's part past the view
        {Vec2(650, 200), nullptr},      // card 2, wholly outside
        {Vec2(450, 90), nullptr},       // above the view
    };
    for (const Case& c : cases) {
        Probe::Calls().clear();
        Tap(c.at);
        if (c.expect)
            EXPECT_EQ(Probe::Calls(), std::vector<std::string>{c.expect}) << c.at.x << "," << c.at.y;
        else
            EXPECT_TRUE(Probe::Calls().empty()) << c.at.x << "," << c.at.y;
    }
}

TEST_F(ScrollFixture, ContentStaysWithinItsBounds) {
    Drag(Vec2(200, 200), Vec2(500, 200), 10);  // past the start
    EXPECT_FLOAT_EQ(X(), 0.0f);
    Drag(Vec2(450, 200), Vec2(-1500, 200), 10);  // past the end: the row's right edge on the view's
    engine.Run(120);
    EXPECT_FLOAT_EQ(X(), -600.0f);
    // A move by code is kept within them too.
    scroll->SetContentPosition(Vec2(-5000, 0));
    EXPECT_FLOAT_EQ(X(), -600.0f);
    scroll->SetContentPosition(Vec2(40, 0));
    EXPECT_FLOAT_EQ(X(), 0.0f);
}

TEST_F(ScrollFixture, FlickCoastsAndComesToRest) {
    Drag(Vec2(400, 200), Vec2(300, 200), 5);
    const float atLift = X();
    EXPECT_NEAR(atLift, -100.0f, 1e-3f);
    engine.Run(10);
    EXPECT_LT(X(), atLift - 20.0f);
    engine.Run(300);
    EXPECT_EQ(scroll->velocity(), Vec2(0, 0));
    const float rest = X();
    engine.Run(10);
    EXPECT_FLOAT_EQ(X(), rest);
    EXPECT_GE(rest, -600.0f);
    // A finger catches a coasting list.
    Drag(Vec2(400, 200), Vec2(300, 200), 5);
    engine.Run(5);
    Down(Vec2(300, 200));
    const float caught = X();
    engine.Run(10);
    EXPECT_FLOAT_EQ(X(), caught);
    Up(Vec2(300, 200));
}

TEST_F(ScrollFixture, DrawingIsClippedToTheView) {
    ui().BuildDrawList();
    const UiRect view{100, 100, 400, 200};
    int drawn = 0;
    for (const UiDrawCommand& c : ui().drawList().commands) {
        if (c.rect == view) {
            EXPECT_TRUE(c.clipped);  // the view's own background, clipped to itself
            continue;
        }
        ++drawn;
        EXPECT_TRUE(c.clipped);
        EXPECT_EQ(c.clip, view);
        EXPECT_TRUE(c.rect.Overlaps(view));
    }
    EXPECT_EQ(drawn, 2);  // cards 0 and 1; cards 2 and 3 lie wholly outside
}

TEST_F(ScrollFixture, VerticalOnlyViewIgnoresSidewaysDrags) {
    scroll->horizontal = false;
    scroll->vertical = true;
    Drag(Vec2(200, 200), Vec2(-100, 200), 10);
    EXPECT_FLOAT_EQ(X(), 0.0f);
}

}  // namespace
}  // namespace uitest
