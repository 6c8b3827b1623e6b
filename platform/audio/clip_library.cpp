/*
 * Keeps clips in a map keyed by name and fills it from a folder of WAV files. Loading runs in two
 * passes: the folder is listed and sorted, then each file is loaded and goes through Add, where it
 * replaces a clip already under that name.
 */
#include "platform/audio/clip_library.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/audio/wav_loader.h"
#include "platform/core/log.h"

namespace platform {

bool ClipLibrary::Add(ClipPtr clip) {
    if (!clip) {
        LogWarning("ClipLibrary: ignored a null clip");
        return false;
    }
    auto it = clips_.find(clip->name());
    if (it != clips_.end()) {
        Log("ClipLibrary: '" + clip->name() + "' replaced");
        // An AudioSource that already found this name keeps its old clip, because Play searches
        // again only when the source's clip name changes.
        it->second = std::move(clip);
    } else {
        std::string name = clip->name();
        clips_.emplace(std::move(name), std::move(clip));
    }
    return true;
}

ClipPtr ClipLibrary::Find(std::string_view name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second;
}

bool ClipLibrary::Remove(std::string_view name) {
    auto it = clips_.find(name);
    if (it == clips_.end()) return false;
    clips_.erase(it);
    return true;
}

std::vector<std::string> ClipLibrary::Names() const {
    std::vector<std::string> out;
    out.reserve(clips_.size());
    for (const auto& [name, clip] : clips_) out.push_back(name);
    return out;
}

size_t ClipLibrary::LoadDirectory(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return 0;

    // Sorted so that load order (and any log output) is the same on every machine.
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string ext = it->path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ext == ".wav") files.push_back(it->path());
    }
    if (ec) LogWarning("ClipLibrary: listing " + dir + " stopped early: " + ec.message());
    std::sort(files.begin(), files.end());

    size_t loaded = 0;
    for (const fs::path& file : files) {
        // With dir "audio", "audio/ui/Tap.WAV" becomes "ui/Tap": the extension matches in either
        // case, but the name keeps its own, with forward slashes on every platform.
        std::string name = fs::relative(file, dir, ec).replace_extension().generic_string();
        if (ec || name.empty()) name = file.stem().string();
        WavResult r = LoadWavFile(file.string(), name);
        if (!r) {
            LogError(r.error);
            continue;
        }
        // Files that differ only in the extension's case share a name: "tap.WAV" sorts before
        // "tap.wav", so the latter wins, yet both are counted.
        Add(std::move(r.clip));
        ++loaded;
    }
    return loaded;
}

}  // namespace platform
