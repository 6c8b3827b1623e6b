// Where the game keeps what it writes: the settings store and the logs.
#pragma once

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

}  // namespace platform
