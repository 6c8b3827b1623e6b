#include "platform/store/data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/core/log.h"

namespace platform {
namespace {

constexpr const char* kAppFolder = "velmor-offroad";

std::string HomeDir() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    // No usable HOME (a service or a stripped environment): ask the user database.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

}  // namespace

bool EnsureDataDir(const std::string& dir) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return true;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
        LogError("Data folder '" + dir +
                 "' cannot be created: " + (ec ? ec.message() : std::string("a file is in the way")));
        return false;
    }
    return true;
}

std::string DefaultDataDir() {
    std::filesystem::path base;
    // Relative values are invalid by the XDG rules and must be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else if (std::string home = HomeDir(); !home.empty()) {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        LogWarning("No home folder found; keeping game data in the working folder");
        base = ".";
    }
    std::string dir = (base / kAppFolder).string();
    EnsureDataDir(dir);
    return dir;
}

std::string SettingsPath(const std::string& dataDir) {
    return (std::filesystem::path(dataDir) / kSettingsFileName).string();
}

}  // namespace platform
