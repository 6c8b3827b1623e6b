// The OpenGL entry points and the shader dialect of this build: OpenGL 3.3 core through libepoxy
// on the desktop, OpenGL ES 3.0 (WebGL 2) in the browser build.
#pragma once

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
// WebGL has no texture swizzle: the font atlas goes up as RGBA there.
#define VELMOR_GLES 1
#else
#include <epoxy/gl.h>
#define VELMOR_GLES 0
#endif

namespace platform {

// Put in front of every shader source. ES wants a default float precision in fragment shaders.
inline constexpr const char* kGlslHeader =
    VELMOR_GLES ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";

}  // namespace platform
