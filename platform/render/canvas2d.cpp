/*
 * Collects a frame's rectangles and text as triangle lists, grouped into batches that share a
 * texture and a clip. Reset starts the frame, the draw calls append vertices through BatchFor, and
 * batches() hands out the result. BuildFilledRect makes the rectangle geometry without touching
 * canvas state. Clips form a stack whose top is already cut to the clips below it, so a batch
 * needs just that one rectangle.
 */
#include "platform/render/canvas2d.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace platform {

namespace {

// Derives a vertex's uv from its position in the full rectangle. A partly filled image is
// therefore cropped, not squeezed into the smaller shape.
struct RectMap {
    PixelRect r;
    UvRect uv;
    Color color;
    UiVertex At(Vec2 p) const {
        // A zero-sized side maps to fraction 0 instead of dividing by zero.
        float fx = r.width != 0 ? (p.x - r.x) / r.width : 0;
        float fy = r.height != 0 ? (p.y - r.y) / r.height : 0;
        // Screen y runs down, texture v runs up.
        return UiVertex{p, Vec2(uv.u0 + fx * (uv.u1 - uv.u0), uv.v1 - fy * (uv.v1 - uv.v0)), color};
    }
};

void AddQuad(std::vector<UiVertex>& out, const RectMap& m, float x0, float y0, float x1, float y1) {
    // Corners run top left, top right, bottom right, bottom left; the two triangles share the a-c
    // diagonal.
    UiVertex a = m.At({x0, y0}), b = m.At({x1, y0}), c = m.At({x1, y1}), d = m.At({x0, y1});
    out.insert(out.end(), {a, b, c, a, c, d});
}

// Unit direction on screen for an angle measured clockwise from straight up.
Vec2 Direction(float degrees) {
    float a = degrees * math::kDeg2Rad;
    // Sine and cosine are swapped and y negated because screen y runs down: 0 degrees gives (0,
    // -1) and 90 gives (1, 0).
    return Vec2(std::sin(a), -std::cos(a));
}

}  // namespace

std::vector<UiVertex> BuildFilledRect(const PixelRect& rect, const UvRect& uv, const ImageFill& fill,
                                      Color color) {
    std::vector<UiVertex> out;
    // Written as negated comparisons so that a NaN size is turned away along with zero and
    // negative ones.
    if (!(rect.width > 0) || !(rect.height > 0)) return out;
    const RectMap m{rect, uv, color};
    const float x0 = rect.x, y0 = rect.y, x1 = rect.x + rect.width, y1 = rect.y + rect.height;
    // NaN and infinite amounts count as 0, which draws nothing unless the method is None.
    const float amount = std::isfinite(fill.amount) ? std::clamp(fill.amount, 0.0f, 1.0f) : 0.0f;
    if (fill.method == FillMethod::None || amount >= 1.0f) {
        AddQuad(out, m, x0, y0, x1, y1);
        return out;
    }
    if (amount <= 0.0f) return out;
    switch (fill.method) {
        case FillMethod::Horizontal:
            if (fill.origin == 1) {
                // Width 200 at amount 0.25 covers x0 + 150 to x1 and, with the default uv, u from
                // 0.75 to 1. An origin other than 1 fills from the left.
                AddQuad(out, m, x1 - rect.width * amount, y0, x1, y1);
            } else {
                AddQuad(out, m, x0, y0, x0 + rect.width * amount, y1);
            }
            break;
        case FillMethod::Vertical:
            if (fill.origin == 1) {
                AddQuad(out, m, x0, y0, x1, y0 + rect.height * amount);
            } else {
                AddQuad(out, m, x0, y1 - rect.height * amount, x1, y1);
            }
            break;
        case FillMethod::Radial360: {
            // Swept in the rectangle's own 0..1 space (as if it were square), so the share of the
            // area shown is the fill amount whatever the aspect.
            const Vec2 c(x0 + rect.width * 0.5f, y0 + rect.height * 0.5f);
            const Vec2 half(rect.width * 0.5f, rect.height * 0.5f);
            static const float kStart[] = {180.0f, 90.0f, 0.0f, 270.0f};  // bottom, right, top, left
            const float start = kStart[std::clamp(fill.origin, 0, 3)];
            const float dir = fill.clockwise ? 1.0f : -1.0f;
            const float sweep = amount * 360.0f;
            auto boundary = [&](float rel) {
                Vec2 d = Direction(start + dir * rel);
                // Dividing by the larger component pushes the unit direction out to the edge of a
                // square: 45 degrees becomes (1, -1), the top right corner. A unit vector has a
                // non-zero component, so the divisor can't be 0.
                Vec2 onSquare = d / std::max(std::abs(d.x), std::abs(d.y));
                return c + onSquare * half;
            };
            // The sweep's edge runs along the border; corners it passes are kept.
            std::vector<float> stops{0.0f};
            // Without a stop at each corner passed, a triangle would cut straight across it. From
            // the top, clockwise, amount 0.5 sweeps 180 degrees: the stops are 0, 45, 135 and 180,
            // which makes three triangles.
            for (float corner : {45.0f, 135.0f, 225.0f, 315.0f}) {
                float rel = math::WrapAngle360((corner - start) * dir);
                // Strict bounds leave out corners that fall on either end of the sweep, which
                // would add triangles with no area.
                if (rel > 0.0f && rel < sweep) stops.push_back(rel);
            }
            // Wrapped angles come out unordered for most starts and directions. The sweep end goes
            // in after the sort, as it is larger than any stop kept above.
            std::sort(stops.begin(), stops.end());
            stops.push_back(sweep);
            const UiVertex centre = m.At(c);
            for (size_t i = 0; i + 1 < stops.size(); ++i) {
                // An anticlockwise fill lists its stops the other way round, so its triangles wind
                // opposite to those of AddQuad.
                out.push_back(centre);
                out.push_back(m.At(boundary(stops[i])));
                out.push_back(m.At(boundary(stops[i + 1])));
            }
            break;
        }
        case FillMethod::None:
            break;
    }
    return out;
}

void Canvas2D::Reset(Vec2 size) {
    size_ = size;
    batches_.clear();
    if (!clips_.empty()) {
        // Leftover clips are dropped, or they would cut the new frame's drawing too.
        LogWarning("Canvas2D: " + std::to_string(clips_.size()) +
                   " clip(s) pushed last frame were not popped");
        clips_.clear();
    }
}

// Looks at the last batch alone: joining an earlier one would save a draw but break the painting
// order. The reference holds only until the next batch is added, since batches_ may then
// reallocate.
UiBatch& Canvas2D::BatchFor(TextureHandle texture) {
    const bool clipped = !clips_.empty();
    const PixelRect clip = clipped ? clips_.back() : PixelRect{};
    if (!batches_.empty()) {
        UiBatch& b = batches_.back();
        bool sameClip = b.clipped == clipped &&
                        (!clipped || (b.clip.x == clip.x && b.clip.y == clip.y &&
                                      b.clip.width == clip.width && b.clip.height == clip.height));
        if (b.texture == texture && sameClip) return b;
    }
    batches_.push_back(UiBatch{texture, clipped, clip, {}});
    return batches_.back();
}

void Canvas2D::DrawRect(const PixelRect& rect, Color color, TextureHandle texture, const UvRect& uv,
                        const ImageFill& fill) {
    if (color.w <= 0.0f) return;
    auto verts = BuildFilledRect(rect, uv, fill, color);
    // Checked before BatchFor so that an invisible rectangle doesn't leave an empty batch behind.
    if (verts.empty()) return;
    UiBatch& b = BatchFor(texture);
    b.vertices.insert(b.vertices.end(), verts.begin(), verts.end());
}

void Canvas2D::DrawText(std::string_view utf8, const PixelRect& box, const TextStyle& style) {
    if (utf8.empty() || style.color.w <= 0.0f) return;
    if (!font_) {
        LogWarning("Canvas2D: no font loaded, text not drawn");
        return;
    }
    auto quads = font_->Layout(utf8, box, style);
    if (quads.empty()) return;
    UiBatch& b = BatchFor(fontTexture_);
    for (const GlyphQuad& q : quads) {
        // The atlas is uploaded top row first, so its v already runs down like the screen.
        UiVertex a{{q.p0.x, q.p0.y}, {q.uv0.x, q.uv0.y}, style.color};
        UiVertex bb{{q.p1.x, q.p0.y}, {q.uv1.x, q.uv0.y}, style.color};
        UiVertex c{{q.p1.x, q.p1.y}, {q.uv1.x, q.uv1.y}, style.color};
        UiVertex d{{q.p0.x, q.p1.y}, {q.uv0.x, q.uv1.y}, style.color};
        b.vertices.insert(b.vertices.end(), {a, bb, c, a, c, d});
    }
}

// Unlike DrawText it accepts empty text, so an empty input field still shows its caret. The bar is
// drawn with the default texture handle, as plain colour.
void Canvas2D::DrawCaret(std::string_view utf8, const PixelRect& box, const TextStyle& style) {
    if (!font_ || style.color.w <= 0.0f) return;
    DrawRect(font_->CaretRect(utf8, box, style), style.color);
}

Vec2 Canvas2D::MeasureText(std::string_view utf8, float size) const {
    return font_ ? font_->Measure(utf8, size) : Vec2(0, 0);
}

void Canvas2D::PushClip(const PixelRect& rect) {
    PixelRect r = rect;
    if (!clips_.empty()) {
        const PixelRect& o = clips_.back();
        float x0 = std::max(r.x, o.x), y0 = std::max(r.y, o.y);
        float x1 = std::min(r.x + r.width, o.x + o.width), y1 = std::min(r.y + r.height, o.y + o.height);
        // Outer x 0..100 with inner 80..150 leaves 80..100, width 20. Clips that don't overlap get
        // size 0 instead of a negative one, and are still pushed so that pushes and pops stay
        // paired.
        r = PixelRect{x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
    }
    clips_.push_back(r);
}

void Canvas2D::PopClip() {
    if (clips_.empty()) {
        LogWarning("Canvas2D: PopClip without PushClip");
        return;
    }
    clips_.pop_back();
}

size_t Canvas2D::vertexCount() const {
    size_t n = 0;
    for (auto& b : batches_) n += b.vertices.size();
    return n;
}

}  // namespace platform
