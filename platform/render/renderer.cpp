/*
 * Draws a frame of cameras, world and 2D layer with OpenGL into an off-screen picture, then copies
 * that to the window. Callers get an emptied frame from BeginFrame, fill it and call EndFrame.
 * Cameras draw in order of depth, and the 2D layer goes over them at full resolution. Meshes and
 * textures sit in tables that handles point into by id, so a stale handle is a failed lookup and
 * not a bad pointer. The frame is kept after drawing, which lets a large screenshot draw it again.
 * GL state is shared by all drawing steps, so each one sets or restores what the next relies on.
 */
#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/log.h"
#include "platform/render/gl_api.h"
#include "platform/render/view_math.h"

namespace platform {

namespace {

// ---------------------------------------------------------------------------------------------
// Shaders (the version line comes from kGlslHeader)

const char* kMeshVs = R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uView;
uniform mat4 uProj;
uniform mat3 uNormalMat;
out vec3 vNormal;
out vec2 vUv;
out float vDist;
void main() {
    vec4 world = uModel * vec4(aPos, 1.0);
    vec4 view = uView * world;
    vNormal = uNormalMat * aNormal;
    vUv = aUv;
    vDist = length(view.xyz);
    gl_Position = uProj * view;
}
)";

// Lit colour is the base colour times ambient plus diffuse light; the normal is turned around on
// back faces so double-sided meshes are lit from either side. Fog is linear in distance: with a
// range of 50 to 400, a point 225 away gets f = 175 / 350 = 0.5, half its own colour and half fog.
// The lower bound on the divisor covers a range whose ends are equal.
const char* kMeshFs = R"(in vec3 vNormal;
in vec2 vUv;
in float vDist;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform vec2 uUvScale;
uniform vec2 uUvOffset;
uniform bool uLit;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform bool uFog;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
out vec4 fragColor;
void main() {
    vec4 base = uColor * texture(uTex, vUv * uUvScale + uUvOffset);
    vec3 c = base.rgb;
    if (uLit) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        c = base.rgb * (uAmbient + uLightColor * max(dot(n, uToLight), 0.0));
    }
    if (uFog) {
        float f = clamp((uFogRange.y - vDist) / max(uFogRange.y - uFogRange.x, 1e-4), 0.0, 1.0);
        c = mix(uFogColor, c, f);
    }
    fragColor = vec4(c, base.a);
}
)";

// Textured, vertex-coloured triangles: the 2D layer, world text and full-screen passes.
const char* kSpriteVs = R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uMvp;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uMvp * vec4(aPos, 1.0);
}
)";

// With the white texture this gives the plain vertex colour; with the font atlas, white times
// coverage gives tinted glyphs.
const char* kSpriteFs = R"(in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTex, vUv); }
)";

// Camera-facing quads, one instance per particle, expanded in view space.
const char* kParticleVs = R"(layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec3 iPos;
layout(location = 2) in float iSize;
layout(location = 3) in vec4 iColor;
layout(location = 4) in float iRotation;
uniform mat4 uView;
uniform mat4 uProj;
out vec2 vUv;
out vec4 vColor;
out float vDist;
void main() {
    float s = sin(iRotation), c = cos(iRotation);
    vec2 corner = vec2(c * aCorner.x - s * aCorner.y, s * aCorner.x + c * aCorner.y) * iSize;
    vec4 view = uView * vec4(iPos, 1.0);
    view.xy += corner;
    vUv = aCorner + 0.5;
    vColor = iColor;
    vDist = length(view.xyz);
    gl_Position = uProj * view;
}
)";

// Uses the same linear fog as the mesh shader. Alpha is left alone, so distance changes a
// particle's colour but not its coverage.
const char* kParticleFs = R"(in vec2 vUv;
in vec4 vColor;
in float vDist;
uniform sampler2D uTex;
uniform bool uFog;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform bool uAdditive;
out vec4 fragColor;
void main() {
    vec4 c = vColor * texture(uTex, vUv);
    if (uFog) {
        float f = clamp((uFogRange.y - vDist) / max(uFogRange.y - uFogRange.x, 1e-4), 0.0, 1.0);
        // Additive light fades out in fog; blended smoke takes on the fog colour.
        if (uAdditive) c.rgb *= f; else c.rgb = mix(uFogColor, c.rgb, f);
    }
    fragColor = c;
}
)";

// The sky behind everything a camera clears to its sky colour: the camera's colour overhead
// fading to a paler haze at the horizon (the fog's colour when there is fog), a darker band
// below it, and the sun where the light comes from.
const char* kSkyVs = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Each pixel's far-plane point is taken back to world space to get a view direction. The horizon
// colour reaches the zenith colour at up = 0.5, which is 30 degrees above the horizon, and darkens
// to 82 percent below it. The sun is a wide glow plus a disc, full within about 2 degrees of the
// light's direction and gone by about 2.6.
const char* kSkyFs = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uEye;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uEye);
    float up = dir.y;
    vec3 c = up >= 0.0 ? mix(uHorizon, uZenith, smoothstep(0.0, 0.5, up))
                       : mix(uHorizon, uHorizon * 0.82, smoothstep(0.0, 0.25, -up));
    float d = max(dot(dir, uSunDir), 0.0);
    c += uSunColor * (0.25 * pow(d, 48.0) + smoothstep(0.9990, 0.9994, d));
    fragColor = vec4(min(c, vec3(1.0)), 1.0);
}
)";

// Returns 0 after logging the compiler's message; otherwise the caller owns the shader.
GLuint Compile(GLenum type, const char* src, const char* name) {
    GLuint s = glCreateShader(type);
    // GL joins the two strings into one source. The header goes first because a version line must
    // precede all other code.
    const char* parts[] = {kGlslHeader, src};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        LogError(std::string("Renderer: shader ") + name + " does not compile: " + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint Link(const char* vs, const char* fs, const char* name) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, name);
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, name);
    // Both stages are compiled before this test, so errors in both get logged in one run.
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // The program still holds the attached shaders; GL frees them when the program itself is
    // deleted.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        LogError(std::string("Renderer: shader ") + name + " does not link: " + log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Uniform locations looked up once per program.
struct Program {
    GLuint id = 0;
    // Keyed by name and valid for one id, so id must not change once a lookup was made. A name the
    // shader lacks is cached as -1, which the glUniform calls ignore.
    std::unordered_map<std::string, GLint> locations;
    GLint Loc(const char* name) {
        auto it = locations.find(name);
        if (it != locations.end()) return it->second;
        GLint l = glGetUniformLocation(id, name);
        locations.emplace(name, l);
        return l;
    }
    // The setters write to the program in use, so glUseProgram must come first. The matrix is
    // passed as it is stored, column by column, hence no transpose.
    void Set(const char* n, const Mat4& m) { glUniformMatrix4fv(Loc(n), 1, GL_FALSE, &m[0][0]); }
    void Set(const char* n, const glm::mat3& m) { glUniformMatrix3fv(Loc(n), 1, GL_FALSE, &m[0][0]); }
    void Set(const char* n, Vec4 v) { glUniform4f(Loc(n), v.x, v.y, v.z, v.w); }
    void Set(const char* n, Vec3 v) { glUniform3f(Loc(n), v.x, v.y, v.z); }
    void Set(const char* n, Vec2 v) { glUniform2f(Loc(n), v.x, v.y); }
    void Set(const char* n, bool b) { glUniform1i(Loc(n), b ? 1 : 0); }
    // Kept apart from Set, where an int would convert to bool and a value of 2 would arrive as 1.
    void SetInt(const char* n, int i) { glUniform1i(Loc(n), i); }
};

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    // Counts indices and not triangles; three make one triangle.
    GLsizei indexCount = 0;
};

struct GpuTexture {
    GLuint id = 0;
    int width = 0, height = 0;
    size_t bytes = 0;  // GPU memory, mip levels included
};

// A full mip chain adds a third to the base level.
size_t TextureBytes(int w, int h, size_t bytesPerPixel, bool mipmaps) {
    // Widened before multiplying so that large sizes do not overflow int. Example: 256 x 256 at 4
    // bytes is 262144, and with mip levels 262144 + 87381 = 349525.
    const size_t base = static_cast<size_t>(w) * static_cast<size_t>(h) * bytesPerPixel;
    return mipmaps ? base + base / 3 : base;
}

// Colour texture + depth buffer the cameras draw into.
struct Target {
    // Zero names mean that nothing is allocated, and valid() goes by fbo alone.
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;

    // Expects an empty target, since the names are overwritten: call Destroy first when resizing.
    // Leaves framebuffer 0 bound, so a caller has to bind its own before drawing.
    bool Create(int w, int h, bool withDepth) {
        width = w;
        height = h;
        glGenTextures(1, &color);
        glBindTexture(GL_TEXTURE_2D, color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        // The blur history holds copied pictures only and does without depth.
        if (withDepth) {
            glGenRenderbuffers(1, &depth);
            glBindRenderbuffer(GL_RENDERBUFFER, depth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        }
        bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!ok) {
            LogError("Renderer: cannot make a " + std::to_string(w) + " x " + std::to_string(h) +
                     " frame buffer");
            // Back to zero names and zero size, so valid() turns false and a later size check
            // tries again.
            Destroy();
        }
        return ok;
    }
    void Destroy() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (color) glDeleteTextures(1, &color);
        if (depth) glDeleteRenderbuffers(1, &depth);
        // Cleared so that a second Destroy does nothing. The GL context must be current here.
        fbo = color = depth = 0;
        width = height = 0;
    }
    bool valid() const { return fbo != 0; }
};

struct MotionHistory {
    Target target;
    // Whether target holds a picture from an earlier frame; false after it is made or resized,
    // until the first copy.
    bool valid = false;
    // Cleared for all entries at the start of DrawFrame and set by ApplyMotionBlur; entries still
    // false afterwards are dropped.
    bool usedThisFrame = false;
};

// Uploaded as raw bytes: position, texture coordinate and colour at float offsets 0, 3 and 5. Init
// describes the same layout to GL, so both change together.
struct SpriteVertex {
    float x, y, z, u, v, r, g, b, a;
};

// Also uploaded raw, with float offsets 0, 3, 4 and 8 repeated in Init. Rotation is in radians
// here.
struct ParticleInstance {
    float x, y, z, size, r, g, b, a, rotation;
};

bool LayerVisible(uint32_t mask, int layer) {
    // One mask bit per layer: mask 5 shows layers 0 and 2. Numbers outside 0 to 31 are hidden,
    // which also keeps the shift within the width of the type.
    return layer >= 0 && layer < 32 && (mask & (1u << static_cast<uint32_t>(layer))) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

struct Renderer::Impl {
    // Declared first and therefore destroyed last, after the members that follow.
    std::unique_ptr<SdlGlContext> context;
    std::unique_ptr<FontAtlas> font;
    TextureHandle fontTexture;
    Program meshProgram, spriteProgram, particleProgram, skyProgram;
    // Holds no attributes; a vertex array has to be bound for a draw even when the shader builds
    // its own vertices.
    GLuint skyVao = 0;
    GLuint spriteVao = 0, spriteVbo = 0;
    GLuint particleVao = 0, cornerVbo = 0, instanceVbo = 0;
    // Stand in for a missing texture: white for meshes and sprites, the dot for particles. Both
    // are outside the textures table.
    GLuint whiteTexture = 0, dotTexture = 0;

    std::unordered_map<uint32_t, GpuMesh> meshes;
    std::unordered_map<uint32_t, GpuTexture> textures;
    // Several names may lead to the same handle.
    std::unordered_map<std::string, TextureHandle> textureNames;
    // Names already warned about, so that a missing texture logs once and not in each frame.
    std::unordered_set<std::string> reportedMissingTextures;
    uint32_t nextMesh = 1, nextTexture = 1;
    std::unordered_set<uint32_t> reportedMissingMeshes;

    Target screen;
    Target scaled;  // the cameras' picture when the frame draws below full resolution
    // One entry per camera id, so blurred cameras do not mix their pictures.
    std::unordered_map<uint32_t, MotionHistory> history;
    // Filled by the caller between BeginFrame and EndFrame, and kept until the next BeginFrame.
    Frame frame;
    bool drewAFrame = false;
    bool reportedGlError = false;
    RenderStats stats;

    // Reused between draws to spare allocations; each user clears it before filling it.
    std::vector<SpriteVertex> spriteScratch;
    std::vector<ParticleInstance> particleScratch;

    ~Impl() {
        // Without a context no GL object was ever made and no GL call may be issued.
        if (!context) return;
        context->MakeCurrent();
        for (auto& [id, m] : meshes) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ebo);
        }
        // Covers the font atlas too, which has an entry in this table.
        for (auto& [id, t] : textures) glDeleteTextures(1, &t.id);
        for (auto& [id, h] : history) h.target.Destroy();
        screen.Destroy();
        scaled.Destroy();
        // After an Init that stopped halfway some of these names are still 0, and GL skips zeros
        // in its delete calls.
        GLuint bufs[] = {spriteVbo, cornerVbo, instanceVbo};
        glDeleteBuffers(3, bufs);
        GLuint vaos[] = {spriteVao, particleVao, skyVao};
        glDeleteVertexArrays(3, vaos);
        GLuint tex[] = {whiteTexture, dotTexture};
        glDeleteTextures(2, tex);
        for (Program* p : {&meshProgram, &spriteProgram, &particleProgram, &skyProgram})
            if (p->id) glDeleteProgram(p->id);
    }

    bool Init(const RendererOptions& o);
    GLuint MakeTexture(int w, int h, GLenum internal, GLenum format, const uint8_t* data,
                       const TextureOptions& opt);
    // Gives the fallback both for an empty handle and for one whose texture has been released.
    GLuint TextureOrWhite(TextureHandle t, GLuint fallback) const {
        if (!t) return fallback;
        auto it = textures.find(t.id);
        return it == textures.end() ? fallback : it->second.id;
    }
    // A handle set on the material wins over its name. An unknown name gives an empty handle,
    // which TextureOrWhite then replaces with the fallback.
    TextureHandle MaterialTexture(const Material& m) {
        if (m.texture || m.textureName.empty()) return m.texture;
        auto it = textureNames.find(m.textureName);
        if (it != textureNames.end()) return it->second;
        // The insert succeeds only the first time for a name, which limits the warning to one.
        if (reportedMissingTextures.insert(m.textureName).second)
            LogWarning("Renderer: material " + m.name + " names texture " + m.textureName +
                       " which is not loaded");
        return {};
    }
    void DrawFrame(Target& target, bool useHistory);
    void DrawCamera(const CameraView& cam, Target& target, bool useHistory);
    void DrawMeshes(const CameraView& cam, const Mat4& view, const Mat4& proj, bool transparentPass);
    void DrawWorldText(const CameraView& cam, const Mat4& viewProj);
    void DrawParticles(const CameraView& cam, const Mat4& view, const Mat4& proj);
    void ApplyMotionBlur(const CameraView& cam, Target& target, int vx, int vy, int vw, int vh);
    void DrawUi(Target& target);
    void DrawSprites(const std::vector<SpriteVertex>& verts, GLuint texture, const Mat4& mvp);
    void SetFogUniforms(Program& p);
    void DrawSky(const CameraView& cam, const Mat4& viewProj);
    bool EnsureScreen();
    Image ReadTarget(const Target& t);
};

// Builds the context, programs, vertex layouts, fallback textures and font, in that order because
// each GL call needs the context. A false return leaves a partly built object that the destructor
// can take down. A missing font is logged but does not fail.
bool Renderer::Impl::Init(const RendererOptions& o) {
    context = SdlGlContext::Create(o.window);
    if (!context) return false;
    meshProgram.id = Link(kMeshVs, kMeshFs, "mesh");
    spriteProgram.id = Link(kSpriteVs, kSpriteFs, "sprite");
    particleProgram.id = Link(kParticleVs, kParticleFs, "particle");
    skyProgram.id = Link(kSkyVs, kSkyFs, "sky");
    // Tested after all four are linked, so one run reports every broken shader.
    if (!meshProgram.id || !spriteProgram.id || !particleProgram.id || !skyProgram.id) return false;
    glGenVertexArrays(1, &skyVao);

    glGenVertexArrays(1, &spriteVao);
    glGenBuffers(1, &spriteVbo);
    // The vertex array records each attribute together with the buffer bound at that moment, so
    // the array and then the buffer must be bound before the pointers are described.
    glBindVertexArray(spriteVao);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
    const GLsizei ss = sizeof(SpriteVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, ss, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, ss, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, ss, reinterpret_cast<void*>(5 * sizeof(float)));

    glGenVertexArrays(1, &particleVao);
    glGenBuffers(1, &cornerVbo);
    glGenBuffers(1, &instanceVbo);
    glBindVertexArray(particleVao);
    // Two triangles forming a unit square centred on zero, so iSize is the full width of the
    // particle and aCorner + 0.5 runs from 0 to 1 as texture coordinate.
    const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    glBindBuffer(GL_ARRAY_BUFFER, cornerVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), reinterpret_cast<void*>(0));
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const GLsizei is = sizeof(ParticleInstance);
    // Attribute location, number of floats and offset in floats. The entry {3, 4, 4} is the
    // colour: four floats starting 16 bytes in.
    const struct {
        GLuint loc;
        GLint n;
        size_t off;
    } inst[] = {{1, 3, 0}, {2, 1, 3}, {3, 4, 4}, {4, 1, 8}};
    for (auto& a : inst) {
        glEnableVertexAttribArray(a.loc);
        glVertexAttribPointer(a.loc, a.n, GL_FLOAT, GL_FALSE, is,
                              reinterpret_cast<void*>(a.off * sizeof(float)));
        // Advances once per instance and not per vertex, so the six corners share one particle's
        // data.
        glVertexAttribDivisor(a.loc, 1);
    }
    glBindVertexArray(0);

    TextureOptions plain;
    plain.mipmaps = false;
    const uint8_t white[4] = {255, 255, 255, 255};
    whiteTexture = MakeTexture(1, 1, GL_RGBA8, GL_RGBA, white, plain);
    // A soft round dot for particles without a texture.
    const int ds = 64;
    std::vector<uint8_t> dot(ds * ds * 4);
    for (int y = 0; y < ds; ++y) {
        for (int x = 0; x < ds; ++x) {
            // Maps the texel centre into -1 to 1: for x = 0 it is 0.5 / 64 * 2 - 1 = -0.984, for x
            // = 63 it is 0.984.
            float dx = (static_cast<float>(x) + 0.5f) / ds * 2 - 1,
                  dy = (static_cast<float>(y) + 0.5f) / ds * 2 - 1;
            // Falls from 1 in the middle to 0 at radius 1; the corners lie beyond that and are
            // clamped to 0.
            float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            uint8_t* p = &dot[static_cast<size_t>(y * ds + x) * 4];
            p[0] = p[1] = p[2] = 255;
            // The smoothstep curve flattens the falloff at both ends. At a = 0.5 it gives 0.25 * 2
            // = 0.5, stored as 128.
            p[3] = static_cast<uint8_t>(std::lround(a * a * (3 - 2 * a) * 255.0f));
        }
    }
    TextureOptions clampLinear;
    // Repeating would let filtering mix in texels from the opposite edge.
    clampLinear.repeat = false;
    dotTexture = MakeTexture(ds, ds, GL_RGBA8, GL_RGBA, dot.data(), clampLinear);

    font = FontAtlas::Load(o.fontPath);
    if (font) {
        TextureOptions fo;
        fo.repeat = false;
        // Coverage is the alpha of white, so text draws through the same shader as images.
#if VELMOR_GLES
        const std::vector<uint8_t> rgba = FontAtlasRgba(font->coverage());
        GLuint id = MakeTexture(font->atlasWidth(), font->atlasHeight(), GL_RGBA8, GL_RGBA, rgba.data(), fo);
#else
        GLuint id =
            MakeTexture(font->atlasWidth(), font->atlasHeight(), GL_R8, GL_RED, font->coverage().data(), fo);
        // Reads the single channel as alpha and returns 1 for red, green and blue, which matches
        // the expanded atlas of the other branch.
        GLint swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glBindTexture(GL_TEXTURE_2D, id);
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
#endif
        // Ids come from the same counter as user textures, so the two cannot clash.
        fontTexture = TextureHandle{nextTexture++};
#if VELMOR_GLES
        const size_t fontPixelBytes = 4;
#else
        const size_t fontPixelBytes = 1;
#endif
        textures[fontTexture.id] =
            GpuTexture{id, font->atlasWidth(), font->atlasHeight(),
                       TextureBytes(font->atlasWidth(), font->atlasHeight(), fontPixelBytes, fo.mipmaps)};
    } else {
        LogError("Renderer: no font, text will not be drawn");
    }
    // Done without a font as well; both arguments are then empty.
    frame.ui.SetFont(font.get(), fontTexture);
    return true;
}

// Uploads tightly packed 8-bit rows and returns a name the caller must record and delete. The new
// texture stays bound.
GLuint Renderer::Impl::MakeTexture(int w, int h, GLenum internal, GLenum format, const uint8_t* data,
                                   const TextureOptions& opt) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // The default alignment of 4 would misread one-byte rows whose width is not a multiple of 4,
    // such as a single-channel atlas.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), w, h, 0, format, GL_UNSIGNED_BYTE, data);
    GLint wrap = opt.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    GLint mag = opt.linear ? GL_LINEAR : GL_NEAREST;
    // Mip filters apply to shrinking only. Choosing one without making mip levels would leave the
    // texture incomplete and sampled as black.
    GLint min = opt.mipmaps ? (opt.linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : mag;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    if (opt.mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    return id;
}

bool Renderer::Impl::EnsureScreen() {
    // At least 1 pixel each way, so a drawable of size zero still gets a legal texture.
    int w = std::max(context->drawableWidth(), 1), h = std::max(context->drawableHeight(), 1);
    // The usual path: storage is made anew only when the drawable's size has changed.
    if (screen.valid() && screen.width == w && screen.height == h) return true;
    screen.Destroy();
    return screen.Create(w, h, true);
}

void Renderer::Impl::DrawSky(const CameraView& cam, const Mat4& viewProj) {
    Program& p = skyProgram;
    const FogSettings& fog = frame.world.fog;
    const Vec3 zenith(cam.background);
    // Without fog the horizon is the sky colour washed out toward white.
    const Vec3 horizon = fog.enabled ? Vec3(fog.r, fog.g, fog.b) : glm::mix(zenith, Vec3(1.0f), 0.45f);
    const DirectionalLight& light = frame.world.light;
    // The light's direction is the way light travels, so the sun lies the opposite way. A
    // direction of zero length cannot be normalised and becomes straight up.
    Vec3 toSun = -light.direction;
    toSun = glm::length(toSun) > 1e-6f ? glm::normalize(toSun) : Vec3(0, 1, 0);
    // Intensity counts up to 2 here, while mesh lighting takes it unclamped. Without a light the
    // sun is black and adds nothing.
    const Vec3 sun =
        frame.world.lightEnabled ? Vec3(light.color) * std::clamp(light.intensity, 0.0f, 2.0f) : Vec3(0);
    glDisable(GL_DEPTH_TEST);
    // Drawn before the meshes and without writing depth, so everything after it covers the sky at
    // any distance.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(p.id);
    // Undoes both projection and camera placement, which turns a screen position back into a world
    // point.
    p.Set("uInvViewProj", glm::inverse(viewProj));
    p.Set("uEye", cam.position);
    p.Set("uZenith", zenith);
    p.Set("uHorizon", horizon);
    p.Set("uSunDir", toSun);
    p.Set("uSunColor", sun);
    glBindVertexArray(skyVao);
    // The shader turns vertex numbers 0, 1 and 2 into (-1,-1), (3,-1) and (-1,3), one triangle
    // large enough to cover the viewport.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

// Shared by the mesh and particle programs, which use the same uniform names; p must be the
// program in use.
void Renderer::Impl::SetFogUniforms(Program& p) {
    const FogSettings& fog = frame.world.fog;
    p.Set("uFog", fog.enabled);
    p.Set("uFogColor", Vec3(fog.r, fog.g, fog.b));
    p.Set("uFogRange", Vec2(fog.start, fog.end));
}

// Draws the stored frame into any target. Pass useHistory only for the on-screen picture: it turns
// blur on and also drops the history of cameras that did not use it.
void Renderer::Impl::DrawFrame(Target& target, bool useHistory) {
    stats = RenderStats{};
    // Below full resolution the cameras draw into a smaller picture, stretched over the target
    // before the 2D layer goes on at full resolution.
    const float scale = std::clamp(frame.sceneScale, 0.25f, 1.0f);
    // A 1920 x 1080 target at scale 0.5 gives 960 x 540; the floor of 1 keeps tiny targets legal.
    const int sw = std::max(static_cast<int>(std::lround(static_cast<float>(target.width) * scale)), 1);
    const int sh = std::max(static_cast<int>(std::lround(static_cast<float>(target.height) * scale)), 1);
    Target* scene = &target;
    if (sw != target.width || sh != target.height) {
        if (!scaled.valid() || scaled.width != sw || scaled.height != sh) {
            scaled.Destroy();
            scaled.Create(sw, sh, true);
        }
        // If the smaller picture cannot be made, scene still points at the target and the cameras
        // draw at full size.
        if (scaled.valid()) scene = &scaled;
    }
    stats.sceneWidth = scene->width;
    stats.sceneHeight = scene->height;
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    // Clears obey the scissor box and the depth mask, so both are reset before any clear below.
    glDepthMask(GL_TRUE);
    if (scene != &target) {
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glViewport(0, 0, target.width, target.height);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, scene->fbo);
    glViewport(0, 0, scene->width, scene->height);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Sorting pointers leaves the caller's camera list in its own order.
    std::vector<const CameraView*> order;
    for (const CameraView& c : frame.cameras) order.push_back(&c);
    // Low depth first, so higher cameras end up on top; equal depths keep the order in which they
    // were collected.
    std::stable_sort(order.begin(), order.end(),
                     [](const CameraView* a, const CameraView* b) { return a->depth < b->depth; });
    for (auto& [id, h] : history) h.usedThisFrame = false;
    for (const CameraView* c : order) DrawCamera(*c, *scene, useHistory);
    // Skipped for captures: no camera marks its entry there, so the cleanup would throw away all
    // on-screen blur.
    if (useHistory) {
        // A camera whose blur was switched off (or that is gone) starts fresh next time.
        for (auto it = history.begin(); it != history.end();) {
            if (!it->second.usedThisFrame) {
                it->second.target.Destroy();
                it = history.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (scene != &target) {
        // A blit is cut by the scissor box too, and the last camera left its own set.
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, scene->fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.fbo);
        glBlitFramebuffer(0, 0, scene->width, scene->height, 0, 0, target.width, target.height,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    }
    DrawUi(target);
    glDisable(GL_SCISSOR_TEST);
}

void Renderer::Impl::DrawCamera(const CameraView& cam, Target& target, bool useHistory) {
    const ViewportRect& v = cam.viewport;
    // Edges are rounded one by one instead of the width, so neighbouring viewports meet exactly.
    // On a target 101 wide, halves split at 0.5 share the edge 51 and come out 51 and 50 wide.
    int x0 = static_cast<int>(std::lround(std::clamp(v.x, 0.0f, 1.0f) * static_cast<float>(target.width)));
    int y0 = static_cast<int>(std::lround(std::clamp(v.y, 0.0f, 1.0f) * static_cast<float>(target.height)));
    int x1 = static_cast<int>(
        std::lround(std::clamp(v.x + v.width, 0.0f, 1.0f) * static_cast<float>(target.width)));
    int y1 = static_cast<int>(
        std::lround(std::clamp(v.y + v.height, 0.0f, 1.0f) * static_cast<float>(target.height)));
    const int vw = x1 - x0, vh = y1 - y0;
    // An empty or fully off-screen viewport is neither drawn nor counted, and the aspect ratio
    // below never divides by zero.
    if (vw <= 0 || vh <= 0) return;
    ++stats.cameras;
    glViewport(x0, y0, vw, vh);
    // The viewport alone does not limit glClear; the scissor box keeps it off other cameras'
    // areas.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x0, y0, vw, vh);
    glDepthMask(GL_TRUE);
    // Any other clear mode clears nothing and draws over what is there, depth included.
    if (cam.clear == CameraClear::SkyColor) {
        glClearColor(cam.background.x, cam.background.y, cam.background.z, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (cam.clear == CameraClear::DepthOnly) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    const Mat4 view = ViewMatrix(cam);
    const Mat4 proj = ProjectionMatrix(cam, static_cast<float>(vw) / static_cast<float>(vh));
    // Follows the flat clear, which still supplies the fresh depth buffer. Orthographic cameras
    // keep the flat colour.
    if (frame.world.skyGradient && cam.clear == CameraClear::SkyColor && !cam.orthographic)
        DrawSky(cam, proj * view);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Clockwise triangles are the front faces; the mesh shader's two-sided lighting depends on
    // this too.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    DrawMeshes(cam, view, proj, false);

    glEnable(GL_BLEND);
    // Alpha has its own factors so that blending over an opaque pixel leaves its alpha at 1.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Blended things are still hidden by opaque ones but do not hide each other, so their drawing
    // order decides the result.
    glDepthMask(GL_FALSE);
    DrawWorldText(cam, proj * view);
    DrawMeshes(cam, view, proj, true);
    DrawParticles(cam, view, proj);
    glDepthMask(GL_TRUE);

    if (useHistory && cam.motionBlur) ApplyMotionBlur(cam, target, x0, y0, vw, vh);
}

// Called twice per camera, first for opaque and then for transparent materials. Items the camera's
// mask hides or whose mesh is unknown are left out.
void Renderer::Impl::DrawMeshes(const CameraView& cam, const Mat4& view, const Mat4& proj,
                                bool transparentPass) {
    static const Material kMissing = [] {
        Material m;
        m.name = "(missing)";
        // Unlit magenta makes an item without a material stand out whatever the lighting.
        m.color = Color(1, 0, 1, 1);
        m.unlit = true;
        return m;
    }();
    // Points into the frame and the mesh table, neither of which may change before the loop below
    // ends.
    struct Entry {
        const DrawItem* item;
        const GpuMesh* mesh;
        const Material* material;
        float distance;
    };
    std::vector<Entry> entries;
    for (const DrawItem& it : frame.world.items) {
        if (!LayerVisible(cam.cullingMask, it.layer)) continue;
        const Material* mat = it.material ? it.material.get() : &kMissing;
        if (mat->transparent != transparentPass) continue;
        auto m = meshes.find(it.mesh.id);
        if (m == meshes.end()) {
            if (reportedMissingMeshes.insert(it.mesh.id).second)
                LogWarning("Renderer: draw item names mesh " + std::to_string(it.mesh.id) +
                           " which is not loaded");
            continue;
        }
        // Measured to the model's origin, its translation column, and not to its nearest surface.
        float d = glm::length(Vec3(it.model[3]) - cam.position);
        entries.push_back({&it, &m->second, mat, d});
    }
    if (entries.empty()) return;
    if (transparentPass) {
        // Far to near, because blending needs what lies behind to be there already. Opaque items
        // rely on the depth test and stay unsorted.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.distance > b.distance; });
    }
    Program& p = meshProgram;
    glUseProgram(p.id);
    p.Set("uView", view);
    p.Set("uProj", proj);
    const RenderWorld& w = frame.world;
    // A zero direction would normalise to invalid numbers; straight down is used instead.
    const Vec3 dir =
        glm::length(w.light.direction) > 1e-6f ? glm::normalize(w.light.direction) : Vec3(0, -1, 0);
    p.Set("uToLight", -dir);
    // With no light only the ambient colour is left.
    p.Set("uLightColor", w.lightEnabled ? Vec3(w.light.color) * w.light.intensity : Vec3(0));
    p.Set("uAmbient", Vec3(w.ambient));
    SetFogUniforms(p);
    p.SetInt("uTex", 0);
    glActiveTexture(GL_TEXTURE0);
    for (const Entry& e : entries) {
        const Material& mat = *e.material;
        const Mat4& model = e.item->model;
        const glm::mat3 m3(model);
        p.Set("uModel", model);
        // Keeps normals perpendicular under uneven scale. Stretching x by 2 turns normal (1,1,0)
        // into (0.5,1,0), while a surface line (1,-1,0) becomes (2,-1,0), and their dot product is
        // still 0.
        p.Set("uNormalMat", glm::mat3(glm::transpose(glm::inverse(m3))));
        p.Set("uColor", mat.color);
        p.Set("uUvScale", mat.textureScale);
        p.Set("uUvOffset", mat.textureOffset);
        p.Set("uLit", !mat.unlit);
        glBindTexture(GL_TEXTURE_2D, TextureOrWhite(MaterialTexture(mat), whiteTexture));
        if (mat.doubleSided) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
        }
        // A mirroring scale turns the winding around.
        glFrontFace(glm::determinant(m3) < 0 ? GL_CCW : GL_CW);
        glBindVertexArray(e.mesh->vao);
        // The null pointer is an offset into the index buffer, which the vertex array remembers.
        glDrawElements(GL_TRIANGLES, e.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
        stats.triangles += static_cast<size_t>(e.mesh->indexCount / 3);
    }
    // The last item may have changed winding or culling, and later steps expect the defaults.
    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);
    glBindVertexArray(0);
}

// Draws a triangle list in one call with the blend, depth and culling state of the caller. Each
// call replaces the whole buffer.
void Renderer::Impl::DrawSprites(const std::vector<SpriteVertex>& verts, GLuint texture, const Mat4& mvp) {
    if (verts.empty()) return;
    glUseProgram(spriteProgram.id);
    spriteProgram.Set("uMvp", mvp);
    spriteProgram.SetInt("uTex", 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(spriteVao);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
    // Supplying new storage lets the driver keep the old data for draws still in progress instead
    // of waiting for them.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(SpriteVertex)), verts.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size()));
    ++stats.drawCalls;
    stats.triangles += verts.size() / 3;
    glBindVertexArray(0);
}

void Renderer::Impl::DrawWorldText(const CameraView& cam, const Mat4& viewProj) {
    if (!font || frame.world.texts.empty()) return;
    // Shows text from behind as well, and spares the quads from having to match the front-face
    // winding.
    glDisable(GL_CULL_FACE);
    const GLuint tex = TextureOrWhite(fontTexture, whiteTexture);
    for (const WorldText& t : frame.world.texts) {
        if (!LayerVisible(cam.cullingMask, t.layer) || t.text.empty()) continue;
        // Laid out with one layout pixel per metre, anchored at the model's origin; the layout's
        // y runs down, the world's up.
        auto quads = font->Layout(t.text, PixelRect{}, t.style);
        spriteScratch.clear();
        const Color c = t.style.color;
        for (const GlyphQuad& q : quads) {
            // Corners go around the glyph from p0; y is negated because layout runs down and the
            // world up, while texture coordinates stay as they are.
            SpriteVertex a{q.p0.x, -q.p0.y, 0, q.uv0.x, q.uv0.y, c.x, c.y, c.z, c.w};
            SpriteVertex b{q.p1.x, -q.p0.y, 0, q.uv1.x, q.uv0.y, c.x, c.y, c.z, c.w};
            SpriteVertex cc{q.p1.x, -q.p1.y, 0, q.uv1.x, q.uv1.y, c.x, c.y, c.z, c.w};
            SpriteVertex d{q.p0.x, -q.p1.y, 0, q.uv0.x, q.uv1.y, c.x, c.y, c.z, c.w};
            // Two triangles that share the diagonal from a to cc.
            spriteScratch.insert(spriteScratch.end(), {a, b, cc, a, cc, d});
        }
        DrawSprites(spriteScratch, tex, viewProj * t.model);
    }
    glEnable(GL_CULL_FACE);
}

void Renderer::Impl::DrawParticles(const CameraView& cam, const Mat4& view, const Mat4& proj) {
    // Leaves GL state alone when this camera sees no particles at all.
    bool any = false;
    for (const ParticleBatch& b : frame.world.particles)
        any = any || (!b.particles.empty() && LayerVisible(cam.cullingMask, b.layer));
    if (!any) return;
    Program& p = particleProgram;
    glUseProgram(p.id);
    p.Set("uView", view);
    p.Set("uProj", proj);
    p.SetInt("uTex", 0);
    SetFogUniforms(p);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(particleVao);
    for (const ParticleBatch& b : frame.world.particles) {
        if (b.particles.empty() || !LayerVisible(cam.cullingMask, b.layer)) continue;
        particleScratch.clear();
        // Sorted through pointers, since the frame's particles are read-only here and other
        // cameras need their own order.
        std::vector<const Particle*> order;
        order.reserve(b.particles.size());
        for (const Particle& q : b.particles) order.push_back(&q);
        if (!b.additive) {
            // Blended particles need far-to-near order; additive ones do not care.
            std::stable_sort(order.begin(), order.end(), [&](const Particle* x, const Particle* y) {
                return glm::length(x->position - cam.position) > glm::length(y->position - cam.position);
            });
        }
        for (const Particle* q : order) {
            // Field order must match ParticleInstance; the particle's rotation is in degrees and
            // the shader wants radians.
            particleScratch.push_back({q->position.x, q->position.y, q->position.z, q->size, q->color.x,
                                       q->color.y, q->color.z, q->color.w, q->rotation * math::kDeg2Rad});
        }
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(particleScratch.size() * sizeof(ParticleInstance)),
                     particleScratch.data(), GL_STREAM_DRAW);
        if (b.additive) {
            // Adds to the picture without darkening it, which makes the result independent of
            // order.
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        } else {
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        }
        p.Set("uAdditive", b.additive);
        // A throwaway material lets particles use the same handle-or-name lookup, with "particles"
        // as the name in its warning.
        Material named;
        named.name = "particles";
        named.texture = b.texture;
        named.textureName = b.textureName;
        glBindTexture(GL_TEXTURE_2D, TextureOrWhite(MaterialTexture(named), dotTexture));
        // Six corner vertices for each instance, so one call draws the batch.
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(particleScratch.size()));
        ++stats.drawCalls;
        stats.particles += particleScratch.size();
        stats.triangles += particleScratch.size() * 2;
    }
    // An additive batch leaves its own blending behind; put back the one the other steps use.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_CULL_FACE);
    glBindVertexArray(0);
}

// Frame-accumulation blur: the camera's image becomes a blend of this frame and the blurred
// history, and that result is kept as the next history. Done per camera, before cameras with a
// higher depth draw over it, so a minimap on top stays sharp.
void Renderer::Impl::ApplyMotionBlur(const CameraView& cam, Target& target, int vx, int vy, int vw, int vh) {
    // Creates the entry at a camera's first blurred frame.
    MotionHistory& h = history[cam.id];
    h.usedThisFrame = true;
    if (!h.target.valid() || h.target.width != vw || h.target.height != vh) {
        h.target.Destroy();
        if (!h.target.Create(vw, vh, false)) return;
        // A new or resized picture has no content yet, so this frame is only copied and blending
        // starts with the next.
        h.valid = false;
    }
    // The cap leaves at least 5 percent of the new image in each frame, so old pictures fade out.
    const float amount = std::clamp(cam.motionBlurAmount, 0.0f, 0.95f);
    if (h.valid && amount > 0) {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        spriteScratch.clear();
        const float a = amount;
        // A quad over the camera's whole viewport, already in clip coordinates, hence the identity
        // matrix. Its alpha is the history's weight: at 0.8, over a history pixel with alpha 1,
        // the result is 0.8 history and 0.2 new image.
        const SpriteVertex q[4] = {{-1, -1, 0, 0, 0, 1, 1, 1, a},
                                   {1, -1, 0, 1, 0, 1, 1, 1, a},
                                   {1, 1, 0, 1, 1, 1, 1, 1, a},
                                   {-1, 1, 0, 0, 1, 1, 1, 1, a}};
        spriteScratch.insert(spriteScratch.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
        DrawSprites(spriteScratch, h.target.color, Mat4(1.0f));
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_DEPTH_TEST);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, h.target.fbo);
    // The scissor box is in the target's coordinates and would cut the copy into the history,
    // which starts at 0, 0.
    glDisable(GL_SCISSOR_TEST);
    // Both areas are the same size, so pixels are copied one to one. The copy holds the blended
    // result, which carries the trail on.
    glBlitFramebuffer(vx, vy, vx + vw, vy + vh, 0, 0, vw, vh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glEnable(GL_SCISSOR_TEST);
    h.valid = true;
}

void Renderer::Impl::DrawUi(Target& target) {
    const Canvas2D& ui = frame.ui;
    if (ui.batches().empty()) return;
    const Vec2 size = ui.size();
    // Written as a negated test so that sizes that are not numbers are turned away as well.
    if (!(size.x > 0 && size.y > 0)) return;
    // The cameras left their own viewports set, and the 2D layer spans the whole target.
    glViewport(0, 0, target.width, target.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Laid out in screen pixels; a larger target (screenshots) scales the same layout up.
    const Mat4 mvp = glm::ortho(0.0f, size.x, size.y, 0.0f, -1.0f, 1.0f);
    // Clip boxes are in layout pixels and the scissor in target pixels: a 1280 wide layout on a
    // 2560 wide target gives sx = 2.
    const float sx = static_cast<float>(target.width) / size.x,
                sy = static_cast<float>(target.height) / size.y;
    for (const UiBatch& b : ui.batches()) {
        if (b.clipped) {
            glEnable(GL_SCISSOR_TEST);
            int x = static_cast<int>(std::floor(b.clip.x * sx));
            // GL counts from the bottom edge. With a target 1440 high, sy = 2 and a clip from y =
            // 10 of height 100, the box starts at 1440 - 220 = 1220.
            int y = static_cast<int>(
                std::floor(static_cast<float>(target.height) - (b.clip.y + b.clip.height) * sy));
            // A negative width or height would be a GL error; zero simply hides the batch.
            glScissor(x, y, std::max(static_cast<int>(std::ceil(b.clip.width * sx)), 0),
                      std::max(static_cast<int>(std::ceil(b.clip.height * sy)), 0));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        spriteScratch.clear();
        spriteScratch.reserve(b.vertices.size());
        for (const UiVertex& v : b.vertices) {
            spriteScratch.push_back(
                {v.position.x, v.position.y, 0, v.uv.x, v.uv.y, v.color.x, v.color.y, v.color.z, v.color.w});
        }
        // Batches without a texture get white and so show their vertex colours.
        DrawSprites(spriteScratch, TextureOrWhite(b.texture, whiteTexture), mvp);
    }
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
}

Image Renderer::Impl::ReadTarget(const Target& t) {
    Image img(t.width, t.height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Rows are packed without padding, matching the buffer size and the row arithmetic below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> raw(img.rgba.size());
    glReadPixels(0, 0, t.width, t.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL rows run bottom to top.
    const size_t row = static_cast<size_t>(t.width) * 4;
    for (int y = 0; y < t.height; ++y) {
        // Takes the last GL row for y = 0, which puts the top of the picture first in the image.
        std::copy_n(raw.begin() + static_cast<long>(static_cast<size_t>(t.height - 1 - y) * row), row,
                    img.rgba.begin() + static_cast<long>(static_cast<size_t>(y) * row));
    }
    // The screen is opaque; alpha left by blending says nothing about the picture.
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

// ---------------------------------------------------------------------------------------------

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
Renderer::~Renderer() = default;

std::unique_ptr<Renderer> Renderer::Create(const RendererOptions& options) {
    std::unique_ptr<Renderer> r(new Renderer());
    // On failure the half-built renderer is destroyed on return, which frees what Init had made.
    if (!r->impl_->Init(options)) return nullptr;
    return r;
}

SdlGlContext& Renderer::context() {
    return *impl_->context;
}
const FontAtlas* Renderer::font() const {
    return impl_->font.get();
}

// Returns an empty handle, after logging, for a mesh without content or one that fails its own
// check.
MeshHandle Renderer::UploadMesh(const MeshData& mesh) {
    if (mesh.empty() || !mesh.Valid()) {
        LogError("Renderer: cannot upload mesh (" + std::to_string(mesh.vertexCount()) + " vertices, " +
                 std::to_string(mesh.indices.size()) +
                 " indices): " + (mesh.empty() ? "empty" : "malformed"));
        return {};
    }
    Impl& d = *impl_;
    d.context->MakeCurrent();
    std::vector<float> interleaved;
    interleaved.reserve(mesh.vertexCount() * 8);
    for (size_t i = 0; i < mesh.vertexCount(); ++i) {
        const Vec3 p = mesh.positions[i], n = mesh.normals[i];
        const Vec2 uv = mesh.uvs[i];
        // Eight floats per vertex: position, normal, texture coordinate, at float offsets 0, 3 and
        // 6 as described to GL below.
        interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
    }
    GpuMesh g;
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ebo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
                 interleaved.data(), GL_STATIC_DRAW);
    // Bound while the vertex array is bound, because the array stores this binding for
    // glDrawElements.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    // Unbound so that later buffer bindings cannot alter this mesh's array.
    glBindVertexArray(0);
    g.indexCount = static_cast<GLsizei>(mesh.indices.size());
    MeshHandle h{d.nextMesh++};
    d.meshes[h.id] = g;
    return h;
}

void Renderer::ReleaseMesh(MeshHandle mesh) {
    auto it = impl_->meshes.find(mesh.id);
    // Unknown or already released handles are ignored. Draw items that still name a released mesh
    // are skipped by DrawMeshes with one warning.
    if (it == impl_->meshes.end()) return;
    impl_->context->MakeCurrent();
    glDeleteVertexArrays(1, &it->second.vao);
    glDeleteBuffers(1, &it->second.vbo);
    glDeleteBuffers(1, &it->second.ebo);
    impl_->meshes.erase(it);
}

size_t Renderer::meshCount() const {
    return impl_->meshes.size();
}

TextureHandle Renderer::CreateTexture(const Image& image, const TextureOptions& options) {
    // The size check guards the row copies below, which trust width and height.
    if (image.empty() || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
        LogError("Renderer: cannot make a texture from an empty or malformed image");
        return {};
    }
    GLint maxSize = 0;
    // The size limit is asked from the driver, which needs the current context.
    impl_->context->MakeCurrent();
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (image.width > maxSize || image.height > maxSize) {
        LogError("Renderer: texture " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                 " is larger than the " + std::to_string(maxSize) + " px the GPU allows");
        return {};
    }
    // Textures keep GL's convention (v = 0 at the bottom), so rows go up bottom first.
    std::vector<uint8_t> flipped(image.rgba.size());
    const size_t row = static_cast<size_t>(image.width) * 4;
    for (int y = 0; y < image.height; ++y) {
        std::copy_n(image.rgba.begin() + static_cast<long>(static_cast<size_t>(y) * row), row,
                    flipped.begin() + static_cast<long>(static_cast<size_t>(image.height - 1 - y) * row));
    }
    GLuint id = impl_->MakeTexture(image.width, image.height, GL_RGBA8, GL_RGBA, flipped.data(), options);
    TextureHandle h{impl_->nextTexture++};
    impl_->textures[h.id] = GpuTexture{id, image.width, image.height,
                                       TextureBytes(image.width, image.height, 4, options.mipmaps)};
    return h;
}

TextureHandle Renderer::LoadTexture(const std::string& path, const TextureOptions& options) {
    Image img;
    if (!LoadImage(path, img)) return {};
    return CreateTexture(img, options);
}

void Renderer::ReleaseTexture(TextureHandle texture) {
    // The font atlas is kept because text drawing goes on using its handle.
    if (texture == impl_->fontTexture) {
        LogWarning("Renderer: the font texture is the renderer's own and stays");
        return;
    }
    auto it = impl_->textures.find(texture.id);
    if (it == impl_->textures.end()) return;
    impl_->context->MakeCurrent();
    glDeleteTextures(1, &it->second.id);
    impl_->textures.erase(it);
    // Names leading to the texture go too, so a lookup by name reports it as not loaded instead of
    // giving a dead handle.
    for (auto n = impl_->textureNames.begin(); n != impl_->textureNames.end();) {
        n = n->second == texture ? impl_->textureNames.erase(n) : std::next(n);
    }
}

size_t Renderer::textureBytes() const {
    size_t sum = 0;
    // Covers textures with handles, the font included, but not the white and dot textures or the
    // frame buffers.
    for (const auto& [id, t] : impl_->textures) sum += t.bytes;
    return sum;
}

void Renderer::NameTexture(const std::string& name, TextureHandle texture) {
    if (name.empty()) return;
    // An empty handle takes the name away.
    if (!texture) {
        impl_->textureNames.erase(name);
        return;
    }
    impl_->textureNames[name] = texture;
    // Lets the warning appear again should the name go missing later.
    impl_->reportedMissingTextures.erase(name);
}

TextureHandle Renderer::FindTexture(const std::string& name) const {
    auto it = impl_->textureNames.find(name);
    return it == impl_->textureNames.end() ? TextureHandle{} : it->second;
}

// Empties the frame and returns the same object each time. Anything added before this call is
// lost, so the 2D layer has to be drawn after it.
Frame& Renderer::BeginFrame() {
    Impl& d = *impl_;
    d.frame.cameras.clear();
    d.frame.world.Clear();
    // Reset in each frame, so a lowered scale must be set again every time.
    d.frame.sceneScale = 1.0f;
    d.frame.ui.Reset(Vec2(static_cast<float>(std::max(d.context->drawableWidth(), 1)),
                          static_cast<float>(std::max(d.context->drawableHeight(), 1))));
    return d.frame;
}

Frame& Renderer::frame() {
    return impl_->frame;
}

void Renderer::EndFrame(bool present) {
    Impl& d = *impl_;
    d.context->MakeCurrent();
    // Without a screen buffer nothing is drawn or shown, and drewAFrame keeps its value.
    if (!d.EnsureScreen()) return;
    d.DrawFrame(d.screen, true);
    d.drewAFrame = true;
    // Without present the picture is still drawn and can be read back through ReadPixels.
    if (present) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, d.screen.fbo);
        // Framebuffer 0 is the window's own.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, d.screen.width, d.screen.height, 0, 0, d.screen.width, d.screen.height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        d.context->Swap();
    }
    GLenum err = glGetError();
    // Only the first error is logged, since a lasting one would repeat in every frame.
    if (err != GL_NO_ERROR && !d.reportedGlError) {
        d.reportedGlError = true;
        LogError("Renderer: OpenGL error " + std::to_string(err) + " while drawing a frame");
    }
}

const RenderStats& Renderer::stats() const {
    return impl_->stats;
}
int Renderer::width() const {
    return impl_->context->drawableWidth();
}
int Renderer::height() const {
    return impl_->context->drawableHeight();
}

Image Renderer::ReadPixels() {
    Impl& d = *impl_;
    // Both are needed: a picture drawn at some time, and a buffer that still exists to hold it.
    if (!d.drewAFrame || !d.screen.valid()) {
        LogWarning("Renderer: no frame drawn yet, nothing to read");
        return {};
    }
    d.context->MakeCurrent();
    return d.ReadTarget(d.screen);
}

// At multiplier 1 this reads back the screen picture, motion blur included. Larger ones draw the
// stored frame again at that size and without blur.
Image Renderer::Capture(int multiplier) {
    Impl& d = *impl_;
    if (multiplier < 1 || multiplier > 8) {
        LogWarning("Renderer: screenshot size multiplier " + std::to_string(multiplier) +
                   " outside 1..8, clamped");
        multiplier = std::clamp(multiplier, 1, 8);
    }
    if (!d.drewAFrame) {
        LogWarning("Renderer: no frame drawn yet, nothing to capture");
        return {};
    }
    if (multiplier == 1) return ReadPixels();
    d.context->MakeCurrent();
    GLint maxTex = 0, maxRb = 0, dims[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRb);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    // The target needs a texture, a depth renderbuffer and a viewport of its size, so the smallest
    // of their limits counts.
    const int limit = std::min({maxTex, maxRb, dims[0], dims[1]});
    const int asked = multiplier;
    // Steps down until both sides fit. A 3840 wide screen at x8 with a limit of 16384 passes
    // 30720, 26880, 23040 and 19200 and stops at x4 with 15360.
    while (multiplier > 1 && (d.screen.width * multiplier > limit || d.screen.height * multiplier > limit)) {
        --multiplier;
    }
    if (multiplier != asked) {
        LogWarning("Renderer: screenshot at x" + std::to_string(asked) + " exceeds the GPU's " +
                   std::to_string(limit) + " px limit, taken at x" + std::to_string(multiplier));
    }
    if (multiplier == 1) return ReadPixels();
    Target big;
    if (!big.Create(d.screen.width * multiplier, d.screen.height * multiplier, true)) return {};
    const RenderStats shown = d.stats;  // the stats describe the frame on screen, not this copy
    // History is off because it is sized and kept for the on-screen picture.
    d.DrawFrame(big, false);
    d.stats = shown;
    Image img = d.ReadTarget(big);
    big.Destroy();
    return img;
}

bool Renderer::SaveScreenshot(const std::string& path, int multiplier) {
    Image img = Capture(multiplier);
    // Covers a capture that was refused as well as one whose buffer could not be made.
    if (img.empty()) {
        LogError("Renderer: screenshot " + path + " not written: nothing drawn");
        return false;
    }
    if (!SavePng(img, path)) return false;
    Log("Renderer: screenshot " + path + " (" + std::to_string(img.width) + " x " +
        std::to_string(img.height) + ")");
    return true;
}

}  // namespace platform
