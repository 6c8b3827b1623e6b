#pragma once

namespace platform {
class Registry;
}

namespace VelmorGameSet {
// Registers the start-up behaviours with their content names, fields and operations.
void RegisterStartupTypes(platform::Registry& reg);
}  // namespace VelmorGameSet
