// What the UI hands the renderer each frame: plain rectangles (colour, sprite name, fill) and
// texts in screen pixels, origin top left, y down, in the order they are painted (canvases by
// sort order, each in hierarchy order; then the immediate-mode labels on top). Also the 3D text
// meshes standing in the world. No GL here: the renderer's 2D layer draws these as it likes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/math.h"

namespace platform {

// A rectangle, origin top left, y down: screen pixels in draw lists, reference units in layouts.
struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    bool Overlaps(const UiRect& o) const {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
    // The common part of both (zero size when they do not meet).
    UiRect Intersect(const UiRect& o) const;
    Vec2 center() const { return Vec2(x + width * 0.5f, y + height * 0.5f); }
    bool operator==(const UiRect&) const = default;
};

enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};
const char* TextAlignmentName(TextAlignment a);
// "UpperLeft" ... "LowerRight", ignoring case; false for anything else.
bool ParseTextAlignment(std::string_view name, TextAlignment& out);

// How a partly filled image shows. Horizontal fills from the left (origin 0) or the right (1);
// vertical from the bottom (0) or the top (1); radial sweeps from the bottom, right, top or left.
enum class UiFillMethod { Horizontal, Vertical, Radial360 };
const char* FillMethodName(UiFillMethod m);
bool ParseFillMethod(std::string_view name, UiFillMethod& out);

struct UiDrawCommand {
    enum class Kind { Rect, Text };
    Kind kind = Kind::Rect;
    UiRect rect;  // screen pixels
    Color color{1, 1, 1, 1};
    // Inside a scroll view: only the part within `clip` shows.
    bool clipped = false;
    UiRect clip;

    // Rect: a sprite by name (empty: plain colour) showing fillAmount (0..1) of itself.
    std::string sprite;
    UiFillMethod fillMethod = UiFillMethod::Horizontal;
    float fillAmount = 1.0f;
    int fillOrigin = 0;
    bool fillClockwise = true;

    // Text: UTF-8 laid out inside rect; fontSize is the line's pixel height.
    std::string text;
    float fontSize = 0;
    TextAlignment alignment = TextAlignment::UpperLeft;
    bool wrap = false;
    // Text: a focused input field's caret shows after the last character this frame.
    bool caret = false;
};

struct UiDrawList {
    std::vector<UiDrawCommand> commands;
    size_t guiStart = 0;  // commands from here on came from the immediate-mode pass
    void Clear() {
        commands.clear();
        guiStart = 0;
    }
};

// A 3D text mesh: laid out in the XY plane of `model`, `size` metres per line, readable from in
// front (looking along +Z of the model).
struct UiWorldText {
    std::string text;
    Mat4 model{1.0f};
    Color color{1, 1, 1, 1};
    float size = 1.0f;
    TextAlignment anchor = TextAlignment::MiddleCenter;
    int layer = 0;
};

}  // namespace platform
