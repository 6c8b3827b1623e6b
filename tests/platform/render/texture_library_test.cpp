// The content's described textures: drawn to the pixel with smoothed edges, bad descriptions
// refused with a message naming the texture, PNG files named by their path, and every texture
// reaching the renderer by name so a sprite swap shows the other picture.
#include "platform/render/texture_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "support/temp_dir.h"
#include "test_display.h"

// LeakSanitizer finds this hook by its name, hence the C linkage. Leaks whose call stack passes
// through a matching library are not reported, which covers the graphics, X11 and windowing
// libraries these tests load; other leaks still show.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libGLX_mesa\nleak:libGLX\nleak:libLLVM\nleak:swrast_dri\nleak:libgallium\nleak:libglapi\n"
           "leak:libX11\nleak:libxcb\nleak:libSDL2\nleak:libdbus\nleak:libdrm\nleak:libEGL\nleak:dri\n";
}

using namespace platform;

namespace {

// Wraps the JSON as a single texture named "t". The returned image belongs to lib, so lib must
// outlive it. If the texture is missing, a static empty image is returned, so a test fails on its
// checks instead of following a null pointer.
const Image& Draw(TextureLibrary& lib, const std::string& json) {
    std::string error;
    EXPECT_TRUE(lib.AddDescriptions("{\"textures\": {\"t\": " + json + "}}", "test.json", error)) << error;
    static const Image kEmpty;
    const Image* img = lib.Find("t");
    return img ? *img : kEmpty;
}

TEST(TextureLibrary, DrawsShapesInOrderWithSmoothEdges) {
    TextureLibrary lib;
    const Image& img = Draw(lib, R"({ "size": [20, 10], "shapes": [
        { "shape": "rect", "rect": [0, 0, 20, 10], "color": [1, 0, 0, 1], "colorBottom": [0, 0, 1, 1] },
        { "shape": "circle", "center": [15, 5], "radius": 4, "color": [0, 1, 0, 1] },
        { "shape": "polygon", "points": [[0, 0], [4, 0], [0, 4]], "color": [1, 1, 1, 1] } ] })");
    // Stops the test on a wrong size before any pixel is read outside the image.
    ASSERT_EQ(img.width, 20);
    ASSERT_EQ(img.height, 10);
    EXPECT_GT(img.At(8, 0).x, 0.9f);             // the gradient's top is red
    EXPECT_GT(img.At(8, 9).z, 0.9f);             // and its bottom blue
    EXPECT_GT(img.At(15, 5).y, 0.99f);           // the circle painted over it
    EXPECT_EQ(img.At(0, 0), Color(1, 1, 1, 1));  // the triangle last
    // An edge pixel is a blend, not a hard step.
    const Color edge = img.At(17, 2);
    EXPECT_GT(edge.y, 0.05f);
    EXPECT_LT(edge.y, 0.95f);
}

TEST(TextureLibrary, RoundedCornersAndRingsLeaveTheirOutsideClear) {
    TextureLibrary lib;
    const Image& img = Draw(lib, R"({ "size": [32, 32], "shapes": [
        { "shape": "rect", "rect": [0, 0, 32, 32], "radius": 10, "color": [1, 1, 1, 1] },
        { "shape": "circle", "center": [16, 16], "radius": 8, "width": 2, "color": [0, 0, 0, 1] } ] })");
    // The corner's arc is centred on (10, 10) with radius 10, and even the nearest point of this
    // pixel is 12.7 away, so nothing is drawn there.
    EXPECT_EQ(img.At(0, 0).w, 0.0f);               // outside the rounded corner
    EXPECT_EQ(img.At(16, 0).w, 1.0f);              // the straight edge is full
    EXPECT_EQ(img.At(16, 16), Color(1, 1, 1, 1));  // the ring's hole shows what is under it
    // The width is taken inwards from the radius, so the ring covers distances 6 to 8. This pixel
    // lies about 6 to 7.1 from the centre and is fully covered.
    EXPECT_EQ(img.At(16, 9), Color(0, 0, 0, 1));   // on the ring
}

TEST(TextureLibrary, RefusesBadDescriptionsNamingTheTexture) {
    const char* bad[] = {
        R"({ "size": [0, 4] })",
        R"({ "size": [4096, 4] })",
        R"({ "size": [4.5, 4] })",
        R"({ "size": [4, 4], "shapes": [ { "shape": "star" } ] })",
        R"({ "size": [4, 4], "shapes": [ { "shape": "rect", "rect": [0, 0, -1, 2] } ] })",
        R"({ "size": [4, 4], "shapes": [ { "shape": "circle", "center": [1, 1], "radius": "big" } ] })",
        R"({ "size": [4, 4], "shapes": [ { "shape": "polygon", "points": [[0, 0], [1, 1]] } ] })",
        R"({ "size": [4, 4], "shapes": [ { "shape": "rect", "rect": [0, 0, 1, 1], "color": [1, 0] } ] })",
        R"([1, 2])",
    };
    for (const char* json : bad) {
        // A new library for each case, so finding "broken" in it could only mean that this
        // description was let in.
        TextureLibrary lib;
        std::string error;
        EXPECT_FALSE(
            lib.AddDescriptions(std::string("{\"textures\": {\"broken\": ") + json + "}}", "ui.json", error))
            << json;
        EXPECT_NE(error.find("ui.json: texture \"broken\""), std::string::npos) << error;
        EXPECT_FALSE(lib.Contains("broken"));
    }
    TextureLibrary lib;
    std::string error;
    // These two fail before any texture is reached, so there is no texture name to expect in the
    // message.
    EXPECT_FALSE(lib.AddDescriptions("{ not json", "ui.json", error));
    EXPECT_FALSE(lib.AddDescriptions("{\"textures\": []}", "ui.json", error));
}

TEST(TextureLibrary, LoadsAFolderOfDescriptionsAndPictures) {
    SetLogEcho(false);
    namespace fs = std::filesystem;
    const testsupport::TempDir scratch("velmor-texture-library");
    const fs::path dir = scratch.path();
    // With an empty path, the folders and files below would be created relative to the working
    // directory.
    ASSERT_FALSE(dir.empty());
    fs::create_directories(dir / "icons");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // folder is loaded.
    std::ofstream(dir / "ui.json") << R"({"textures": {"dot": {"size": [4, 4], "shapes": [
        {"shape": "circle", "center": [2, 2], "radius": 2}]}}})";
    std::ofstream(dir / "broken.json") << "{";
    ASSERT_TRUE(SavePng(Image(3, 2, Color(0, 1, 0, 1)), (dir / "icons" / "leaf.png").string()));
    TextureLibrary lib;
    // Counts textures, not files. The broken JSON file adds nothing and does not stop the others
    // from loading.
    EXPECT_EQ(lib.LoadDirectory(dir.string()), 2u);
    EXPECT_EQ(lib.Names(), (std::vector<std::string>{"dot", "icons/leaf"}));
    EXPECT_EQ(lib.Find("icons/leaf")->width, 3);
    EXPECT_EQ(TextureLibrary().LoadDirectory((dir / "missing").string()), 0u);
    SetLogEcho(true);
}

TEST(TextureLibrary, TheShippedTexturesAllDraw) {
    TextureLibrary lib;
    // A lower bound, so textures can be added without changing the test; the names below must
    // stay.
    EXPECT_GE(lib.LoadDirectory(std::string(VELMOR_CONTENT_DIR) + "/textures"), 9u);
    for (const char* name :
         {"button", "panel", "tab_on", "tab_off", "opt_on", "opt_off", "knob", "coin", "arrow"})
        EXPECT_TRUE(lib.Contains(name)) << name;
}

// Through the real renderer: a rectangle drawn with one name, then the other, shows each picture.
TEST(TextureLibrary, ASpriteSwapShowsTheOtherTexture) {
    const std::string skip = velmor_test::TestDisplay::Ensure();
    if (!skip.empty()) GTEST_SKIP() << skip;
    RendererOptions o;
    o.window.width = 64;
    o.window.height = 64;
    o.window.hidden = true;
    Renderer* renderer = Renderer::Create(o).release();  // kept: see the GL tests
    if (!renderer) GTEST_SKIP() << "no OpenGL 3.3 core context";
    TextureLibrary lib;
    lib.Add("red", Image(4, 4, Color(1, 0, 0, 1)));
    lib.Add("green", Image(4, 4, Color(0, 1, 0, 1)));
    EXPECT_EQ(UploadTextures(*renderer, lib), 2u);
    for (const char* name : {"red", "green"}) {
        Frame& f = renderer->BeginFrame();
        // The rectangle fills the whole window and its white tint leaves the texture's colours
        // unchanged, so the centre pixel shows the texture alone.
        f.ui.DrawRect(PixelRect{0, 0, 64, 64}, Color(1, 1, 1, 1), renderer->FindTexture(name));
        renderer->EndFrame(false);
        const Color c = renderer->ReadPixels().At(32, 32);
        // Each channel must be strong for its own name and weak for the other, so a texture left
        // over from the previous round fails as well.
        EXPECT_EQ(c.x > 0.9f, std::string(name) == "red") << name;
        EXPECT_EQ(c.y > 0.9f, std::string(name) == "green") << name;
    }
}

}  // namespace
