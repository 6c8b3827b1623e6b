#pragma once

namespace platform {
class Registry;
}

namespace VelmorGameSet {
// Registers the menu behaviours with their content names, fields and operations.
void RegisterFrontendTypes(platform::Registry& reg);
}  // namespace VelmorGameSet
