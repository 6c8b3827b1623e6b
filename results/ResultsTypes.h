#pragma once

namespace platform {
class Registry;
}

namespace VelmorGameSet {
// Registers the results screens with their content names, fields and operations.
void RegisterResultsTypes(platform::Registry& reg);
}  // namespace VelmorGameSet
