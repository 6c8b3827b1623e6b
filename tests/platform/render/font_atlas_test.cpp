/*
 * Checks the text side of rendering: decoding UTF-8, the glyph coverage held in the atlas,
 * measuring, line breaking, laying out quads and placing the caret. One font is loaded for the
 * whole fixture and shared by its tests, which are skipped where the font file is not installed;
 * the decoding and failed-load tests need no font. Expected positions come from two sources: the
 * bounding box of the quads that Layout returns, and the widths and line heights the same font
 * reports through Measure and LineHeight.
 */
#include "platform/render/font_atlas.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "support/temp_dir.h"

using namespace platform;

namespace {

class RenderText : public ::testing::Test {
protected:
    // Loads just when the file exists; otherwise font_ stays null and SetUp skips the tests before
    // they can dereference it.
    static void SetUpTestSuite() {
        if (std::filesystem::exists(FontAtlas::DefaultFontPath()))
            font_ = FontAtlas::Load(FontAtlas::DefaultFontPath());
    }
    static void TearDownTestSuite() { font_.reset(); }
    // A missing file skips the test, but a file that exists and fails to load is a failure. Either
    // outcome here keeps the test body from running, so bodies may use font_ without checking it.
    void SetUp() override {
        if (!std::filesystem::exists(FontAtlas::DefaultFontPath()))
            GTEST_SKIP() << "DejaVu Sans is not installed";
        ASSERT_NE(font_, nullptr);
    }
    static std::unique_ptr<FontAtlas> font_;
};
std::unique_ptr<FontAtlas> RenderText::font_;

struct Box {
    // Starts inside out, so the first quad replaces both corners. With no quads it stays that way,
    // min 1e9 and max -1e9, and a position check against it fails.
    Vec2 min{1e9f, 1e9f}, max{-1e9f, -1e9f};
};
Box Extent(const std::vector<GlyphQuad>& quads) {
    Box b;
    for (auto& q : quads) {
        b.min = glm::min(b.min, q.p0);
        b.max = glm::max(b.max, q.p1);
    }
    return b;
}

}  // namespace

// The malformed cases pin down one U+FFFD per rejected byte, not one per sequence: the surrogate
// ED A0 80 (U+D800) gives three, while E2 followed by "ab" gives one and keeps both letters.
TEST(RenderUtf8, DecodesAndReplacesMalformedBytes) {
    struct Case {
        const char* name;
        // Some inputs below are split into adjacent literals because a hex escape takes every hex
        // digit after it: "\x80b" would be read as a single escape.
        std::string in;
        std::u32string out;
    } cases[] = {
        {"ascii", "Go!", U"Go!"},
        {"two bytes", "caf\xC3\xA9", U"caf\u00E9"},
        {"three bytes",
         "\xE2\x82\xAC"
         "5",
         U"\u20AC5"},
        {"four bytes", "\xF0\x9F\x9A\x97", U"\U0001F697"},
        {"stray continuation",
         "a\x80"
         "b",
         U"a\uFFFDb"},
        {"truncated at end", "ok\xE2\x82", U"ok\uFFFD\uFFFD"},
        {"overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"lead byte then ascii",
         "\xE2"
         "ab",
         U"\uFFFDab"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeUtf8(c.in), c.out);
    }
}

TEST_F(RenderText, AtlasHoldsLatinGlyphsAndSigns) {
    size_t inked = 0;
    // Counts texels more than half covered, so faint edge pixels do not help reach the total.
    for (uint8_t b : font_->coverage()) inked += b > 128;
    EXPECT_GT(inked, 10000u);
    for (uint32_t cp : {uint32_t('A'), uint32_t('?'), 0xE9u, 0xFCu, 0x20ACu, 0x2026u})
        EXPECT_TRUE(font_->HasGlyph(cp)) << cp;
    // U+4E2D is the character that MissingGlyphsDrawAsAQuestionMark lays out, so that test relies
    // on its absence here.
    EXPECT_FALSE(font_->HasGlyph(0x4E2Du));
}

TEST_F(RenderText, MeasureScalesWithTextSizeAndLines) {
    Vec2 wide = font_->Measure("WWWW", 32), narrow = font_->Measure("iiii", 32);
    EXPECT_GT(wide.x, 2 * narrow.x);
    Vec2 twice = font_->Measure("WWWW", 64);
    EXPECT_NEAR(twice.x, 2 * wide.x, 1.0f);
    EXPECT_NEAR(twice.y, 2 * wide.y, 1.0f);
    Vec2 two = font_->Measure("ab\nWWWW", 32);
    // The width of several lines is that of the widest, here the second; the line break adds one
    // line height to y.
    EXPECT_FLOAT_EQ(two.x, wide.x);
    EXPECT_NEAR(two.y, wide.y + font_->LineHeight(32), 1e-3f);
    EXPECT_EQ(font_->Measure("", 32), Vec2(0, 0));
}

TEST_F(RenderText, AlignmentPlacesTheTextInItsBox) {
    const PixelRect box{100, 50, 400, 200};
    const float size = 40;
    struct Case {
        TextAlign align;
        int column, row;  // 0 left/upper, 1 centre/middle, 2 right/lower
    } cases[] = {
        {TextAlign::UpperLeft, 0, 0},  {TextAlign::UpperCenter, 1, 0},  {TextAlign::UpperRight, 2, 0},
        {TextAlign::MiddleLeft, 0, 1}, {TextAlign::MiddleCenter, 1, 1}, {TextAlign::MiddleRight, 2, 1},
        {TextAlign::LowerLeft, 0, 2},  {TextAlign::LowerCenter, 1, 2},  {TextAlign::LowerRight, 2, 2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        TextStyle style;
        style.size = size;
        style.align = c.align;
        // Capitals only: their ink runs from the baseline up to about the ascent.
        Box ink = Extent(font_->Layout("HELLO", box, style));
        const float tol = 4;
        // All three distances are worked out, and the case's column picks the one that must be
        // near zero. For this box the left edge is 100, the centre 300 and the right edge 500.
        const float expectX[] = {ink.min.x - box.x, (ink.min.x + ink.max.x) / 2 - (box.x + box.width / 2),
                                 ink.max.x - (box.x + box.width)};
        // The same by row. At size 40 the ink top is expected near 50 + 6.8 = 56.8, the middle
        // near 150 - 0.8 = 149.2 and the baseline near 250 - 8 = 242.
        const float expectY[] = {ink.min.y - (box.y + 0.17f * size),
                                 (ink.min.y + ink.max.y) / 2 - (box.y + box.height / 2 - 0.02f * size),
                                 ink.max.y - (box.y + box.height - 0.2f * size)};
        EXPECT_NEAR(expectX[c.column], 0.0f, tol);
        EXPECT_NEAR(expectY[c.row], 0.0f, tol);
    }
}

TEST_F(RenderText, WrappingBreaksAtSpacesToFitTheBox) {
    TextStyle style;
    style.size = 24;
    style.wrap = true;
    const std::string text = "the quick brown fox jumps over the lazy dog";
    auto lines = font_->BreakLines(text, 150, style);
    ASSERT_GT(lines.size(), 2u);
    std::u32string joined;
    for (auto& l : lines) {
        // Narrowing the 32-bit characters back to char loses nothing because the text is plain
        // ASCII.
        EXPECT_LE(font_->Measure(std::string(l.begin(), l.end()), 24).x, 150.0f);
        // The space at a break belongs to neither line, so putting one space between lines must
        // give back the whole text.
        joined += (joined.empty() ? U"" : U" ") + l;
    }
    EXPECT_EQ(joined, DecodeUtf8(text));
    // A word wider than the box keeps its own line; no wrap keeps one line; newlines always break.
    EXPECT_EQ(font_->BreakLines("a extraordinarily b", 40, style).size(), 3u);
    style.wrap = false;
    EXPECT_EQ(font_->BreakLines(text, 150, style).size(), 1u);
    EXPECT_EQ(font_->BreakLines("one\ntwo\r\nthree", 150, style).size(), 3u);
    // Each laid-out line sits one line height below the last.
    style.wrap = true;
    auto quads = font_->Layout("HHH HHH HHH", PixelRect{0, 0, 60, 300}, style);
    // Spaces produce no quads, so three lines of "HHH" make nine, and quads 0, 3 and 6 are the
    // first letters of the lines.
    ASSERT_EQ(quads.size(), 9u);
    EXPECT_NEAR(quads[3].p0.y - quads[0].p0.y, font_->LineHeight(24), 1e-3f);
    EXPECT_NEAR(quads[6].p0.y - quads[3].p0.y, font_->LineHeight(24), 1e-3f);
}

TEST_F(RenderText, MissingGlyphsDrawAsAQuestionMark) {
    TextStyle style;
    auto unknown = font_->Layout("\xE4\xB8\xAD", PixelRect{0, 0, 100, 100}, style);
    auto question = font_->Layout("?", PixelRect{0, 0, 100, 100}, style);
    ASSERT_EQ(unknown.size(), 1u);
    ASSERT_EQ(question.size(), 1u);
    // Equal texture corners mean both draw the same cell of the atlas.
    EXPECT_EQ(unknown[0].uv0, question[0].uv0);
    EXPECT_EQ(unknown[0].uv1, question[0].uv1);
}

TEST_F(RenderText, RgbaAtlasIsWhiteWithTheCoverageAsAlpha) {
    if (!font_) GTEST_SKIP() << "no default font installed";
    const std::vector<uint8_t>& cov = font_->coverage();
    const std::vector<uint8_t> rgba = FontAtlasRgba(cov);
    ASSERT_EQ(rgba.size(), cov.size() * 4);
    size_t inked = 0;
    for (size_t i = 0; i < cov.size(); ++i) {
        ASSERT_EQ(rgba[i * 4 + 3], cov[i]) << i;
        // The AND of the three bytes is 255 only when each of them is 255.
        ASSERT_EQ(rgba[i * 4] & rgba[i * 4 + 1] & rgba[i * 4 + 2], 255) << i;
        inked += cov[i] != 0;
    }
    EXPECT_GT(inked, 1000u);
}

TEST(RenderTextLoad, UnreadableFontsGiveNullAndALogLine) {
    const testsupport::TempDir dir("velmor-font");
    ASSERT_FALSE(dir.path().empty());
    const std::string junk = dir.File("velmor_not_a_font.ttf");
    {
        // The inner scope closes the stream, so all 4096 bytes are in the file before Load reads
        // it.
        std::ofstream f(junk, std::ios::binary);
        f << std::string(4096, 'x');
    }
    SetLogEcho(false);
    for (const std::string& path : {std::string("/nonexistent/font.ttf"), junk}) {
        SCOPED_TRACE(path);
        // A new capture for each path, so each failed load has to log its own.
        LogCapture log;
        EXPECT_EQ(FontAtlas::Load(path), nullptr);
        EXPECT_TRUE(log.Contains(path));
    }
    SetLogEcho(true);
}

TEST_F(RenderText, TheCaretStandsRightAfterTheLastCharacter) {
    const PixelRect box{100, 50, 400, 80};
    for (TextAlign align : {TextAlign::MiddleLeft, TextAlign::MiddleCenter, TextAlign::MiddleRight}) {
        SCOPED_TRACE(static_cast<int>(align));
        TextStyle style;
        style.size = 40;
        style.align = align;
        const Box ink = Extent(font_->Layout("NAME", box, style));
        const PixelRect caret = font_->CaretRect("NAME", box, style);
        EXPECT_NEAR(caret.x, ink.max.x, 4.0f) << "just past the ink of the last letter";
        EXPECT_GE(caret.width, 1.0f);
        EXPECT_LE(caret.y, ink.min.y);
        EXPECT_GE(caret.y + caret.height, ink.max.y) << "as tall as the line";
    }
    // With no text it waits where the first letter would go.
    TextStyle left;
    left.size = 40;
    left.align = TextAlign::MiddleLeft;
    EXPECT_FLOAT_EQ(font_->CaretRect("", box, left).x, box.x);
    // Measured by advance rather than ink, since a trailing space has no quad that could show
    // where it ends.
    EXPECT_NEAR(font_->CaretRect("AB ", box, left).x, box.x + font_->Measure("AB ", 40).x, 0.5f)
        << "a trailing space moves it on";
    left.align = TextAlign::MiddleCenter;
    EXPECT_FLOAT_EQ(font_->CaretRect("", box, left).x, box.x + box.width / 2);
    // On the last of several lines.
    left.align = TextAlign::UpperLeft;
    const PixelRect two = font_->CaretRect("AB\nC", box, left);
    EXPECT_GT(two.y, font_->CaretRect("AB", box, left).y + 20.0f);
    // The x position comes from the last line alone; the width of "AB" plays no part.
    EXPECT_NEAR(two.x, box.x + font_->Measure("C", 40).x, 0.5f);
}
