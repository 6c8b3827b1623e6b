// MaterialLibrary: the materials the content declares (materials/*.json), read once and shared by
// every scene. Register() puts each one into the asset store under its name, which is how a
// MeshRenderer's `material` finds it; changing one (the direction arrows' scrolling) changes it
// everywhere it is drawn.
//
//   { "materials": { "GroundGrass": { "color": [0.4, 0.62, 0.3, 1], "texture": "ground/grass",
//       "tiling": [1, 1], "offset": [0, 0], "unlit": false, "transparent": false,
//       "doubleSided": false } } }
//
// Every field is optional: colour white, no texture, tiling 1, offset 0, lit, opaque, one-sided.
// The colour tints the texture, so it is also what shows when the texture is missing.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/render_data.h"

namespace platform {

class MaterialLibrary {
public:
    // Reads every *.json under `dir` (sub-folders included, in name order). A bad file or a bad
    // material is logged with the file, the material and the field, and skipped; the others load.
    // A missing folder is not an error. Returns the number of materials added.
    size_t LoadDirectory(const std::string& dir);
    // Reads one file's text. Each fault goes to `errors` as "<source>: material \"NAME\": why";
    // true when there was none. A name read before is replaced (and said).
    bool AddDescriptions(std::string_view jsonText, const std::string& source,
                         std::vector<std::string>& errors);
    // Adds or replaces a material (its name is set to `name`).
    void Add(const std::string& name, MaterialPtr material);

    MaterialPtr Find(std::string_view name) const;
    std::vector<std::string> Names() const;  // sorted
    size_t size() const { return materials_.size(); }
    // The texture names the materials use, each once, sorted.
    std::vector<std::string> TextureNames() const;

    // Registers every material as a Material asset under its name (replacing one of that name).
    size_t Register() const;

private:
    std::map<std::string, MaterialPtr, std::less<>> materials_;
};

}  // namespace platform
