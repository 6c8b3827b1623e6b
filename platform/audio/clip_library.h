// ClipLibrary: clips by name. Synthesised clips are registered first; WAV files from the
// content folder are added after them and replace a synthesised clip of the same name.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace platform {

class ClipLibrary {
public:
    // Adds or replaces (logged) the clip under its own name. False for a null clip.
    bool Add(ClipPtr clip);
    // Null when there is no clip of that name.
    ClipPtr Find(std::string_view name) const;
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }
    bool Remove(std::string_view name);
    void Clear() { clips_.clear(); }
    size_t size() const { return clips_.size(); }
    std::vector<std::string> Names() const;  // sorted

    // Loads every *.wav under `dir` (sub-folders included); a clip is named by its path relative
    // to `dir` without the extension ("ui/tap"). Bad files are logged and skipped. A missing
    // folder is not an error (a build may ship no recordings). Returns the number loaded.
    size_t LoadDirectory(const std::string& dir);

private:
    std::map<std::string, ClipPtr, std::less<>> clips_;
};

}  // namespace platform
