// The 2D layer drawn over every camera: coloured or textured rectangles (with fill amount) and
// text from the font atlas, in screen pixels (origin top left, y down), painted in call order.
// It only builds vertex batches; the renderer draws them at the end of the frame.
#pragma once

#include <string_view>
#include <vector>

#include "platform/render/font_atlas.h"
#include "platform/render/render_data.h"

namespace platform {

// Part of a texture, 0..1 with v = 0 at the image's bottom row.
struct UvRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

// How much of an image shows. Origins: horizontal 0 left, 1 right; vertical 0 bottom, 1 top;
// radial 0 bottom, 1 right, 2 top, 3 left.
struct ImageFill {
    FillMethod method = FillMethod::None;
    float amount = 1.0f;
    int origin = 0;
    bool clockwise = true;
};

struct UiVertex {
    Vec2 position;
    Vec2 uv;
    Color color;
};

struct UiBatch {
    TextureHandle texture;  // none: plain colour
    bool clipped = false;
    PixelRect clip;
    std::vector<UiVertex> vertices;  // triangles
};

class Canvas2D {
public:
    // Starts a new frame's drawing for a screen of `size` pixels.
    void Reset(Vec2 size);
    Vec2 size() const { return size_; }

    // The atlas text is laid out with and the texture it was uploaded to.
    void SetFont(const FontAtlas* font, TextureHandle texture) {
        font_ = font;
        fontTexture_ = texture;
    }
    const FontAtlas* font() const { return font_; }

    void DrawRect(const PixelRect& rect, Color color, TextureHandle texture = {}, const UvRect& uv = {},
                  const ImageFill& fill = {});
    void DrawText(std::string_view utf8, const PixelRect& box, const TextStyle& style);
    // A text caret after the last character of `utf8` as DrawText would place it, in the text's
    // colour.
    void DrawCaret(std::string_view utf8, const PixelRect& box, const TextStyle& style);
    // Size of the text on one line per '\n' (zero without a font).
    Vec2 MeasureText(std::string_view utf8, float size) const;

    // Clips what is drawn until the matching PopClip to `rect` (intersected with outer clips).
    void PushClip(const PixelRect& rect);
    void PopClip();

    const std::vector<UiBatch>& batches() const { return batches_; }
    size_t vertexCount() const;

private:
    UiBatch& BatchFor(TextureHandle texture);

    Vec2 size_{0, 0};
    const FontAtlas* font_ = nullptr;
    TextureHandle fontTexture_;
    std::vector<PixelRect> clips_;
    std::vector<UiBatch> batches_;
};

// The triangles of a filled rectangle (exposed for tests and for platform/ui hit shapes).
std::vector<UiVertex> BuildFilledRect(const PixelRect& rect, const UvRect& uv, const ImageFill& fill,
                                      Color color);

}  // namespace platform
