/*
 * Applies a scene's ignored layer pairs to the physics world's collision matrix when the component
 * is created.
 */
#include "platform/physics/physics_settings.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics_world.h"

namespace platform {

void PhysicsSettings::OnCreate() {
    PhysicsWorld& world = Engine::Get().System<PhysicsWorld>();
    for (Vec2 p : ignoredLayerPairs) {
        // Layers arrive as floats, so they are rounded: 2.9999 gives layer 3, where a plain cast
        // would give 2.
        const int a = static_cast<int>(std::lround(p.x)), b = static_cast<int>(std::lround(p.y));
        if (a < 0 || a > 31 || b < 0 || b > 31) {
            LogWarning("PhysicsSettings: layer pair (" + std::to_string(a) + ", " + std::to_string(b) +
                       ") is outside 0..31; ignored");
            continue;
        }
        world.IgnoreLayerCollision(a, b, true);
    }
}

}  // namespace platform
