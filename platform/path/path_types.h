#pragma once

namespace platform {
class Registry;
// Registers FollowerPath and PathFollower with their content fields and operations.
void RegisterPathTypes(Registry& reg);
}  // namespace platform
