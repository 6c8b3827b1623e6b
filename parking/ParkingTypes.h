// The parking scene's types, registered under the names content writes.
#pragma once

namespace platform {
class Registry;
}

namespace VelmorGameSet {

void RegisterParkingTypes(platform::Registry& reg);

}  // namespace VelmorGameSet
