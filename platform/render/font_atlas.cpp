/*
 * Bakes a fixed set of characters from a TrueType file into one coverage bitmap with stb_truetype,
 * then measures, wraps and places text with the baked metrics. Load does the baking once; the
 * layout methods are const and scale the bake-size numbers by size / bakeSize_. Text is decoded to
 * code points and split by BreakLines before LineWidth, Layout or CaretRect work on it. LineWidth
 * and Layout have to advance the pen alike, and Layout and CaretRect have to place lines alike, or
 * alignment and caret drift from the glyphs.
 */
#include "platform/render/font_atlas.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/core/log.h"

// Static so other parts of the program may carry their own copy of stb. The rectangle packer
// goes first: the font packer uses it when it is there.
#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#include <stb/stb_rect_pack.h>
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace platform {

namespace {

constexpr uint32_t kFallback = '?';

// Signs the menus and results screens use beyond Latin-1.
const int kExtraCodepoints[] = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D,
                                0x2022, 0x2026, 0x20AC, 0x2122, 0x2190, 0x2192};

}  // namespace

// Consumes a whole sequence when it is valid and a single byte when it is not, so decoding picks
// up again at the next good lead byte. E2 82 AC gives U+20AC, while E2 82 41 gives U+FFFD twice
// and then 'A'.
std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    // Each code point uses up at least one byte, so the byte count is an upper bound.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            size_t at = i + static_cast<size_t>(k);
            // The bounds test comes first, so a sequence cut off at the end of the text is never
            // read past it.
            if (at >= s.size() || (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(s[at]) & 0x3F);
        }
        // Overlong forms and surrogates are malformed too.
        static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // kMin holds the smallest value that needs each length. C0 80 decodes to 0, below the 0x80
        // a two-byte form must reach, so it is refused.
        if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

const char* FontAtlas::DefaultFontPath() {
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

std::unique_ptr<FontAtlas> FontAtlas::Load(const std::string& path, float bakePixelHeight, int atlasSize) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        LogError("FontAtlas: cannot open font " + path);
        return nullptr;
    }
    // The constructor is private, which rules out make_unique.
    std::unique_ptr<FontAtlas> f(new FontAtlas());
    f->fontFile_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // stb is handed a bare pointer without a length, so a file of a few bytes has to be turned
    // away before the calls below.
    if (f->fontFile_.size() < 12) {
        LogError("FontAtlas: " + path + " is not a TrueType font");
        return nullptr;
    }
    // The negated range test also catches NaN.
    if (!(bakePixelHeight >= 4.0f && bakePixelHeight <= 256.0f)) {
        LogWarning("FontAtlas: bake size " + std::to_string(bakePixelHeight) + " out of range, using 48");
        bakePixelHeight = 48.0f;
    }
    atlasSize = std::clamp(atlasSize, 64, 4096);
    auto info = std::make_shared<stbtt_fontinfo>();
    // The font info keeps pointing into fontFile_ after Load, and Kerning reads tables through it.
    // fontFile_ must therefore stay unchanged for as long as info_ is in use.
    const unsigned char* data = f->fontFile_.data();
    int offset = stbtt_GetFontOffsetForIndex(data, 0);
    if (offset < 0 || !stbtt_InitFont(info.get(), data, offset)) {
        LogError("FontAtlas: " + path + " is not a TrueType font");
        return nullptr;
    }
    // shared_ptr<void> remembers the deleter of the real type, so the header needs no stb include.
    f->info_ = info;
    f->bakeSize_ = bakePixelHeight;
    // This scale makes ascent minus descent equal the bake height. Descent is negative, as it lies
    // below the baseline, hence the subtractions further down.
    const float scale = stbtt_ScaleForPixelHeight(info.get(), bakePixelHeight);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(info.get(), &ascent, &descent, &gap);
    f->ascent_ = static_cast<float>(ascent) * scale;
    f->descent_ = static_cast<float>(descent) * scale;
    f->lineGap_ = static_cast<float>(gap) * scale;

    f->atlasWidth_ = f->atlasHeight_ = atlasSize;
    f->coverage_.assign(static_cast<size_t>(atlasSize) * static_cast<size_t>(atlasSize), 0);

    std::vector<int> codepoints;
    // The two ranges skip the control characters at 0..31 and 127..159.
    for (int c = 32; c < 127; ++c) codepoints.push_back(c);
    for (int c = 160; c < 256; ++c) codepoints.push_back(c);
    codepoints.insert(codepoints.end(), std::begin(kExtraCodepoints), std::end(kExtraCodepoints));
    // Runs parallel to codepoints: packed[i] describes codepoints[i], which the copy loop below
    // relies on.
    std::vector<stbtt_packedchar> packed(codepoints.size());

    stbtt_pack_context pc;
    // Padding keeps neighbours from bleeding in when the atlas is sampled minified.
    if (!stbtt_PackBegin(&pc, f->coverage_.data(), atlasSize, atlasSize, 0, 4, nullptr)) {
        LogError("FontAtlas: cannot start packing " + path);
        return nullptr;
    }
    stbtt_pack_range range{};
    range.font_size = bakePixelHeight;
    // With an explicit list set, stb ignores the range's first code point, which stays zero here.
    range.array_of_unicode_codepoints = codepoints.data();
    range.num_chars = static_cast<int>(codepoints.size());
    range.chardata_for_range = packed.data();
    int ok = stbtt_PackFontRanges(&pc, data, offset, &range, 1);
    // Ends packing before the result is tested, so the packer's working memory is released on
    // failure too.
    stbtt_PackEnd(&pc);
    if (!ok) {
        LogError("FontAtlas: " + std::to_string(atlasSize) + " px atlas too small for " + path + " at " +
                 std::to_string(bakePixelHeight) + " px");
        return nullptr;
    }
    for (size_t i = 0; i < codepoints.size(); ++i) {
        const stbtt_packedchar& p = packed[i];
        // Codepoints the font lacks come back as the missing-glyph box; leave them out so the
        // fallback is a readable '?'.
        if (codepoints[i] > 32 && stbtt_FindGlyphIndex(info.get(), codepoints[i]) == 0) continue;
        Glyph g{static_cast<float>(p.x0),
                static_cast<float>(p.y0),
                static_cast<float>(p.x1),
                static_cast<float>(p.y1),
                p.xoff,
                p.yoff,
                p.xoff2,
                p.yoff2,
                p.xadvance};
        // Stores an index, not a pointer, because glyphs_ may reallocate while it grows. The size
        // before push_back is the new glyph's index.
        f->glyphIndex_[static_cast<uint32_t>(codepoints[i])] = static_cast<int>(f->glyphs_.size());
        f->glyphs_.push_back(g);
    }
    return f;
}

// Falls back to '?', and gives null only if the font lacks that as well; callers then skip the
// character. The pointer stays valid because glyphs_ doesn't change after Load.
const FontAtlas::Glyph* FontAtlas::Find(uint32_t cp) const {
    auto it = glyphIndex_.find(cp);
    if (it == glyphIndex_.end()) it = glyphIndex_.find(kFallback);
    return it == glyphIndex_.end() ? nullptr : &glyphs_[static_cast<size_t>(it->second)];
}

float FontAtlas::LineHeight(float size) const {
    // With bake size 48, ascent 38, descent -10 and no gap, text of size 24 gets 48 * 24 / 48 = 24
    // pixels between baselines.
    return (ascent_ - descent_ + lineGap_) * size / bakeSize_;
}
float FontAtlas::Ascent(float size) const {
    return ascent_ * size / bakeSize_;
}

// Reads the font's own tables instead of the atlas. The value comes in font units, so it takes a
// scale made for `size`, not the size / bakeSize_ ratio used for glyph metrics.
float FontAtlas::Kerning(uint32_t a, uint32_t b, float size) const {
    auto* info = static_cast<const stbtt_fontinfo*>(info_.get());
    float scale = stbtt_ScaleForPixelHeight(info, size);
    return static_cast<float>(stbtt_GetCodepointKernAdvance(info, static_cast<int>(a), static_cast<int>(b))) *
           scale;
}

float FontAtlas::LineWidth(const std::u32string& line, float size) const {
    const float s = size / bakeSize_;
    float w = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const Glyph* g = Find(line[i]);
        if (!g) continue;
        w += g->advance * s;
        // Kerning belongs to a pair, so none is added after the last character. Layout follows the
        // same rule.
        if (i + 1 < line.size()) w += Kerning(line[i], line[i + 1], size);
    }
    return w;
}

std::vector<std::u32string> FontAtlas::BreakLines(std::string_view utf8, float boxWidth,
                                                  const TextStyle& style) const {
    std::vector<std::u32string> lines;
    std::u32string text = DecodeUtf8(utf8);
    std::u32string current;
    size_t start = 0;
    // With <= instead of <, empty text yields one empty line and "a\n" yields "a" and an empty
    // line. The result thus holds at least one line, which Layout needs for lines.size() - 1.
    while (start <= text.size()) {
        size_t end = text.find(U'\n', start);
        if (end == std::u32string::npos) end = text.size();
        std::u32string para = text.substr(start, end - start);
        // Drops the carriage return of a Windows line ending, which would otherwise draw as a
        // glyph.
        if (!para.empty() && para.back() == U'\r') para.pop_back();
        // A width of 0 or less turns wrapping off; Measure passes 0 for this.
        if (!style.wrap || boxWidth <= 0 || LineWidth(para, style.size) <= boxWidth) {
            lines.push_back(para);
        } else {
            // Greedy word wrap; a word wider than the box stays whole on its own line.
            current.clear();
            size_t i = 0;
            while (i < para.size()) {
                size_t wordEnd = para.find(U' ', i);
                if (wordEnd == std::u32string::npos) wordEnd = para.size();
                std::u32string word = para.substr(i, wordEnd - i);
                std::u32string candidate = current.empty() ? word : current + U' ' + word;
                // In a box that fits "aa bb" but not "aa bb cc", the third word flushes "aa bb"
                // and starts the next line, and the space between is dropped. The empty test keeps
                // a too-wide first word from flushing a blank line ahead of itself.
                if (!current.empty() && LineWidth(candidate, style.size) > boxWidth) {
                    lines.push_back(current);
                    current = word;
                } else {
                    current = candidate;
                }
                i = wordEnd + 1;
            }
            lines.push_back(current);
        }
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

Vec2 FontAtlas::Measure(std::string_view utf8, float size) const {
    if (utf8.empty()) return Vec2(0, 0);
    TextStyle style;
    style.size = size;
    auto lines = BreakLines(utf8, 0, style);
    float w = 0;
    for (auto& l : lines) w = std::max(w, LineWidth(l, size));
    const float s = size / bakeSize_;
    // The first line counts from ascent to descent and each further one adds a full LineHeight, so
    // no gap follows the last line. The style's lineSpacing plays no part here.
    float h = lines.empty()
                  ? 0
                  : (ascent_ - descent_) * s + static_cast<float>(lines.size() - 1) * LineHeight(size);
    return Vec2(w, h);
}

std::vector<GlyphQuad> FontAtlas::Layout(std::string_view utf8, const PixelRect& box,
                                         const TextStyle& style) const {
    std::vector<GlyphQuad> quads;
    // Also turns away a NaN size.
    if (!(style.size > 0)) return quads;
    const float s = style.size / bakeSize_;
    const auto lines = BreakLines(utf8, box.width, style);
    const float lineH = LineHeight(style.size) * style.lineSpacing;
    const float blockH = (ascent_ - descent_) * s + static_cast<float>(lines.size() - 1) * lineH;
    const int a = static_cast<int>(style.align);
    // Relies on the align values running row by row, three to a row: 5 gives column 2 and row 1,
    // so middle right.
    const int column = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
    float top = box.y;
    if (row == 1) top = box.y + (box.height - blockH) * 0.5f;
    if (row == 2) top = box.y + box.height - blockH;
    const float iw = 1.0f / static_cast<float>(atlasWidth_), ih = 1.0f / static_cast<float>(atlasHeight_);
    for (size_t li = 0; li < lines.size(); ++li) {
        const std::u32string& line = lines[li];
        float width = LineWidth(line, style.size);
        float pen = box.x;
        if (column == 1) pen = box.x + (box.width - width) * 0.5f;
        if (column == 2) pen = box.x + box.width - width;
        // `top` is the upper edge of the text block, so the ascent is added to reach the first
        // baseline.
        const float baseline = top + ascent_ * s + static_cast<float>(li) * lineH;
        for (size_t i = 0; i < line.size(); ++i) {
            const Glyph* g = Find(line[i]);
            if (!g) continue;
            // Glyphs without an atlas area, such as a space, get no quad but still move the pen
            // below.
            if (g->x1 > g->x0 && g->y1 > g->y0) {
                GlyphQuad q;
                // Glyph offsets count from the pen and baseline with y down, so the top of a
                // letter usually has a negative yoff.
                q.p0 = Vec2(pen + g->xoff * s, baseline + g->yoff * s);
                q.p1 = Vec2(pen + g->xoff2 * s, baseline + g->yoff2 * s);
                q.uv0 = Vec2(g->x0 * iw, g->y0 * ih);
                q.uv1 = Vec2(g->x1 * iw, g->y1 * ih);
                q.codepoint = line[i];
                quads.push_back(q);
            }
            pen += g->advance * s;
            if (i + 1 < line.size()) pen += Kerning(line[i], line[i + 1], style.size);
        }
    }
    return quads;
}

// Repeats Layout's line and column placement for the last line; a change to one has to be made in
// both.
PixelRect FontAtlas::CaretRect(std::string_view utf8, const PixelRect& box, const TextStyle& style) const {
    // A size that isn't positive becomes 0, which leaves a bar of zero height where Layout returns
    // no quads.
    const float size = style.size > 0 ? style.size : 0.0f;
    const float s = size / bakeSize_;
    auto lines = BreakLines(utf8, box.width, style);
    if (lines.empty()) lines.emplace_back();
    const float lineH = LineHeight(size) * style.lineSpacing;
    const float blockH = (ascent_ - descent_) * s + static_cast<float>(lines.size() - 1) * lineH;
    const int a = static_cast<int>(style.align);
    const int column = a % 3, row = a / 3;
    float top = box.y;
    if (row == 1) top = box.y + (box.height - blockH) * 0.5f;
    if (row == 2) top = box.y + box.height - blockH;
    const float width = LineWidth(lines.back(), size);
    float pen = box.x;
    if (column == 1) pen = box.x + (box.width - width) * 0.5f;
    if (column == 2) pen = box.x + box.width - width;
    const float baseline = top + ascent_ * s + static_cast<float>(lines.size() - 1) * lineH;
    // The bar grows with the text but never gets thinner than a pixel: size 48 gives 3.36, size 10
    // gives 1 instead of 0.7.
    const float barWidth = std::max(1.0f, size * 0.07f);
    return PixelRect{pen + width, baseline - ascent_ * s, barWidth, (ascent_ - descent_) * s};
}

std::vector<uint8_t> FontAtlasRgba(const std::vector<uint8_t>& coverage) {
    // Filling with 255 makes the colour channels white in one go, so the loop writes only alpha:
    // coverage 128 becomes 255, 255, 255, 128.
    std::vector<uint8_t> rgba(coverage.size() * 4, 255);
    for (size_t i = 0; i < coverage.size(); ++i) rgba[i * 4 + 3] = coverage[i];
    return rgba;
}

}  // namespace platform
