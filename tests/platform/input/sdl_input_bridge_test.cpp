// The SDL bridge: SDL events built by hand (no window, no device) turn into the engine's input.
#include "platform/input/sdl_input_bridge.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/input/input_feed.h"

using namespace platform;

namespace {

// Feeds hand-made SDL events to the bridge and checks what the game then reads from Input. The
// builders zero an event and fill in only the fields a test needs; Send passes it to HandleEvent,
// whose result tells whether the bridge took it. Input is read after Engine::Frame, so a test
// sends, runs a frame, then checks. Application keeps state outside the fixture, which is why it
// is reset before and after each fixture test.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event Motion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// Only the keycode is filled in and the scancode stays zero, so these tests reach the key mapping
// by keycode alone.
SDL_Event KeyEvent(Uint32 type, SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// GoogleTest makes a new fixture for each test, so a button or finger held in one test can't carry
// over through the engine or bridge into the next.
struct Bridge : ::testing::Test {
    Engine engine;
    SdlInputBridge bridge;
    void SetUp() override { Application::ResetForTests(); }
    void TearDown() override { Application::ResetForTests(); }
    bool Send(const SDL_Event& e) { return bridge.HandleEvent(&e); }
};

TEST_F(Bridge, LeftMouseButtonActsAsOneTouch) {
    EXPECT_TRUE(Send(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 20)));
    engine.Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).id, InputFeed::kMouseId);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, Vec2(10, 20));

    // The button is still down, so motion drags the touch: from (10, 20) to (40, 20) gives a delta
    // of (30, 0).
    Send(Motion(40, 20));
    engine.Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vec2(30, 0));

    // The right button and mouse events SDL makes up from real fingers are not touches.
    EXPECT_FALSE(Send(MouseButton(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_RIGHT)));
    EXPECT_FALSE(Send(MouseButton(SDL_MOUSEBUTTONUP, 1, 1, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)));
    EXPECT_FALSE(Send(Motion(2, 2, SDL_TOUCH_MOUSEID)));

    // An ended touch stays readable for one frame with phase Ended. The frame after that has no
    // touches, which the count of 0 below relies on.
    Send(MouseButton(SDL_MOUSEBUTTONUP, 40, 20));
    engine.Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Send(Motion(70, 80));  // hovering moves the pointer, not a touch
    engine.Frame();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::mousePosition(), Vec2(70, 80));
}

TEST_F(Bridge, FingersAreTouchesInScreenPixels) {
    // SDL gives finger positions as fractions of the window, so the resolution must be known
    // first: 0.5 of 1280 is 640 and 0.25 of 800 is 200.
    Application::SetResolution(1280, 800, false);
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 42;
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.25f;
    EXPECT_TRUE(Send(e));
    engine.Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).id, 42);
    EXPECT_EQ(Input::GetTouch(0).position, Vec2(640, 200));
    // The same event is reused, so the release carries the finger id of the press and ends that
    // touch.
    e.type = SDL_FINGERUP;
    Send(e);
    engine.Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
}

TEST_F(Bridge, KeysRepeatsAndText) {
    EXPECT_TRUE(Send(KeyEvent(SDL_KEYDOWN, SDLK_a)));
    EXPECT_TRUE(Send(KeyEvent(SDL_KEYDOWN, SDLK_AC_BACK)));
    EXPECT_FALSE(Send(KeyEvent(SDL_KEYDOWN, SDLK_CAPSLOCK)));  // nothing the game reads
    engine.Frame();
    EXPECT_TRUE(Input::GetKeyDown(Key::A));
    EXPECT_TRUE(Input::GetKeyDown(Key::Escape));

    // A repeat of a held key is not a new press: GetKeyDown must be false in this frame while
    // GetKey stays true.
    Send(KeyEvent(SDL_KEYDOWN, SDLK_a, true));
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "x\xC3\xA9");
    Send(text);
    Send(KeyEvent(SDL_KEYDOWN, SDLK_BACKSPACE));
    Send(KeyEvent(SDL_KEYDOWN, SDLK_BACKSPACE, true));  // held backspace keeps deleting
    engine.Frame();
    EXPECT_FALSE(Input::GetKeyDown(Key::A));
    EXPECT_TRUE(Input::GetKey(Key::A));
    // Typed text and backspaces share one string in the order sent: the three bytes of text, then
    // one \b for the press and one for its repeat.
    EXPECT_EQ(Input::inputString(), "x\xC3\xA9\b\b");

    Send(KeyEvent(SDL_KEYUP, SDLK_a));
    engine.Frame();
    EXPECT_TRUE(Input::GetKeyUp(Key::A));
}

TEST_F(Bridge, ControllerButtonsAndSticks) {
    SDL_Event axis{};
    axis.type = SDL_CONTROLLERAXISMOTION;
    axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    // The lowest 16-bit value has a magnitude one above the highest, 32767. Dividing by 32767
    // alone would give about -1.00003, which the check for -1.0 refuses.
    axis.caxis.value = -32768;
    EXPECT_TRUE(Send(axis));
    SDL_Event button{};
    button.type = SDL_CONTROLLERBUTTONDOWN;
    button.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    EXPECT_TRUE(Send(button));
    engine.Frame();
    EXPECT_FLOAT_EQ(Input::GetGamepadAxis(GamepadAxis::LeftX), -1.0f);
    EXPECT_FLOAT_EQ(Input::tilt().x, -1.0f);  // the stick leans the desktop
    EXPECT_TRUE(Input::GetKeyDown(Key::GamepadA));
}

TEST_F(Bridge, LosingFocusLetsGo) {
    Send(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 20));
    Send(KeyEvent(SDL_KEYDOWN, SDLK_UP));
    engine.Frame();
    // No button or key release is sent after this. Losing focus alone must end the touch and let
    // go of the Up key.
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    EXPECT_TRUE(Send(focus));
    engine.Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::GetKeyUp(Key::Up));
    // The button's release never came; the next press starts a fresh touch.
    Send(MouseButton(SDL_MOUSEBUTTONDOWN, 5, 5));
    engine.Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
}

// The mappings are called without a bridge object. The cases take ends of the letter and digit
// ranges and some named keys; F13 and the guide button have no engine key and must give Key::None.
TEST(BridgeMaps, KeycodesAndButtons) {
    struct Case {
        SDL_Keycode sdl;
        Key key;
    } keys[] = {{SDLK_z, Key::Z},
                {SDLK_0, Key::Alpha0},
                {SDLK_9, Key::Alpha9},
                {SDLK_F12, Key::F12},
                {SDLK_LEFT, Key::Left},
                {SDLK_RETURN, Key::Return},
                {SDLK_LSHIFT, Key::LeftShift},
                {SDLK_KP_ENTER, Key::KeypadEnter},
                {SDLK_F13, Key::None}};
    for (auto& c : keys) EXPECT_EQ(SdlInputBridge::KeyFromSdlKeycode(c.sdl), c.key) << c.sdl;
    EXPECT_EQ(SdlInputBridge::KeyFromSdlControllerButton(SDL_CONTROLLER_BUTTON_START), Key::GamepadStart);
    EXPECT_EQ(SdlInputBridge::KeyFromSdlControllerButton(SDL_CONTROLLER_BUTTON_GUIDE), Key::None);
}

}  // namespace
