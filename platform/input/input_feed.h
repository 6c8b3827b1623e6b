// InputFeed: how input gets in. The window app's SDL bridge, the scenario runner and tests call
// these; each event is queued and becomes visible through Input at the start of the next frame.
// Positions are screen pixels, origin top left, y down.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/input/input_types.h"
#include "platform/input/key.h"

namespace platform {

class InputFeed {
public:
    static constexpr int64_t kMouseId = -1;   // the mouse acts as this one touch
    static constexpr int64_t kScriptId = -2;  // taps made by the scenario runner

    static void TouchDown(int64_t id, Vec2 position);
    static void TouchMove(int64_t id, Vec2 position);
    static void TouchUp(int64_t id, Vec2 position);
    static void TouchUp(int64_t id);  // where it last was
    // The mouse moved with no button down (the pointer position follows it).
    static void PointerMove(Vec2 position);

    static void KeyDown(Key key);
    static void KeyUp(Key key);
    // Typed text, UTF-8 (what a keyboard or the on-screen keyboard produced).
    static void Text(std::string_view utf8);

    // The accelerometer, in g (x right). ClearTilt returns to the keys / pad.
    static void SetTilt(Vec3 acceleration);
    static void ClearTilt();
    // -1..1 for sticks, 0..1 for triggers.
    static void SetGamepadAxis(GamepadAxis axis, float value);

    // Lets go of every touch, key and stick (the window lost focus).
    static void ReleaseAll();
};

}  // namespace platform
