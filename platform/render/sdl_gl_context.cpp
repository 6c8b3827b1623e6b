/*
 * Opens an SDL2 window with an OpenGL context and keeps both until destruction. Create takes a
 * reference on SDL's video subsystem, sets the context attributes, opens the window and then the
 * context. It stores each handle as soon as it exists, so an early return leaves the destructor to
 * undo what was reached. The remaining methods hand the stored handles to SDL and rely on Create
 * having succeeded.
 */
#include "platform/render/sdl_gl_context.h"

#include <SDL.h>

#include "platform/core/log.h"
#include "platform/render/gl_api.h"

namespace platform {

namespace {
SDL_Window* Win(void* w) {
    return static_cast<SDL_Window*>(w);
}
}  // namespace

std::unique_ptr<SdlGlContext> SdlGlContext::Create(const WindowOptions& o) {
    // Subsystems are reference counted, so audio and input may open SDL too.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        LogError(std::string("SdlGlContext: no video device: ") + SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<SdlGlContext> ctx(new SdlGlContext());
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before both. The version asked for is 3.0 on ES and 3.3 on desktop.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, VELMOR_GLES ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        VELMOR_GLES ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    // A hidden window ignores the resizable and fullscreen options.
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (o.resizable && !o.hidden) flags |= SDL_WINDOW_RESIZABLE;
    if (o.fullscreen && !o.hidden) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Each side falls back on its own: 0 x 600 opens as 1280 x 600.
    const int w = o.width > 0 ? o.width : 1280, h = o.height > 0 ? o.height : 800;
    SDL_Window* window =
        SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window) {
        LogError(std::string("SdlGlContext: cannot open a window: ") + SDL_GetError());
        // window_ is not set yet, so the destructor would skip this release.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    ctx->window_ = window;
    ctx->hidden_ = o.hidden;
    SDL_GLContext gl = SDL_GL_CreateContext(window);
    if (!gl) {
        LogError(std::string("SdlGlContext: no ") + (VELMOR_GLES ? "OpenGL ES 3.0" : "OpenGL 3.3 core") +
                 " context: " + SDL_GetError());
        return nullptr;  // the destructor closes the window
    }
    ctx->context_ = gl;
#if !VELMOR_GLES
    // epoxy packs the version as major * 10 + minor, so 3.2 gives 32 and is refused. It needs a
    // current context, which SDL_GL_CreateContext has just provided.
    if (epoxy_gl_version() < 33) {
        LogError("SdlGlContext: OpenGL " + std::to_string(epoxy_gl_version()) + " is older than 3.3");
        return nullptr;
    }
#endif
    // glGetString can return null, which must not reach a std::string.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ctx->glRenderer_ = renderer ? renderer : "";
    ctx->glVersion_ = version ? version : "";
    // A refused interval does not fail Create.
    ctx->SetSwapInterval(o.hidden ? 0 : o.swapInterval);
    Log("SdlGlContext: " + ctx->glRenderer_ + ", OpenGL " + ctx->glVersion_);
    return ctx;
}

// The context goes before its window. The subsystem is released only when a window was stored,
// which pairs it with the one SDL_InitSubSystem call in Create.
SdlGlContext::~SdlGlContext() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) {
        SDL_DestroyWindow(Win(window_));
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

void SdlGlContext::MakeCurrent() {
    SDL_GL_MakeCurrent(Win(window_), static_cast<SDL_GLContext>(context_));
}

void SdlGlContext::Swap() {
    SDL_GL_SwapWindow(Win(window_));
}

int SdlGlContext::drawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(Win(window_), &w, &h);
    return w;
}

int SdlGlContext::drawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(Win(window_), &w, &h);
    return h;
}

// Takes window units, not pixels: on a screen with a scale of 2, 1280 x 800 can give a drawable of
// 2560 x 1600.
void SdlGlContext::SetSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        LogWarning("SdlGlContext: ignoring window size " + std::to_string(width) + " x " +
                   std::to_string(height));
        return;
    }
    SDL_SetWindowSize(Win(window_), width, height);
}

bool SdlGlContext::SetFullscreen(bool on) {
    if (SDL_SetWindowFullscreen(Win(window_), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        LogWarning(std::string("SdlGlContext: full screen switch failed: ") + SDL_GetError());
        return false;
    }
    return true;
}

bool SdlGlContext::SetSwapInterval(int interval) {
    if (SDL_GL_SetSwapInterval(interval) == 0) return true;
    // For -1 this tries plain vertical sync. Success still returns false, without a warning,
    // because the interval asked for is not the one in use.
    if (interval < 0 && SDL_GL_SetSwapInterval(1) == 0) return false;
    LogWarning(std::string("SdlGlContext: swap interval ") + std::to_string(interval) +
               " refused: " + SDL_GetError());
    return false;
}

void SdlGlContext::SetTitle(const std::string& title) {
    SDL_SetWindowTitle(Win(window_), title.c_str());
}

}  // namespace platform
