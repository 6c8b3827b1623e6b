/*
 * Gathers the loaded scenes into the attached renderer's frame and has it drawn. A walk over the
 * node trees sorts components into lists, which then become camera views, draw items and particle
 * batches. The render phase collects, and Present collects itself only if that has not happened,
 * then runs the overlay and ends the frame. Uploaded meshes are shared by key and stamped with a
 * frame counter, which decides what a cache trim may release.
 */
#include "platform/render/render_system.h"

#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/motion_blur.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/render_quality.h"
#include "platform/render/render_settings.h"

namespace platform {

namespace {

// Result of one pass over all scenes. The pointers are borrowed from the nodes, so it lives only
// as long as one collection.
struct Walk {
    std::vector<Camera*> cameras;
    std::vector<MeshRenderer*> renderers;
    std::vector<ParticleEmitter*> emitters;
    Light* light = nullptr;
    RenderSettings* settingsActive = nullptr;
    RenderSettings* settingsAny = nullptr;
    const Scene* activeScene = nullptr;

    void Visit(Node* n) {
        // Returning here skips the whole subtree, so children of an inactive node are not visited.
        if (!n || n->destroyed() || !n->activeSelf()) return;
        for (const auto& c : n->components()) {
            if (c->destroyed() || !c->isActiveAndEnabled()) continue;
            Component* p = c.get();
            if (auto* cam = dynamic_cast<Camera*>(p)) {
                cameras.push_back(cam);
            } else if (auto* r = dynamic_cast<MeshRenderer*>(p)) {
                renderers.push_back(r);
            } else if (auto* e = dynamic_cast<ParticleEmitter*>(p)) {
                emitters.push_back(e);
            } else if (auto* l = dynamic_cast<Light*>(p)) {
                // The first light met in walking order lights everything; later ones are ignored.
                if (!light) light = l;
            } else if (auto* s = dynamic_cast<RenderSettings*>(p)) {
                // Unlike the light, the last settings met win, and those in the active scene go
                // before the rest.
                settingsAny = s;
                if (n->scene() == activeScene) settingsActive = s;
            }
        }
        for (const auto& child : n->children()) Visit(child.get());
    }
};

}  // namespace

void CollectScenes(const Engine& engine, Frame& frame,
                   const std::function<MeshHandle(MeshRenderer&)>& meshFor) {
    Walk w;
    w.activeScene = engine.activeScene();
    for (Scene* s : engine.loadedScenes())
        for (const auto& root : s->roots()) w.Visit(root.get());

    RenderSettings* settings = w.settingsActive ? w.settingsActive : w.settingsAny;
    // With no settings in any scene, the look comes from the member initialisers of
    // RenderSettings.
    const RenderSettings defaults;
    const RenderSettings& look = settings ? *settings : defaults;

    for (Camera* cam : w.cameras) {
        CameraView v = cam->View(look.skyColor);
        if (auto* blur = cam->node()->GetComponent<MotionBlur>(); blur && blur->isActiveAndEnabled()) {
            v.motionBlur = true;
            v.motionBlurAmount = blur->amount;
        }
        frame.cameras.push_back(v);
    }

    RenderWorld& world = frame.world;
    world.lightEnabled = w.light != nullptr;
    if (w.light) {
        world.light.direction = w.light->node()->forward();
        world.light.color = w.light->color;
        world.light.intensity = w.light->intensity;
    }
    world.ambient = look.ambientColor;
    world.skyGradient = look.skyGradient;
    // Taken from the application and not from the chosen settings, so a fog change made by code at
    // run time shows.
    world.fog = Application::fog();

    for (MeshRenderer* r : w.renderers) {
        MeshHandle h = meshFor(*r);
        // No uploaded mesh, for instance an empty key or a failed upload, means no draw item.
        if (!h) continue;
        world.items.push_back(
            DrawItem{h, r->sharedMaterial(), r->node()->localToWorld(), r->node()->layer()});
    }
    for (ParticleEmitter* e : w.emitters) {
        if (e->particleCount() == 0) continue;
        ParticleBatch b;
        e->Fill(b);
        world.particles.push_back(std::move(b));
    }
    // Runs last because it is handed the filled frame.
    ApplyQuality(CurrentQuality(), frame, look.skyColor);
}

RenderSystem* RenderSystem::Current() {
    Engine* e = Engine::current();
    return e ? e->FindSystem<RenderSystem>() : nullptr;
}

RenderSystem* RenderSystem::Ensure() {
    Engine* e = Engine::current();
    return e ? &e->System<RenderSystem>() : nullptr;
}

RenderSystem::~RenderSystem() {
    // The renderer may already be gone; its uploads go with it. Only the handler must not dangle.
    if (renderer_) Application::SetScreenshotHandler(nullptr);
}

void RenderSystem::Attach(Renderer* renderer) {
    // Attaching the same renderer again keeps its meshes; only a change of renderer empties the
    // cache.
    if (renderer_ && renderer_ != renderer) {
        // Uploads belong to the renderer they were made on.
        for (auto& [key, m] : meshes_) renderer_->ReleaseMesh(m.handle);
        meshes_.clear();
    }
    renderer_ = renderer;
    // Whatever was collected went into the previous renderer's frame, so the next Present must
    // collect again.
    collected_ = false;
    if (renderer_) {
        Application::SetScreenshotHandler([this](const std::string& path, int multiplier) {
            return renderer_ && renderer_->SaveScreenshot(path, multiplier);
        });
    } else {
        Application::SetScreenshotHandler(nullptr);
    }
}

MeshHandle RenderSystem::MeshFor(MeshRenderer& r) {
    if (!renderer_) return {};
    const std::string& key = r.meshKey();
    if (key.empty()) return {};
    auto it = meshes_.find(key);
    if (it == meshes_.end()) {
        auto data = r.meshData();
        MeshHandle h = data ? renderer_->UploadMesh(*data) : MeshHandle{};
        // A failure is not cached, so the upload is tried again at the next request.
        if (!h) return {};
        it = meshes_.emplace(key, CachedMesh{h, frame_}).first;
    }
    it->second.lastUsed = frame_;
    return it->second.handle;
}

void RenderSystem::Collect() {
    // Counted before the walk, so that the meshes it uses carry the new number. Callers check
    // renderer_ first.
    ++frame_;
    Frame& f = renderer_->BeginFrame();
    if (Engine* e = Engine::current()) CollectScenes(*e, f, [this](MeshRenderer& r) { return MeshFor(r); });
    collected_ = true;
}

void RenderSystem::OnRender() {
    if (renderer_) Collect();
}

void RenderSystem::Present(bool show) {
    if (!renderer_) return;
    if (!collected_) Collect();
    // Must follow the collection, since BeginFrame resets the 2D layer that the overlay draws
    // into.
    if (overlay_) overlay_(renderer_->frame());
    renderer_->EndFrame(show);
    collected_ = false;
}

void RenderSystem::ReleaseMesh(const std::string& key) {
    auto it = meshes_.find(key);
    if (it == meshes_.end()) return;
    if (renderer_) renderer_->ReleaseMesh(it->second.handle);
    meshes_.erase(it);
}

void RenderSystem::OnTrimCaches() {
    if (!renderer_) return;
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        // Used in the latest collection means kept: with frame_ at 7, a mesh stamped 7 stays and
        // one stamped 6 goes.
        if (it->second.lastUsed < frame_) {
            renderer_->ReleaseMesh(it->second.handle);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

void RenderScenes(Engine& engine, Renderer& renderer, bool show) {
    RenderSystem& sys = engine.System<RenderSystem>();
    // The renderer stays attached after the call returns.
    if (sys.renderer() != &renderer) sys.Attach(&renderer);
    sys.Present(show);
}

}  // namespace platform
