#include "platform/store/data_dir.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

namespace {

// Open-file-description locks: they belong to the open file, not the process, so they conflict
// within one process too and are never dropped by an unrelated close elsewhere in the process.
bool LockFile(int fd, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// The process id the holder wrote into the lock file, or 0.
long HolderPid(int fd) {
    char buf[32] = {};
    const ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return 0;
    char* end = nullptr;
    const long pid = std::strtol(buf, &end, 10);
    return pid > 0 && end != buf ? pid : 0;
}

}  // namespace

std::unique_ptr<DataDirLock> DataDirLock::Acquire(const std::string& dir, std::string& error) {
    const std::string path = (std::filesystem::path(dir) / kLockFileName).string();
    auto unlocked = [&](int fd) { return std::unique_ptr<DataDirLock>(new DataDirLock(dir, fd)); };
    bool writable = true;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        // A lock file we may only read still shows a game that holds it for writing.
        writable = false;
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return unlocked(-1);  // nothing here can be written, by us or anyone we could clash with
    }
    if (fd < 0) {
        // A full disk, say: the game still starts, and the store says what it cannot save.
        LogWarning("Data folder '" + dir + "': cannot make the lock file (" + std::strerror(errno) +
                   "); another game started on this folder would not be stopped");
        return unlocked(-1);
    }
    if (!LockFile(fd, writable ? F_WRLCK : F_RDLCK)) {
        const int why = errno;
        if (why == EAGAIN || why == EACCES) {
            const long pid = HolderPid(fd);
            error = "the data folder '" + dir + "' is in use by another running game" +
                    (pid ? " (process " + std::to_string(pid) + ")" : std::string());
            close(fd);
            return nullptr;
        }
        // A file system without these locks.
        LogWarning("Data folder '" + dir + "': cannot lock it (" + std::strerror(why) +
                   "); another game started on this folder would not be stopped");
        return unlocked(fd);
    }
    if (writable) {
        // Names this process for the message of the next one that tries.
        const std::string pid = std::to_string(static_cast<long>(getpid())) + "\n";
        if (ftruncate(fd, 0) != 0 ||
            pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
            LogWarning("Data folder '" + dir + "': cannot write the lock file's process id");
    }
    return unlocked(fd);
}

DataDirLock::~DataDirLock() {
    if (fd_ >= 0) close(fd_);
}

bool HoldDataDirForProcess(const std::string& dir, std::string& error) {
    static std::unique_ptr<DataDirLock> held;
    std::error_code ec;
    const auto canonical = [&](const std::string& d) { return std::filesystem::weakly_canonical(d, ec); };
    if (held && canonical(held->dir()) == canonical(dir)) return true;
    std::unique_ptr<DataDirLock> lock = DataDirLock::Acquire(dir, error);
    if (!lock) return false;
    held = std::move(lock);
    return true;
}

}  // namespace platform
