// What both navigation backends (Detour here, the browser's module in web/) share: the check of
// build settings, the checksum of saved meshes and the key a saved mesh is filed under.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/nav/nav_mesh.h"

namespace platform::nav_detail {

// FNV-1a over bytes, continuing from `h`.
uint64_t Fnv(const void* data, size_t size, uint64_t h = 1469598103934665603ull);

// Empty when the settings can build a mesh, else why not.
std::string ValidateSettings(const NavBuildSettings& s);

// Where each backend's key starts: its saved form's tag, so the two forms never share a key.
// Defined by the backend.
uint64_t SaveKeySeed();

}  // namespace platform::nav_detail
