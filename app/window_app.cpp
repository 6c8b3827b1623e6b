#include "app/window_app.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/overlay.h"
#include "app/runtime.h"
#include "platform/ads/ad_network.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/sdl_audio_device.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/input/sdl_input_bridge.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "state/ProductSettings.h"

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
    if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT &&
        e.button.which != SDL_TOUCH_MOUSEID) {
        x = static_cast<float>(e.button.x);
        y = static_cast<float>(e.button.y);
        press = true;
    } else if (e.type == SDL_FINGERDOWN) {
        x = e.tfinger.x * w;
        y = e.tfinger.y * h;
        press = true;
    } else if (e.type == SDL_KEYDOWN &&
               (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK)) {
        ads.Close();  // the back key: a rewarded video closed early grants nothing
        return true;
    }
    if (press) {
        PixelRect r = AdCloseButtonRect(w, h);
        if (show->closeButtonVisible && r.Contains(Vec2(x, y)))
            ads.Close();
        else
            ads.Click();
    }
    // Every pointer and key event is swallowed while the advert shows.
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return true;
        default:
            return false;
    }
}

// What the window was last set to, from the game's requests (or the user's resize).
struct Display {
    int width = 0, height = 0;
    bool fullScreen = false;
    int vSync = -1;
    int quality = -1;
};

// Window coordinates for a drawable size (they differ on high-density screens).
void WindowSizeFor(SDL_Window* win, int drawableW, int drawableH, int& w, int& h) {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(win, &ww, &wh);
    SDL_GL_GetDrawableSize(win, &dw, &dh);
    const double sx = ww > 0 && dw > 0 ? static_cast<double>(dw) / ww : 1.0;
    const double sy = wh > 0 && dh > 0 ? static_cast<double>(dh) / wh : 1.0;
    w = std::max(1, static_cast<int>(std::lround(drawableW / sx)));
    h = std::max(1, static_cast<int>(std::lround(drawableH / sy)));
}

// Full screen takes the display mode closest to the size; where there is none, the desktop.
void ApplyResolution(SDL_Window* win, int width, int height, bool fullScreen) {
    int w = 0, h = 0;
    WindowSizeFor(win, width, height, w, h);
    if (!fullScreen) {
        if (SDL_GetWindowFlags(win) & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(win, 0);
        SDL_SetWindowSize(win, w, h);
        Log("Window: " + std::to_string(width) + " x " + std::to_string(height));
        return;
    }
    SDL_DisplayMode mode{};
    mode.w = w;
    mode.h = h;
    SDL_SetWindowSize(win, w, h);
    if (SDL_SetWindowDisplayMode(win, &mode) != 0 ||
        SDL_SetWindowFullscreen(win, SDL_WINDOW_FULLSCREEN) != 0) {
        LogWarning("Window: no " + std::to_string(width) + " x " + std::to_string(height) +
                   " full-screen mode (" + SDL_GetError() + "); full screen on the desktop instead");
        SDL_SetWindowFullscreen(win, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    Log("Window: " + std::to_string(width) + " x " + std::to_string(height) + ", full screen");
}

// Hands the game's requests made since the last frame to the window and the renderer.
void ApplyDisplay(Renderer& renderer, RenderSystem& rs, Display& d) {
    SDL_Window* win = static_cast<SDL_Window*>(renderer.context().nativeWindow());
    const int w = Application::screenWidth(), h = Application::screenHeight();
    const bool fs = Application::fullScreen();
    if (win && (w != d.width || h != d.height || fs != d.fullScreen)) {
        ApplyResolution(win, w, h, fs);
        d.width = w;
        d.height = h;
        d.fullScreen = fs;
    }
    if (const int v = Application::vSyncCount(); v != d.vSync) {
        // Intervals above 1 are not offered everywhere; vertical sync then stays on.
        if (!renderer.context().SetSwapInterval(v) && v > 1) renderer.context().SetSwapInterval(1);
        d.vSync = v;
    }
    if (const int q = Application::qualityLevel(); q != d.quality) {
        rs.SetQualityLevel(q);
        d.quality = q;
    }
}

}  // namespace

double FrameLimiter::Wait(double now, int targetFrameRate, int vSyncCount) {
    if (vSyncCount > 0 || targetFrameRate <= 0) {
        due_ = -1;  // the swap (or nothing) paces the frames
        return 0;
    }
    const double period = 1.0 / targetFrameRate;
    due_ = due_ < 0 ? now + period : due_ + period;
    if (due_ <= now) {
        due_ = now;  // late: begin at once and count the schedule from here
        return 0;
    }
    return due_ - now;
}

std::string BrowserLink(const std::string& url) {
    return VelmorGameSet::MarketToWeb(url);
}

struct WindowLoop::State {
    std::unique_ptr<Renderer> renderer;
    RenderSystem* rs = nullptr;
    Display display;
    SdlInputBridge bridge;
    double shotAt = -1;
    std::string shotFile;
    int frames = 0;
    int status = 0;  // a screenshot that could not be written
    FrameLimiter limiter;
    Uint64 last = 0;
    double freq = 1;
};

WindowLoop::WindowLoop(Engine& engine) : engine_(engine) {}
WindowLoop::~WindowLoop() { Close(); }

bool WindowLoop::Open(const AppOptions& options) {
    RendererOptions ro;
    ro.window.title = "Velmor Off-Road";
    // The size the game asked for before the window opened (the start-up screen may have).
    ro.window.width = Application::screenWidth();
    ro.window.height = Application::screenHeight();
    std::unique_ptr<Renderer> renderer = Renderer::Create(ro);
    if (!renderer) {
        LogError("No window could be opened (no display or no OpenGL 3.3)");
        return false;
    }
    state_ = std::make_unique<State>();
    State& s = *state_;
    s.renderer = std::move(renderer);
    Renderer* r = s.renderer.get();
    if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0)
        LogWarning(std::string("SDL events: ") + SDL_GetError());

    LoadContentTextures(*r, options);

    s.rs = RenderSystem::Ensure();
    s.rs->Attach(r);
    s.rs->SetOverlay([r](Frame& f) {
        DrawUi(*r, f);
        DrawAdOverlay(f);
    });
    engine_.SetRendering(true);
    Display& display = s.display;
    display.width = ro.window.width;
    display.height = ro.window.height;
    // display.fullScreen is false (the window opens windowed): full screen is applied below.
    // The drawable can differ from the window size asked for (high-density screens, the window
    // manager): the game sees what the window really has.
    if (r->width() != display.width || r->height() != display.height) {
        display.width = r->width();
        display.height = r->height();
        Application::SetResolution(display.width, display.height, Application::fullScreen());
    }
    ApplyDisplay(*r, *s.rs, display);

    if (AudioSystem* audio = AudioSystem::Current()) audio->UseDevice(std::make_unique<SdlAudioDevice>());
    AdSettings ads = AdNetwork::Instance().settings();
    ads.autoClose = false;  // the player closes adverts in the window
    AdNetwork::Instance().SetSettings(ads);
    Application::SetOpenUrlHandler([](const std::string& url) {
        const std::string link = BrowserLink(url);
        if (SDL_OpenURL(link.c_str()) != 0) {
            LogWarning("OpenURL: the browser did not open " + link + ": " + SDL_GetError());
            return false;
        }
        return true;
    });

    s.bridge.OpenControllers();

    s.shotAt = options.screenshotAt;
    s.shotFile = options.screenshotFile;
    if (s.shotAt < 0 && !options.screenshot.empty()) {
        std::string error;
        if (!ParseScreenshot(options.screenshot, s.shotAt, s.shotFile, error)) {
            LogError(error);
            s.shotAt = -1;
        }
    }
    s.frames = options.frames;
    s.last = SDL_GetPerformanceCounter();
    s.freq = static_cast<double>(SDL_GetPerformanceFrequency());
    return true;
}

bool WindowLoop::Step(double* waitSeconds) {
    if (waitSeconds) *waitSeconds = 0;
    if (!state_) return false;
    State& s = *state_;
    Renderer& renderer = *s.renderer;
    Display& display = s.display;
    bool running = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) {
            Application::Quit(0);
            continue;
        }
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            // A resize by the user, or the size a request really gave; a size the game asked
            // for is left as it is.
            const int dw = renderer.context().drawableWidth(), dh = renderer.context().drawableHeight();
            if (dw > 0 && dh > 0 && (dw != display.width || dh != display.height)) {
                display.width = dw;
                display.height = dh;
                Application::SetResolution(dw, dh, display.fullScreen);
            }
        }
        if (HandleAdTouch(e, static_cast<float>(renderer.width()), static_cast<float>(renderer.height())))
            continue;
        s.bridge.HandleEvent(&e);
    }
    s.bridge.SyncTextInput();

    const Uint64 now = SDL_GetPerformanceCounter();
    // A stall (window dragged, debugger, a hidden page) counts as a tenth of a second at most.
    const float dt = static_cast<float>(std::min(0.1, static_cast<double>(now - s.last) / s.freq));
    s.last = now;
    engine_.Frame(fixedStep_ > 0 ? fixedStep_ : dt);
    ApplyDisplay(renderer, *s.rs, display);
    s.rs->Present();

    if (s.shotAt >= 0 && engine_.unscaledTime() >= s.shotAt) {
        if (renderer.SaveScreenshot(s.shotFile, 1)) {
            Log("Screenshot written to " + s.shotFile);
        } else {
            LogError("--screenshot: could not write " + s.shotFile);
            s.status = 1;
            running = false;
        }
        s.shotAt = -1;
    }
    if (s.frames > 0 && engine_.frameCount() >= static_cast<uint64_t>(s.frames)) running = false;
    if (Application::quitRequested()) running = false;

    const double wait = s.limiter.Wait(static_cast<double>(SDL_GetPerformanceCounter()) / s.freq,
                                       Application::targetFrameRate(), Application::vSyncCount());
    if (waitSeconds && running) *waitSeconds = wait;
    return running;
}

void WindowLoop::ResetClock() {
    if (state_) state_->last = SDL_GetPerformanceCounter();
}

int WindowLoop::Close() {
    if (!state_) return Application::exitCode();
    State& s = *state_;
    if (s.shotAt >= 0) {
        LogError("--screenshot: the run ended after " + std::to_string(engine_.unscaledTime()) +
                 " s, before the screenshot time");
        s.status = 1;
    }
    const int status = s.status;
    engine_.NotifyQuit();
    Application::SetOpenUrlHandler(nullptr);
    s.rs->Attach(nullptr);
    state_.reset();
    const int game = Application::exitCode();
    return game != 0 ? game : status;
}

int RunWindow(Engine& engine, const AppOptions& options) {
    WindowLoop loop(engine);
    if (!loop.Open(options)) return kNoWindow;
    double wait = 0;
    while (loop.Step(&wait)) {
        if (wait > 0) SDL_Delay(static_cast<Uint32>(wait * 1000.0));
    }
    return loop.Close();
}

}  // namespace velmor
