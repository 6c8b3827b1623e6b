// RenderSystem: draws the loaded scenes each frame through the attached Renderer. In the
// engine's render phase it walks every loaded scene (active nodes, enabled components) into the
// renderer's frame: cameras (with their motion blur), mesh renderers, the light, the active
// scene's settings, particles. Present() then lets the overlay (the UI) add its 2D layer and
// shows the frame; the window app calls it after each Engine::Frame, so immediate-mode labels
// drawn in OnImmediateGui make it in. Without a renderer (headless) it does nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/core/engine.h"
#include "platform/render/renderer.h"

namespace platform {

class MeshRenderer;

class RenderSystem : public EngineSystem {
public:
    static constexpr int kOrder = 1000;  // after the UI has built its draw list

    static RenderSystem* Current();
    static RenderSystem* Ensure();
    ~RenderSystem() override;

    int order() const override { return kOrder; }
    // Draws through `renderer` from now on (null: stop). Screenshots go through it too. Detach
    // before destroying an attached renderer.
    void Attach(Renderer* renderer);
    Renderer* renderer() const { return renderer_; }

    // Called before each frame is drawn, to add the 2D layer and world texts.
    using OverlayFn = std::function<void(Frame&)>;
    void SetOverlay(OverlayFn fn) { overlay_ = std::move(fn); }

    // The quality level the game chose (the window app passes it on); what it changes in the
    // drawing is the renderer's business.
    void SetQualityLevel(int level) { quality_ = level; }
    int qualityLevel() const { return quality_; }

    void OnRender() override;
    // Collects the scenes if the render phase did not, runs the overlay, draws and shows.
    void Present(bool show = true);
    void OnTrimCaches() override;

    // The uploaded mesh for a renderer; renderers with the same shape share one upload.
    MeshHandle MeshFor(MeshRenderer& renderer);
    size_t cachedMeshCount() const { return meshes_.size(); }

private:
    void Collect();
    struct CachedMesh {
        MeshHandle handle;
        uint64_t lastUsed = 0;
    };
    Renderer* renderer_ = nullptr;
    OverlayFn overlay_;
    std::unordered_map<std::string, CachedMesh> meshes_;
    uint64_t frame_ = 0;
    bool collected_ = false;
    int quality_ = 2;
};

// Fills `frame` from every loaded scene of `engine`; `meshFor` turns a renderer into an uploaded
// mesh (none: the renderer is skipped).
void CollectScenes(const Engine& engine, Frame& frame,
                   const std::function<MeshHandle(MeshRenderer&)>& meshFor);

// Draws the loaded scenes once through `renderer` (tools and tests).
void RenderScenes(Engine& engine, Renderer& renderer, bool show = true);

}  // namespace platform
