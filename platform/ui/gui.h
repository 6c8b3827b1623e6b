// Gui: the immediate-mode pass. Code draws plain labels and boxes from OnImmediateGui, every
// frame, without scene objects; they go on top of every canvas. Rectangles are screen pixels
// unless SetScale sets a pure scale first (it resets before each pass), so
// Gui::SetScale({screenWidth / 1280, screenHeight / 800}) lays labels out in a 1280 x 800 layout
// stretched to the screen; font sizes follow the vertical scale.
#pragma once

#include <string_view>

#include "platform/math/math.h"
#include "platform/ui/ui_draw_list.h"

namespace platform {

struct GuiStyle {
    float fontSize = 16.0f;
    Color color{1, 1, 1, 1};
    TextAlignment alignment = TextAlignment::UpperLeft;
    bool wrap = true;
};

class Gui {
public:
    static void Label(const UiRect& rect, std::string_view text, const GuiStyle& style = {});
    static void Box(const UiRect& rect, Color color);
    static void SetScale(Vec2 scale);
    static Vec2 scale();
    // The scale that stretches a `width` x `height` layout over the screen.
    static void AutoResize(int width, int height);
};

}  // namespace platform
