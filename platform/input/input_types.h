// Plain input types: touches and their phases, gamepad axes and the combined axes.
// Screen positions are pixels with the origin at the top left and y growing downwards, the same
// space the UI lays out and draws in.
#pragma once

#include <cstdint>

#include "platform/math/math.h"

namespace platform {

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
    int64_t id = 0;            // as fed: the SDL finger id, InputFeed::kMouseId for the mouse
    Vec2 position{0, 0};       // screen pixels
    Vec2 deltaPosition{0, 0};  // movement since the last frame (zero in the frame it began)
    TouchPhase phase = TouchPhase::Ended;
};

enum class GamepadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };
constexpr int kGamepadAxisCount = static_cast<int>(GamepadAxis::Count);

// Keys and the pad combined: Horizontal is right minus left, Vertical is up minus down.
enum class InputAxis { Horizontal, Vertical };

}  // namespace platform
