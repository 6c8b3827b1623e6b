// Input: what the player does this frame, read by game code and the UI. Touches with their
// phases, keys held and pressed this frame, the primary pointer (the first touch, or the mouse),
// the typed text and the tilt. Everything reads neutral (no touches, nothing held) when there is
// no engine or nothing was ever fed.
#pragma once

#include <string>
#include <vector>

#include "platform/input/input_types.h"
#include "platform/input/key.h"

namespace platform {

class Input {
public:
    // Touches on the screen this frame, in the order they went down; a touch that ended is still
    // listed (phase Ended) in the frame it ended.
    static int touchCount();
    // Touch `index` of touches(); out of range gives an ended touch and a log line.
    static Touch GetTouch(int index);
    static const std::vector<Touch>& touches();

    static bool GetKey(Key key);      // held
    static bool GetKeyDown(Key key);  // went down this frame
    static bool GetKeyUp(Key key);    // went up this frame
    static bool anyKey();
    static bool anyKeyDown();

    // The primary pointer: where the first touch is, or where the mouse hovers.
    static Vec2 mousePosition();
    static bool GetPointer();      // a touch (or the mouse button) is down
    static bool GetPointerDown();  // the first touch began this frame
    static bool GetPointerUp();    // the last touch ended this frame

    // Text typed this frame, UTF-8. Backspace adds '\b' and Return '\n', in typing order.
    static const std::string& inputString();

    // Keys and pad combined, -1..1.
    static float GetAxis(InputAxis axis);
    static float GetGamepadAxis(GamepadAxis axis);

    // Acceleration-like tilt in g; x leans right when positive. From the accelerometer when one
    // is fed, otherwise the horizontal axis (arrows, A/D, left stick) as (x, 0, 0).
    static Vec3 tilt();
    static bool hasAccelerometer();

    // Whether something (an input field with focus) wants the on-screen keyboard / text events.
    static bool textInputWanted();
};

}  // namespace platform
