#include "app/window_app.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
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

int RunWindow(Engine& engine, const AppOptions& options) {
    RendererOptions ro;
    ro.window.title = "Velmor Off-Road";
    std::unique_ptr<Renderer> renderer = Renderer::Create(ro);
    if (!renderer) {
        LogError("No window could be opened (no display or no OpenGL 3.3)");
        return kNoWindow;
    }
    if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0)
        LogWarning(std::string("SDL events: ") + SDL_GetError());

    RenderSystem* rs = RenderSystem::Ensure();
    rs->Attach(renderer.get());
    rs->SetOverlay([&renderer](Frame& f) {
        DrawUi(*renderer, f);
        DrawAdOverlay(f);
    });
    engine.SetRendering(true);
    Application::SetResolution(renderer->width(), renderer->height(), false);
    if (AudioSystem* audio = AudioSystem::Current()) audio->UseDevice(std::make_unique<SdlAudioDevice>());
    AdSettings ads = AdNetwork::Instance().settings();
    ads.autoClose = false;  // the player closes adverts in the window
    AdNetwork::Instance().SetSettings(ads);

    SdlInputBridge bridge;
    bridge.OpenControllers();

    double shotAt = -1;
    std::string shotFile;
    if (!options.screenshot.empty() && !ParseScreenshot(options.screenshot, shotAt, shotFile)) {
        LogError("--screenshot wants T:FILE, e.g. 3:race.png");
        shotAt = -1;
    }

    Uint64 last = SDL_GetPerformanceCounter();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    bool running = true;
    while (running) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) {
                Application::Quit(0);
                continue;
            }
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                Application::SetResolution(renderer->context().drawableWidth(), renderer->context().drawableHeight(),
                                           Application::fullScreen());
            }
            if (HandleAdTouch(e, static_cast<float>(renderer->width()), static_cast<float>(renderer->height()))) continue;
            bridge.HandleEvent(&e);
        }
        bridge.SyncTextInput();

        const Uint64 now = SDL_GetPerformanceCounter();
        // A stall (window dragged, debugger) counts as a tenth of a second at most.
        const float dt = static_cast<float>(std::min(0.1, static_cast<double>(now - last) / freq));
        last = now;
        engine.Frame(dt);
        rs->Present();

        if (shotAt >= 0 && engine.unscaledTime() >= shotAt) {
            if (renderer->SaveScreenshot(shotFile, 1)) Log("Screenshot written to " + shotFile);
            shotAt = -1;
        }
        if (options.frames > 0 && engine.frameCount() >= static_cast<uint64_t>(options.frames)) running = false;
        if (Application::quitRequested()) running = false;
    }
    engine.NotifyQuit();
    rs->Attach(nullptr);
    renderer.reset();
    return Application::exitCode();
}

}  // namespace velmor
