// Registers the navigation component types with the type registry.
#pragma once

#include "platform/core/registry.h"

namespace platform {

void RegisterNavTypes(Registry& registry);

}  // namespace platform
