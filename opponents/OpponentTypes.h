#pragma once

namespace platform {
class Registry;
}

namespace VelmorGameSet {
// Registers the opponents' behaviours (and the race stopwatch) with their content names, fields and
// operations, and connects the AI controller's events to the vehicle package's list of AI cars.
void RegisterOpponentTypes(platform::Registry& reg);
}  // namespace VelmorGameSet
