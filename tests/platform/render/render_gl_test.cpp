// Draws small scenes through the real GL renderer under an X server and checks pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/core/application.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/material_library.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "support/temp_dir.h"
#include "test_display.h"

// Mesa and the X libraries keep allocations until exit; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    // Each "leak:" entry is a pattern that LeakSanitizer matches against the module, function or
    // source names in a leak's stack, one entry per line. The sanitizer runtime finds this hook by
    // its exact name, hence the C linkage. A build without the sanitizer simply never calls it.
    return "leak:libGLX_mesa\nleak:libGLX\nleak:libLLVM\nleak:swrast_dri\nleak:libgallium\nleak:libglapi\n"
           "leak:libX11\nleak:libxcb\nleak:libSDL2\nleak:libdbus\nleak:libdrm\nleak:libEGL\nleak:dri\n";
}

using namespace platform;

namespace {

constexpr int kW = 320, kH = 240;
const Color kSky(0.4f, 0.6f, 0.9f, 1.0f);
// Shared by the materials and the pixel checks, so a change here moves both sides of a comparison
// together.
const Color kRed(1, 0, 0, 1);

// Compares each colour channel on its own and ignores alpha. The default tolerance is three steps
// of an 8-bit channel, about 0.012, which absorbs rounding on the way through the framebuffer or a
// PNG.
bool Near(Color a, Color b, float tol = 3.0f / 255.0f) {
    return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol && std::abs(a.z - b.z) <= tol;
}

std::string Str(Color c) {
    // The casts truncate rather than round, so the 0.9 blue of kSky (229.5) prints as 229. This is
    // for failure messages only; Near does the comparing.
    return "(" + std::to_string(int(c.x * 255)) + ", " + std::to_string(int(c.y * 255)) + ", " +
           std::to_string(int(c.z * 255)) + ")";
}

// Unlit is the default here because the pixel then equals the material's colour whatever the
// light, which lets tests compare exact values. Each call makes a new material, so changing one
// never affects another item.
MaterialPtr MakeMaterial(Color c, bool unlit = true) {
    auto m = std::make_shared<Material>();
    m->color = c;
    m->unlit = unlit;
    return m;
}

// Rotation is left at its default, which faces +Z. The 60 degrees are vertical: on a 240 pixel
// high image one unit at distance d covers about 120 / tan(30) / d = 208 / d pixels. The 2-unit
// box at the origin seen from z = -5 has its front face at distance 4, so it fills roughly columns
// 108..212 and rows 68..172. The sample points in the tests follow from this sum.
CameraView LookingForward(Vec3 position = Vec3(0, 0, -5)) {
    CameraView cam;
    cam.position = position;
    cam.background = kSky;
    cam.fieldOfView = 60;
    return cam;
}

class RenderGl : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SetLogEcho(false);
        // An empty string means the display is usable; anything else is the reason every test in
        // the suite is then skipped with.
        skipReason_ = velmor_test::TestDisplay::Ensure();
        if (!skipReason_.empty()) return;
        RendererOptions o;
        o.window.width = kW;
        o.window.height = kH;
        o.window.hidden = true;
        // Kept to the end of the process: closing the last display unloads Mesa's driver, and the
        // leak checker could then no longer name (and so not suppress) what the driver keeps.
        renderer_ = Renderer::Create(o).release();
        // renderer_ stays null on this path and on the early return above, so skipReason_ must be
        // set whenever it is null: SetUp relies on that before it dereferences the pointer.
        if (!renderer_) {
            skipReason_ = "no OpenGL 3.3 core context on this display";
            return;
        }
        // The one box mesh is uploaded once and shared by the tests. It is never released, so
        // tests that check meshCount() compare with a count taken beforehand rather than with
        // zero.
        box_ = renderer_->UploadMesh(MakeBox({2, 2, 2}));
    }
    static void TearDownTestSuite() { SetLogEcho(true); }
    void SetUp() override {
        // Must come before the size checks, because renderer_ is null when there is a reason to
        // skip. GTEST_SKIP returns from SetUp and the test body does not run.
        if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
        ASSERT_EQ(renderer_->width(), kW);
        ASSERT_EQ(renderer_->height(), kH);
    }

    // Runs one whole frame: BeginFrame hands out the frame, fill adds cameras, items and UI to it,
    // EndFrame draws it and ReadPixels copies the result back. The callbacks only append, so they
    // depend on BeginFrame returning a frame without the previous one's contents. Statistics read
    // afterwards describe this frame.
    static Image Draw(const std::function<void(Frame&)>& fill) {
        Frame& f = renderer_->BeginFrame();
        fill(f);
        renderer_->EndFrame(false);
        return renderer_->ReadPixels();
    }

    // A 2 x 1 texture, red then blue, sampled without filtering or mip levels.
    static TextureHandle CreateStripes() {
        Image stripes(2, 1);
        stripes.Set(0, 0, kRed);
        stripes.Set(1, 0, Color(0, 0, 1, 1));
        TextureOptions crisp;
        // With filtering or mip levels the two texels would blend into purples near their border,
        // and the checks for pure red and blue would depend on where exactly a sample falls.
        crisp.linear = false;
        crisp.mipmaps = false;
        return renderer_->CreateTexture(stripes, crisp);
    }

    // Static because the suite shares one renderer across its tests. That is also why the lambdas
    // in the tests can use box_ without capturing it.
    static Renderer* renderer_;
    static MeshHandle box_;
    static std::string skipReason_;
};
Renderer* RenderGl::renderer_ = nullptr;
MeshHandle RenderGl::box_;
std::string RenderGl::skipReason_;

// The scene every screenshot check starts from: sky, a red box in the middle, a white label.
const PixelRect kLabelBox{10, 10, 200, 40};
// Changes here must be matched in ExpectSkyBoxAndLabel, which repeats the text, its size and the
// rectangle to work out where the glyphs should be. The label ends at row 50 and the box starts
// near row 68, so the two do not overlap.
void SkyBoxAndLabel(Frame& f, MeshHandle box) {
    f.cameras.push_back(LookingForward());
    f.world.items.push_back({box, MakeMaterial(kRed), Mat4(1.0f), 0});
    TextStyle label;
    label.size = 32;
    label.color = Color(1, 1, 1, 1);
    f.ui.DrawText("SCORE", kLabelBox, label);
}

// Checks an image of the SkyBoxAndLabel scene drawn at scale times the screen size. All positions
// are given in screen pixels and multiplied by scale, so the same points and thresholds serve
// every size.
void ExpectSkyBoxAndLabel(const Image& img, const FontAtlas& font, int scale) {
    // A wrong size ends the helper here, before any pixel is read at a position the image may not
    // have. It leaves only this function; the calling test goes on.
    ASSERT_EQ(img.width, kW * scale);
    ASSERT_EQ(img.height, kH * scale);
    // Row 0 is the top of the image, so this samples the bottom left corner, well away from both
    // the box and the label.
    EXPECT_TRUE(Near(img.At(5 * scale, (kH - 5) * scale), kSky)) << Str(img.At(5 * scale, (kH - 5) * scale));
    EXPECT_TRUE(Near(img.At(kW / 2 * scale, kH / 2 * scale), kRed))
        << Str(img.At(kW / 2 * scale, kH / 2 * scale));
    EXPECT_TRUE(Near(img.At((kW - 40) * scale, kH / 2 * scale), kSky));  // beside the box
    // Inside the label's box: white ink only where glyphs are, sky everywhere else.
    TextStyle style;
    style.size = 32;
    // Lays the text out again with the same font, rectangle and size that the scene used, which
    // gives the glyph rectangles in screen pixels without hard-coding any font metrics.
    auto quads = font.Layout("SCORE", kLabelBox, style);
    // One quad for each letter of SCORE. The loop below depends on the quads being complete: a
    // missing one would turn real ink into stray pixels.
    ASSERT_EQ(quads.size(), 5u);
    int ink = 0, stray = 0;
    // The area scanned is the label's rectangle plus a 10 pixel margin to the right and below, so
    // text spilling over its edges is caught as well. It stops at row 59, above the red box.
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 220; ++x) {
            Color c = img.At(x * scale, y * scale);
            bool inGlyph = false;
            for (auto& q : quads)
                inGlyph =
                    inGlyph || (x >= q.p0.x - 1 && x <= q.p1.x + 1 && y >= q.p0.y - 1 && y <= q.p1.y + 1);
            // The glyph rectangles are widened by one pixel on each side to take in soft edges.
            // Inside them only near-white pixels count as ink; half-covered edge pixels count
            // neither as ink nor as stray.
            if (inGlyph && Near(c, Color(1, 1, 1, 1), 0.1f)) ++ink;
            // Outside the glyphs the default tight tolerance applies, so even a faint background
            // behind the text would be counted.
            if (!inGlyph && !Near(c, kSky)) ++stray;
        }
    }
    EXPECT_GT(ink, 300);
    EXPECT_EQ(stray, 0);
}

}  // namespace

TEST_F(RenderGl, SmallSceneShowsSkyRedBoxAndLabelOnScreenAndInPng) {
    Image img = Draw([](Frame& f) { SkyBoxAndLabel(f, box_); });
    ExpectSkyBoxAndLabel(img, *renderer_->font(), 1);
    EXPECT_EQ(renderer_->stats().cameras, 1);
    EXPECT_EQ(renderer_->stats().drawCalls, 2);  // the box and the label

    const testsupport::TempDir dir("velmor-render");
    const std::string path = dir.File("velmor_render_test.png");
    // Saving happens after the frame has ended, so the file shows the frame drawn last. Loading it
    // back and running the same checks covers the channel order and the row order of the PNG as
    // well.
    ASSERT_TRUE(renderer_->SaveScreenshot(path));
    Image png;
    ASSERT_TRUE(LoadImage(path, png));
    ExpectSkyBoxAndLabel(png, *renderer_->font(), 1);
}

TEST_F(RenderGl, ScreenshotAtAMultiplierDrawsTheSameFrameLarger) {
    // The returned image is not needed: Capture and SaveScreenshot below draw this same frame
    // again at their own size.
    Draw([](Frame& f) { SkyBoxAndLabel(f, box_); });
    Image big = renderer_->Capture(2);
    ExpectSkyBoxAndLabel(big, *renderer_->font(), 2);
    const testsupport::TempDir dir("velmor-render");
    const std::string path = dir.File("velmor_render_test_x3.png");
    ASSERT_TRUE(renderer_->SaveScreenshot(path, 3));
    Image png;
    ASSERT_TRUE(LoadImage(path, png));
    EXPECT_EQ(png.width, 3 * kW);
    EXPECT_EQ(png.height, 3 * kH);
    // The screen itself still shows the frame at its own size.
    ExpectSkyBoxAndLabel(renderer_->ReadPixels(), *renderer_->font(), 1);
    LogCapture log;
    // A multiplier of 0 is out of range; it is logged and the picture comes back at the screen's
    // own width of 320 instead of failing.
    EXPECT_EQ(renderer_->Capture(0).width, kW);
    EXPECT_TRUE(log.Contains("outside 1..8"));
}

TEST_F(RenderGl, ALowerResolutionShareDrawsTheSceneSmallerAndTheLabelsSharp) {
    Image img = Draw([](Frame& f) {
        SkyBoxAndLabel(f, box_);
        // Only the 3D scene shrinks, to 160 x 120. The label check still runs at full resolution
        // with its one-pixel margin, so text drawn into the small target and stretched would leave
        // stray pixels around the glyphs.
        f.sceneScale = 0.5f;
    });
    EXPECT_EQ(renderer_->stats().sceneWidth, kW / 2);
    EXPECT_EQ(renderer_->stats().sceneHeight, kH / 2);
    // Stretched over the whole screen, with the 2D layer at full resolution on top.
    ExpectSkyBoxAndLabel(img, *renderer_->font(), 1);
    Image big = renderer_->Capture(2);
    ExpectSkyBoxAndLabel(big, *renderer_->font(), 2);

    Draw([](Frame& f) { SkyBoxAndLabel(f, box_); });  // the next frame is back at full size
    EXPECT_EQ(renderer_->stats().sceneWidth, kW);
}

// Left-handed: +X right, +Y up, +Z forward; positive yaw turns right, positive pitch looks down.
TEST_F(RenderGl, WorldAxesLandWhereTheEngineConventionSays) {
    // Each case turns the camera, which stands at the origin, and places one small box; column and
    // row say on which side of the image its centre must land. The rows are named from the image's
    // point of view, so "up" is -1.
    struct Case {
        const char* name;
        Vec3 cameraEuler;
        Vec3 boxAt;
        int column, row;  // -1 left/top, 0 centre, 1 right/bottom
    } cases[] = {
        {"ahead", {0, 0, 0}, {0, 0, 10}, 0, 0},
        {"right", {0, 0, 0}, {3, 0, 10}, 1, 0},
        {"up", {0, 0, 0}, {0, 3, 10}, 0, -1},
        {"yawed right, ahead is +X", {0, 90, 0}, {10, 0, 0}, 0, 0},
        {"yawed right, +Z is on the left", {0, 90, 0}, {10, 0, 3}, -1, 0},
        {"pitched down", {30, 0, 0}, {0, -5, 8.66f}, 0, 0},
        {"rolled, up goes right", {0, 0, 90}, {0, 3, 10}, 1, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image img = Draw([&](Frame& f) {
            CameraView cam = LookingForward(Vec3(0));
            cam.rotation = math::FromEuler(c.cameraEuler);
            f.cameras.push_back(cam);
            // Scaled first, then moved. The 2-unit box becomes 1 unit wide and about 21 pixels
            // across at distance 10, small enough for its centroid to stand for its position. The
            // pitched case sits at 10 * sin(30) = 5 down and 10 * cos(30) = 8.66 ahead, right on
            // the view axis.
            Mat4 model = glm::translate(Mat4(1), c.boxAt) * glm::scale(Mat4(1), Vec3(0.5f));
            f.world.items.push_back({box_, MakeMaterial(kRed), model, 0});
        });
        Vec2 sum(0);
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (Near(img.At(x, y), kRed)) sum += Vec2(x, y), ++n;
        // Guards the division below and makes a box that is out of view fail here rather than as
        // an odd centroid.
        ASSERT_GT(n, 20);
        Vec2 centroid = sum / float(n);
        // The 20 pixel band around the middle counts as centred. An offset of 3 units at distance
        // 10 moves the box by about 62 pixels, far outside the band, so rasterisation details
        // cannot tip a case over.
        auto side = [](float v, float mid) { return v < mid - 20 ? -1 : (v > mid + 20 ? 1 : 0); };
        EXPECT_EQ(side(centroid.x, kW / 2.0f), c.column) << centroid.x;
        EXPECT_EQ(side(centroid.y, kH / 2.0f), c.row) << centroid.y;
    }
}

// Front faces are kept and lit from their outside: a wrong winding or cull would show the
// box's far inside face, lit the other way round.
TEST_F(RenderGl, LightShadesTheFacesTurnedTowardIt) {
    // Returns the middle pixel, which lies on the face turned toward the camera, normal -Z. The
    // direction is the way the light travels, so {0, 0, 1} hits that face head on: 0.2 ambient +
    // 0.8 light = 1.0. From behind or sideways the light adds nothing and 0.2 is left.
    auto centre = [&](Vec3 lightTravels, bool doubleSided) {
        Image img = Draw([&](Frame& f) {
            f.cameras.push_back(LookingForward());
            auto m = MakeMaterial(Color(1, 0, 0, 1), false);
            m->doubleSided = doubleSided;
            f.world.items.push_back({box_, m, Mat4(1), 0});
            f.world.light.direction = lightTravels;
            f.world.light.intensity = 0.8f;
            f.world.ambient = Color(0.2f, 0.2f, 0.2f, 1);
        });
        return img.At(kW / 2, kH / 2);
    };
    for (bool twoSided : {false, true}) {
        SCOPED_TRACE(twoSided ? "double sided" : "single sided");
        EXPECT_TRUE(Near(centre({0, 0, 1}, twoSided), Color(1, 0, 0, 1)));      // lit face toward us
        EXPECT_TRUE(Near(centre({0, 0, -1}, twoSided), Color(0.2f, 0, 0, 1)));  // light from behind
        EXPECT_TRUE(Near(centre({1, 0, 0}, twoSided), Color(0.2f, 0, 0, 1)));   // grazing: ambient
    }
    // A mirrored box still shows its outside.
    Image img = Draw([&](Frame& f) {
        f.cameras.push_back(LookingForward());
        // A negative scale on one axis reverses the winding of every triangle. Unless culling
        // allows for that, the near face would be dropped and the far inside face would show
        // instead of full red.
        f.world.items.push_back({box_, MakeMaterial(kRed, false), glm::scale(Mat4(1), Vec3(-1, 1, 1)), 0});
        f.world.light.direction = {0, 0, 1};
        f.world.light.intensity = 0.8f;
        f.world.ambient = Color(0.2f, 0.2f, 0.2f, 1);
    });
    EXPECT_TRUE(Near(img.At(kW / 2, kH / 2), kRed)) << Str(img.At(kW / 2, kH / 2));
}

TEST_F(RenderGl, CamerasDrawInDepthOrderIntoTheirViewportsWithTheirLayers) {
    const Color green(0, 0.8f, 0, 1), yellow(1, 1, 0, 1);
    // Draws the same two cameras with a chosen depth for the full-screen one. The box is on layer
    // 8, which the main camera's mask leaves out and the minimap's mask alone lets in.
    auto scene = [&](float mainDepth) {
        return Draw([&](Frame& f) {
            CameraView main = LookingForward();
            main.depth = mainDepth;
            main.cullingMask = ~(1u << 8);
            // The minimap looks straight down on the marker from above, in the top-right corner.
            CameraView map;
            map.id = 2;
            map.position = {0, 20, 0};
            map.rotation = math::FromEuler(90, 0, 0);
            map.orthographic = true;
            map.orthographicSize = 4;
            // Viewport fractions count from the bottom left while image rows count from the top,
            // so this is columns 240..319 and rows 0..59. Its centre is 0.875 * 320 = 280 across
            // and 0.125 * 240 = 30 down.
            map.viewport = {0.75f, 0.75f, 0.25f, 0.25f};
            map.depth = 1;
            map.background = green;
            map.cullingMask = 1u << 8;
            f.cameras.push_back(map);  // out of order on purpose
            f.cameras.push_back(main);
            f.world.items.push_back({box_, MakeMaterial(yellow), glm::scale(Mat4(1), Vec3(0.5f)), 8});
        });
    };
    Image img = scene(0);
    EXPECT_TRUE(Near(img.At(kW / 2, kH / 2), kSky)) << "the main camera must not see layer 8";
    EXPECT_TRUE(Near(img.At(kW - 4, 4), green));
    EXPECT_TRUE(Near(img.At(int(kW * 0.875f), int(kH * 0.125f)), yellow)) << "marker in the minimap's centre";
    // Just outside the minimap, at column 224 to its left and, in the next check, row 72 below it.
    // Both fail if clearing the minimap to green reaches past its own viewport.
    EXPECT_TRUE(Near(img.At(int(kW * 0.7f), 4), kSky));
    EXPECT_TRUE(Near(img.At(kW - 4, int(kH * 0.3f)), kSky));
    EXPECT_EQ(renderer_->stats().cameras, 2);
    // With the larger depth the full-screen camera draws last and covers the minimap.
    img = scene(2);
    EXPECT_TRUE(Near(img.At(kW - 4, 4), kSky));
}

TEST_F(RenderGl, FogTurnsFarGeometryIntoTheFogColour) {
    const Color fogColor(0.5f, 0.5f, 0.5f, 1);
    auto scene = [&](bool fog) {
        return Draw([&](Frame& f) {
            f.cameras.push_back(LookingForward(Vec3(0)));
            f.world.items.push_back({box_, MakeMaterial(kRed), glm::translate(Mat4(1), Vec3(-2, 0, 6)), 0});
            f.world.items.push_back({box_, MakeMaterial(kRed),
                                     glm::translate(Mat4(1), Vec3(20, 0, 80)) * glm::scale(Mat4(1), Vec3(4)),
                                     0});
            f.world.fog.enabled = fog;
            f.world.fog.r = fogColor.x;
            f.world.fog.g = fogColor.y;
            f.world.fog.b = fogColor.z;
            // The near box's front face is 5 units away, before the fog starts, so it keeps its
            // pure red. The far one's is at 76, past the end, so it takes the fog colour
            // completely.
            f.world.fog.start = 10;
            f.world.fog.end = 50;
        });
    };
    // The near box spans roughly columns 35..118. The far one is centred at 160 + 20 * 208 / 76 =
    // 215 and is about 22 pixels wide, so farX leaves little room if the camera or the box moves.
    const int nearX = 64, farX = 215;  // where the two boxes land
    Image fogged = scene(true);
    EXPECT_TRUE(Near(fogged.At(nearX, kH / 2), kRed)) << Str(fogged.At(nearX, kH / 2));
    EXPECT_TRUE(Near(fogged.At(farX, kH / 2), fogColor)) << Str(fogged.At(farX, kH / 2));
    EXPECT_TRUE(Near(fogged.At(5, 5), kSky)) << "the sky is the camera's clear colour, not fog";
    Image clear = scene(false);
    EXPECT_TRUE(Near(clear.At(farX, kH / 2), kRed)) << Str(clear.At(farX, kH / 2));
}

// A scene that asks for a sky: its colour overhead, paler at the horizon, and the sun where the
// light comes from; without the switch the camera's flat clear colour as before.
TEST_F(RenderGl, SkyPalesToTheHorizonAndShowsTheSun) {
    auto scene = [&](bool sky) {
        return Draw([&](Frame& f) {
            CameraView cam = LookingForward(Vec3(0));
            // With 30 degrees of pitch and 30 degrees to either side of the view axis, the top row
            // looks 60 degrees up and the bottom row lies at the horizon.
            cam.rotation = math::FromEuler(Vec3(-30, 0, 0));  // looking up, the horizon low
            f.cameras.push_back(cam);
            f.world.skyGradient = sky;
            // The direction is the way the light travels, so the negated view direction puts the
            // sun exactly in the middle of the image.
            f.world.light.direction = -(math::FromEuler(Vec3(-30, 0, 0)) * math::kForward);  // the sun ahead
            f.world.light.intensity = 1.0f;
        });
    };
    Image flat = scene(false);
    EXPECT_TRUE(Near(flat.At(5, 5), kSky));
    EXPECT_TRUE(Near(flat.At(kW / 2, kH / 2), kSky));
    Image sky = scene(true);
    // The overhead and horizon samples share a column a quarter of the way across, away from the
    // sun in the centre, so that its glow does not decide the comparison between them.
    const Color top = sky.At(kW / 4, 2), low = sky.At(kW / 4, kH - 3), sun = sky.At(kW / 2, kH / 2);
    auto sum = [](Color c) { return c.x + c.y + c.z; };
    EXPECT_GT(sum(low), sum(top) + 0.1f) << "horizon " << Str(low) << " overhead " << Str(top);
    // The channels sum to at most 3, so 2.8 is nearly white. The corner check below keeps a sky
    // that is washed out everywhere from passing as a sun.
    EXPECT_GT(sum(sun), 2.8f) << "the sun " << Str(sun);
    EXPECT_LT(sum(sky.At(2, 2)), 2.5f);
}

// The steps build on each other through the history kept between frames, so their order matters.
// The box jumps between columns near 86 and 234, and each sample point shows box in one position
// and plain sky in the other.
TEST_F(RenderGl, MotionBlurLeavesATrailOnlyWhileOn) {
    const int leftX = 100, rightX = 220;
    auto frameWithBoxAt = [&](float x, bool blur) {
        return Draw([&](Frame& f) {
            CameraView cam = LookingForward(Vec3(0, 0, -8));
            // The frames use one id so that they count as the same camera from one frame to the
            // next.
            cam.id = 42;
            cam.motionBlur = blur;
            cam.motionBlurAmount = 0.6f;
            f.cameras.push_back(cam);
            f.world.items.push_back({box_, MakeMaterial(kRed), glm::translate(Mat4(1), Vec3(x, 0, 0)), 0});
        });
    };
    Image a = frameWithBoxAt(-2.5f, true);
    // The first blurred frame has no history to mix in, so the box must be pure red. The expected
    // blend further down also needs this frame to be unmixed.
    ASSERT_TRUE(Near(a.At(leftX, kH / 2), kRed)) << Str(a.At(leftX, kH / 2));
    Image b = frameWithBoxAt(2.5f, true);
    // Blend = 0.6 of the history + 0.4 of this frame.
    const Color ghost = kRed * 0.6f + kSky * 0.4f, fresh = kSky * 0.6f + kRed * 0.4f;
    EXPECT_TRUE(Near(b.At(leftX, kH / 2), ghost, 0.02f)) << Str(b.At(leftX, kH / 2));
    EXPECT_TRUE(Near(b.At(rightX, kH / 2), fresh, 0.02f)) << Str(b.At(rightX, kH / 2));

    frameWithBoxAt(-2.5f, false);
    Image off = frameWithBoxAt(2.5f, false);
    EXPECT_TRUE(Near(off.At(leftX, kH / 2), kSky));
    EXPECT_TRUE(Near(off.At(rightX, kH / 2), kRed));
    // Switched on again, it starts from the current frame, not from stale history.
    Image again = frameWithBoxAt(2.5f, true);
    EXPECT_TRUE(Near(again.At(leftX, kH / 2), kSky));
    EXPECT_TRUE(Near(again.At(rightX, kH / 2), kRed));
}

TEST_F(RenderGl, TexturesScrollWithTheMaterialOffset) {
    TextureHandle tex = CreateStripes();
    ASSERT_TRUE(tex);
    auto mat = MakeMaterial(Color(1, 1, 1, 1));
    mat->texture = tex;
    auto scene = [&] {
        return Draw([&](Frame& f) {
            f.cameras.push_back(LookingForward(Vec3(0, 0, -3)));
            f.world.items.push_back({box_, mat, Mat4(1), 0});
        });
    };
    // The camera is 2 units from the front face, so the face is about 208 pixels wide and these
    // points lie at u = 0.31 and 0.69, one in each texel.
    const int leftX = kW / 2 - 40, rightX = kW / 2 + 40;
    Image plain = scene();
    EXPECT_TRUE(Near(plain.At(leftX, kH / 2), kRed)) << Str(plain.At(leftX, kH / 2));
    EXPECT_TRUE(Near(plain.At(rightX, kH / 2), Color(0, 0, 1, 1))) << Str(plain.At(rightX, kH / 2));
    // Half a texture is exactly one texel: u = 0.31 becomes 0.81, which is blue, and 0.69 becomes
    // 1.19, which wraps round to 0.19 and is red. The colours swap only if the texture repeats.
    mat->textureOffset = {0.5f, 0};  // the same material object every renderer shares
    Image shifted = scene();
    EXPECT_TRUE(Near(shifted.At(leftX, kH / 2), Color(0, 0, 1, 1))) << Str(shifted.At(leftX, kH / 2));
    EXPECT_TRUE(Near(shifted.At(rightX, kH / 2), kRed)) << Str(shifted.At(rightX, kH / 2));
    renderer_->ReleaseTexture(tex);
}

TEST_F(RenderGl, ContentMaterialsTileTheirNamedTextureAndShowTheirColourWithoutIt) {
    // Taken first because the renderer may already hold other textures; the last check of the test
    // compares with it again after the release.
    const size_t bytesBefore = renderer_->textureBytes();
    TextureHandle tex = CreateStripes();
    ASSERT_TRUE(tex);
    EXPECT_EQ(renderer_->textureBytes(), bytesBefore + 8) << "2 x 1 RGBA, no mip levels";
    renderer_->NameTexture("test/stripes", tex);

    MaterialLibrary lib;
    std::vector<std::string> errors;
    ASSERT_TRUE(lib.AddDescriptions(R"({ "materials": {
        "Stripes": { "texture": "test/stripes", "unlit": true },
        "Doubled": { "texture": "test/stripes", "tiling": [2, 1], "unlit": true },
        "Shifted": { "texture": "test/stripes", "tiling": [2, 1], "offset": [0.5, 0], "unlit": true },
        "Lost": { "color": [0, 1, 0], "texture": "test/missing", "unlit": true } } })",
                                    "test.json", errors))
        << errors[0];
    auto scene = [&](const char* material) {
        return Draw([&](Frame& f) {
            f.cameras.push_back(LookingForward(Vec3(0, 0, -3)));
            f.world.items.push_back({box_, lib.Find(material), Mat4(1), 0});
        });
    };
    const Color blue(0, 0, 1, 1);
    // Across the front face u runs 0..1: these two points sit at about 0.3 and 0.7.
    const int leftX = kW / 2 - 40, rightX = kW / 2 + 40, y = kH / 2;
    struct Case {
        const char* material;
        Color left, right;
    };
    // Tiling is applied before the offset. For "Doubled", 0.31 * 2 = 0.62 is blue and 0.69 * 2 =
    // 1.38 wraps to 0.38, red. "Shifted" adds 0.5 to those: 1.12 wraps to red and 1.88 to blue.
    // Adding the offset before tiling would shift by a whole texture and look like "Doubled".
    for (const Case& c :
         {Case{"Stripes", kRed, blue}, Case{"Doubled", blue, kRed}, Case{"Shifted", kRed, blue}}) {
        Image img = scene(c.material);
        EXPECT_TRUE(Near(img.At(leftX, y), c.left)) << c.material << " " << Str(img.At(leftX, y));
        EXPECT_TRUE(Near(img.At(rightX, y), c.right)) << c.material << " " << Str(img.At(rightX, y));
    }

    LogCapture log;
    // Drawn twice to show that the missing texture is reported once and not on every frame.
    for (int i = 0; i < 2; ++i) {
        Image img = scene("Lost");
        EXPECT_TRUE(Near(img.At(leftX, y), Color(0, 1, 0, 1))) << Str(img.At(leftX, y));
    }
    EXPECT_EQ(log.Count("names texture test/missing"), 1u);
    renderer_->ReleaseTexture(tex);
    EXPECT_EQ(renderer_->textureBytes(), bytesBefore);
}

TEST_F(RenderGl, ParticlesAndWorldTextFaceTheCamera) {
    const Color black(0, 0, 0, 1);
    // Looking along +X; the billboards must still face us.
    auto scene = [&](const std::function<void(Frame&)>& add) {
        return Draw([&](Frame& f) {
            CameraView cam = LookingForward(Vec3(0));
            cam.rotation = math::FromEuler(0, 90, 0);
            cam.background = black;
            f.cameras.push_back(cam);
            add(f);
        });
    };
    Image glow = scene([](Frame& f) {
        ParticleBatch b;
        b.additive = true;
        // Two particles at the same spot, one turned by 45 degrees. Added over black, the green
        // channel is 0.5 + 0.5 = 1.0, which a single layer or ordinary alpha blending would not
        // reach.
        b.particles.push_back({{5, 0, 0}, 2.0f, Color(1, 0.5f, 0, 1), 0});
        b.particles.push_back({{5, 0, 0}, 2.0f, Color(1, 0.5f, 0, 1), 45});
        f.world.particles.push_back(b);
    });
    Color c = glow.At(kW / 2, kH / 2);
    EXPECT_NEAR(c.x, 1.0f, 0.02f);  // two additive layers saturate red
    EXPECT_NEAR(c.y, 1.0f, 0.02f);
    // One unit at distance 5 is about 42 pixels, so 40 pixels out is just inside the rim. Even the
    // corners of the turned quad end near 59, which leaves the point at 80 black.
    EXPECT_LT(glow.At(kW / 2 + 40, kH / 2).x, 0.5f) << "the dot fades toward its rim";
    EXPECT_TRUE(Near(glow.At(kW / 2 + 80, kH / 2), black)) << "nothing beyond the particle";
    EXPECT_EQ(renderer_->stats().particles, 2u);

    Image text = scene([](Frame& f) {
        WorldText t;
        t.text = "L";
        t.style.size = 2.0f;
        t.style.color = Color(1, 1, 1, 1);
        t.style.align = TextAlign::MiddleCenter;
        // Turned with the camera so its front looks back at us.
        t.model = glm::translate(Mat4(1), Vec3(5, 0, 0)) * glm::mat4_cast(math::FromEuler(0, 90, 0));
        f.world.texts.push_back(t);
    });
    // An 'L' carries its ink on the left and at the bottom: mirrored or upside down it would not.
    Vec2 lo(1e9f), hi(-1e9f), sum(0);
    int white = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            if (!Near(text.At(x, y), Color(1, 1, 1, 1), 0.1f)) continue;
            lo = glm::min(lo, Vec2(x, y));
            hi = glm::max(hi, Vec2(x, y));
            sum += Vec2(x, y);
            ++white;
        }
    }
    ASSERT_GT(white, 200);
    Vec2 centroid = sum / float(white), middle = (lo + hi) * 0.5f;
    EXPECT_LT(centroid.x, middle.x - 3);
    EXPECT_GT(centroid.y, middle.y + 3);
    // The bounding box, unlike the centroid, should sit in the middle of the image, as
    // MiddleCenter anchors the text at its position on the view axis.
    EXPECT_NEAR(middle.x, kW / 2, 6);
    EXPECT_NEAR(middle.y, kH / 2, 6);
}

TEST_F(RenderGl, BadInputIsLoggedAndSkipped) {
    LogCapture log;
    EXPECT_FALSE(renderer_->UploadMesh(MeshData{}));
    EXPECT_TRUE(log.Contains("cannot upload mesh"));
    EXPECT_FALSE(renderer_->CreateTexture(Image{}));
    EXPECT_TRUE(log.Contains("cannot make a texture"));
    MeshHandle temp = renderer_->UploadMesh(MakeBox());
    // The handle itself is kept and used below, standing for an item that outlived its mesh.
    renderer_->ReleaseMesh(temp);
    for (int i = 0; i < 2; ++i) {
        Image img = Draw([&](Frame& f) {
            f.cameras.push_back(LookingForward());
            CameraView empty = LookingForward();
            // Zero width makes the viewport empty. The camera is skipped and not counted, so the
            // statistics still report a single camera.
            empty.viewport = {0.5f, 0.5f, 0, 0.5f};
            empty.background = Color(0, 1, 0, 1);
            f.cameras.push_back(empty);
            f.world.items.push_back({temp, MakeMaterial(kRed), Mat4(1), 0});
            f.world.items.push_back({box_, nullptr, glm::translate(Mat4(1), Vec3(0, -3, 5)), 0});
        });
        EXPECT_TRUE(Near(img.At(kW / 2, kH / 2), kSky));
        // The item with no material is centred 3 units down at distance 9 to its front face, 3 *
        // 208 / 9 = 69 pixels below the middle. Showing it also proves that the bad item before it
        // did not stop the rest of the list.
        EXPECT_TRUE(Near(img.At(kW / 2, kH / 2 + 70), Color(1, 0, 1, 1)))
            << "a missing material shows magenta";
        EXPECT_EQ(renderer_->stats().cameras, 1);
    }
    // Two frames drew the released mesh, yet the message appears once.
    EXPECT_EQ(log.Count("not loaded"), 1u);
}

TEST_F(RenderGl, ASecondRendererOpensDrawsAndClosesOnItsOwn) {
    RendererOptions o;
    o.window.width = 64;
    o.window.height = 48;
    o.window.hidden = true;
    auto second = Renderer::Create(o);
    ASSERT_NE(second, nullptr);
    MeshHandle box = second->UploadMesh(MakeBox());
    Frame& f = second->BeginFrame();
    f.cameras.push_back(LookingForward(Vec3(0, 0, -3)));
    f.world.items.push_back({box, MakeMaterial(kRed), Mat4(1), 0});
    second->EndFrame();
    Image img = second->ReadPixels();
    ASSERT_EQ(img.width, 64);
    EXPECT_TRUE(Near(img.At(32, 24), kRed));
    // The count belongs to this renderer alone: the suite's renderer holds box_ at the same time
    // and it is not included.
    EXPECT_EQ(second->meshCount(), 1u);
    second.reset();
    // The first renderer's context is untouched by the other closing.
    Image mine = Draw([](Frame& f) { SkyBoxAndLabel(f, box_); });
    ExpectSkyBoxAndLabel(mine, *renderer_->font(), 1);
}

TEST_F(RenderGl, SceneNodesDrawThroughTheRenderSystem) {
    // The application state and the assets are global, so they are reset both before and after.
    // The inner block makes sure the engine and its nodes are gone before the assets are cleared.
    Application::ResetForTests();
    Assets::Clear();
    {
        Engine engine;
        auto red = std::make_shared<Material>();
        red->name = "Red";
        red->color = kRed;
        red->unlit = true;
        Assets::Add<Material>("Red", red);
        engine.CreateNode("Look")->AddComponent<RenderSettings>()->skyColor = kSky;
        Node* camNode = engine.CreateNode("Main Camera");
        camNode->SetTag("MainCamera");
        camNode->SetPosition({0, 0, -5});
        camNode->AddComponent<Camera>();
        // The second box is far outside the view. It is there only to ask for the same primitive
        // and size, so that sharing of the upload can be checked.
        for (float x : {0.0f, 100.0f}) {
            Node* n = engine.CreateNode("Box");
            n->SetPosition({x, 0, 0});
            auto* r = n->AddComponent<MeshRenderer>();
            r->primitive = "Box";
            r->size = {2, 2, 2};
            r->material = "Red";
        }
        RenderSystem& sys = engine.System<RenderSystem>();
        // The suite owns the renderer and the render system only uses it, which is why it is
        // detached again before the engine goes away.
        sys.Attach(renderer_);
        sys.SetOverlay([](Frame& f) { f.ui.DrawRect({0, 0, 20, 20}, Color(0, 1, 0, 1)); });
        engine.SetRendering(true);
        engine.Frame();  // the render phase walks the scene
        sys.Present(false);
        Image img = renderer_->ReadPixels();
        EXPECT_TRUE(Near(img.At(kW / 2, kH / 2), kRed)) << Str(img.At(kW / 2, kH / 2));
        EXPECT_TRUE(Near(img.At(kW - 5, kH - 5), kSky)) << Str(img.At(kW - 5, kH - 5));
        EXPECT_TRUE(Near(img.At(5, 5), Color(0, 1, 0, 1))) << "the overlay's 2D layer lies on top";
        EXPECT_EQ(sys.cachedMeshCount(), 1u) << "both boxes share one upload";

        // The application's screenshots go through the attached renderer.
        const testsupport::TempDir dir("velmor-render");
        const std::string path = dir.File("velmor_scene_shot.png");
        ASSERT_TRUE(Application::CaptureScreenshot(path, 2));
        Image png;
        ASSERT_TRUE(LoadImage(path, png));
        EXPECT_EQ(png.width, 2 * kW);
        EXPECT_TRUE(Near(png.At(kW, kH), kRed));

        // Hidden nodes are not drawn; a trim lets their meshes go.
        engine.FindNode("Box")->SetActive(false);
        // The repeated call is meant to reach the other box, so it relies on the lookup passing
        // over the node just made inactive. Both must be hidden before the trim can let go of the
        // mesh they share.
        engine.FindNode("Box")->SetActive(false);
        RenderScenes(engine, *renderer_, false);
        EXPECT_TRUE(Near(renderer_->ReadPixels().At(kW / 2, kH / 2), kSky));
        const size_t meshesBefore = renderer_->meshCount();
        sys.OnTrimCaches();
        EXPECT_EQ(sys.cachedMeshCount(), 0u);
        EXPECT_EQ(renderer_->meshCount(), meshesBefore - 1);
        sys.Attach(nullptr);
        LogCapture log;
        // With no renderer attached there is nothing to capture from, so the call reports failure.
        EXPECT_FALSE(Application::CaptureScreenshot(path));
    }
    Assets::Clear();
    Application::ResetForTests();
}

TEST_F(RenderGl, AMeshMadeAtRunTimeIsDrawnAndItsUploadGoesWithItsRenderer) {
    Application::ResetForTests();
    Assets::Clear();
    {
        Engine engine;
        Node* camNode = engine.CreateNode("Main Camera");
        camNode->SetTag("MainCamera");
        camNode->SetPosition({0, 0, -5});
        camNode->AddComponent<Camera>();
        // The test holds on to this data until the end of the block. The upload released further
        // down therefore goes because the component is gone, not because the mesh data was freed.
        auto tri = std::make_shared<MeshData>(MakeBox({2, 2, 2}));
        Node* n = engine.CreateNode("Made");
        auto* r = n->AddComponent<MeshRenderer>();
        r->mesh = "Made#1";
        r->color = kRed;
        r->SetMeshData(tri);
        RenderSystem& sys = engine.System<RenderSystem>();
        sys.Attach(renderer_);
        engine.SetRendering(true);
        const size_t before = renderer_->meshCount();
        RenderScenes(engine, *renderer_, false);
        EXPECT_EQ(sys.cachedMeshCount(), 1u);
        EXPECT_EQ(renderer_->meshCount(), before + 1);

        Engine::Destroy(n);
        // Destroy only marks the node; the frame carries the removal out. The upload must be gone
        // after it without any call to OnTrimCaches.
        engine.Frame();
        EXPECT_EQ(sys.cachedMeshCount(), 0u);
        EXPECT_EQ(renderer_->meshCount(), before);
        sys.Attach(nullptr);
    }
    Assets::Clear();
    Application::ResetForTests();
}
