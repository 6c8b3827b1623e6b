// A TrueType font baked into a single-channel glyph atlas, and text layout against it.
// Pure CPU: the renderer uploads coverage() as a texture and draws the quads Layout returns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/render/render_data.h"

namespace platform {

// One glyph to draw: a screen rectangle (pixels, y down) and its part of the atlas (0..1, v down).
struct GlyphQuad {
    Vec2 p0, p1;
    Vec2 uv0, uv1;
    uint32_t codepoint = 0;
};

// Coverage as white RGBA texels with the coverage in alpha, for GL dialects without texture
// swizzle (the browser's). Four bytes per coverage byte.
std::vector<uint8_t> FontAtlasRgba(const std::vector<uint8_t>& coverage);

class FontAtlas {
public:
    // Bakes Latin-1 (and a few signs) at `bakePixelHeight`. Null and a log line when the file
    // cannot be read or is not a font.
    static std::unique_ptr<FontAtlas> Load(const std::string& ttfPath, float bakePixelHeight = 48.0f,
                                           int atlasSize = 1024);
    // The DejaVu Sans the game uses for every label.
    static const char* DefaultFontPath();

    int atlasWidth() const { return atlasWidth_; }
    int atlasHeight() const { return atlasHeight_; }
    // Glyph coverage, atlasWidth * atlasHeight bytes, row 0 at the top.
    const std::vector<uint8_t>& coverage() const { return coverage_; }

    // Distance between baselines for text of `size` pixels.
    float LineHeight(float size) const;
    float Ascent(float size) const;
    // Width of the widest line and the height of all lines (no wrapping).
    Vec2 Measure(std::string_view utf8, float size) const;
    // Quads for `utf8` placed in `box` as `style` says (its colour is not used here). Codepoints
    // the atlas lacks draw as '?'. Text may overflow the box; callers clip if they must.
    std::vector<GlyphQuad> Layout(std::string_view utf8, const PixelRect& box, const TextStyle& style) const;
    // Where a text caret after the last character of `utf8` stands when the text is laid out
    // as Layout does: a thin bar from the last line's ascent to its descent (at the aligned start
    // of the box for empty text).
    PixelRect CaretRect(std::string_view utf8, const PixelRect& box, const TextStyle& style) const;
    // Lines after breaking for `style` inside `boxWidth` (wrapping only when style.wrap).
    std::vector<std::u32string> BreakLines(std::string_view utf8, float boxWidth,
                                           const TextStyle& style) const;
    bool HasGlyph(uint32_t codepoint) const { return glyphIndex_.count(codepoint) != 0; }

private:
    struct Glyph {
        float x0, y0, x1, y1;            // atlas box in pixels
        float xoff, yoff, xoff2, yoff2;  // quad relative to the pen at bake size
        float advance;
    };
    FontAtlas() = default;
    const Glyph* Find(uint32_t cp) const;
    float LineWidth(const std::u32string& line, float size) const;
    float Kerning(uint32_t a, uint32_t b, float size) const;

    std::vector<uint8_t> fontFile_;
    std::shared_ptr<void> info_;  // stbtt_fontinfo, kept out of this header
    float bakeSize_ = 48.0f;
    float ascent_ = 0, descent_ = 0, lineGap_ = 0;  // at bake size
    int atlasWidth_ = 0, atlasHeight_ = 0;
    std::vector<uint8_t> coverage_;
    std::vector<Glyph> glyphs_;
    std::unordered_map<uint32_t, int> glyphIndex_;
};

// Decodes UTF-8; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(std::string_view s);

}  // namespace platform
