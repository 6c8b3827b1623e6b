// Where the game keeps what it writes: the settings store and the logs.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

// File name of the settings store inside the data folder.
inline constexpr std::string_view kSettingsFileName = "settings.db";

// $XDG_DATA_HOME/velmor-offroad, or ~/.local/share/velmor-offroad when that is unset or
// not absolute. Creates the folder; a failure is logged and the path is still returned.
std::string DefaultDataDir();

// Creates the folder and its parents when missing. False (with an error line) on failure.
bool EnsureDataDir(const std::string& dir);

// The settings store's path inside a data folder.
std::string SettingsPath(const std::string& dataDir);

// File in the data folder that the game using it keeps locked.
inline constexpr std::string_view kLockFileName = "velmor-offroad.lock";

// A hold on a data folder: while it lives no other process can hold the same folder, so two games
// never overwrite each other's saved values. It is an advisory lock on a file in the folder, which
// the system drops when the process ends, however it ends.
class DataDirLock {
public:
    // Holds `dir`. Null only when another process holds it, with `error` naming the folder (and
    // that process when known). Where no lock can be had (a read-only or full folder, a file system
    // without locks) it is held without one; a warning says so unless the folder is read-only,
    // where nobody can write anything to clash over.
    static std::unique_ptr<DataDirLock> Acquire(const std::string& dir, std::string& error);
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    const std::string& dir() const { return dir_; }

private:
    DataDirLock(std::string dir, int fd) : dir_(std::move(dir)), fd_(fd) {}
    std::string dir_;
    int fd_ = -1;
};

// Holds `dir` for the rest of the process; holding another folder first lets the earlier one go.
// False with the message of DataDirLock::Acquire when another process holds it.
bool HoldDataDirForProcess(const std::string& dir, std::string& error);

}  // namespace platform
