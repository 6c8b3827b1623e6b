// What the quality level changes in a collected frame: draw distance and the fog that hides its
// edge, motion blur, the 3D resolution share, and how many particles emitters make.
#include "platform/render/render_quality.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/motion_blur.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/render_settings.h"
#include "platform/render/render_system.h"

using namespace platform;

namespace {

// Sets up a chase camera with motion blur, an orthographic map camera and a sky colour. The chase
// camera is created first, and the tests rely on that order: they read it as cameras[0] and the
// map as cameras[1].
struct Quality : ::testing::Test {
    Engine engine;
    Camera* chase = nullptr;
    Camera* minimap = nullptr;
    RenderSettings* look = nullptr;

    void SetUp() override {
        SetLogEcho(false);
        // Quality level and fog are static state of Application and outlive the fixture's engine,
        // so they are reset before and after each test to keep one test's level out of the next.
        Application::ResetForTests();
        Node* cam = engine.CreateNode("Main Camera");
        chase = cam->AddComponent<Camera>();
        chase->farClipPlane = 1000;
        cam->AddComponent<MotionBlur>();
        Node* map = engine.CreateNode("MapCam");
        minimap = map->AddComponent<Camera>();
        minimap->orthographic = true;
        minimap->farClipPlane = 900;
        look = engine.CreateNode("Look")->AddComponent<RenderSettings>();
        look->skyColor = {0.2f, 0.4f, 0.8f, 1};
        engine.Frame();
    }
    void TearDown() override {
        Application::ResetForTests();
        SetLogEcho(true);
    }
    Frame Collect() {
        Frame f;
        // Every renderer gets the same made-up handle, so nothing is uploaded and no GL is needed.
        CollectScenes(engine, f, [](MeshRenderer&) { return MeshHandle{1}; });
        return f;
    }
};

struct LevelCase {
    int level;
    float farClip;  // of the chase camera
    bool blur;
    float scale;
    float fogEnd;  // 0: no fog
};

TEST_F(Quality, EachLevelDrawsItsOwnPicture) {
    // The chase camera asks for 1000. Levels 0 and 1 shorten that to 180 and 450 and end the fog
    // at the same distance; levels 2 and 5 leave it alone and add no fog.
    const LevelCase cases[] = {
        {0, 180, false, 0.6f, 180},
        {1, 450, false, 0.85f, 450},
        {2, 1000, true, 1.0f, 0},
        {5, 1000, true, 1.0f, 0},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        Application::SetQualityLevel(c.level);
        // With the scene's own fog off, any fog in the frame must come from the quality level.
        Application::fog().enabled = false;
        const Frame f = Collect();
        ASSERT_EQ(f.cameras.size(), 2u);
        EXPECT_FLOAT_EQ(f.cameras[0].farClip, c.farClip);
        EXPECT_EQ(f.cameras[0].motionBlur, c.blur);
        EXPECT_FLOAT_EQ(f.cameras[1].farClip, 900.0f) << "the top-down map sees all of the track";
        EXPECT_FLOAT_EQ(f.sceneScale, c.scale);
        EXPECT_EQ(f.world.fog.enabled, c.fogEnd > 0);
        if (c.fogEnd > 0) {
            // The far edge fades into the sky instead of cutting off.
            EXPECT_FLOAT_EQ(f.world.fog.end, c.fogEnd);
            EXPECT_LT(f.world.fog.start, f.world.fog.end);
            EXPECT_FLOAT_EQ(f.world.fog.r, look->skyColor.x);
            EXPECT_FLOAT_EQ(f.world.fog.b, look->skyColor.z);
        }
        EXPECT_FALSE(Application::fog().enabled) << "the scene's own fog setting is left alone";
    }
}

TEST_F(Quality, ASceneFogStaysWhereItIsNearerAndIsPulledInWhereItIsFarther) {
    // A reference to the live settings, so later writes reach the next Collect directly.
    FogSettings& fog = Application::fog();
    fog.enabled = true;
    fog.r = 0.9f;
    fog.start = 40;
    fog.end = 150;
    // Level 0 draws to 180 and this fog already ends at 150, so start, end and colour pass through
    // unchanged.
    Application::SetQualityLevel(0);
    Frame f = Collect();
    EXPECT_FLOAT_EQ(f.world.fog.start, 40.0f);
    EXPECT_FLOAT_EQ(f.world.fog.end, 150.0f);
    EXPECT_FLOAT_EQ(f.world.fog.r, 0.9f);

    fog.start = 200;
    fog.end = 600;
    // An end of 600 lies past the draw distance, so it is pulled in to 180. The start of 200 would
    // then lie beyond the end, so it has to move as well, to half of 180 or nearer.
    f = Collect();
    EXPECT_FLOAT_EQ(f.world.fog.end, 180.0f);
    EXPECT_LE(f.world.fog.start, 90.0f);
    EXPECT_FLOAT_EQ(f.world.fog.r, 0.9f) << "in the scene's own colour";
}

TEST_F(Quality, LevelsOutsideTheRangeReadAsTheNearestOne) {
    EXPECT_FLOAT_EQ(QualityForLevel(-3).drawDistance, QualityForLevel(0).drawDistance);
    EXPECT_FLOAT_EQ(QualityForLevel(99).resolutionScale, 1.0f);
}

TEST_F(Quality, LowerLevelsMakeFewerParticles) {
    struct Case {
        int level;
        size_t burst;
        float streamed;  // live particles after a second of a 40/s stream living 0.5 s
    };
    // Level 2 gives the full burst of 8 and 40 x 0.5 = 20 streamed particles. Level 1 halves both,
    // level 0 quarters them.
    for (Case c : {Case{2, 8, 20}, Case{1, 4, 10}, Case{0, 2, 5}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        Application::SetQualityLevel(c.level);
        Node* n = engine.CreateNode("Dust");
        auto* e = n->AddComponent<ParticleEmitter>();
        e->playOnEnable = false;
        e->seed = 3;
        e->burst = 8;
        e->rate = 40;
        e->lifetime = 0.5f;
        e->Play();
        EXPECT_EQ(e->particleCount(), c.burst);
        // Sixty steps make one second, twice the lifetime, so the burst has died and only the
        // stream is counted.
        for (int i = 0; i < 60; ++i) e->Simulate(1.0f / 60);
        EXPECT_NEAR(static_cast<float>(e->particleCount()), c.streamed, 1.0f);
        Engine::Destroy(n);
        engine.Frame();
    }
}

}  // namespace
