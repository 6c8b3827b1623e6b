/*
 * Checks the triangles built for filled rectangles and the way a canvas gathers drawing into
 * batches, by reading the vertices back without rendering. Fills are judged by total area and by
 * the region their vertices stay in, since area alone can't tell the side. The canvas tests call
 * Reset first, then draw and inspect each batch's texture, clip and vertices. Misuse, such as an
 * unmatched clip or text without a font, is expected to be logged, so the log is captured with its
 * echo off.
 */
#include "platform/render/canvas2d.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/log.h"

using namespace platform;

namespace {

// Reads the vertices as a list of separate triangles. The absolute value makes winding irrelevant,
// and overlapping triangles would count twice. Writing i + 2 < size avoids the unsigned wrap that
// size - 2 would have on an empty list.
float Area(const std::vector<UiVertex>& v) {
    float a = 0;
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        Vec2 p = v[i].position, q = v[i + 1].position, r = v[i + 2].position;
        a += std::abs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) / 2;
    }
    return a;
}

}  // namespace

TEST(RenderCanvas, FillCoversItsShareOfTheRectOnTheRightSide) {
    const PixelRect r{10, 20, 200, 100};  // centre (110, 70)
    const float cx = 110, cy = 70, x1 = 210, y1 = 120;
    struct Case {
        const char* name;
        // The third value picks the starting side: 0 is left or bottom and 1 right or top for
        // straight fills, while radial ones use 0 bottom, 1 right, 2 top, 3 left. The last is true
        // for clockwise.
        ImageFill fill;
        // Screen y grows downwards. A quarter from the bottom is 25 high and so starts at 120 - 25
        // = 95.
        PixelRect region;  // where every vertex must lie
    } cases[] = {
        {"none", {FillMethod::None, 0.3f, 0, true}, r},
        {"horizontal from left", {FillMethod::Horizontal, 0.25f, 0, true}, {10, 20, 50, 100}},
        {"horizontal from right", {FillMethod::Horizontal, 0.25f, 1, true}, {160, 20, 50, 100}},
        {"vertical from bottom", {FillMethod::Vertical, 0.25f, 0, true}, {10, 95, 200, 25}},
        {"vertical from top", {FillMethod::Vertical, 0.25f, 1, true}, {10, 20, 200, 25}},
        {"radial from top clockwise", {FillMethod::Radial360, 0.25f, 2, true}, {cx, 20, x1 - cx, cy - 20}},
        {"radial from top anticlockwise",
         {FillMethod::Radial360, 0.25f, 2, false},
         {10, 20, cx - 10, cy - 20}},
        {"radial from bottom clockwise", {FillMethod::Radial360, 0.25f, 0, true}, {10, cy, cx - 10, y1 - cy}},
        {"radial from right clockwise", {FillMethod::Radial360, 0.5f, 1, true}, {10, cy, 200, y1 - cy}},
        {"radial from left, most", {FillMethod::Radial360, 0.75f, 3, true}, r},
        {"radial eighth", {FillMethod::Radial360, 0.125f, 2, true}, {cx, 20, x1 - cx, cy - 20}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = BuildFilledRect(r, UvRect{}, c.fill, Color(1));
        // Radial fills sweep an angle; at multiples of an eighth that is the same share of area.
        const float share = c.fill.method == FillMethod::None ? 1.0f : c.fill.amount;
        // For the radial eighth, 0.125 * 20000 = 2500, half of the 100 by 50 quadrant it lies in.
        EXPECT_NEAR(Area(v), share * r.width * r.height, 0.5f);
        for (auto& p : v) {
            EXPECT_GE(p.position.x, c.region.x - 1e-3f);
            EXPECT_LE(p.position.x, c.region.x + c.region.width + 1e-3f);
            EXPECT_GE(p.position.y, c.region.y - 1e-3f);
            EXPECT_LE(p.position.y, c.region.y + c.region.height + 1e-3f);
        }
    }
    // Nothing to show, whether by amount or by width, must give no vertices at all rather than
    // flat triangles.
    EXPECT_TRUE(BuildFilledRect(r, {}, {FillMethod::Radial360, 0.0f, 0, true}, Color(1)).empty());
    EXPECT_TRUE(BuildFilledRect({0, 0, 0, 10}, {}, {}, Color(1)).empty());
    // An amount above 1 counts as 1, so the area is the full 200 * 100.
    EXPECT_NEAR(Area(BuildFilledRect(r, {}, {FillMethod::Vertical, 7.0f, 0, true}, Color(1))), 20000.0f,
                0.5f);
}

TEST(RenderCanvas, UvsFollowThePositions) {
    const UvRect uv{0.25f, 0.5f, 0.75f, 1.0f};
    auto v = BuildFilledRect({0, 0, 100, 50}, uv, {FillMethod::Horizontal, 0.5f, 0, true}, Color(1));
    ASSERT_EQ(v.size(), 6u);
    for (auto& p : v) {
        // Screen top is the texture's top (v1); the fill's right edge is half way across.
        if (p.position == Vec2(0, 0)) {
            // With half the width filled, u at the right edge is 0.25 + 0.5 * (0.75 - 0.25) = 0.5.
            EXPECT_EQ(p.uv, Vec2(0.25f, 1.0f));
        }
        if (p.position == Vec2(50, 50)) {
            EXPECT_EQ(p.uv, Vec2(0.5f, 0.5f));
        }
        EXPECT_LE(p.position.x, 50.0f);
    }
}

TEST(RenderCanvas, BatchesBreakOnlyWhenTextureOrClipChanges) {
    Canvas2D c;
    c.Reset({800, 600});
    const TextureHandle a{7};
    c.DrawRect({0, 0, 10, 10}, Color(1, 0, 0, 1));
    c.DrawRect({20, 0, 10, 10}, Color(0, 1, 0, 1));
    c.DrawRect({20, 0, 10, 10}, Color(0, 1, 0, 0));  // invisible: nothing added
    EXPECT_EQ(c.batches().size(), 1u);
    c.DrawRect({0, 0, 10, 10}, Color(1), a);
    EXPECT_EQ(c.batches().size(), 2u);
    c.PushClip({0, 0, 100, 100});
    c.PushClip({50, 50, 100, 100});
    // The rect lies wholly outside the clip of 50 to 100, yet it still gets a batch: the clip is
    // recorded, not used to drop geometry.
    c.DrawRect({0, 0, 10, 10}, Color(1), a);
    ASSERT_EQ(c.batches().size(), 3u);
    EXPECT_TRUE(c.batches()[2].clipped);
    EXPECT_EQ(c.batches()[2].clip.x, 50.0f);
    EXPECT_EQ(c.batches()[2].clip.width, 50.0f);  // nested clips intersect
    c.PopClip();
    c.PopClip();
    c.DrawRect({0, 0, 10, 10}, Color(1), a);
    // Texture and clip match the second batch again, but drawing joins only the latest batch, so a
    // fourth begins.
    EXPECT_EQ(c.batches().size(), 4u);
    EXPECT_EQ(c.vertexCount(), 6u * 5u);
    EXPECT_EQ(c.batches()[0].texture, TextureHandle{});

    LogCapture log;
    SetLogEcho(false);
    c.PopClip();
    // Left open on purpose, so that the Reset below has an unpopped clip to report.
    c.PushClip({0, 0, 1, 1});
    c.Reset({800, 600});
    SetLogEcho(true);
    EXPECT_TRUE(log.Contains("PopClip without PushClip"));
    EXPECT_TRUE(log.Contains("not popped"));
    EXPECT_TRUE(c.batches().empty());
}

TEST(RenderCanvas, TextGoesToTheFontTextureAsGlyphQuads) {
    Canvas2D c;
    c.Reset({800, 600});
    {
        LogCapture log;
        SetLogEcho(false);
        c.DrawText("hi", {0, 0, 100, 100}, TextStyle{});
        SetLogEcho(true);
        EXPECT_TRUE(log.Contains("no font"));
        EXPECT_TRUE(c.batches().empty());
    }
    if (!std::filesystem::exists(FontAtlas::DefaultFontPath()))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    auto font = FontAtlas::Load(FontAtlas::DefaultFontPath());
    ASSERT_NE(font, nullptr);
    c.SetFont(font.get(), TextureHandle{3});
    TextStyle style;
    style.color = Color(0, 0, 1, 1);
    // Four characters, three of them visible, make three quads of six vertices.
    c.DrawText("Hi !", {0, 0, 300, 100}, style);
    ASSERT_EQ(c.batches().size(), 1u);
    EXPECT_EQ(c.batches()[0].texture, TextureHandle{3});
    EXPECT_EQ(c.vertexCount(), 3u * 6u);  // the space has no ink
    EXPECT_EQ(c.batches()[0].vertices[0].color, style.color);
    EXPECT_EQ(c.MeasureText("Hi !", 24), font->Measure("Hi !", 24));
}
