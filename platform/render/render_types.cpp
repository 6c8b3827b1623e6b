/*
 * Tells the type registry which rendering components exist and which of their members content can
 * reach. Each type is registered in one chained expression that ties text names to member
 * pointers, for plain fields and for callable operations. Mesh renderers also supply a cost
 * function, which measures the described mesh and points at the field to blame when it is too big.
 * The texts are the link to content, so they must keep matching it when a C++ member is renamed.
 */
#include "platform/render/render_types.h"

#include "platform/core/registry.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/motion_blur.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/render_settings.h"

namespace platform {

void RegisterRenderTypes(Registry& registry) {
    registry.Type<Camera>("Camera")
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("rect", &Camera::rect)
        .Field("depth", &Camera::depth)
        .Field("clearFlags", &Camera::clearFlags)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("cullingMask", &Camera::cullingMask)
        .Op("SetFieldOfView", &Camera::SetFieldOfView);
    // The fields of all mesh shapes sit side by side in this one type; primitive is the one the
    // cost function below looks at to tell shapes apart.
    registry.Type<MeshRenderer>("MeshRenderer")
        .Field("primitive", &MeshRenderer::primitive)
        .Field("mesh", &MeshRenderer::mesh)
        .Field("material", &MeshRenderer::material)
        .Field("color", &MeshRenderer::color)
        .Field("size", &MeshRenderer::size)
        .Field("subdivisions", &MeshRenderer::subdivisions)
        .Field("radius", &MeshRenderer::radius)
        .Field("height", &MeshRenderer::height)
        .Field("segments", &MeshRenderer::segments)
        .Field("columns", &MeshRenderer::columns)
        .Field("rows", &MeshRenderer::rows)
        .Field("cellSize", &MeshRenderer::cellSize)
        .Field("heights", &MeshRenderer::heights)
        .Field("tileSize", &MeshRenderer::tileSize)
        .Field("points", &MeshRenderer::points)
        .Field("width", &MeshRenderer::width)
        .Field("closed", &MeshRenderer::closed)
        .Field("wallHeight", &MeshRenderer::wallHeight)
        .Field("wallThickness", &MeshRenderer::wallThickness)
        .Field("uvLength", &MeshRenderer::uvLength)
        .Field("samplesPerSegment", &MeshRenderer::samplesPerSegment)
        .Field("publishAs", &MeshRenderer::publishAs)
        .Op("MarkMeshChanged", &MeshRenderer::MarkMeshChanged)
        .Cost([](const MeshRenderer& r) {
            // Starts without a problem, and stays so for a mesh within the limits; only the vertex
            // count is then filled in.
            ContentCost cost;
            std::string shape, why;
            // The size comes from the renderer's description, and the same call writes the shape's
            // name into shape for use in the message.
            const MeshSize size = r.DescribedSize(&shape);
            // On failure the limit check leaves its reason in why, which the message joins to the
            // shape as "shape: reason".
            if (!WithinMeshLimits(size, why)) {
                cost.problem = shape + ": " + why;
                const std::string p = r.primitive;
                // Names the field that drives the vertex count of the shape. A primitive of "road"
                // over the limits yields "samplesPerSegment"; a shape outside these three yields
                // an empty field name. The two spellings are compared exactly, so "ROAD" would
                // also yield the empty one. The texts repeat field names registered above and have
                // to change together with them.
                cost.field = p == "Cylinder" || p == "cylinder" ? "segments"
                             : p == "Plane" || p == "plane"     ? "subdivisions"
                             : p == "Road" || p == "road"       ? "samplesPerSegment"
                                                                : "";
            }
            // Set for meshes over the limits too, so the cost is known even when there is a
            // problem.
            cost.vertices = size.vertices;
            return cost;
        });
    registry.Type<Light>("Light").Field("color", &Light::color).Field("intensity", &Light::intensity);
    registry.Type<RenderSettings>("RenderSettings")
        .Field("skyColor", &RenderSettings::skyColor)
        .Field("ambientColor", &RenderSettings::ambientColor)
        .Field("fog", &RenderSettings::fog)
        .Field("fogColor", &RenderSettings::fogColor)
        .Field("fogStart", &RenderSettings::fogStart)
        .Field("fogEnd", &RenderSettings::fogEnd)
        .Field("skyGradient", &RenderSettings::skyGradient);
    registry.Type<MotionBlur>("MotionBlur").Field("amount", &MotionBlur::amount);
    registry.Type<ParticleEmitter>("ParticleEmitter")
        .Field("playOnEnable", &ParticleEmitter::playOnEnable)
        .Field("loop", &ParticleEmitter::loop)
        .Field("duration", &ParticleEmitter::duration)
        .Field("rate", &ParticleEmitter::rate)
        .Field("burst", &ParticleEmitter::burst)
        .Field("lifetime", &ParticleEmitter::lifetime)
        .Field("speed", &ParticleEmitter::speed)
        .Field("spread", &ParticleEmitter::spread)
        .Field("gravity", &ParticleEmitter::gravity)
        .Field("startSize", &ParticleEmitter::startSize)
        .Field("endSize", &ParticleEmitter::endSize)
        .Field("startColor", &ParticleEmitter::startColor)
        .Field("endColor", &ParticleEmitter::endColor)
        .Field("additive", &ParticleEmitter::additive)
        .Field("worldSpace", &ParticleEmitter::worldSpace)
        .Field("maxParticles", &ParticleEmitter::maxParticles)
        .Field("texture", &ParticleEmitter::texture)
        .Field("seed", &ParticleEmitter::seed)
        .Op("Play", &ParticleEmitter::Play)
        .Op("Stop", &ParticleEmitter::Stop)
        .Op("Clear", &ParticleEmitter::Clear)
        .Op("Emit", &ParticleEmitter::Emit);
}

}  // namespace platform
