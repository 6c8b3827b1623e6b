// Plain data the renderer draws: handles to uploaded meshes and textures, materials, cameras,
// the light, fog, particles and text placed in the world. No GL or SDL types: game code and
// the scene walk fill these in and hand them to the Renderer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/application.h"  // FogSettings: the engine's fog switch and look
#include "platform/math/math.h"

namespace platform {

// Handles name resources the renderer uploaded; 0 is "none". They stay valid until released
// or until the renderer goes.
struct MeshHandle {
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const MeshHandle&) const = default;
};
struct TextureHandle {
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const TextureHandle&) const = default;
};

// A rectangle in screen pixels, origin top left, y down.
struct PixelRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
};

// A part of the screen as fractions 0..1, origin bottom left (as camera viewports are given).
struct ViewportRect {
    float x = 0, y = 0, width = 1, height = 1;
};

// Surface look, shared by every renderer that names it: change it once, it changes everywhere.
struct Material {
    std::string name;
    Color color{1, 1, 1, 1};
    TextureHandle texture;    // none: the texture named below, else plain colour
    std::string textureName;  // a texture the renderer knows by name (Renderer::NameTexture)
    Vec2 textureScale{1, 1};
    Vec2 textureOffset{0, 0};  // scrolls the texture (uv * scale + offset)
    bool unlit = false;        // ignores the light (markers, emissive signs)
    bool transparent = false;  // alpha blended, drawn after opaque geometry, far to near
    bool doubleSided = false;
};
using MaterialPtr = std::shared_ptr<Material>;

enum class CameraClear { SkyColor, DepthOnly, Nothing };

// One camera's view for a frame: where it is, how it projects, which part of the screen it
// fills and in which order it draws (lower depth first, so higher depth draws on top).
struct CameraView {
    uint32_t id = 0;  // stable across frames; keys per-camera state such as motion blur
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view height in metres
    ViewportRect viewport;
    float depth = 0.0f;
    CameraClear clear = CameraClear::SkyColor;
    Color background{0.45f, 0.65f, 0.9f, 1.0f};
    uint32_t cullingMask = 0xFFFFFFFFu;  // bit per node layer
    bool motionBlur = false;
    float motionBlurAmount = 0.6f;  // share of the previous frames kept, 0..0.95
};

struct DrawItem {
    MeshHandle mesh;
    MaterialPtr material;  // null draws in magenta so the gap is seen
    Mat4 model{1.0f};
    int layer = 0;
};

struct DirectionalLight {
    Vec3 direction{0.3f, -1.0f, 0.5f};  // the way the light travels
    Color color{1, 1, 1, 1};
    float intensity = 1.0f;
};

struct Particle {
    Vec3 position{0, 0, 0};
    float size = 1.0f;  // metres across
    Color color{1, 1, 1, 1};
    float rotation = 0.0f;  // degrees about the view axis
};

// Camera-facing quads drawn after the opaque geometry.
struct ParticleBatch {
    std::vector<Particle> particles;
    TextureHandle texture;  // none: the texture named below, else a soft round dot
    std::string textureName;
    bool additive = false;
    int layer = 0;
};

enum class TextAlign {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

struct TextStyle {
    float size = 24.0f;  // pixel height of a line's glyphs (ascent to descent)
    Color color{1, 1, 1, 1};
    TextAlign align = TextAlign::UpperLeft;
    bool wrap = false;  // break lines at spaces to fit the box width
    float lineSpacing = 1.0f;
};

// Text standing in the world: laid out in the XY plane of `model`, one unit of style.size is
// one metre before the model's scale, facing -Z of the model (readable from in front).
struct WorldText {
    std::string text;
    Mat4 model{1.0f};
    TextStyle style;
    int layer = 0;
};

// What the cameras see this frame.
struct RenderWorld {
    std::vector<DrawItem> items;
    std::vector<ParticleBatch> particles;
    std::vector<WorldText> texts;
    DirectionalLight light;
    bool lightEnabled = true;
    Color ambient{0.35f, 0.35f, 0.4f, 1.0f};
    FogSettings fog;           // linear between start and end
    bool skyGradient = false;  // a sky with a horizon and the sun behind sky-clearing cameras

    void Clear() {
        items.clear();
        particles.clear();
        texts.clear();
    }
};

}  // namespace platform
