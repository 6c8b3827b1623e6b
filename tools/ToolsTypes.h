// Registers the tools' behaviours: frame-time overlays, screenshots, breakable glass, helpers.
#pragma once

namespace platform {
class Registry;
}

namespace VelmorGameSet {

void RegisterToolsTypes(platform::Registry& reg);

}  // namespace VelmorGameSet
