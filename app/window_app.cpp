#include "app/window_app.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/overlay.h"
#include "platform/ads/ad_network.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/sdl_audio_device.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/input/sdl_input_bridge.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"

namespace velmor {

using namespace platform;

bool DisplayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

namespace {

// While an advert covers the screen it takes the touches: the close button closes it, anything
// else counts as a tap on the advert. The game underneath hears nothing.
bool HandleAdTouch(const SDL_Event& e, float w, float h) {
    AdNetwork& ads = AdNetwork::Instance();
    auto show = ads.CurrentShow();
    if (!show) return false;
    float x = 0, y = 0;
    bool press = false;
    if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
        x = static_cast<float>(e.button.x);
        y = static_cast<float>(e.button.y);
        press = true;
    } else if (e.type == SDL_FINGERDOWN) {
        x = e.tfinger.x * w;
        y = e.tfinger.y * h;
        press = true;
    } else if (e.type == SDL_KEYDOWN && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK)) {
        ads.Close();  // the back key: a rewarded video closed early grants nothing
        return true;
    }
    if (press) {
        PixelRect r = AdCloseButtonRect(w, h);
        if (show->closeButtonVisible && r.Contains(Vec2(x, y))) ads.Close();
        else ads.Click();
    }
    // Every pointer and key event is swallowed while the advert shows.
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: case SDL_MOUSEMOTION: case SDL_FINGERDOWN:
        case SDL_FINGERUP: case SDL_FINGERMOTION: case SDL_KEYDOWN: case SDL_KEYUP: return true;
        default: return false;
    }
}

bool ParseScreenshot(const std::string& spec, double& at, std::string& file) {
    size_t colon = spec.find(':');
    if (colon == std::string::npos) return false;
    char* end = nullptr;
    at = std::strtod(spec.c_str(), &end);
    file = spec.substr(colon + 1);
    return end == spec.c_str() + colon && at >= 0 && !file.empty();
}

}  // namespace

struct WindowLoop::State {
    Engine& engine;
    std::unique_ptr<Renderer> renderer;
    RenderSystem* rs = nullptr;
    SdlInputBridge bridge;
    double shotAt = -1;
    std::string shotFile;
    int frames = 0;
    Uint64 last = 0;
    double freq = 1;
    explicit State(Engine& e) : engine(e) {}
};

WindowLoop::WindowLoop(Engine& engine) : engine_(engine) {}
WindowLoop::~WindowLoop() { Close(); }

bool WindowLoop::Open(const AppOptions& options) {
    RendererOptions ro;
    ro.window.title = "Velmor Off-Road";
    std::unique_ptr<Renderer> renderer = Renderer::Create(ro);
    if (!renderer) {
        LogError("No window could be opened (no display or no OpenGL 3.3)");
        return false;
    }
    state_ = std::make_unique<State>(engine_);
    State& s = *state_;
    s.renderer = std::move(renderer);
    if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0)
        LogWarning(std::string("SDL events: ") + SDL_GetError());

    s.rs = RenderSystem::Ensure();
    s.rs->Attach(s.renderer.get());
    Renderer* r = s.renderer.get();
    s.rs->SetOverlay([r](Frame& f) {
        DrawUi(*r, f);
        DrawAdOverlay(f);
    });
    engine_.SetRendering(true);
    Application::SetResolution(r->width(), r->height(), false);
    if (AudioSystem* audio = AudioSystem::Current()) audio->UseDevice(std::make_unique<SdlAudioDevice>());
    AdSettings ads = AdNetwork::Instance().settings();
    ads.autoClose = false;  // the player closes adverts in the window
    AdNetwork::Instance().SetSettings(ads);

    s.bridge.OpenControllers();

    if (!options.screenshot.empty() && !ParseScreenshot(options.screenshot, s.shotAt, s.shotFile)) {
        LogError("--screenshot wants T:FILE, e.g. 3:race.png");
        s.shotAt = -1;
    }
    s.frames = options.frames;
    s.last = SDL_GetPerformanceCounter();
    s.freq = static_cast<double>(SDL_GetPerformanceFrequency());
    return true;
}

bool WindowLoop::Step() {
    if (!state_) return false;
    State& s = *state_;
    Renderer& renderer = *s.renderer;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) {
            Application::Quit(0);
            continue;
        }
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            Application::SetResolution(renderer.context().drawableWidth(), renderer.context().drawableHeight(),
                                       Application::fullScreen());
        }
        if (HandleAdTouch(e, static_cast<float>(renderer.width()), static_cast<float>(renderer.height()))) continue;
        s.bridge.HandleEvent(&e);
    }
    s.bridge.SyncTextInput();

    const Uint64 now = SDL_GetPerformanceCounter();
    // A stall (window dragged, debugger, a hidden page) counts as a tenth of a second at most.
    const float dt = static_cast<float>(std::min(0.1, static_cast<double>(now - s.last) / s.freq));
    s.last = now;
    engine_.Frame(dt);
    s.rs->Present();

    if (s.shotAt >= 0 && engine_.unscaledTime() >= s.shotAt) {
        if (renderer.SaveScreenshot(s.shotFile, 1)) Log("Screenshot written to " + s.shotFile);
        s.shotAt = -1;
    }
    if (s.frames > 0 && engine_.frameCount() >= static_cast<uint64_t>(s.frames)) return false;
    return !Application::quitRequested();
}

void WindowLoop::ResetClock() {
    if (state_) state_->last = SDL_GetPerformanceCounter();
}

void WindowLoop::Close() {
    if (!state_) return;
    engine_.NotifyQuit();
    state_->rs->Attach(nullptr);
    state_.reset();
}

int RunWindow(Engine& engine, const AppOptions& options) {
    WindowLoop loop(engine);
    if (!loop.Open(options)) return kNoWindow;
    while (loop.Step()) {
    }
    loop.Close();
    return Application::exitCode();
}

}  // namespace velmor
