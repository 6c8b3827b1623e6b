// Each map raced under an X server: a few seconds after the start the HUD tells the place and
// the lap, and the road ahead of the car reads apart from the ground beside it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <regex>

#include "app/autoplay.h"
#include "app/overlay.h"
#include "app/runtime.h"
#include "integration/content_fixture.h"
#include "platform/path/follower_path.h"
#include "platform/render/camera.h"
#include "platform/render/image.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "platform/render/test_display.h"
#include "platform/ui/ui_text.h"
#include "race/GameManager.h"

namespace contenttest {
namespace {

using namespace VelmorGameSet;

// The mean colour of a small square around a pixel (clamped to the image).
Color MeanAround(const Image& img, int cx, int cy, int r = 4) {
    Color sum{0, 0, 0, 0};
    int n = 0;
    for (int y = std::max(cy - r, 0); y <= std::min(cy + r, img.height - 1); ++y)
        for (int x = std::max(cx - r, 0); x <= std::min(cx + r, img.width - 1); ++x) {
            sum += img.At(x, y);
            ++n;
        }
    return n ? sum / static_cast<float>(n) : sum;
}

class MapLook : public ContentTest, public ::testing::WithParamInterface<int> {};

TEST_P(MapLook, HudTellsPlaceAndLapAndTheRoadStandsOut) {
    const int map = GetParam();
    const std::string& problem = velmor_test::TestDisplay::Ensure();
    if (!problem.empty()) GTEST_SKIP() << problem;
    RendererOptions ro;
    ro.window.hidden = true;
    // Kept to the end of the process, as the other screenshot test does.
    static Renderer* r = Renderer::Create(ro).release();
    if (!r) GTEST_SKIP() << "no OpenGL 3.3 context on this display";
    // The content's textures, as the window app uploads them: the ground and road materials name them.
    static const bool uploaded = [] {
        velmor::LoadContentTextures(*r, velmor::AppOptions{});
        return true;
    }();
    ASSERT_TRUE(uploaded);
    ASSERT_TRUE(r->FindTexture("ground/grass") && r->FindTexture("road/snow"));
    RenderSystem* rs = RenderSystem::Ensure();
    rs->Attach(r);
    rs->SetOverlay([](Frame& f) { velmor::DrawUi(*r, f); });
    engine->SetRendering(true);
    Application::SetResolution(r->width(), r->height(), false);

    velmor::InstallAutoplayDriver(*engine);
    ASSERT_TRUE(OpenRace(map, 2, 5));
    engine->RunFor(12.0, kFrame);
    GameManager* gm = GameManager::Instance.get();
    ASSERT_NE(gm, nullptr);

    // The HUD's read-outs, live.
    auto* place = At("/RaceUI/HUDCanvas/RacePanel/PlaceText")->GetComponent<UiText>();
    auto* lap = At("/RaceUI/HUDCanvas/RacePanel/LapText")->GetComponent<UiText>();
    ASSERT_TRUE(place && lap);
    EXPECT_TRUE(std::regex_match(place->text, std::regex("^[1-6]/6$"))) << place->text;
    EXPECT_EQ(lap->text, "LAP 1/2");

    rs->Present(false);
    std::cout << "texture memory after loading map " << map << ": " << r->textureBytes() << " bytes"
              << std::endl;
    const std::filesystem::path dir(VELMOR_ARTIFACT_DIR);
    std::filesystem::create_directories(dir);
    const std::string file = (dir / ("race_look_map" + std::to_string(map) + ".png")).string();
    ASSERT_TRUE(r->SaveScreenshot(file, 1));
    std::cout << "artifact: " << file << std::endl;
    Image img;
    ASSERT_TRUE(LoadImage(file, img));
    rs->Attach(nullptr);
    ASSERT_GT(img.width, 0);

    // A road point some way ahead of the car, and ground well beyond the wall beside it.
    Node* car = gm->GetPlayer();
    Node* lanes = At("/waypointManagers")->GetChild(map % At("/waypointManagers")->childCount());
    auto* line = lanes->Find("CentreLane")->GetComponent<FollowerPath>();
    ASSERT_TRUE(car && line);
    const float along = line->ClosestDistance(car->position()) + 22.0f;
    const Vec3 road = line->PointAt(along);
    const Vec3 tangent = line->TangentAt(along);
    const Vec3 side = glm::normalize(Vec3(tangent.z, 0, -tangent.x));
    Camera* cam = gm->mainCam.get();
    ASSERT_NE(cam, nullptr);
    const Vec2 screen(static_cast<float>(img.width), static_cast<float>(img.height));
    auto pixelOf = [&](Vec3 world, int& x, int& y) {
        const Vec3 v = cam->WorldToScreenPoint(world, screen);
        x = static_cast<int>(v.x);
        y = static_cast<int>(v.y);
        return v.z > 0 && x > 8 && y > 8 && x < img.width - 8 && y < img.height - 8;
    };
    int rx = 0, ry = 0;
    ASSERT_TRUE(pixelOf(road + Vec3(0, 0.05f, 0), rx, ry)) << "the road ahead is off the screen";
    const Color roadColour = MeanAround(img, rx, ry);
    float best = 0;
    for (float sign : {-1.0f, 1.0f}) {
        int gx = 0, gy = 0;
        // Ground level beside the road: the terrain sits a little under it.
        if (!pixelOf(road + side * (sign * 16.0f), gx, gy)) continue;
        const Color g = MeanAround(img, gx, gy);
        best = std::max(
            best, std::abs(g.x - roadColour.x) + std::abs(g.y - roadColour.y) + std::abs(g.z - roadColour.z));
    }
    EXPECT_GT(best, 0.25f) << "map " << map << ": the road (" << roadColour.x << ", " << roadColour.y << ", "
                           << roadColour.z << ") reads like the ground beside it";
}

INSTANTIATE_TEST_SUITE_P(Maps, MapLook, ::testing::Values(0, 1, 2));

}  // namespace
}  // namespace contenttest
