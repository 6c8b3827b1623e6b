#pragma once

namespace platform {
class Registry;
}

namespace VelmorPkg {
// Registers the audio behaviours with their content names, fields and operations.
void RegisterAudioBehaviourTypes(platform::Registry& reg);
}  // namespace VelmorPkg
