// Registers the rendering components with the type registry, under the names content uses.
#pragma once

namespace platform {

class Registry;

// "Camera", "MeshRenderer", "Light", "RenderSettings", "MotionBlur" and "ParticleEmitter"
// (operations Play, Stop, Clear, Emit).
void RegisterRenderTypes(Registry& registry);

}  // namespace platform
