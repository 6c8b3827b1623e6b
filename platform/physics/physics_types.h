// Registers the physics components with the type registry (qualified "Physics.X" names and short
// aliases), with the fields content sets.
#pragma once

namespace platform {

class Registry;

void RegisterPhysicsTypes(Registry& registry);

}  // namespace platform
