/*
 * Translates SDL events into InputFeed calls. HandleEvent is the entry point: the left mouse
 * button and fingers become touches in drawable pixels, keyboard keys and pad buttons become Key
 * values, and pad axes become scaled floats. It returns true for events it takes and false for
 * those it leaves to others. Between events the bridge remembers the controllers it opened,
 * whether the mouse touch is down, and whether it started text input itself. SyncTextInput works
 * apart from the events, bringing SDL's text input in line with what Input reports as wanted.
 */
#include "platform/input/sdl_input_bridge.h"

#include <SDL.h>

#include <algorithm>

#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/input/input_feed.h"

namespace platform {
namespace {

// Window coordinates to drawable pixels (they differ on high-density screens).
Vec2 PixelScale(uint32_t windowId) {
    SDL_Window* w = SDL_GetWindowFromID(windowId);
    if (!w) return Vec2(1, 1);
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    SDL_GL_GetDrawableSize(w, &dw, &dh);
    // Zero sizes would divide by zero or collapse positions to the origin, so the scale falls back
    // to 1. With an 800 wide window and 1600 drawable pixels the scale is 2, and a mouse x of 100
    // becomes 200.
    if (ww <= 0 || wh <= 0 || dw <= 0 || dh <= 0) return Vec2(1, 1);
    return Vec2(static_cast<float>(dw) / ww, static_cast<float>(dh) / wh);
}

// Finger positions come as 0..1 of the window.
Vec2 FingerPixels(const SDL_TouchFingerEvent& f) {
    // The application's screen size is the fallback for when the event's window is not found or
    // reports no drawable size. A finger at 0.5 on a height of 1080 lands at y 540.
    float w = static_cast<float>(Application::screenWidth());
    float h = static_cast<float>(Application::screenHeight());
    if (SDL_Window* win = SDL_GetWindowFromID(f.windowID)) {
        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(win, &dw, &dh);
        if (dw > 0 && dh > 0) {
            w = static_cast<float>(dw);
            h = static_cast<float>(dh);
        }
    }
    return Vec2(f.x * w, f.y * h);
}

// The raw range is lopsided: -32768 / 32767 falls just below -1, so the result is clamped.
// Triggers report 0 to 32767 and come out as 0..1.
float AxisValue(int16_t raw) {
    return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
}

// Leaves out unset for an axis it does not know, so the caller must check the result before using
// it.
bool PadAxisFromSdl(uint8_t axis, GamepadAxis& out) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            out = GamepadAxis::LeftX;
            return true;
        case SDL_CONTROLLER_AXIS_LEFTY:
            out = GamepadAxis::LeftY;
            return true;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            out = GamepadAxis::RightX;
            return true;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            out = GamepadAxis::RightY;
            return true;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            out = GamepadAxis::LeftTrigger;
            return true;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            out = GamepadAxis::RightTrigger;
            return true;
        default:
            return false;
    }
}

}  // namespace

SdlInputBridge::~SdlInputBridge() {
    for (auto& p : controllers_) SDL_GameControllerClose(static_cast<SDL_GameController*>(p.controller));
    // Stops text input only if this bridge started it, and only while SDL's video subsystem is
    // still up.
    if (textStarted_ && SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
}

// Letters, digits and function keys are consecutive in both SDL's codes and Key, so an offset is
// enough: SDLK_c is SDLK_a + 2 and gives A + 2 = C. Reordering those runs in Key would break the
// mapping. Keycodes follow the keyboard layout, not the physical key position. A code with no
// match gives Key::None, which HandleEvent reports as not handled.
Key SdlInputBridge::KeyFromSdlKeycode(int32_t k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_RETURN:
            return Key::Return;
        case SDLK_KP_ENTER:
            return Key::KeypadEnter;
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_AC_BACK:
            return Key::Escape;  // the phone's back button
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_DELETE:
            return Key::Delete;
        case SDLK_INSERT:
            return Key::Insert;
        case SDLK_HOME:
            return Key::Home;
        case SDLK_END:
            return Key::End;
        case SDLK_PAGEUP:
            return Key::PageUp;
        case SDLK_PAGEDOWN:
            return Key::PageDown;
        case SDLK_LSHIFT:
            return Key::LeftShift;
        case SDLK_RSHIFT:
            return Key::RightShift;
        case SDLK_LCTRL:
            return Key::LeftControl;
        case SDLK_RCTRL:
            return Key::RightControl;
        case SDLK_LALT:
            return Key::LeftAlt;
        case SDLK_RALT:
            return Key::RightAlt;
        case SDLK_MINUS:
            return Key::Minus;
        case SDLK_EQUALS:
            return Key::Equals;
        case SDLK_COMMA:
            return Key::Comma;
        case SDLK_PERIOD:
            return Key::Period;
        case SDLK_SLASH:
            return Key::Slash;
        default:
            return Key::None;
    }
}

// Pad buttons become ordinary keys, so held, pressed and released work for them as for the
// keyboard. Buttons not listed give Key::None and are passed over.
Key SdlInputBridge::KeyFromSdlControllerButton(int b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            return Key::GamepadA;
        case SDL_CONTROLLER_BUTTON_B:
            return Key::GamepadB;
        case SDL_CONTROLLER_BUTTON_X:
            return Key::GamepadX;
        case SDL_CONTROLLER_BUTTON_Y:
            return Key::GamepadY;
        case SDL_CONTROLLER_BUTTON_BACK:
            return Key::GamepadBack;
        case SDL_CONTROLLER_BUTTON_START:
            return Key::GamepadStart;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return Key::GamepadLeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return Key::GamepadRightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return Key::GamepadDpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return Key::GamepadDpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return Key::GamepadDpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return Key::GamepadDpadRight;
        default:
            return Key::None;
    }
}

// Picks up pads that are already connected. SDL may announce the same pads with device-added
// events too, which is harmless because OpenController skips a pad it already holds.
void SdlInputBridge::OpenControllers() {
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenController(i);
}

void SdlInputBridge::OpenController(int deviceIndex) {
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) || !SDL_IsGameController(deviceIndex)) return;
    // Device indices shift as pads come and go, while the instance id stays the same for as long
    // as a pad is connected. It is therefore what identifies a pad here and in later removal
    // events.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    for (auto& p : controllers_)
        if (p.instanceId == id) return;
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    // A pad that fails to open is not recorded, so another call for it tries again.
    if (!c) {
        LogWarning(std::string("Input: cannot open game controller: ") + SDL_GetError());
        return;
    }
    controllers_.push_back(Pad{c, id});
    // SDL returns null when it has no name for the pad, and building a std::string from null is
    // undefined.
    const char* name = SDL_GameControllerName(c);
    Log(std::string("Input: game controller ") + (name ? name : "(unnamed)"));
}

// Expects an instance id, not a device index. An id that was never opened matches nothing, and the
// axes are left alone.
void SdlInputBridge::CloseController(int32_t instanceId) {
    for (auto it = controllers_.begin(); it != controllers_.end(); ++it) {
        if (it->instanceId != instanceId) continue;
        SDL_GameControllerClose(static_cast<SDL_GameController*>(it->controller));
        controllers_.erase(it);
        // A pad pulled out mid-turn must not keep steering.
        for (int a = 0; a < kGamepadAxisCount; ++a) InputFeed::SetGamepadAxis(static_cast<GamepadAxis>(a), 0);
        // The erase has invalidated the iterator, so the loop must not continue.
        return;
    }
}

// The pointer must refer to an SDL_Event; null is answered with false. Calls made here only queue
// input, so their effect shows at the start of the next frame.
bool SdlInputBridge::HandleEvent(const void* sdlEvent) {
    if (!sdlEvent) return false;
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // SDL can also report a finger as a mouse marked SDL_TOUCH_MOUSEID. The finger events
            // below already cover it, so taking both would make two touches out of one. Buttons
            // other than the left are left unhandled.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
            const Vec2 s = PixelScale(e.button.windowID);
            const Vec2 p(e.button.x * s.x, e.button.y * s.y);
            // Sent for presses and releases alike, so the hover position is already right when the
            // touch is gone and the pointer falls back to it.
            InputFeed::PointerMove(p);
            // mouseDown_ keeps downs and ups in pairs. If focus was lost during a press, the touch
            // has already been released, and a button-up arriving later sends no second TouchUp.
            if (e.type == SDL_MOUSEBUTTONDOWN && !mouseDown_) {
                mouseDown_ = true;
                InputFeed::TouchDown(InputFeed::kMouseId, p);
            } else if (e.type == SDL_MOUSEBUTTONUP && mouseDown_) {
                mouseDown_ = false;
                InputFeed::TouchUp(InputFeed::kMouseId, p);
            }
            return true;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            const Vec2 s = PixelScale(e.motion.windowID);
            const Vec2 p(e.motion.x * s.x, e.motion.y * s.y);
            InputFeed::PointerMove(p);
            // Without a button down there is no mouse touch, and InputSystem would log each such
            // move as belonging to a touch that is not down.
            if (mouseDown_) InputFeed::TouchMove(InputFeed::kMouseId, p);
            return true;
        }
        case SDL_FINGERDOWN:
            InputFeed::TouchDown(e.tfinger.fingerId, FingerPixels(e.tfinger));
            return true;
        case SDL_FINGERMOTION:
            InputFeed::TouchMove(e.tfinger.fingerId, FingerPixels(e.tfinger));
            return true;
        case SDL_FINGERUP:
            InputFeed::TouchUp(e.tfinger.fingerId, FingerPixels(e.tfinger));
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const Key k = KeyFromSdlKeycode(e.key.keysym.sym);
            if (k == Key::None) return false;
            // Repeats are not sent as KeyDown, since a held key ignores them. Backspace is the
            // exception: its first press puts '\b' into the text through KeyDown, and the repeats
            // add more of them as text.
            if (e.type == SDL_KEYUP)
                InputFeed::KeyUp(k);
            else if (!e.key.repeat)
                InputFeed::KeyDown(k);
            else if (k == Key::Backspace)
                InputFeed::Text("\b");  // held backspace keeps deleting
            return true;
        }
        case SDL_TEXTINPUT:
            // Typed characters come from here and not from key events, so the layout and the
            // on-screen keyboard decide them. Pressing a letter can thus give both a KeyDown and
            // text.
            InputFeed::Text(e.text.text);
            return true;
        case SDL_CONTROLLERDEVICEADDED:
            // For an added device, which is a device index; for a removed one, below, it is an
            // instance id. The two must not be swapped.
            OpenController(e.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            CloseController(e.cdevice.which);
            return true;
        case SDL_CONTROLLERAXISMOTION: {
            GamepadAxis a;
            // Axes without a GamepadAxis are refused before a is read, since it would be
            // uninitialised.
            if (!PadAxisFromSdl(e.caxis.axis, a)) return false;
            InputFeed::SetGamepadAxis(a, AxisValue(e.caxis.value));
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const Key k = KeyFromSdlControllerButton(e.cbutton.button);
            if (k == Key::None) return false;
            if (e.type == SDL_CONTROLLERBUTTONDOWN)
                InputFeed::KeyDown(k);
            else
                InputFeed::KeyUp(k);
            return true;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Keys and buttons released while away never reach us.
                mouseDown_ = false;
                // ReleaseAll ends the mouse touch as well, so mouseDown_ has to be cleared along
                // with it. Left true, the next press would count as already down and send no
                // TouchDown.
                InputFeed::ReleaseAll();
                return true;
            }
            return false;
        default:
            return false;
    }
}

// Does nothing while SDL's state already matches, so it can be called repeatedly. If text input
// was already active when it became wanted, textStarted_ stays false and it is not stopped later.
void SdlInputBridge::SyncTextInput() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    // Desktop SDL has text input on from the start; only stop what we started.
    const bool want = Input::textInputWanted();
    if (want && !SDL_IsTextInputActive()) {
        SDL_StartTextInput();
        textStarted_ = true;
    } else if (!want && textStarted_) {
        SDL_StopTextInput();
        textStarted_ = false;
    }
}

}  // namespace platform
