// TextureLibrary: the content's named textures, as CPU images. A texture is either a PNG file
// under the textures folder (named by its path there, without the extension: "ui/coin") or a
// description in a *.json file of that folder, drawn here: a size and shapes painted in order
// (rectangles with rounded corners and an optional top-to-bottom gradient, circles and rings,
// polygons), smoothed at their edges. UploadTextures hands them to a renderer by name, which is
// how UI images and materials find their sprite.
//
//   { "textures": { "button": { "size": [128, 48], "shapes": [
//       { "shape": "rect", "rect": [0, 0, 128, 48], "radius": 14, "color": [1, 1, 1, 1],
//         "colorBottom": [0.8, 0.8, 0.8, 1] } ] } } }
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/image.h"

namespace platform {

class Renderer;

class TextureLibrary {
public:
    static constexpr int kMaxSize = 2048;  // either side of a described texture

    // Loads every *.png and *.json under `dir` (sub-folders included). Bad files and bad
    // descriptions are logged and skipped; a missing folder is not an error. Returns the number
    // of textures added.
    size_t LoadDirectory(const std::string& dir);
    // Draws the textures of one description file's text; false with a message naming `source`
    // and the texture at the first fault (the textures before it are kept).
    bool AddDescriptions(std::string_view jsonText, const std::string& source, std::string& error);
    // Adds or replaces a texture.
    void Add(std::string name, Image image);

    const Image* Find(std::string_view name) const;
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }
    std::vector<std::string> Names() const;  // sorted
    size_t size() const { return images_.size(); }

private:
    std::map<std::string, Image, std::less<>> images_;
};

// Uploads every texture of `library` to `renderer` under its name (a later upload of a name
// replaces the earlier one). Returns the number uploaded.
size_t UploadTextures(Renderer& renderer, const TextureLibrary& library);

}  // namespace platform
