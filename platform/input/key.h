// Keys the game reads: letters, digits, arrows, editing and modifier keys, function keys and
// the gamepad buttons (a pad's buttons read like keys). No SDL types: the bridge maps them.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// clang-format off
enum class Key : uint16_t {
    None = 0,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Up, Down, Left, Right,
    Space, Return, KeypadEnter, Escape, Backspace, Tab, Delete, Insert, Home, End, PageUp, PageDown,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    Minus, Equals, Comma, Period, Slash,
    GamepadA, GamepadB, GamepadX, GamepadY, GamepadBack, GamepadStart,
    GamepadLeftShoulder, GamepadRightShoulder,
    GamepadDpadUp, GamepadDpadDown, GamepadDpadLeft, GamepadDpadRight,
    Count
};
// clang-format on

constexpr int kKeyCount = static_cast<int>(Key::Count);

// "A", "Alpha1", "F5", "Space", "LeftShift", "GamepadA" ...; "None" for anything out of range.
const char* KeyName(Key key);
// The key of a name, ignoring case; single digits "0".."9" name the Alpha keys, and "Enter" and
// "Esc" are accepted too. Key::None when the name is unknown.
Key ParseKey(std::string_view name);

}  // namespace platform
