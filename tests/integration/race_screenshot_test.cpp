// A screenshot of a race under an X server (a private Xvfb, Mesa's software GL): a few seconds
// after the start the picture shows the sky, the road and the player's red car. The PNG is kept
// for CI; its path is printed in the test log.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <set>

#include "app/autoplay.h"
#include "app/overlay.h"
#include "integration/content_fixture.h"
#include "platform/render/image.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "platform/render/test_display.h"

// Mesa and the X libraries keep allocations until exit; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libGLX_mesa\nleak:libGLX\nleak:libLLVM\nleak:swrast_dri\nleak:libgallium\nleak:libglapi\n"
           "leak:libX11\nleak:libxcb\nleak:libSDL2\nleak:libdbus\nleak:libdrm\nleak:libEGL\nleak:dri\n";
}

namespace contenttest {
namespace {

struct Share {
    int hits = 0, total = 0;
    double fraction() const { return total ? double(hits) / total : 0; }
};

// Counts the pixels of a part of the image (fractions of its size) that pass `test`.
template <typename F>
Share Count(const Image& img, float x0, float y0, float x1, float y1, F test) {
    Share s;
    for (int y = int(y0 * img.height); y < int(y1 * img.height); ++y)
        for (int x = int(x0 * img.width); x < int(x1 * img.width); ++x) {
            ++s.total;
            s.hits += test(img.At(x, y)) ? 1 : 0;
        }
    return s;
}

using RaceScreenshot = ContentTest;

TEST_F(RaceScreenshot, ShowsSkyRoadAndTheCar) {
    const std::string& problem = velmor_test::TestDisplay::Ensure();
    if (!problem.empty()) GTEST_SKIP() << problem;
    RendererOptions ro;
    ro.window.hidden = true;
    // Kept to the end of the process: closing the last display unloads Mesa's driver, and the
    // leak checker could then no longer name (and so not suppress) what the driver keeps.
    static Renderer* r = Renderer::Create(ro).release();
    if (!r) GTEST_SKIP() << "no OpenGL 3.3 context on this display";
    RenderSystem* rs = RenderSystem::Ensure();
    rs->Attach(r);
    rs->SetOverlay([](Frame& f) { velmor::DrawUi(*r, f); });
    engine->SetRendering(true);
    Application::SetResolution(r->width(), r->height(), false);

    velmor::InstallAutoplayDriver(*engine);
    ASSERT_TRUE(OpenRace(0));
    engine->RunFor(11.0, kFrame);  // the countdown, then a few seconds of driving
    ASSERT_EQ(engine->activeSceneName(), "TraditionalEnv");
    rs->Present(false);

    const std::filesystem::path dir(VELMOR_ARTIFACT_DIR);
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "race_map0.png").string();
    ASSERT_TRUE(r->SaveScreenshot(file, 1));
    std::cout << "artifact: " << file << std::endl;
    RecordProperty("artifact", file);
    Image img;
    ASSERT_TRUE(LoadImage(file, img));
    rs->Attach(nullptr);
    ASSERT_GT(img.width, 0);

    // Not blank: a real picture has many colours.
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4 * 7)
        colours.insert(uint32_t(img.rgba[i]) << 16 | uint32_t(img.rgba[i + 1]) << 8 | img.rgba[i + 2]);
    EXPECT_GT(colours.size(), 200u);
    // The sky along the top: light blue.
    const Share sky =
        Count(img, 0.05f, 0.0f, 0.7f, 0.12f, [](Color c) { return c.z > 0.6f && c.z > c.x + 0.1f; });
    EXPECT_GT(sky.fraction(), 0.4) << "sky";
    // The dirt road below the horizon: brown, red over green over blue.
    const Share road = Count(img, 0.1f, 0.5f, 0.9f, 1.0f, [](Color c) {
        return c.x > c.y && c.y > c.z && c.x - c.z > 0.1f && c.x > 0.2f && c.x < 0.85f;
    });
    EXPECT_GT(road.fraction(), 0.08) << "road";
    // The player's red car in the middle of the view.
    const Share car = Count(img, 0.3f, 0.35f, 0.7f, 0.95f,
                            [](Color c) { return c.x > 0.4f && c.y < 0.25f && c.z < 0.25f; });
    EXPECT_GT(car.hits, 300) << "car";
}

}  // namespace
}  // namespace contenttest
