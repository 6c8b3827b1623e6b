// The window and its OpenGL 3.3 core context, through SDL2. A backend piece: the app and the
// renderer use it; game code never includes it. No SDL types leak out of this header.
#pragma once

#include <memory>
#include <string>

namespace platform {

struct WindowOptions {
    std::string title = "Velmor Offroad";
    int width = 1280;
    int height = 800;
    bool hidden = false;  // a context without a visible window (tests, screenshots)
    bool fullscreen = false;
    bool resizable = true;
    int swapInterval = 1;  // 0 off, 1 vertical sync, -1 adaptive where supported
};

class SdlGlContext {
public:
    // Opens the window and context; null and a log line when there is no display or no GL 3.3.
    static std::unique_ptr<SdlGlContext> Create(const WindowOptions& options);
    ~SdlGlContext();
    SdlGlContext(const SdlGlContext&) = delete;
    SdlGlContext& operator=(const SdlGlContext&) = delete;

    void MakeCurrent();
    void Swap();

    // Size of the GL drawable in pixels (can differ from the window size on high-DPI screens).
    int drawableWidth() const;
    int drawableHeight() const;
    bool hidden() const { return hidden_; }

    void SetSize(int width, int height);
    bool SetFullscreen(bool on);
    // False when the driver refuses the interval (adaptive falls back to vertical sync).
    bool SetSwapInterval(int interval);
    void SetTitle(const std::string& title);

    // The SDL_Window*, for the app's event loop (window id, text input, URL opening).
    void* nativeWindow() const { return window_; }
    // GL_RENDERER and GL_VERSION strings, for the log.
    const std::string& glRenderer() const { return glRenderer_; }
    const std::string& glVersion() const { return glVersion_; }

private:
    SdlGlContext() = default;
    void* window_ = nullptr;   // SDL_Window*
    void* context_ = nullptr;  // SDL_GLContext
    bool hidden_ = false;
    std::string glRenderer_, glVersion_;
};

}  // namespace platform
