// Input state built from the feed one frame at a time: touch phases, keys, typed text, the
// primary pointer, axes and tilt, and what happens to bad or badly timed input.
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/input_feed.h"
#include "platform/input/input_system.h"

using namespace platform;

namespace {

// One letter per listed touch ("B" began, "M" moved, "S" stationary, "E" ended), then the keys
// that went down (+K) or up (-K) this frame.
std::string Snapshot() {
    std::string s;
    for (const Touch& t : Input::touches()) {
        // Indexed by the phase's numeric value, so the letters must stay in the order of the
        // TouchPhase values.
        const char* p[] = {"B", "M", "S", "E"};
        s += p[static_cast<int>(t.phase)];
    }
    for (int k = 1; k < kKeyCount; ++k) {
        // An entry begins with its own space, so a frame with just Space pressed gives " +Space",
        // leading space included, and the expected strings must match that.
        if (Input::GetKeyDown(static_cast<Key>(k))) s += std::string(" +") + KeyName(static_cast<Key>(k));
        if (Input::GetKeyUp(static_cast<Key>(k))) s += std::string(" -") + KeyName(static_cast<Key>(k));
    }
    // A dash stands for a frame with no touches and no key changes; a key merely held doesn't
    // show.
    return s.empty() ? "-" : s;
}

TEST(Input, TouchPhasesAndMovementFrameByFrame) {
    Engine engine;
    // Feeding only queues the event; it shows in Input after the next Frame.
    InputFeed::TouchDown(7, {100, 200});
    engine.Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    Touch t = Input::GetTouch(0);
    EXPECT_EQ(t.id, 7);
    EXPECT_EQ(t.phase, TouchPhase::Began);
    EXPECT_EQ(t.position, Vec2(100, 200));
    EXPECT_EQ(t.deltaPosition, Vec2(0, 0));

    InputFeed::TouchMove(7, {110, 190});
    InputFeed::TouchMove(7, {130, 180});
    engine.Frame();
    t = Input::GetTouch(0);
    EXPECT_EQ(t.phase, TouchPhase::Moved);
    EXPECT_EQ(t.deltaPosition, Vec2(30, -20));  // both moves since the last frame
    EXPECT_EQ(t.position, Vec2(130, 180));

    engine.Frame();
    t = Input::GetTouch(0);
    EXPECT_EQ(t.phase, TouchPhase::Stationary);
    EXPECT_EQ(t.deltaPosition, Vec2(0, 0));

    // The release brings its own position, and the step to it still counts: 130 to 135 gives a
    // delta of 5. The touch stays listed as Ended for this one frame and is gone in the next.
    InputFeed::TouchUp(7, {135, 180});
    engine.Frame();
    t = Input::GetTouch(0);
    EXPECT_EQ(t.phase, TouchPhase::Ended);
    EXPECT_EQ(t.deltaPosition, Vec2(5, 0));
    engine.Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST(Input, EventsThatWouldUndoEachOtherWaitAFrameInOrder) {
    struct Case {
        const char* name;
        std::function<void()> before;  // fed and settled before the case
        std::function<void()> feed;    // all arrives before one frame
        // One snapshot for each frame run after the feed; the length of the list decides how many
        // frames are run.
        std::vector<std::string> frames;
    } cases[] = {
        {"quick tap",
         [] {},
         [] {
             InputFeed::TouchDown(1, {5, 5});
             InputFeed::TouchUp(1, {5, 5});
         },
         {"B", "E", "-"}},
        {"tap that moves",
         [] {},
         [] {
             InputFeed::TouchDown(1, {5, 5});
             InputFeed::TouchMove(1, {9, 5});
             InputFeed::TouchUp(1, {9, 5});
         },
         {"B", "E", "-"}},
        {"lift and tap again",
         [] {
             InputFeed::TouchDown(1, {5, 5});
         },
         [] {
             InputFeed::TouchUp(1);
             InputFeed::TouchDown(1, {6, 6});
         },
         {"E", "B", "S"}},
        {"lost release",
         [] {
             InputFeed::TouchDown(1, {5, 5});
         },
         [] {
             // A second press of an id still held means its release was lost, so the old touch
             // ends first and the new one begins a frame later.
             InputFeed::TouchDown(1, {6, 6});
         },
         {"E", "B", "S"}},
        {"quick key",
         [] {},
         [] {
             InputFeed::KeyDown(Key::Space);
             InputFeed::KeyUp(Key::Space);
         },
         {" +Space", " -Space", "-"}},
        {"key released and pressed again",
         [] { InputFeed::KeyDown(Key::N); },
         [] {
             InputFeed::KeyUp(Key::N);
             InputFeed::KeyDown(Key::N);
         },
         {" -N", " +N", "-"}},
        {"later events keep their place",
         [] {},
         [] {
             // The release has to wait for the second frame, and the key queued behind it waits
             // too rather than overtaking it, hence E and +R together.
             InputFeed::TouchDown(1, {5, 5});
             InputFeed::TouchUp(1, {5, 5});
             InputFeed::KeyDown(Key::R);
         },
         {"B", "E +R", "-"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh engine for each case, so no key or touch carries over from the one before.
        Engine engine;
        c.before();
        // The first frame takes in the events; the second lets Began turn Stationary and the
        // key-down mark pass, so neither shows up in the snapshots.
        engine.Frame();
        engine.Frame();
        c.feed();
        std::vector<std::string> seen;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            engine.Frame();
            seen.push_back(Snapshot());
        }
        EXPECT_EQ(seen, c.frames);
    }
}

TEST(Input, KeysHeldPressedAndReleased) {
    Engine engine;
    InputFeed::KeyDown(Key::Left);
    InputFeed::KeyDown(Key::Left);  // a repeat changes nothing
    engine.Frame();
    EXPECT_TRUE(Input::GetKey(Key::Left));
    EXPECT_TRUE(Input::GetKeyDown(Key::Left));
    EXPECT_TRUE(Input::anyKey());
    EXPECT_TRUE(Input::anyKeyDown());
    engine.Frame();
    EXPECT_TRUE(Input::GetKey(Key::Left));
    EXPECT_FALSE(Input::GetKeyDown(Key::Left));
    EXPECT_FALSE(Input::anyKeyDown());
    InputFeed::KeyUp(Key::Left);
    engine.Frame();
    EXPECT_FALSE(Input::GetKey(Key::Left));
    EXPECT_TRUE(Input::GetKeyUp(Key::Left));
    EXPECT_FALSE(Input::anyKey());
    engine.Frame();
    EXPECT_FALSE(Input::GetKeyUp(Key::Left));
}

TEST(Input, TypedTextKeepsEditingKeysInOrderForOneFrame) {
    Engine engine;
    InputFeed::Text("ab");
    // Backspace and Return enter the typed text as \b and \n at the place they came, so a text
    // field can apply the edits in order.
    InputFeed::KeyDown(Key::Backspace);
    InputFeed::Text("\xC3\xA9");  // é
    InputFeed::KeyDown(Key::Return);
    engine.Frame();
    EXPECT_EQ(Input::inputString(), "ab\b\xC3\xA9\n");
    engine.Frame();
    EXPECT_EQ(Input::inputString(), "");
}

TEST(Input, PrimaryPointerFollowsFirstTouchOrHover) {
    Engine engine;
    InputFeed::PointerMove({50, 60});
    engine.Frame();
    EXPECT_EQ(Input::mousePosition(), Vec2(50, 60));
    EXPECT_FALSE(Input::GetPointer());

    InputFeed::TouchDown(3, {300, 400});
    engine.Frame();
    EXPECT_EQ(Input::mousePosition(), Vec2(300, 400));
    EXPECT_TRUE(Input::GetPointerDown());
    EXPECT_TRUE(Input::GetPointer());

    InputFeed::TouchDown(4, {900, 100});  // a second finger is not a new press
    engine.Frame();
    EXPECT_FALSE(Input::GetPointerDown());
    EXPECT_EQ(Input::mousePosition(), Vec2(300, 400));

    // The first finger lifts while the second stays down, so the pointer moves to (900, 100)
    // without a release; that comes when the last finger lifts.
    InputFeed::TouchUp(3);
    engine.Frame();
    EXPECT_EQ(Input::mousePosition(), Vec2(900, 100));  // the remaining finger leads
    EXPECT_FALSE(Input::GetPointerUp());
    InputFeed::TouchUp(4);
    engine.Frame();
    EXPECT_TRUE(Input::GetPointerUp());
    EXPECT_FALSE(Input::GetPointer());
    engine.Frame();
    EXPECT_FALSE(Input::GetPointerUp());
    // With no touch left the pointer falls back to the last hover position.
    EXPECT_EQ(Input::mousePosition(), Vec2(50, 60));
}

TEST(Input, AxesAndTiltFromKeysPadOrAccelerometer) {
    // In the stick rows 0.5 passes unchanged, 0.1 lies in the dead zone and gives 0, and 3.0 is
    // cut to 1. LeftY of -1 means up, so vertical comes out as +1.
    struct Case {
        const char* name;
        std::function<void()> feed;
        float horizontal, vertical;
        // Without an accelerometer, tilt is the horizontal axis on x with zeros elsewhere, so W
        // with Right gives vertical 1 but tilt (1, 0, 0).
        Vec3 tilt;
    } cases[] = {
        {"nothing", [] {}, 0, 0, {0, 0, 0}},
        {"left arrow", [] { InputFeed::KeyDown(Key::Left); }, -1, 0, {-1, 0, 0}},
        {"A and D cancel",
         [] {
             InputFeed::KeyDown(Key::A);
             InputFeed::KeyDown(Key::D);
         },
         0,
         0,
         {0, 0, 0}},
        {"W and right",
         [] {
             InputFeed::KeyDown(Key::W);
             InputFeed::KeyDown(Key::Right);
         },
         1,
         1,
         {1, 0, 0}},
        {"stick half right",
         [] { InputFeed::SetGamepadAxis(GamepadAxis::LeftX, 0.5f); },
         0.5f,
         0,
         {0.5f, 0, 0}},
        {"stick inside the dead zone",
         [] { InputFeed::SetGamepadAxis(GamepadAxis::LeftX, 0.1f); },
         0,
         0,
         {0, 0, 0}},
        {"keys win over the stick",
         [] {
             // Keys replace the stick rather than adding to it: the result is 1, not 0.3.
             InputFeed::SetGamepadAxis(GamepadAxis::LeftX, -0.7f);
             InputFeed::KeyDown(Key::Right);
         },
         1,
         0,
         {1, 0, 0}},
        {"stick pushed up", [] { InputFeed::SetGamepadAxis(GamepadAxis::LeftY, -1.0f); }, 0, 1, {0, 0, 0}},
        {"right trigger",
         [] { InputFeed::SetGamepadAxis(GamepadAxis::RightTrigger, 0.8f); },
         0,
         0.8f,
         {0, 0, 0}},
        {"stick past its end", [] { InputFeed::SetGamepadAxis(GamepadAxis::LeftX, 3.0f); }, 1, 0, {1, 0, 0}},
        {"accelerometer",
         [] {
             // A real reading replaces tilt as a whole but leaves the axes alone: Left still gives
             // -1.
             InputFeed::KeyDown(Key::Left);
             InputFeed::SetTilt({0.3f, 0.1f, -0.9f});
         },
         -1,
         0,
         {0.3f, 0.1f, -0.9f}},
        {"accelerometer cleared",
         [] {
             InputFeed::SetTilt({0.3f, 0.1f, -0.9f});
             InputFeed::ClearTilt();
             InputFeed::KeyDown(Key::D);
         },
         1,
         0,
         {1, 0, 0}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        c.feed();
        engine.Frame();
        EXPECT_FLOAT_EQ(Input::GetAxis(InputAxis::Horizontal), c.horizontal);
        EXPECT_FLOAT_EQ(Input::GetAxis(InputAxis::Vertical), c.vertical);
        EXPECT_LT(glm::length(Input::tilt() - c.tilt), 1e-6f);
    }
}

TEST(Input, BadInputIsLoggedAndChangesNothing) {
    Engine engine;
    InputFeed::TouchDown(1, {10, 10});
    engine.Frame();
    // Moves the touch on to Stationary, so the bad move below would show if it changed the phase
    // or position.
    engine.Frame();
    LogCapture log;
    InputFeed::TouchDown(2, {NAN, 5});
    InputFeed::TouchMove(1, {INFINITY, 0});
    // No touch with id 9 is down, so its move and its release are both refused.
    InputFeed::TouchMove(9, {1, 1});
    InputFeed::TouchUp(9);
    InputFeed::KeyDown(Key::None);
    InputFeed::KeyDown(static_cast<Key>(kKeyCount + 5));
    InputFeed::SetTilt({NAN, 0, 0});
    InputFeed::SetGamepadAxis(GamepadAxis::Count, 1);
    engine.Frame();
    // One line for each of the eight calls above. Counted before GetTouch(3) below, which logs a
    // line of its own.
    EXPECT_EQ(log.lines().size(), 8u);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).position, Vec2(10, 10));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_FALSE(Input::anyKey());
    EXPECT_FALSE(Input::hasAccelerometer());
    EXPECT_FALSE(Input::GetKey(static_cast<Key>(kKeyCount + 5)));

    const Touch none = Input::GetTouch(3);
    EXPECT_EQ(none.phase, TouchPhase::Ended);
    EXPECT_TRUE(log.Contains("GetTouch(3)"));
}

TEST(Input, ReleaseAllLetsGoOfEverything) {
    Engine engine;
    InputFeed::TouchDown(1, {10, 10});
    InputFeed::KeyDown(Key::Up);
    InputFeed::SetGamepadAxis(GamepadAxis::LeftX, 1);
    InputFeed::ReleaseAll();  // arrives with the presses: they are seen first
    engine.Frame();
    EXPECT_EQ(Snapshot(), "B +Up");
    // ReleaseAll ends the touch, lets go of the key and sets the stick back to 0, in the frame
    // after the presses.
    engine.Frame();
    EXPECT_EQ(Snapshot(), "E -Up");
    EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::LeftX), 0);
    engine.Frame();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::anyKey());
}

// Makes no engine, and relies on the earlier tests' engines having gone with their scopes. Reads
// give neutral values, while feeding an event logs that there is no engine.
TEST(Input, WithoutAnEngineEverythingIsNeutral) {
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::GetKey(Key::Space));
    EXPECT_EQ(Input::tilt(), Vec3(0, 0, 0));
    EXPECT_EQ(Input::inputString(), "");
    LogCapture log;
    InputFeed::KeyDown(Key::Space);
    EXPECT_TRUE(log.Contains("no engine"));
}

TEST(Input, QueueIsBoundedDroppingTheOldest) {
    Engine engine;
    LogCapture log;
    // Ten more than fit, so the moves with x from 0 to 9 are dropped, one log line apiece, and the
    // newest, kMaxQueued + 9, survives.
    for (size_t i = 0; i < InputSystem::kMaxQueued + 10; ++i) InputFeed::PointerMove({float(i), 0});
    EXPECT_EQ(InputSystem::Current()->queued(), InputSystem::kMaxQueued);
    EXPECT_EQ(log.Count("dropping the oldest"), 10u);
    engine.Frame();
    EXPECT_EQ(Input::mousePosition().x, float(InputSystem::kMaxQueued + 9));
}

TEST(Keys, NamesParseBackAndAliases) {
    // A new key needs a name that ParseKey can read back, or this loop fails.
    for (int k = 1; k < kKeyCount; ++k)
        EXPECT_EQ(ParseKey(KeyName(static_cast<Key>(k))), static_cast<Key>(k));
    EXPECT_EQ(ParseKey("esc"), Key::Escape);
    EXPECT_EQ(ParseKey("ENTER"), Key::Return);
    EXPECT_EQ(ParseKey("7"), Key::Alpha7);
    // Names are matched without regard to case.
    EXPECT_EQ(ParseKey("leftshift"), Key::LeftShift);
    EXPECT_EQ(ParseKey("f12"), Key::F12);
    EXPECT_EQ(ParseKey("Nope"), Key::None);
    EXPECT_EQ(ParseKey(""), Key::None);
    EXPECT_STREQ(KeyName(Key::Count), "None");
}

}  // namespace
