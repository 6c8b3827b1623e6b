#pragma once

namespace platform {
class Registry;
}

namespace VelmorPkg {
// Registers the advert behaviours with their content names, fields and operations.
void RegisterAdsTypes(platform::Registry& reg);
}  // namespace VelmorPkg
