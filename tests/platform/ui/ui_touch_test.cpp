// Touch routing: which element a finger lands on, what buttons, hold buttons, sliders and input
// fields do with it, and the current selection.
#include <cmath>
#include <functional>

#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/ui/event_system.h"
#include "platform/ui/input_field.h"
#include "platform/ui/pointer_trigger.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_text.h"
#include "ui_fixture.h"

using namespace platform;
using uitest::Call;
using uitest::Probe;

namespace {

// Base covers the whole layout on the lower canvas, so a tap that the upper canvas lets through
// shows up as a click on Base. A spans 100 to 300 and B 200 to 400 on both axes, so they overlap
// between 200 and 300. Ghost, Locked and Panel stand apart, and each tests a different way of
// passing or blocking a touch. Moving any of these rectangles changes what the coordinates in the
// tests hit.
struct Routing : uitest::UiFixture {
    Canvas* high = nullptr;
    Canvas* low = nullptr;
    std::vector<std::string> clicks;

    // The top canvas is made first so that only its sort order puts it on top.
    void SetUp() override {
        UiFixture::SetUp();
        high = MakeCanvas("High", 5);
        low = MakeCanvas("Low", 0);
        Watch(MakeButton(low->node(), "Base", {0, 0, 1280, 800}));
        Button* a = MakeButton(high->node(), "A", {100, 100, 200, 200});
        Watch(a);
        Node* label = Element(a->node(), "ALabel", {0, 0, 200, 40}, false);
        auto* t = label->AddComponent<UiText>();
        t->text = "A";
        // The label takes touches itself, so a tap on it has to find its way up to the parent
        // button. Without this flag the tap would reach A directly and the label case would prove
        // nothing.
        t->raycastTarget = true;
        Watch(MakeButton(high->node(), "B", {200, 200, 200, 200}));  // a later sibling: on top of A
        Element(high->node(), "Ghost", {600, 100, 100, 100})->GetComponent<UiImage>()->raycastTarget = false;
        Button* locked = MakeButton(high->node(), "Locked", {800, 100, 100, 100});
        locked->interactable = false;
        Watch(locked);
        Element(high->node(), "Panel", {1000, 100, 100, 100});  // an image with nothing to handle taps
    }
    // The names are logged in the order of the clicks, so a test can check both which buttons
    // fired and in what sequence.
    void Watch(Button* b) {
        b->clicked.Add(this, [this, b] { clicks.push_back(b->node()->name()); });
    }
    Node* Find(const std::string& path) { return engine.FindByPath(path); }
};

// Two cases look alike but differ. A button that is not interactable lets the touch through, so
// Base is clicked. A button whose component is off leaves its image behind, which still takes the
// touch but has nothing to handle it, so nothing is clicked and the selection is cleared.
TEST_F(Routing, TopmostElementThatReceivesTouchesTakesTheTap) {
    struct Case {
        const char* name;
        std::function<void(Routing&)> setup;
        Vec2 at;
        const char* clicked;   // "" when nothing is clicked
        const char* selected;  // "" for no selection
    } cases[] = {
        {"own area", [](Routing&) {}, {150, 150}, "A", "A"},
        {"label on the button", [](Routing&) {}, {150, 110}, "A", "A"},
        {"later sibling on top", [](Routing&) {}, {250, 250}, "B", "B"},
        {"higher canvas on top", [](Routing&) {}, {350, 350}, "B", "B"},
        {"lower canvas where nothing covers it", [](Routing&) {}, {50, 50}, "Base", "Base"},
        {"image that does not receive touches", [](Routing&) {}, {650, 150}, "Base", "Base"},
        {"non-interactable button", [](Routing&) {}, {850, 150}, "Base", "Base"},
        {"image that handles nothing blocks", [](Routing&) {}, {1050, 150}, "", ""},
        {"top canvas switched off",
         [](Routing& r) { r.high->SetEnabled(false); },
         {150, 150},
         "Base",
         "Base"},
        {"top canvas sorted below", [](Routing& r) { r.high->sortOrder = -1; }, {150, 150}, "Base", "Base"},
        {"button node inactive",
         [](Routing& r) { r.Find("/High/A")->SetActive(false); },
         {150, 150},
         "Base",
         "Base"},
        {"button component off: its image blocks",
         [](Routing& r) { r.Find("/High/A")->GetComponent<Button>()->SetEnabled(false); },
         {150, 150},
         "",
         ""},
        {"made interactable again",
         [](Routing& r) { r.Find("/High/Locked")->GetComponent<Button>()->SetInteractable(true); },
         {850, 150},
         "Locked",
         "Locked"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one scene, so whatever an earlier case changed is put back before the
        // next setup runs. Without this, the case that switches the top canvas off would send the
        // later taps to Base.
        high->SetEnabled(true);
        high->sortOrder = 5;
        Find("/High/A")->SetActive(true);
        Find("/High/A")->GetComponent<Button>()->SetEnabled(true);
        Find("/High/Locked")->GetComponent<Button>()->SetInteractable(false);
        clicks.clear();
        c.setup(*this);
        Down(c.at);
        // The selection is read between press and release because the press sets it, while the
        // click waits for the release.
        Node* sel = EventSystem::currentSelected();
        EXPECT_EQ(sel ? sel->name() : "", c.selected);
        Up(c.at);
        // An empty name in the table stands for no clicks at all, so it becomes an empty list and
        // not a list holding one empty string.
        EXPECT_EQ(clicks, std::string(c.clicked).empty() ? std::vector<std::string>{}
                                                         : std::vector<std::string>{c.clicked});
    }
}

// The reader looks at the selection from its own update in the frame of the press. If touches were
// routed after the behaviours had updated, it would record the previous tap's element. Three taps
// must give exactly three entries, so the press also has to show in a single update per tap.
TEST_F(Routing, SelectionIsSetBeforeBehavioursUpdateInThePressFrame) {
    struct Reader : Behaviour {
        std::vector<std::string> seen;
        void OnUpdate() override {
            if (Input::GetPointerDown()) {
                Node* s = EventSystem::currentSelected();
                seen.push_back(s ? s->name() : "none");
            }
        }
    };
    auto* reader = engine.CreateNode("Reader")->AddComponent<Reader>();
    Tap({250, 250});
    // Panel takes the touch but handles nothing, so this press clears the selection B had.
    Tap({1050, 150});
    Tap({150, 150});
    EXPECT_EQ(reader->seen, (std::vector<std::string>{"B", "none", "A"}));
    EXPECT_EQ(EventSystem::currentSelected()->name(), "A");  // stays until the next press
    engine.Run(3);
    EXPECT_EQ(EventSystem::currentSelected()->name(), "A");
}

TEST_F(Routing, ClickNeedsTheReleaseOverTheSameButtonAndShowsThePressedLook) {
    Button* a = Find("/High/A")->GetComponent<Button>();
    engine.SetRendering(true);  // builds the draw list every frame
    // A button's colour is found through its rectangle in the draw list, which works because the
    // buttons looked up have rectangles of their own. Two elements with equal rectangles would
    // return whichever is painted first. Color(-1) means no command matched and equals none of the
    // colours compared here.
    auto colorOf = [&](const std::string& name) {
        auto r = ui().ScreenRectOf(Find("/High/" + name));
        for (auto& c : ui().drawList().commands)
            if (c.kind == UiDrawCommand::Kind::Rect && c.rect == *r) return c.color;
        return Color(-1);
    };
    Down({150, 150});
    EXPECT_TRUE(a->isPressed());
    EXPECT_EQ(colorOf("A"), a->pressedColor);
    Move({700, 700});  // slid off onto Base (under the finger, but not pressed by it)
    EXPECT_FALSE(a->isPressed());
    EXPECT_EQ(colorOf("A"), a->normalColor);
    Up({700, 700});
    // Neither button is clicked: A was pressed but the release was elsewhere, and Base was under
    // the release but had not been pressed.
    EXPECT_TRUE(clicks.empty());

    Down({150, 150});
    Move({700, 700});
    Move({160, 160});  // back on: the release counts
    EXPECT_TRUE(a->isPressed());
    Up({160, 160});
    EXPECT_EQ(clicks, std::vector<std::string>{"A"});
    EXPECT_FALSE(a->isPressed());

    EXPECT_EQ(colorOf("Locked"), Find("/High/Locked")->GetComponent<Button>()->disabledColor);
}

// Turning the button off between press and release has to cancel both the content's actions and
// the code hooks. The second tap shows that the cancelled press leaves nothing behind that would
// block or double the next click.
TEST_F(Routing, ButtonTurnedOffWhilePressedDoesNotClick) {
    Button* a = Find("/High/A")->GetComponent<Button>();
    a->onClick.actions = {Call("/P", "Hit")};
    Down({150, 150});
    a->SetInteractable(false);
    Up({150, 150});
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(Probe::Calls().empty());
    a->SetInteractable(true);
    Tap({150, 150});
    EXPECT_EQ(Probe::Calls(), std::vector<std::string>{"P.Hit"});  // actions first, then the hooks
    EXPECT_EQ(clicks, std::vector<std::string>{"A"});
}

// Both events are queued before a frame runs. The first frame takes the press and holds the
// release back to the next one, so the button is seen as pressed for a frame and the click comes
// in the second. Taking both at once would skip the pressed state.
TEST_F(Routing, TapFasterThanAFrameStillClicks) {
    InputFeed::TouchDown(1, {150, 150});
    InputFeed::TouchUp(1, {150, 150});
    engine.Frame();
    EXPECT_TRUE(Find("/High/A")->GetComponent<Button>()->isPressed());
    engine.Frame();
    EXPECT_EQ(clicks, std::vector<std::string>{"A"});
}

// Each finger keeps its own press, so lifting the second does not end the first. The clicks follow
// the order of the releases, Base and then A, not the order of the presses.
TEST_F(Routing, TwoFingersPressTwoButtonsAtOnce) {
    Down({150, 150}, 1);
    Down({50, 50}, 2);
    EXPECT_EQ(EventSystem::currentSelected()->name(), "Base");  // the last press
    Up({50, 50}, 2);
    Up({150, 150}, 1);
    EXPECT_EQ(clicks, (std::vector<std::string>{"Base", "A"}));
}

struct Hold : uitest::UiFixture {
    PointerTrigger* gas = nullptr;
    void SetUp() override {
        UiFixture::SetUp();
        Canvas* c = MakeCanvas("Controls");
        Node* n = Element(c->node(), "Gas", {1000, 500, 200, 200});
        gas = n->AddComponent<PointerTrigger>();
        // The same method is called with true on press and false on release, so the probe's log
        // shows directly whether the two calls pair up.
        gas->onPointerDown.actions = {Call("/P", "Flag", true)};
        gas->onPointerUp.actions = {Call("/P", "Flag", false)};
    }
};

// Unlike a button's click, the end of a hold does not depend on where the finger is. The release
// at (10, 10), far outside the 1000 to 1200 span of the trigger, still runs the up actions;
// otherwise a finger that slid off would leave the control stuck on.
TEST_F(Hold, DownThenUpWhereverTheFingerLifts) {
    int hookDowns = 0, hookUps = 0;
    gas->pointerDown.Add(this, [&] { ++hookDowns; });
    gas->pointerUp.Add(this, [&] { ++hookUps; });
    Down({1100, 600});
    EXPECT_TRUE(gas->isHeld());
    EXPECT_EQ(EventSystem::currentSelected(), gas->node());
    engine.Run(30);  // held: nothing more runs
    EXPECT_EQ(Probe::Calls(), std::vector<std::string>{"P.Flag(true)"});
    Move({10, 10});  // slides off: still held
    EXPECT_TRUE(gas->isHeld());
    Up({10, 10});
    EXPECT_FALSE(gas->isHeld());
    EXPECT_EQ(Probe::Calls(), (std::vector<std::string>{"P.Flag(true)", "P.Flag(false)"}));
    EXPECT_EQ(hookDowns, 1);
    EXPECT_EQ(hookUps, 1);
}

// The trigger counts fingers, going 2, 1, 0, and is held while the count is above zero. The
// actions still run for each finger, so two presses and two releases make four calls.
TEST_F(Hold, TwoFingersHoldUntilBothLift) {
    Down({1050, 550}, 1);
    Down({1150, 650}, 2);
    EXPECT_EQ(gas->holdCount(), 2);
    Up({1050, 550}, 1);
    EXPECT_TRUE(gas->isHeld());
    Up({1150, 650}, 2);
    EXPECT_FALSE(gas->isHeld());
    EXPECT_EQ(Probe::Calls().size(), 4u);
}

// The release has to come from the hiding itself: no frame runs between the hide and the checks.
// It must also reach the trigger when an ancestor is switched off, as in the last case.
TEST_F(Hold, HidingAHeldButtonLetsGoAtOnce) {
    struct Case {
        const char* name;
        std::function<void(Hold&)> hide;
    } cases[] = {
        {"trigger off", [](Hold& h) { h.gas->SetEnabled(false); }},
        {"node inactive", [](Hold& h) { h.gas->node()->SetActive(false); }},
        {"canvas node inactive", [](Hold& h) { h.gas->node()->parent()->SetActive(false); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The trigger, its node and the canvas node are all switched back on, since each case
        // turns off a different one, and the log is cleared so that the counts start from zero.
        gas->SetEnabled(true);
        gas->node()->SetActive(true);
        gas->node()->parent()->SetActive(true);
        Probe::Calls().clear();
        Down({1100, 600});
        c.hide(*this);
        EXPECT_FALSE(gas->isHeld());
        EXPECT_EQ(Probe::Calls(), (std::vector<std::string>{"P.Flag(true)", "P.Flag(false)"}));
        Up({1100, 600});  // the finger's own release finds nothing left to let go
        EXPECT_EQ(Probe::Calls().size(), 2u);
    }
}

TEST_F(Hold, ReleaseAllEndsTheHoldAndADestroyedNodeDropsItsPress) {
    // Trigger and button share the node, and a single touch has to serve both.
    Button* b = gas->node()->AddComponent<Button>();
    int clicks = 0;
    b->clicked.Add(this, [&] { ++clicks; });
    Down({1100, 600});
    InputFeed::ReleaseAll();
    engine.Run(2);
    EXPECT_FALSE(gas->isHeld());
    EXPECT_EQ(clicks, 1);  // the touch ended over the button
    Down({1100, 600});
    // Unlike hiding, destroying the node runs no up actions, so the log ends on an unmatched
    // "P.Flag(true)". The trigger and button pointers are not used after this.
    Engine::Destroy(gas->node());  // going with its node runs no more actions
    Up({1100, 600});
    engine.Frame();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Probe::Calls(), (std::vector<std::string>{"P.Flag(true)", "P.Flag(false)", "P.Flag(true)"}));
}

// The track runs from x = 100 to 500, so a finger at x stands for (x - 100) / 400 of the range.
// The fill starts with no width of its own; its right anchor gives it one as the value moves.
struct Sliding : uitest::UiFixture {
    Slider* slider = nullptr;
    Node* fill = nullptr;
    Node* handle = nullptr;
    void SetUp() override {
        UiFixture::SetUp();
        Canvas* c = MakeCanvas("Settings");
        Node* n = Element(c->node(), "Volume", {100, 100, 400, 40});
        slider = n->AddComponent<Slider>();
        fill = Element(n, "Fill", {0, 0, 0, 40});
        handle = Element(n, "Handle", {0, 0, 20, 40});
        slider->fillRect = fill;
        slider->handleRect = handle;
        slider->onValueChanged.actions = {Call("/P", "Set")};  // no argument: receives the value
    }
};

// Whole numbers round to the nearest, so 3.4 gives 3 and 3.6 gives 4. With the ends swapped, as in
// 5 to 2, setting 4 ends at 5, the minValue. A range with fractional ends still yields a whole
// number: 0.6 within 0.5 to 2.5 becomes 1.
TEST_F(Sliding, ValueIsClampedAndRoundedToItsRange) {
    struct Case {
        float min, max;
        bool whole;
        float set, expect;
    } cases[] = {
        {0, 1, false, 0.25f, 0.25f}, {0, 1, false, 1.5f, 1.0f}, {0, 1, false, -3.0f, 0.0f},
        {0, 10, true, 3.4f, 3.0f},   {0, 10, true, 3.6f, 4.0f}, {0, 10, true, 12.0f, 10.0f},
        {2, 5, false, 0.0f, 2.0f},   {5, 2, false, 4.0f, 5.0f}, {0.5f, 2.5f, true, 0.6f, 1.0f},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) + " set " + std::to_string(c.set));
        slider->minValue = c.min;
        slider->maxValue = c.max;
        slider->wholeNumbers = c.whole;
        // Each case starts from its own minimum, so a value left over from the previous range
        // cannot pass for the result.
        slider->SetValueWithoutNotify(c.min);
        slider->SetValue(c.set);
        EXPECT_FLOAT_EQ(slider->value, c.expect);
    }
    LogCapture log;
    slider->SetValue(NAN);
    EXPECT_TRUE(log.Contains("not a number"));
    // The bad value is logged and refused, and the slider keeps a usable number. A stored NaN
    // would spread into the anchors of fill and handle.
    EXPECT_FALSE(std::isnan(slider->value));
}

TEST_F(Sliding, ContentValueOutOfRangeIsBroughtInWithoutNotifying) {
    slider->value = 7;  // as content might write it
    engine.Frame();
    // The point lies below the slider, which ends at y = 140, so the finger itself does not set
    // the value. The 7 comes down to 1 through the layout, and no action runs, because correcting
    // content is not a change by the user.
    Down({300, 300});  // a touch elsewhere makes the UI lay out
    EXPECT_FLOAT_EQ(slider->value, 1.0f);
    EXPECT_TRUE(Probe::Calls().empty());
}

// The hooks and the content actions must see the same three changes. At x = 200 the value is 100 /
// 400 = 0.25, and at 400 it is 0.75. At 900 the result of 2 is held to 1, so going on to 950
// changes nothing and calls nothing.
TEST_F(Sliding, FingerSetsAndDragsTheValueAndMovesFillAndHandle) {
    std::vector<float> hooked;
    slider->valueChanged.Add(this, [&](float v) { hooked.push_back(v); });
    Down({200, 120});  // a quarter of the way along
    EXPECT_FLOAT_EQ(slider->value, 0.25f);
    EXPECT_FLOAT_EQ(fill->GetComponent<RectTransform>()->anchorMax.x, 0.25f);
    EXPECT_FLOAT_EQ(handle->GetComponent<RectTransform>()->anchorMin.x, 0.25f);
    Move({400, 500});  // dragging below the slider still follows x
    EXPECT_FLOAT_EQ(slider->value, 0.75f);
    engine.Run(3);  // holding still changes nothing
    Move({900, 120});
    EXPECT_FLOAT_EQ(slider->value, 1.0f);
    Move({950, 120});  // already at the end: no change, no call
    Up({950, 120});
    EXPECT_EQ(hooked, (std::vector<float>{0.25f, 0.75f, 1.0f}));
    EXPECT_EQ(Probe::Calls(),
              (std::vector<std::string>{"P.Set(0.250000)", "P.Set(0.750000)", "P.Set(1.000000)"}));
    EXPECT_EQ(EventSystem::currentSelected(), slider->node());

    slider->SetInteractable(false);  // now taps pass over it
    // Had the slider taken this tap, the value would be 50 / 400 = 0.125. Nothing else lies here
    // to receive it, so the selection is cleared as well.
    Tap({150, 120});
    EXPECT_FLOAT_EQ(slider->value, 1.0f);
    EXPECT_EQ(EventSystem::currentSelected(), nullptr);
}

// The limit of five characters is what cuts the texts typed in these tests. The label and the
// placeholder are made without images, and Elsewhere gives a tap a target outside the field. The
// end action names no argument, so it receives the final text.
struct Typing : uitest::UiFixture {
    InputField* field = nullptr;
    UiText* shown = nullptr;
    Node* placeholder = nullptr;
    void SetUp() override {
        UiFixture::SetUp();
        Canvas* c = MakeCanvas("Header");
        Node* n = Element(c->node(), "Name", {100, 100, 400, 60});
        Node* label = Element(n, "Text", {0, 0, 400, 60}, false);
        shown = label->AddComponent<UiText>();
        placeholder = Element(n, "Placeholder", {0, 0, 400, 60}, false);
        field = n->AddComponent<InputField>();
        field->textComponent = shown;
        field->placeholder = placeholder;
        field->characterLimit = 5;
        field->onEndEdit.actions = {Call("/P", "Note")};
        Element(c->node(), "Elsewhere", {700, 100, 100, 100});
    }
    void Type(const std::string& text) {
        InputFeed::Text(text);
        engine.Frame();
    }
    // Both key events are queued before a frame runs; the two frames then leave room for the press
    // and the release to be taken in.
    void Press(Key k) {
        InputFeed::KeyDown(k);
        InputFeed::KeyUp(k);
        engine.Run(2);
    }
};

TEST(InputFieldText, PrintableOnlyAndLimitedByCharacters) {
    // A limit of 0 means no limit. Some literals are split in two because a hex escape in C++
    // takes in all the hex digits after it: "\x7f" followed directly by d would be read as one
    // longer escape.
    struct Case {
        const char* in;
        int limit;
        const char* out;
    } cases[] = {
        {"Driver", 0, "Driver"},
        {"Driver", 3, "Dri"},
        {"a\tb\nc\x7f"
         "d",
         0, "abcd"},
        {"\xC3\xA9t\xC3\xA9", 2, "\xC3\xA9t"},  // limits count characters, not bytes
        {"ok\xC2\x85"
         "x",
         0, "okx"},  // a C1 control
        {"bad\xFF\xC3"
         "x",
         0, "badx"},                                          // broken UTF-8 is dropped
        {"\xE2\x80\xA8line", 0, "line"},                      // a line separator
        {"\xF0\x9F\x9A\x97 car", 0, "\xF0\x9F\x9A\x97 car"},  // four-byte characters are text
        {"\xC0\xAF", 0, ""},                                  // an overlong slash
    };
    for (auto& c : cases) EXPECT_EQ(InputField::Sanitize(c.in, c.limit), c.out) << c.in;
    // Three characters in five bytes, as both accented letters take two.
    EXPECT_EQ(InputField::CharacterCount("\xC3\xA9t\xC3\xA9"), 3u);
}

TEST_F(Typing, TapFocusesTypingFollowsTheLimitAndReturnEnds) {
    EXPECT_TRUE(placeholder->activeSelf());
    // Focus comes with the press, before the finger lifts, and with it the request for text input.
    Down({200, 120});
    EXPECT_TRUE(field->isFocused());
    EXPECT_TRUE(Input::textInputWanted());
    Up({200, 120});
    // The control character is dropped before the limit is applied, so it does not use up one of
    // the five places. The f and g no longer fit.
    Type(
        "Ab\x01"
        "cdefg");
    EXPECT_EQ(field->text, "Abcde");
    EXPECT_EQ(shown->text, "Abcde");
    EXPECT_FALSE(placeholder->activeSelf());
    // Key and text arrive in the same frame, and the backspace has to go first. "Abcde" is full,
    // so taking the text first would refuse the new letter and then delete the e, leaving "Abcd".
    InputFeed::KeyDown(Key::Backspace);
    InputFeed::Text("\xC3\xA9");
    engine.Frame();
    EXPECT_EQ(field->text, "Abcd\xC3\xA9");
    // The key is released first so that the next Press starts with a fresh key down.
    InputFeed::KeyUp(Key::Backspace);
    engine.Frame();
    Press(Key::Backspace);
    EXPECT_EQ(field->text, "Abcd");  // the two-byte character went whole
    EXPECT_TRUE(Probe::Calls().empty());
    Press(Key::Return);
    EXPECT_FALSE(field->isFocused());
    EXPECT_FALSE(Input::textInputWanted());
    EXPECT_EQ(Probe::Calls(), std::vector<std::string>{"P.Note(Abcd)"});  // the action names no argument
    Type("zz");                                                           // no focus: typing goes nowhere
    EXPECT_EQ(field->text, "Abcd");
}

// Escape restores the text as it was when the field got focus, and it still counts as the end of
// an edit, so the action runs with the old text. A tap elsewhere also ends the edit but keeps what
// was typed.
TEST_F(Typing, EscapePutsBackTheOldTextAndATapElsewhereEnds) {
    field->SetTextWithoutNotify("Max");
    Tap({200, 120});
    Type("im");
    EXPECT_EQ(field->text, "Maxim");
    Press(Key::Escape);
    EXPECT_EQ(field->text, "Max");
    EXPECT_EQ(Probe::Calls(), std::vector<std::string>{"P.Note(Max)"});

    Tap({200, 120});
    Type("!");
    Tap({750, 150});
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(Probe::Calls().back(), "P.Note(Max!)");

    Tap({200, 120});
    field->node()->SetActive(false);  // hidden while typing: loses focus quietly
    EXPECT_FALSE(field->isFocused());
    engine.Frame();
    // Still the two calls from the edits above: hiding the field runs no end action.
    EXPECT_EQ(Probe::Calls().size(), 2u);
    EXPECT_EQ(ui().focusedField(), nullptr);
}

TEST_F(Typing, SetTextFiltersAndNotifiesOnChange) {
    std::vector<std::string> changes;
    field->valueChanged.Add(this, [&](const std::string& s) { changes.push_back(s); });
    // The line break is dropped first and the rest cut to five characters, leaving "Roger".
    // Setting the same text again is no change, so the hook runs once.
    field->SetText("Ro\nger Rabbit");
    EXPECT_EQ(field->text, "Roger");
    field->SetText("Roger");
    EXPECT_EQ(changes, std::vector<std::string>{"Roger"});
    EXPECT_EQ(shown->text, "Roger");
}

// The caret the draw list carries for the focused field's label (null when none shows).
const UiDrawCommand* CaretIn(const UiDrawList& list) {
    // The pointer refers into the list's own commands, so it must not be used once the list has
    // been built again.
    for (const UiDrawCommand& c : list.commands)
        if (c.kind == UiDrawCommand::Kind::Text && c.caret) return &c;
    return nullptr;
}

// The times in the comments come from frames of 1/60 s: the frame of the release plus the 20 run
// here make 21, or 0.35 s. The checks fit a cycle of half a second shown and half a second hidden.
// Adding a frame anywhere shifts the later checks, and 1.52 s is close to a switch.
TEST_F(Typing, ACaretBlinksWhereTheTextWillGoWhileFocused) {
    auto caretNow = [&]() {
        ui().BuildDrawList();
        return CaretIn(ui().drawList());
    };
    EXPECT_EQ(caretNow(), nullptr) << "no focus, no caret";
    Down({200, 120});
    const UiDrawCommand* c = caretNow();
    ASSERT_NE(c, nullptr) << "shown at once, even before any text";
    // A focused field needs a text command even when its text is empty, or the caret would have
    // nothing to be drawn with.
    EXPECT_EQ(c->text, "");
    Up({200, 120});
    engine.Run(20);  // 0.35 s since focus: still in the shown half
    EXPECT_NE(caretNow(), nullptr);
    engine.Run(15);  // 0.6 s: the hidden half
    EXPECT_EQ(caretNow(), nullptr);
    engine.Run(30);  // 1.1 s: shown again
    EXPECT_NE(caretNow(), nullptr);
    engine.Run(25);  // 1.52 s: hidden
    ASSERT_EQ(caretNow(), nullptr);
    // The caret was in its hidden half just before, so seeing it now proves that typing restarts
    // the blink.
    Type("Jo");  // typing brings it back at once, after the new text
    c = caretNow();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->text, "Jo");
    // Only the field's own label carries it.
    size_t withCaret = 0;
    for (const UiDrawCommand& cmd : ui().drawList().commands) withCaret += cmd.caret ? 1 : 0;
    EXPECT_EQ(withCaret, 1u);
    Press(Key::Return);
    EXPECT_EQ(caretNow(), nullptr) << "the edit is over";
}

// Trimming has to happen after the cut as well as before it. "ABCDEFGHIJKLMNO  Z" cut at 16 ends
// in a space, and removing that leaves 15 letters. A name made up of nothing but spaces or
// invisible characters comes out empty, so a caller can test for a missing name with a plain empty
// check.
TEST(InputFieldText, NamesAreTrimmedPrintableAndCutToTheLimit) {
    struct Case {
        const char* in;
        int limit;
        const char* out;
    } cases[] = {
        {"Rhea", 16, "Rhea"},
        {"   Rhea  Kofi   ", 16, "Rhea  Kofi"},  // inner spaces stay
        {"", 16, ""},
        {"      ", 16, ""},
        {"\t \n ", 16, ""},
        {"\xC2\xA0\xE2\x80\x83Mei\xE3\x80\x80", 16, "Mei"},  // no-break, em and ideographic spaces
        {"\xE2\x80\x8B\xE2\x80\x8B", 16, ""},                // zero-width spaces only
        {"Jo\xE2\x80\xAEnas", 16, "Jonas"},                  // a direction override is dropped
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 16, "ABCDEFGHIJKLMNOP"},
        {"ABCDEFGHIJKLMNO  Z", 16, "ABCDEFGHIJKLMNO"},  // no trailing space after the cut
        {"\xC3\x89mile \xC3\x89lodie Durand", 16, "\xC3\x89mile \xC3\x89lodie Dur"},  // characters, not bytes
        {"  Ana\x01  ", 0, "Ana"},
    };
    for (auto& c : cases) EXPECT_EQ(InputField::CleanLine(c.in, c.limit), c.out) << c.in;
    EXPECT_EQ(InputField::Trim("  a b  "), "a b");
    EXPECT_EQ(InputField::Sanitize("a\xE2\x80\x8D"
                                   "b",
                                   0),
              "ab")
        << "a zero-width joiner is not text to keep";
}

// The target is the topmost element that takes the touch, and the handler is the node that acts on
// it, found on the target or above it. Over Panel there is a target but no handler, so the pointer
// counts as over the UI even though a tap would do nothing.
TEST_F(Routing, HitTestAnswersWithoutTouching) {
    EXPECT_EQ(ui().HitTest({250, 250}).handler, Find("/High/B"));
    EXPECT_EQ(ui().HitTest({150, 110}).target, Find("/High/A/ALabel"));
    EXPECT_EQ(ui().HitTest({150, 110}).handler, Find("/High/A"));
    EXPECT_EQ(ui().HitTest({1050, 150}).handler, nullptr);
    EXPECT_TRUE(EventSystem::IsPointerOverUi({1050, 150}));
    high->SetEnabled(false);
    // Both canvases have to go, since Base on the lower one covers the whole layout.
    low->SetEnabled(false);
    EXPECT_FALSE(EventSystem::IsPointerOverUi({1050, 150}));
}

TEST_F(Routing, ScriptedTapsFindTheElementsCentre) {
    std::string error;
    // This queues a touch at the centre of the element, (300, 300) for B, and the frame that
    // follows acts on it. The release needs a frame of its own in the same way.
    ASSERT_TRUE(ui().TouchDownOn(Find("/High/B"), error)) << error;
    engine.Frame();
    EXPECT_TRUE(ui().TouchUpOn(Find("/High/B"), error));
    engine.Frame();
    EXPECT_EQ(clicks, std::vector<std::string>{"B"});

    Find("/High/A")->SetActive(false);
    EXPECT_FALSE(ui().TouchDownOn(Find("/High/A"), error));
    EXPECT_NE(error.find("not on a shown canvas"), std::string::npos);
    // The touch on B has already been lifted, so there is no press left to release and the call
    // reports failure.
    EXPECT_FALSE(ui().TouchUpOn(Find("/High/B"), error));

    Find("/High/A")->SetActive(true);
    LogCapture log;
    // The centre of A is (200, 200), exactly the top left corner of B, so an element's left and
    // top edges count as inside it. The call still succeeds, because the touch is real; the log
    // tells the script's author that it went to another element.
    ASSERT_TRUE(ui().TouchDownOn(Find("/High/A"), error));  // its centre lies under B
    EXPECT_TRUE(log.Contains("lands on 'B'"));
}

}  // namespace
