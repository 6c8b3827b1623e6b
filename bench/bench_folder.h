// Scratch folders for the benchmarks.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace velmor::bench {

// A folder of this process's own in the temp directory (two benchmarks run side by side never
// empty each other's), removed when the process ends. Asked from the main thread.
inline std::filesystem::path BenchFolder(const std::string& name) {
    static std::vector<std::filesystem::path> made;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    if (made.empty())
        std::atexit([] {
            std::error_code ec;
            for (const auto& f : made) std::filesystem::remove_all(f, ec);
        });
    if (std::find(made.begin(), made.end(), folder) == made.end()) made.push_back(folder);
    return folder;
}

}  // namespace velmor::bench
