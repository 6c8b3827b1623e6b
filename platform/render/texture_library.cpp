/*
 * Builds named CPU images from PNG files and JSON descriptions, then uploads them to a renderer.
 * LoadDirectory sends PNG files to Add and JSON text to AddDescriptions, which has Draw turn each
 * entry into an image. Draw validates the size, fills the background and passes each shape to its
 * painter; the painters supply an inside test and a colour to Paint, which samples coverage and
 * lets Blend composite the result. One Reader travels through a texture's whole drawing and
 * carries its error message back up.
 */
#include "platform/render/texture_library.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/log.h"
#include "platform/render/renderer.h"

namespace platform {

namespace {

using Json = nlohmann::json;

constexpr int kSamples = 4;  // per side of a pixel: 16 coverage samples

// Reads one description; the first fault is kept in `error` and every later read gives up.
struct Reader {
    std::string error;

    // Returns false so that a caller can record the fault and give up in one return statement.
    // Later faults do not replace the first message.
    bool Fail(std::string what) {
        if (error.empty()) error = std::move(what);
        return false;
    }
    bool Number(const Json& j, const char* what, float& out) {
        if (!j.is_number()) return Fail(std::string(what) + " must be a number");
        const double v = j.get<double>();
        // The limit also keeps the painters' sums, at most 2e6 in size, within int range when
        // Paint converts them to pixel indices.
        if (!std::isfinite(v) || std::abs(v) > 1e6) return Fail(std::string(what) + " is out of range");
        out = static_cast<float>(v);
        return true;
    }
    bool Numbers(const Json& j, size_t count, const char* what, std::vector<float>& out) {
        if (!j.is_array() || j.size() != count)
            return Fail(std::string(what) + " must be a list of " + std::to_string(count) + " numbers");
        out.assign(count, 0.0f);
        for (size_t i = 0; i < count; ++i)
            if (!Number(j[i], what, out[i])) return false;
        return true;
    }
    // Writes `out` only after all channels were read, so a fault leaves the default whole.
    // Channels are clamped to 0..1 rather than refused, and a missing alpha means opaque.
    bool ColorOf(const Json& shape, const char* key, Color& out) {
        auto it = shape.find(key);
        if (it == shape.end()) return true;  // keeps the default
        if (!it->is_array() || (it->size() != 3 && it->size() != 4))
            return Fail(std::string(key) + " must be [r, g, b] or [r, g, b, a]");
        Color c(1, 1, 1, 1);
        for (size_t i = 0; i < it->size(); ++i) {
            float v = 0;
            if (!Number((*it)[i], key, v)) return false;
            c[static_cast<int>(i)] = std::clamp(v, 0.0f, 1.0f);
        }
        out = c;
        return true;
    }
    bool Optional(const Json& shape, const char* key, float& out) {
        auto it = shape.find(key);
        return it == shape.end() || Number(*it, key, out);
    }
};

// A missing key yields a shared null value, which then fails the caller's type check with its
// usual message. The reference is static or points into `j`, so `j` must outlive a found member.
const Json& Member(const Json& j, const char* key) {
    static const Json kNull;
    auto it = j.find(key);
    return it == j.end() ? kNull : *it;
}

// Paints `c` over the pixel with `coverage` (0..1) of it covered.
void Blend(Image& img, int x, int y, Color c, float coverage) {
    // Source-over blending with colours not premultiplied by alpha. Half-covered opaque white over
    // opaque black gives a = 0.5, outA = 1 and a grey of 0.5. Over a fully transparent pixel the
    // division by outA gives back the shape's own colour, so edges pick up no tint from the
    // background.
    const float a = c.w * coverage;
    if (a <= 0) return;
    const Color d = img.At(x, y);
    const float outA = a + d.w * (1 - a);
    Color out(0, 0, 0, outA);
    if (outA > 0)
        for (int k = 0; k < 3; ++k) out[k] = (c[k] * a + d[k] * d.w * (1 - a)) / outA;
    img.Set(x, y, out);
}

// Fills the pixels of the box [x0, x1) x [y0, y1) by supersampling `inside`; `colorAt` gives the
// colour at a pixel row.
template <typename Inside, typename ColorAt>
void Paint(Image& img, float x0, float y0, float x1, float y1, Inside inside, ColorAt colorAt) {
    // The box is widened to whole pixels and clipped to the image, so shapes may hang over the
    // border or lie outside it altogether.
    const int px0 = std::max(0, static_cast<int>(std::floor(x0)));
    const int py0 = std::max(0, static_cast<int>(std::floor(y0)));
    const int px1 = std::min(img.width, static_cast<int>(std::ceil(x1)));
    const int py1 = std::min(img.height, static_cast<int>(std::ceil(y1)));
    for (int y = py0; y < py1; ++y) {
        const Color c = colorAt(static_cast<float>(y) + 0.5f);
        for (int x = px0; x < px1; ++x) {
            int hits = 0;
            // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel on each axis. A rectangle
            // starting at x = 10.5 catches two of the four columns in pixel 10, so 8 of 16 samples
            // hit and the coverage is 0.5.
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                    hits += inside(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSamples,
                                   static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSamples);
            if (hits) Blend(img, x, y, c, static_cast<float>(hits) / (kSamples * kSamples));
        }
    }
}

bool PaintRect(Reader& rd, Image& img, const Json& shape) {
    std::vector<float> r;
    float radius = 0;
    Color top(1, 1, 1, 1);
    if (!rd.Numbers(Member(shape, "rect"), 4, "rect", r) || !rd.Optional(shape, "radius", radius) ||
        !rd.ColorOf(shape, "color", top))
        return false;
    // Starting from the top colour makes the fill flat when colorBottom is absent.
    Color bottom = top;
    if (!rd.ColorOf(shape, "colorBottom", bottom)) return false;
    const float x = r[0], y = r[1], w = r[2], h = r[3];
    if (w <= 0 || h <= 0) return rd.Fail("rect needs a positive width and height");
    // Half the shorter side is the largest radius at which opposite corners do not overlap: a 128
    // x 48 rectangle stops at 24. A negative radius becomes 0, which gives square corners.
    radius = std::clamp(radius, 0.0f, std::min(w, h) * 0.5f);
    auto inside = [=](float px, float py) {
        // The far edges are excluded, so two rectangles sharing an edge never both claim a sample
        // on it.
        if (px < x || px >= x + w || py < y || py >= y + h) return false;
        // Distance from the inner rectangle the corners are rounded around.
        const float dx = std::max({x + radius - px, px - (x + w - radius), 0.0f});
        // Both distances are above zero only in a corner square. With a radius of 14 at the
        // origin, the point (1, 1) gives dx = dy = 13, and 338 > 196 leaves it out; along the
        // straight sides one distance is 0 and the test passes.
        const float dy = std::max({y + radius - py, py - (y + h - radius), 0.0f});
        return dx * dx + dy * dy <= radius * radius;
    };
    auto colorAt = [=](float py) {
        const float t = std::clamp((py - y) / h, 0.0f, 1.0f);
        return top + (bottom - top) * t;
    };
    Paint(img, x, y, x + w, y + h, inside, colorAt);
    return true;
}

bool PaintCircle(Reader& rd, Image& img, const Json& shape) {
    std::vector<float> c;
    float radius = 0, width = 0;
    Color color(1, 1, 1, 1);
    if (!rd.Numbers(Member(shape, "center"), 2, "center", c) ||
        !rd.Number(Member(shape, "radius"), "radius", radius) || !rd.Optional(shape, "width", width) ||
        !rd.ColorOf(shape, "color", color))
        return false;
    if (radius <= 0) return rd.Fail("circle needs a positive radius");
    if (width < 0) return rd.Fail("width must not be negative");
    // A width draws a ring of that thickness inside the radius.
    const float inner = width > 0 ? std::max(radius - width, 0.0f) : 0.0f;
    auto inside = [=](float px, float py) {
        const float d2 = (px - c[0]) * (px - c[0]) + (py - c[1]) * (py - c[1]);
        return d2 <= radius * radius && (inner <= 0 || d2 >= inner * inner);
    };
    Paint(img, c[0] - radius, c[1] - radius, c[0] + radius, c[1] + radius, inside,
          [=](float) { return color; });
    return true;
}

bool PaintPolygon(Reader& rd, Image& img, const Json& shape) {
    const Json& pts = Member(shape, "points");
    // The upper limit bounds the cost, since the inside test walks all the edges for each sample.
    if (!pts.is_array() || pts.size() < 3 || pts.size() > 256)
        return rd.Fail("points must list 3 to 256 [x, y] pairs");
    std::vector<Vec2> p;
    for (const auto& pt : pts) {
        std::vector<float> v;
        if (!rd.Numbers(pt, 2, "point", v)) return false;
        p.emplace_back(v[0], v[1]);
    }
    Color color(1, 1, 1, 1);
    if (!rd.ColorOf(shape, "color", color)) return false;
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vec2& v : p) {
        x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
    }
    // Even-odd rule: a point is inside when a ray from it crosses the outline an odd number of times.
    auto inside = [&p](float px, float py) {
        bool in = false;
        for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
            // The ray runs towards +x. An edge counts only if its ends lie on different sides of
            // py, which skips horizontal edges and so keeps the division below from dividing by
            // zero. It also counts a vertex shared by two edges consistently. In the square from
            // (0, 0) to (4, 4), the point (2, 1) crosses only the edge at x = 4, so it is inside.
            // Where an outline overlaps itself, the doubly covered part becomes a hole.
            if ((p[i].y > py) != (p[j].y > py) &&
                px < (p[j].x - p[i].x) * (py - p[i].y) / (p[j].y - p[i].y) + p[i].x)
                in = !in;
        }
        return in;
    };
    Paint(img, x0, y0, x1, y1, inside, [=](float) { return color; });
    return true;
}

// Paints shapes in list order, later ones over earlier ones. On failure `img` may be partly
// painted, so the caller must discard it.
bool Draw(Reader& rd, const Json& desc, Image& img) {
    if (!desc.is_object()) return rd.Fail("a texture must be an object with a size and shapes");
    std::vector<float> size;
    if (!rd.Numbers(Member(desc, "size"), 2, "size", size)) return false;
    // Checked before the cast to int and before the image is allocated.
    if (size[0] < 1 || size[1] < 1 || size[0] > TextureLibrary::kMaxSize ||
        size[1] > TextureLibrary::kMaxSize || size[0] != std::floor(size[0]) ||
        size[1] != std::floor(size[1]))
        return rd.Fail("size must be whole pixels from 1 to " + std::to_string(TextureLibrary::kMaxSize));
    Color background(1, 1, 1, 0);
    if (!rd.ColorOf(desc, "background", background)) return false;
    img = Image(static_cast<int>(size[0]), static_cast<int>(size[1]), background);
    const Json& shapes = Member(desc, "shapes");
    // Without shapes the texture is just its background, which is transparent unless given.
    if (shapes.is_null()) return true;
    if (!shapes.is_array()) return rd.Fail("shapes must be a list");
    for (size_t i = 0; i < shapes.size(); ++i) {
        const Json& s = shapes[i];
        // An entry that is not an object ends up with an empty kind and gets the same error as an
        // unknown shape.
        const Json& kindJson = s.is_object() ? Member(s, "shape") : Member(Json(), "shape");
        const std::string kind = kindJson.is_string() ? kindJson.get<std::string>() : std::string();
        bool ok = false;
        if (kind == "rect")
            ok = PaintRect(rd, img, s);
        else if (kind == "circle")
            ok = PaintCircle(rd, img, s);
        else if (kind == "polygon")
            ok = PaintPolygon(rd, img, s);
        else
            rd.Fail("shape must be \"rect\", \"circle\" or \"polygon\"");
        if (!ok) {
            // Adds the zero-based position in the list, as in "shape 2: circle needs a positive
            // radius".
            rd.error = "shape " + std::to_string(i) + ": " + rd.error;
            return false;
        }
    }
    return true;
}

}  // namespace

void TextureLibrary::Add(std::string name, Image image) {
    images_[std::move(name)] = std::move(image);
}

// The map's transparent comparison looks up a string_view without building a string. The pointer
// refers to the stored image: adding other names leaves it valid, while adding the same name
// changes the image behind it.
const Image* TextureLibrary::Find(std::string_view name) const {
    auto it = images_.find(name);
    return it == images_.end() ? nullptr : &it->second;
}

std::vector<std::string> TextureLibrary::Names() const {
    std::vector<std::string> out;
    for (const auto& [name, img] : images_) out.push_back(name);
    return out;
}

bool TextureLibrary::AddDescriptions(std::string_view jsonText, const std::string& source,
                                     std::string& error) {
    // With exceptions turned off, a syntax error comes back as a discarded value.
    Json doc = Json::parse(jsonText.begin(), jsonText.end(), nullptr, false);
    if (doc.is_discarded()) {
        error = source + ": not valid JSON";
        return false;
    }
    const Json* list = doc.is_object() && doc.contains("textures") ? &doc["textures"] : nullptr;
    if (!list || !list->is_object()) {
        error = source + ": expected { \"textures\": { NAME: { ... } } }";
        return false;
    }
    // The JSON object iterates in name order, not file order, so the textures kept after a fault
    // are those whose names sort before the faulty one.
    for (const auto& [name, desc] : list->items()) {
        Reader rd;
        Image img;
        if (!Draw(rd, desc, img)) {
            error = source + ": texture \"" + name + "\": " + rd.error;
            return false;
        }
        // Added only once fully drawn, so a faulty description leaves an existing texture of that
        // name alone.
        Add(name, std::move(img));
    }
    return true;
}

size_t TextureLibrary::LoadDirectory(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return 0;
    std::vector<fs::path> files;
    // The error_code overloads report a folder that cannot be read through `ec` instead of
    // throwing; files collected before that are still loaded.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    // The order also decides clashes, because Add replaces: if a.json describes "b" and b.png lies
    // beside it, the PNG sorts later and wins.
    std::sort(files.begin(), files.end());  // the same order on every machine
    const size_t before = images_.size();
    for (const fs::path& f : files) {
        const std::string ext = f.extension().string();
        // The comparison is case-sensitive, so a file ending in .PNG is passed over.
        if (ext == ".png") {
            Image img;
            if (LoadImage(f.string(), img)) {
                // Only the last extension is dropped, so "ui/coin.v2.png" becomes "ui/coin.v2".
                // generic_string uses forward slashes on each platform.
                std::string name = fs::relative(f, dir, ec).replace_extension().generic_string();
                Add(std::move(name), std::move(img));
            }
        } else if (ext == ".json") {
            std::ifstream in(f, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            std::string error;
            if (!AddDescriptions(text.str(), f.string(), error)) LogWarning("Textures: " + error);
        }
    }
    // Counts new names only; a texture that replaced an existing one does not raise the result.
    return images_.size() - before;
}

size_t UploadTextures(Renderer& renderer, const TextureLibrary& library) {
    size_t n = 0;
    for (const std::string& name : library.Names()) {
        // Find cannot return null here, because the names come from the same unchanged library.
        TextureHandle h = renderer.CreateTexture(*library.Find(name));
        // A texture that got no handle is left unnamed and uncounted, and the rest still upload.
        if (!h) continue;
        renderer.NameTexture(name, h);
        ++n;
    }
    return n;
}

}  // namespace platform
