// Layout and drawing: anchors, offsets and pivots in the reference layout, scaling to the
// screen, node position and scale, the horizontal layout group, the draw list, the
// immediate-mode pass and 3D text.
#include <cmath>

#include "platform/core/log.h"
#include "platform/ui/gui.h"
#include "platform/ui/horizontal_layout_group.h"
#include "platform/ui/text_mesh.h"
#include "platform/ui/ui_text.h"
#include "ui_fixture.h"

using namespace platform;

namespace {

// The four checks are EXPECT rather than ASSERT, so a wrong rectangle reports each field that is
// off instead of stopping at the first. A failure names a line in this helper, which is why the
// table loops set a SCOPED_TRACE.
void ExpectRect(const UiRect& got, const UiRect& want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.width, want.width, 1e-3f);
    EXPECT_NEAR(got.height, want.height, 1e-3f);
}

// The width is the anchor span times the parent's width, plus the size. The pivot point lies the
// pivot's fraction along the anchor span, moved by the position, and the left edge is the pivot's
// share of the width before it. For "stretched with margins" the width is 1280 - 40 = 1240, the
// pivot point is at 640, and x is 640 - 620 = 20. Heights work alike, with y growing downwards.
TEST(RectTransformMath, AnchorsPivotsAndOffsets) {
    const UiRect parent{0, 0, 1280, 800};
    struct Case {
        const char* name;
        // The size here goes into sizeDelta, which adds to the anchor span. It equals the
        // element's real size only where both anchors coincide; on a stretched axis a negative
        // value makes margins.
        Vec2 anchorMin, anchorMax, pivot, position, size;
        UiRect want;
    } cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {540, 350, 200, 100}},
        {"top left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50}},
        {"bottom right, pivot there", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {1170, 740, 100, 50}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}, {20, 10, 1240, 780}},
        {"stretched across the top", {0, 0}, {1, 0}, {0.5f, 0}, {0, 5}, {0, 60}, {0, 5, 1280, 60}},
        {"half width from the middle", {0.5f, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}, {640, 0, 640, 800}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform rt;
        rt.anchorMin = c.anchorMin;
        rt.anchorMax = c.anchorMax;
        rt.pivot = c.pivot;
        rt.anchoredPosition = c.position;
        rt.sizeDelta = c.size;
        ExpectRect(rt.RectIn(parent), c.want);
    }
}

// With stretched anchors the offsets are the distances from the parent's edges, so the width is
// 1000 - 10 - 30 = 960. The pivot of 0.3 is off centre on purpose for the test: each setter has to
// correct both sizeDelta and anchoredPosition, and a mistake in the pivot's share would shift the
// opposite edge. Here they come to -40 and -2 horizontally.
TEST(RectTransformMath, SettingOneEdgeKeepsTheOther) {
    RectTransform rt;
    rt.anchorMin = Vec2(0, 0);
    rt.anchorMax = Vec2(1, 1);
    rt.pivot = Vec2(0.3f, 0.5f);
    rt.SetOffsetMin(Vec2(10, 20));
    rt.SetOffsetMax(Vec2(-30, -40));
    const UiRect parent{0, 0, 1000, 500};
    ExpectRect(rt.RectIn(parent), {10, 20, 960, 440});
    // Moving a list left by 200: both horizontal offsets go down by the same amount.
    rt.SetOffsetMin(rt.offsetMin() - Vec2(200, 0));
    // This reads offsetMax after offsetMin has already moved, so it relies on the first setter
    // leaving the far edge alone. Otherwise the 200 would be counted wrongly and the width would
    // not stay 960.
    rt.SetOffsetMax(rt.offsetMax() - Vec2(200, 0));
    ExpectRect(rt.RectIn(parent), {-190, 20, 960, 440});
    EXPECT_NEAR(rt.offsetMin().x, -190, 1e-3f);
    EXPECT_NEAR(rt.offsetMax().x, -230, 1e-3f);
}

struct Layout : uitest::UiFixture {};

// The match value blends the width ratio (0) and the height ratio (1) against a 1280 by 800
// layout. At 1920x1080 those are 1.5 and 1.35, and 0.5 gives their geometric mean, about 1.423,
// not the average of 1.425.
TEST_F(Layout, ReferenceLayoutScalesToTheScreen) {
    struct Case {
        int w, h;
        float match;
        float scale;
    } cases[] = {
        {1280, 800, 0.5f, 1.0f},
        {2560, 1600, 0.5f, 2.0f},
        {1920, 1080, 0.0f, 1.5f},
        {1920, 1080, 1.0f, 1.35f},
        {1920, 1080, 0.5f, std::sqrt(1.5f * 1.35f)},
        {800, 480, 1.0f, 0.6f},
    };
    Canvas* canvas = MakeCanvas("C");
    // 20 px in from the bottom right corner of the layout.
    Node* corner = Element(canvas->node(), "Corner", {0, 0, 100, 50});
    auto* rt = corner->GetComponent<RectTransform>();
    // With anchors and pivot all in the corner, the element's own bottom right corner is what sits
    // 20 px in. That gives the 120 (100 wide plus 20) and 70 (50 high plus 20) in the expected
    // rectangle; at scale 1.5 the left edge is 1920 - 180 = 1740.
    rt->anchorMin = rt->anchorMax = rt->pivot = Vec2(1, 1);
    rt->anchoredPosition = Vec2(-20, -20);
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " match " + std::to_string(c.match));
        Application::SetResolution(c.w, c.h, false);
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->ScaleFactor(Vec2(c.w, c.h)), c.scale, 1e-4f);
        const auto r = ui().ScreenRectOf(corner);
        ASSERT_TRUE(r);
        ExpectRect(*r, {c.w - 120 * c.scale, c.h - 70 * c.scale, 100 * c.scale, 50 * c.scale});
    }
}

TEST_F(Layout, NodePositionMovesAndNodeScaleScalesAboutThePivotWithChildren) {
    Canvas* canvas = MakeCanvas("C");
    Node* panel = Element(canvas->node(), "Panel", {100, 100, 200, 100});
    panel->GetComponent<RectTransform>()->pivot = Vec2(0.5f, 0.5f);
    // Once the pivot is the centre, the position names the centre too, so it has to be rewritten
    // to keep the left edge at 200 - 100 = 100.
    panel->GetComponent<RectTransform>()->anchoredPosition = Vec2(200, 150);  // centre at (200, 150)
    Node* child = Element(panel, "Child", {0, 0, 50, 50});
    ExpectRect(*ui().ScreenRectOf(panel), {100, 100, 200, 100});
    ExpectRect(*ui().ScreenRectOf(child), {100, 100, 50, 50});

    panel->SetLocalScale({2, 2, 1});
    ui().Layout();
    // The pivot at (200, 150) stays put while the size doubles to 400 by 200, so the corner moves
    // to (0, 50). The child sits in that corner and is scaled along with it.
    ExpectRect(*ui().ScreenRectOf(panel), {0, 50, 400, 200});
    ExpectRect(*ui().ScreenRectOf(child), {0, 50, 100, 100});

    panel->SetLocalScale({1, 1, 1});
    panel->SetLocalPosition({5, -3, 0});  // what a shake tween does
    ui().Layout();
    ExpectRect(*ui().ScreenRectOf(child), {105, 97, 50, 50});

    // A node without a RectTransform fills its parent.
    Node* plain = panel->CreateChild("Plain");
    ui().Layout();
    ExpectRect(*ui().ScreenRectOf(plain), {105, 97, 200, 100});
}

// The padding takes 20 off the left and 5 off the top, leaving a height of 195. Card0 is centred
// at (195 - 100) / 2 = 47.5 below 105 and Card1 at 72.5. Card0's own position of (500, 500) is
// overwritten by the group.
TEST_F(Layout, HorizontalGroupPlacesChildrenAndLeavesThemWhenSwitchedOff) {
    Canvas* canvas = MakeCanvas("C");
    Node* content = Element(canvas->node(), "Content", {100, 100, 1000, 200}, false);
    auto* group = content->AddComponent<HorizontalLayoutGroup>();
    group->spacing = 10;
    group->padding = Vec4(20, 0, 5, 0);
    group->childAlignment = "MiddleLeft";
    Node* a = Element(content, "Card0", {500, 500, 100, 100});
    Node* hidden = Element(content, "Hidden", {0, 0, 100, 100});
    // An inactive child takes neither a slot nor spacing: Card1 starts at 120 + 100 + 10 = 230,
    // where counting this one would give 340.
    hidden->SetActive(false);
    Node* b = Element(content, "Card1", {0, 0, 150, 50});
    b->GetComponent<RectTransform>()->pivot = Vec2(0.5f, 0.5f);
    ui().Layout();
    ExpectRect(*ui().ScreenRectOf(a), {120, 105 + 47.5f, 100, 100});
    ExpectRect(*ui().ScreenRectOf(b), {230, 105 + 72.5f, 150, 50});

    group->childAlignment = "UpperRight";
    ui().Layout();
    // The row is packed against the right edge at 1100, so the last card starts at 1100 - 150 =
    // 950.
    ExpectRect(*ui().ScreenRectOf(b), {950, 105, 150, 50});

    group->SetEnabled(false);
    auto* list = content->GetComponent<RectTransform>();
    list->SetOffsetMin(list->offsetMin() - Vec2(300, 0));
    list->SetOffsetMax(list->offsetMax() - Vec2(300, 0));
    ui().Layout();
    ExpectRect(*ui().ScreenRectOf(b), {650, 105, 150, 50});  // kept its place in the list, list moved
}

TEST_F(Layout, DrawListPaintsCanvasesBySortOrderThenHierarchy) {
    Application::SetResolution(2560, 1600, false);
    // The canvas with the higher sort order is made first, so creation order alone would paint the
    // two the wrong way round.
    Canvas* top = MakeCanvas("Top", 2);
    Canvas* bottom = MakeCanvas("Bottom", 1);
    Node* bg = Element(bottom->node(), "Background", {0, 0, 1280, 800});
    bg->GetComponent<UiImage>()->color = Color(0, 0, 1, 1);
    Node* bar = Element(top->node(), "Bar", {10, 20, 300, 40});
    auto* img = bar->GetComponent<UiImage>();
    img->sprite = "bar";
    img->fillAmount = 3;  // content may write anything; the draw clamps
    // The label is made without an image, so bar and label add one command each and the list comes
    // to three with the background.
    Node* label = Element(bar, "Label", {0, 0, 300, 40}, false);
    auto* t = label->AddComponent<UiText>();
    t->text = "Speed";
    t->fontSize = 30;
    t->alignment = "MiddleCenter";
    Element(top->node(), "Hidden", {0, 0, 10, 10})->SetActive(false);

    ui().BuildDrawList();
    const auto& cmds = ui().drawList().commands;
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[0].color, Color(0, 0, 1, 1));
    ExpectRect(cmds[0].rect, {0, 0, 2560, 1600});
    EXPECT_EQ(cmds[1].sprite, "bar");
    EXPECT_FLOAT_EQ(cmds[1].fillAmount, 1.0f);
    ExpectRect(cmds[1].rect, {20, 40, 600, 80});
    EXPECT_EQ(cmds[2].kind, UiDrawCommand::Kind::Text);
    EXPECT_EQ(cmds[2].text, "Speed");
    EXPECT_FLOAT_EQ(cmds[2].fontSize, 60.0f);  // font sizes scale with the layout
    EXPECT_EQ(cmds[2].alignment, TextAlignment::MiddleCenter);
    EXPECT_EQ(ui().drawList().guiStart, 3u);

    LogCapture log;
    t->alignment = "Centre";  // a bad name falls back, logged once
    ui().BuildDrawList();
    ui().BuildDrawList();
    EXPECT_EQ(log.Count("unknown alignment 'Centre'"), 1u);
    EXPECT_EQ(ui().drawList().commands[2].alignment, TextAlignment::UpperLeft);

    // Switching the canvas off drops both its bar and its label, which leaves the background.
    top->SetEnabled(false);
    ui().BuildDrawList();
    EXPECT_EQ(ui().drawList().commands.size(), 1u);
}

TEST_F(Layout, FillAmountIsClampedToZeroToOne) {
    Canvas* canvas = MakeCanvas("C");
    auto* img = Element(canvas->node(), "Bar", {0, 0, 100, 10})->GetComponent<UiImage>();
    struct Case {
        float set, want;
    } cases[] = {{0.4f, 0.4f}, {1.5f, 1.0f}, {-0.2f, 0.0f}, {INFINITY, 1.0f}, {-INFINITY, 0.0f}, {NAN, 0.0f}};
    for (auto& c : cases) {
        // The setter stores the clamped value, so the field and the draw command must agree. NaN
        // needs its own handling, since comparisons with it are false and a plain clamp would let
        // it through; EXPECT_FLOAT_EQ also fails on NaN.
        img->SetFillAmount(c.set);
        EXPECT_FLOAT_EQ(img->fillAmount, c.want) << c.set;
        ui().BuildDrawList();
        EXPECT_FLOAT_EQ(ui().drawList().commands[0].fillAmount, c.want) << c.set;
    }
    img->fillAmount = NAN;  // written straight into the field
    EXPECT_FLOAT_EQ(img->fill(), 0.0f);
}

TEST_F(Layout, ImmediateLabelsGoOnTopInAStretchedLayoutEachFrame) {
    struct Overlay : Behaviour {
        void OnImmediateGui() override {
            // This stretches a 1280 by 800 layout over the screen for the label that follows, so
            // at 2560x1600 the label's (10, 400) becomes (20, 800).
            Gui::AutoResize(1280, 800);
            Gui::Label({10, 400, 100, 100}, "16.7 msf",
                       GuiStyle{60, Color(1, 1, 0, 1), TextAlignment::UpperLeft, true});
        }
    };
    Application::SetResolution(2560, 1600, false);
    Canvas* canvas = MakeCanvas("C");
    Element(canvas->node(), "Bg", {0, 0, 1280, 800});
    engine.CreateNode("Fps")->AddComponent<Overlay>();
    engine.SetRendering(true);
    engine.Run(2);
    const UiDrawList& list = ui().drawList();
    ASSERT_EQ(list.commands.size(), 2u);  // one frame's worth: the pass starts afresh
    EXPECT_EQ(list.guiStart, 1u);
    // This refers into the command list, which the next frame builds afresh, so the checks after
    // the resolution change fetch the command again.
    const UiDrawCommand& label = list.commands[1];
    EXPECT_EQ(label.text, "16.7 msf");
    ExpectRect(label.rect, {20, 800, 200, 200});
    EXPECT_FLOAT_EQ(label.fontSize, 120.0f);

    Application::SetResolution(1920, 1080, false);  // the two axes stretch on their own
    engine.Frame();
    ExpectRect(ui().drawList().commands[1].rect, {15, 540, 150, 135});
    // The horizontal factor is 1.5 and the vertical 1.35. The rectangle uses both, while the font
    // takes 1.35, giving 81.
    EXPECT_FLOAT_EQ(ui().drawList().commands[1].fontSize, 60 * 1.35f);
}

TEST_F(Layout, TextMeshesBecomeWorldTexts) {
    Node* sign = engine.CreateNode("LapSign");
    sign->SetPosition({1, 2, 3});
    auto* mesh = sign->AddComponent<TextMesh>();
    mesh->text = "LAP 1/3";
    mesh->size = 0.5f;
    sign->SetLayer(4);
    ui().BuildDrawList();
    ASSERT_EQ(ui().worldTexts().size(), 1u);
    const UiWorldText& w = ui().worldTexts()[0];
    EXPECT_EQ(w.text, "LAP 1/3");
    EXPECT_FLOAT_EQ(w.size, 0.5f);
    // The anchor was not set above, so this pins the default.
    EXPECT_EQ(w.anchor, TextAlignment::MiddleCenter);
    EXPECT_EQ(w.layer, 4);
    // The fourth column of the model matrix holds the translation, here the node's position.
    EXPECT_EQ(Vec3(w.model[3]), Vec3(1, 2, 3));
    EXPECT_EQ(UiSystem::ReadText(sign), std::optional<std::string>("LAP 1/3"));
    mesh->SetEnabled(false);
    ui().BuildDrawList();
    EXPECT_TRUE(ui().worldTexts().empty());
    // A node without text yields no value, which callers can tell apart from an empty string.
    EXPECT_FALSE(UiSystem::ReadText(probe).has_value());
}

}  // namespace
