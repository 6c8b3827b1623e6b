/*
 * Turns JSON descriptions into shared Material objects keyed by name and hands them to the asset
 * store. LoadDirectory collects and sorts the files, then passes each text to AddDescriptions,
 * which checks every entry with its own Reader and stores the good ones through Add. Faults come
 * back as strings, and LoadDirectory logs them as warnings. Register passes on only what the map
 * holds at that moment, so it belongs after loading.
 */
#include "platform/render/material_library.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/core/assets.h"
#include "platform/core/log.h"

namespace platform {

namespace {

using Json = nlohmann::json;

constexpr size_t kMaxFileBytes = 1u << 20;  // far more than any list of materials needs
constexpr size_t kMaxNameLength = 128;
constexpr double kMaxTiling = 10000.0;

// Quotes a faulty value in a message; text over 40 bytes is cut to 37 plus three dots, so a huge
// value cannot flood the log.
std::string Shown(const Json& j) {
    std::string s = j.dump();
    return s.size() > 40 ? s.substr(0, 37) + "..." : s;
}

// Reads one material; the first fault is kept in `error`.
struct Reader {
    std::string error;

    // The result is false in every case, so a check can record its fault and leave in one return
    // statement.
    bool Fail(const std::string& field, const std::string& expected, const Json& found) {
        error = field + ": expected " + expected + ", found " + Shown(found);
        return false;
    }
    // Writes `out` one number at a time, so a fault in the second leaves the first changed. That
    // is acceptable only because AddDescriptions drops the whole material on failure.
    bool Pair(const Json& j, const char* field, bool nonZero, Vec2& out) {
        const char* expected =
            nonZero ? "two numbers from -10000 to 10000, neither 0" : "two numbers from -10000 to 10000";
        if (!j.is_array() || j.size() != 2) return Fail(field, expected, j);
        for (size_t i = 0; i < 2; ++i) {
            if (!j[i].is_number()) return Fail(field, expected, j);
            const double v = j[i].get<double>();
            if (!std::isfinite(v) || std::abs(v) > kMaxTiling || (nonZero && v == 0.0))
                return Fail(field, expected, j);
            out[static_cast<int>(i)] = static_cast<float>(v);
        }
        return true;
    }
    bool ColorOf(const Json& j, Color& out) {
        const char* expected = "[r, g, b] or [r, g, b, a] from 0 to 1";
        if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return Fail("color", expected, j);
        // Alpha starts at 1, so [r, g, b] gives an opaque colour.
        Color c(1, 1, 1, 1);
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) return Fail("color", expected, j);
            const double v = j[i].get<double>();
            // Written as a negated range so that a NaN would be refused too.
            if (!(v >= 0.0 && v <= 1.0)) return Fail("color", expected, j);
            c[static_cast<int>(i)] = static_cast<float>(v);
        }
        out = c;
        return true;
    }
    bool Flag(const Json& j, const char* field, bool& out) {
        if (!j.is_boolean()) return Fail(field, "true or false", j);
        out = j.get<bool>();
        return true;
    }

    // Overwrites only the fields that are named, so the rest keep the Material's own defaults, and
    // stops at the first fault. Unknown keys are faults: a misspelt "colour" is reported rather
    // than silently ignored.
    bool Read(const Json& desc, Material& m) {
        if (!desc.is_object()) return Fail("the material", "an object", desc);
        for (const auto& [key, value] : desc.items()) {
            bool ok = true;
            if (key == "color") {
                ok = ColorOf(value, m.color);
            } else if (key == "texture") {
                // Only the form of the name is checked, up to 256 bytes; whether such a texture
                // exists is not looked up here.
                if (!value.is_string() || value.get<std::string>().empty() ||
                    value.get<std::string>().size() > 2 * kMaxNameLength)
                    return Fail("texture", "a texture name", value);
                m.textureName = value.get<std::string>();
            } else if (key == "tiling") {
                ok = Pair(value, "tiling", true, m.textureScale);
            } else if (key == "offset") {
                ok = Pair(value, "offset", false, m.textureOffset);
            } else if (key == "unlit") {
                ok = Flag(value, "unlit", m.unlit);
            } else if (key == "transparent") {
                ok = Flag(value, "transparent", m.transparent);
            } else if (key == "doubleSided") {
                ok = Flag(value, "doubleSided", m.doubleSided);
            } else {
                error = "unknown field \"" + key +
                        "\" (color, texture, tiling, offset, unlit, transparent or doubleSided)";
                return false;
            }
            if (!ok) return false;
        }
        return true;
    }
};

}  // namespace

bool MaterialLibrary::AddDescriptions(std::string_view jsonText, const std::string& source,
                                      std::vector<std::string>& errors) {
    // The final false turns exceptions off: bad text yields a discarded value, tested next.
    Json doc = Json::parse(jsonText.begin(), jsonText.end(), nullptr, false);
    if (doc.is_discarded()) {
        errors.push_back(source + ": not valid JSON");
        return false;
    }
    // "materials" must be the only key at the top, and it is looked up only once it is known to
    // exist.
    const Json* list =
        doc.is_object() && doc.size() == 1 && doc.contains("materials") ? &doc["materials"] : nullptr;
    if (!list || !list->is_object()) {
        errors.push_back(source + ": expected { \"materials\": { NAME: { ... } } }");
        return false;
    }
    // `errors` may already hold entries from earlier calls, so success means that this call added
    // none. A replaced name adds one, so the result is then false although the material was
    // stored.
    const size_t before = errors.size();
    for (const auto& [name, desc] : list->items()) {
        if (name.empty() || name.size() > kMaxNameLength) {
            errors.push_back(source + ": a material name must have 1 to " + std::to_string(kMaxNameLength) +
                             " characters");
            continue;
        }
        Reader rd;
        auto m = std::make_shared<Material>();
        if (!rd.Read(desc, *m)) {
            errors.push_back(source + ": material \"" + name + "\": " + rd.error);
            continue;
        }
        // See-through colours draw blended, as a renderer's own colour does.
        if (m->color.w < 1.0f) m->transparent = true;
        // Two files declaring one name is a slip: said, and the later one kept.
        if (materials_.count(name))
            errors.push_back(source + ": material \"" + name +
                             "\" was declared before; this one replaces it");
        Add(name, std::move(m));
    }
    return errors.size() == before;
}

size_t MaterialLibrary::LoadDirectory(const std::string& dir) {
    namespace fs = std::filesystem;
    // The error_code overloads keep a missing or unreadable folder from throwing.
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return 0;
    std::vector<fs::path> files;
    // An error while walking ends the search, but the files found so far are still loaded.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from `ec` so that one entry whose type cannot be read does not end the walk.
        std::error_code typeError;
        if (it->is_regular_file(typeError) && it->path().extension() == ".json") files.push_back(it->path());
    }
    // A later file wins when a name repeats, so this order also decides which material stays.
    std::sort(files.begin(), files.end());  // the same order on every machine
    const size_t before = materials_.size();
    for (const fs::path& f : files) {
        std::error_code sizeError;
        const auto bytes = fs::file_size(f, sizeError);
        // The size is tested before reading so that an oversized file never reaches memory.
        if (sizeError || bytes > kMaxFileBytes) {
            LogWarning("Materials: " + f.string() + ": not readable or larger than " +
                       std::to_string(kMaxFileBytes) + " bytes; skipped");
            continue;
        }
        std::ifstream in(f, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::vector<std::string> errors;
        AddDescriptions(text.str(), f.string(), errors);
        for (const std::string& e : errors) LogWarning("Materials: " + e);
    }
    // Counts the growth of the map: a file with three materials, one of them replacing an old
    // name, adds 2.
    return materials_.size() - before;
}

// Null is ignored, so the map holds no null pointers; TextureNames relies on this. The name is
// written into the shared object itself, so adding one object under two names leaves it with the
// later name.
void MaterialLibrary::Add(const std::string& name, MaterialPtr material) {
    if (!material) return;
    material->name = name;
    materials_[name] = std::move(material);
}

// Null when the name is unknown. Otherwise the caller shares the stored object, and changes to it
// are seen by all its holders.
MaterialPtr MaterialLibrary::Find(std::string_view name) const {
    auto it = materials_.find(name);
    return it == materials_.end() ? nullptr : it->second;
}

std::vector<std::string> MaterialLibrary::Names() const {
    std::vector<std::string> out;
    for (const auto& [name, m] : materials_) out.push_back(name);
    return out;
}

std::vector<std::string> MaterialLibrary::TextureNames() const {
    std::set<std::string> names;
    for (const auto& [name, m] : materials_)
        if (!m->textureName.empty()) names.insert(m->textureName);
    return {names.begin(), names.end()};
}

// Hands over the map's own pointers, not copies of the materials, and returns the full count,
// including those registered by an earlier call.
size_t MaterialLibrary::Register() const {
    for (const auto& [name, m] : materials_) Assets::Add<Material>(name, m);
    return materials_.size();
}

}  // namespace platform
