// The scenario runner's typing and dragging through the real UI and input layers.
#include <gtest/gtest.h>

#include "app/headless.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/ui/input_field.h"
#include "platform/ui/ui_fixture.h"
#include "platform/ui/ui_text.h"

namespace {

using namespace platform;
using velmor::ScenarioRunner;

// Where the scripted finger was on each frame the game saw it.
struct FingerTrail : Behaviour {
    // One entry for each frame in which the script's touch exists, its lift included; touches with
    // other ids are left out.
    std::vector<Touch> seen;
    void OnUpdate() override {
        for (const Touch& t : Input::touches())
            if (t.id == InputFeed::kScriptId) seen.push_back(t);
    }
};

// Uses a real canvas, input field and touch feed, where the scenario tests above this layer use
// recording hooks.
struct ScenarioUi : uitest::UiFixture {
    InputField* field = nullptr;
    FingerTrail* trail = nullptr;
    void SetUp() override {
        // Must come first, as the engine and the probe used below belong to the base fixture.
        UiFixture::SetUp();
        SetLogEcho(false);
        Canvas* c = MakeCanvas("Header");
        // The rectangle is x, y, width and height, so a touch at the centre of Name lands at (300,
        // 130), and one at the centre of Pad, below, at (750, 150).
        Node* n = Element(c->node(), "Name", {100, 100, 400, 60});
        field = n->AddComponent<InputField>();
        field->textComponent = Element(n, "Text", {0, 0, 400, 60}, false)->AddComponent<UiText>();
        // Ending the edit calls Note on the probe with the field's text, which lets a test count
        // how often that happened.
        field->onEndEdit.actions = {uitest::Call("/P", "Note")};
        Element(c->node(), "Pad", {700, 100, 100, 100});
        trail = probe->AddComponent<FingerTrail>();
    }
    void TearDown() override {
        SetLogEcho(true);
        UiFixture::TearDown();
    }
    // Each call makes a new runner, but the scene and the trail stay with the fixture.
    ScenarioRunner::Result Run(const std::string& script) {
        ScenarioRunner runner(engine, velmor::HeadlessHooks());
        return runner.RunText(script);
    }
};

TEST_F(ScenarioUi, TypeFillsTheFieldAndEndsTheEdit) {
    auto r = Run("type /Header/Name \"Ada\"\nexpect text /Header/Name \"Ada\"\n");
    ASSERT_TRUE(r.ok) << r.Describe("ui.txt");
    EXPECT_EQ(field->text, "Ada");
    // The edit must end by itself, with the focus given up and the end reported once.
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(uitest::Probe::Calls(), (std::vector<std::string>{"P.Note(Ada)"}));
}

TEST_F(ScenarioUi, TypeOnSomethingElseIsAClearError) {
    auto r = Run("type /Header/Pad \"Ada\"\n");
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.message, "no text input field took the focus at /Header/Pad");
    // The text must not land in a field that was not addressed.
    EXPECT_EQ(field->text, "");
}

TEST_F(ScenarioUi, DragMovesTheFingerFromTheCentreAndLiftsItAtTheEnd) {
    auto r = Run("drag /Header/Pad 100 -40 0.5\ntap /Header/Name\n");
    ASSERT_TRUE(r.ok) << r.Describe("ui.txt");
    // Half a second at 60 frames a second gives 30 touches, and the tap adds more.
    ASSERT_GE(trail->seen.size(), 30u);
    EXPECT_EQ(trail->seen.front().phase, TouchPhase::Began);
    EXPECT_EQ(trail->seen.front().position, Vec2(750, 150));
    // Half way through, about half way along.
    const Touch& mid = trail->seen[trail->seen.size() / 4];
    // The bounds leave out both the start, 750, and the end, 850, so the finger has to travel and
    // cannot jump.
    EXPECT_GT(mid.position.x, 760);
    EXPECT_LT(mid.position.x, 840);
    // The drag's finger ends where it was moved to; the tap after it starts afresh.
    auto end = std::find_if(trail->seen.begin(), trail->seen.end(),
                            [](const Touch& t) { return t.phase == TouchPhase::Ended; });
    // The search stops at the first lift, which is the drag's because the tap comes later. The
    // check guards the dereference below.
    ASSERT_NE(end, trail->seen.end());
    // The centre of Pad plus the offset: 750 + 100 and 150 - 40.
    EXPECT_EQ(end->position, Vec2(850, 110));
    EXPECT_EQ(trail->seen.back().position, Vec2(300, 130));
}

}  // namespace
