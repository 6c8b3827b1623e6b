// Renderer: the forward renderer on OpenGL 3.3 core. It owns the window's GL context, the
// uploaded meshes and textures, and draws one Frame at a time: every camera in depth order
// (viewport, clear, opaque meshes, world text, transparent meshes, particles, motion blur),
// then the 2D layer over everything. Screenshots re-draw the last frame at a multiple of the
// screen size.
//
// Usage per frame:  Frame& f = r.BeginFrame(); fill f.cameras, f.world, f.ui; r.EndFrame();
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/render/canvas2d.h"
#include "platform/render/font_atlas.h"
#include "platform/render/image.h"
#include "platform/render/mesh_data.h"
#include "platform/render/render_data.h"
#include "platform/render/sdl_gl_context.h"

namespace platform {

struct RendererOptions {
    WindowOptions window;
    std::string fontPath = FontAtlas::DefaultFontPath();
};

struct TextureOptions {
    bool repeat = true;  // wrap uvs outside 0..1 (scrolling materials need it)
    bool linear = true;  // smooth filtering; false for crisp pixel art
    bool mipmaps = true;
};

// What one frame shows. Kept until the next BeginFrame so a screenshot can re-draw it.
struct Frame {
    std::vector<CameraView> cameras;
    RenderWorld world;
    Canvas2D ui;
    // Share of the target's resolution the cameras draw at (0.25..1); the picture is then
    // stretched over the target and the 2D layer drawn on top at full resolution.
    float sceneScale = 1.0f;
};

struct RenderStats {
    int sceneWidth = 0;  // pixels the cameras drew at
    int sceneHeight = 0;
    int cameras = 0;
    int drawCalls = 0;
    size_t triangles = 0;
    size_t particles = 0;
};

class Renderer {
public:
    // Opens the window (or hidden window) and sets up GL; null and a log line when it cannot.
    static std::unique_ptr<Renderer> Create(const RendererOptions& options = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    SdlGlContext& context();

    // --- resources ---
    // An empty or malformed mesh gives no handle and a log line.
    MeshHandle UploadMesh(const MeshData& mesh);
    void ReleaseMesh(MeshHandle mesh);
    size_t meshCount() const;
    TextureHandle CreateTexture(const Image& image, const TextureOptions& options = {});
    TextureHandle LoadTexture(const std::string& path, const TextureOptions& options = {});
    void ReleaseTexture(TextureHandle texture);
    // Names a texture so materials and sprites can refer to it by name (a later name wins).
    void NameTexture(const std::string& name, TextureHandle texture);
    TextureHandle FindTexture(const std::string& name) const;
    // GPU memory of the textures made so far (the font's included, mip levels counted).
    size_t textureBytes() const;
    const FontAtlas* font() const;

    // --- frames ---
    // Clears last frame's lists and sizes the 2D layer to the screen.
    Frame& BeginFrame();
    Frame& frame();
    // Draws the frame into the screen buffer and, when `present`, shows it in the window.
    void EndFrame(bool present = true);
    const RenderStats& stats() const;
    int width() const;  // screen size in pixels
    int height() const;

    // --- pixels ---
    // What the last frame drew, rows top to bottom (empty before the first frame).
    Image ReadPixels();
    // The last frame drawn again at `multiplier` times the screen size (1..8). Motion blur has
    // no history at a new size, so it shows only at multiplier 1.
    Image Capture(int multiplier = 1);
    bool SaveScreenshot(const std::string& path, int multiplier = 1);

private:
    Renderer();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
