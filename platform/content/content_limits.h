// Limits the content loader enforces, so a broken or hostile file gives a message instead of
// exhausting the stack or memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/mesh_data.h"

namespace platform::content {

constexpr std::size_t kMaxFileBytes = 8u << 20;  // one scene or template file
constexpr int kMaxJsonDepth = 256;               // nested arrays and objects
constexpr int kMaxNodeDepth = 64;                // node levels, templates included
constexpr std::size_t kMaxNodes = 100000;        // nodes built by one load, templates included
constexpr std::size_t kMaxArrayItems = 100000;   // elements of one JSON array
constexpr std::size_t kMaxObjectKeys = 1024;     // keys of one JSON object
constexpr std::size_t kMaxStringBytes = 65536;   // one string or key
constexpr std::size_t kMaxNameLength = 128;      // scene names, and each folder of a template name
constexpr std::size_t kMaxTemplateNesting = 32;  // templates built from templates
// Physics bodies built by one load, templates included: bodies piled on one spot cost Bullet
// contact pairs by the square of their number (256 take about 130 MB, 512 about 490 MB).
constexpr uint64_t kMaxBodies = 256;
// Vertices of every mesh one load generates, templates included (one mesh: mesh_limits).
constexpr uint64_t kMaxVertices = mesh_limits::kMaxLoadVertices;

}  // namespace platform::content
