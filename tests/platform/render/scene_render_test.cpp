// The rendering components and the scene walk, without GL: what a frame would draw.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/core/application.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/motion_blur.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/render_settings.h"
#include "platform/render/render_system.h"
#include "platform/render/render_types.h"

using namespace platform;

namespace {

struct RenderScene : ::testing::Test {
    Engine engine;
    std::map<std::string, uint32_t> uploads;  // mesh key -> handle, as the cache would share them

    void SetUp() override {
        // Assets is static too, so names such as "Road" registered by one test must be cleared
        // before another looks them up.
        SetLogEcho(false);
        Application::ResetForTests();
        Assets::Clear();
    }
    void TearDown() override {
        Assets::Clear();
        Application::ResetForTests();
        SetLogEcho(true);
    }

    Frame Collect() {
        Frame f;
        // Stands in for the mesh upload. A key seen for the first time gets the next number,
        // starting at 1; a known key gets its old number back, because emplace leaves an existing
        // entry as it is. Two equal boxes therefore both get 1, and the next different mesh gets
        // 2.
        CollectScenes(engine, f, [&](MeshRenderer& r) {
            const std::string& key = r.meshKey();
            // An empty key means the renderer has no mesh, which the default handle reports
            // without using up a number.
            if (key.empty()) return MeshHandle{};
            auto [it, added] = uploads.emplace(key, static_cast<uint32_t>(uploads.size() + 1));
            return MeshHandle{it->second};
        });
        return f;
    }

    MeshRenderer* AddBox(const std::string& name, Vec3 at, Node* parent = nullptr) {
        Node* n = engine.CreateNode(name, parent);
        n->SetPosition(at);
        auto* r = n->AddComponent<MeshRenderer>();
        r->primitive = "Box";
        return r;
    }
};

// Enters a node with a configured component, as a content load would: fields first, then the scene.
template <typename T>
T* Enter(Engine& engine, const char* name, const std::function<void(Node&, T&)>& set) {
    // The component is filled in while its node is still outside the scene, so whatever runs on
    // entering, such as a burst or publishing a mesh, already sees the final fields. With
    // engine.CreateNode the fields could only be set after the component was added.
    auto node = Node::Create(name);
    auto* c = node->AddComponent<T>();
    set(*node, *c);
    // AddRoot needs a scene, and an engine that has just been made may not have an active one yet.
    if (!engine.activeScene()) engine.CreateScene("Test");
    // The scene takes ownership of the node here. The raw component pointer returned below is good
    // only while the scene keeps that node.
    engine.activeScene()->AddRoot(std::move(node));
    return c;
}
ParticleEmitter* AddEmitter(Engine& engine, const char* name,
                            const std::function<void(Node&, ParticleEmitter&)>& set) {
    return Enter<ParticleEmitter>(engine, name, set);
}

}  // namespace

TEST_F(RenderScene, WalkTakesActiveCamerasRenderersAndTheFirstLight) {
    Node* camNode = engine.CreateNode("Main Camera");
    camNode->SetTag("MainCamera");
    camNode->SetPosition({0, 2, -10});
    auto* cam = camNode->AddComponent<Camera>();
    cam->fieldOfView = 50;
    auto* blur = camNode->AddComponent<MotionBlur>();
    blur->amount = 0.7f;
    // The amount is set but the component is off, so the first collect must report no blur. It is
    // switched on further down to show that the amount was kept.
    blur->SetEnabled(false);

    Node* mapNode = engine.CreateNode("MapCam");
    auto* map = mapNode->AddComponent<Camera>();
    map->depth = 1;
    map->rect = {0.7f, 0.7f, 0.3f, 0.3f};
    map->clearFlags = "SolidColor";
    map->backgroundColor = {0, 1, 0, 1};
    map->cullingMask = 1 << 8;

    Node* sun = engine.CreateNode("Sun");
    sun->SetEulerAngles({90, 0, 0});  // pointing straight down
    sun->AddComponent<Light>()->intensity = 0.5f;
    // A second light that must lose: the frame holds one light, and the checks below expect the
    // Sun's intensity of 0.5 and its downward direction.
    engine.CreateNode("Moon")->AddComponent<Light>();

    auto* settings = engine.CreateNode("Settings")->AddComponent<RenderSettings>();
    settings->skyColor = {0.1f, 0.2f, 0.3f, 1};
    settings->ambientColor = {0.5f, 0.5f, 0.5f, 1};

    MeshRenderer* shown = AddBox("Shown", {1, 2, 3});
    shown->node()->SetLayer(4);
    shown->node()->SetLocalScale({2, 2, 2});
    AddBox("Twin", {5, 0, 0});
    AddBox("Hidden", {0, 0, 0})->node()->SetActive(false);
    AddBox("Disabled", {0, 0, 0})->SetEnabled(false);
    Node* off = engine.CreateNode("OffParent");
    AddBox("UnderOff", {0, 0, 0}, off);
    // The child stays active in itself, so it must be left out because of its parent.
    off->SetActive(false);
    engine.Frame();

    Frame f = Collect();
    ASSERT_EQ(f.cameras.size(), 2u);
    const CameraView& main = f.cameras[0];
    EXPECT_EQ(main.fieldOfView, 50.0f);
    EXPECT_EQ(main.position, Vec3(0, 2, -10));
    EXPECT_EQ(main.background, settings->skyColor);  // "Skybox" clears to the scene's sky
    EXPECT_FALSE(main.motionBlur);
    const CameraView& mini = f.cameras[1];
    EXPECT_EQ(mini.depth, 1.0f);
    EXPECT_EQ(mini.viewport.x, 0.7f);
    EXPECT_EQ(mini.background, Color(0, 1, 0, 1));
    EXPECT_EQ(mini.cullingMask, 1u << 8);
    EXPECT_NE(main.id, mini.id);

    // Five boxes were made and two remain, since one is inactive, one has its renderer disabled
    // and one sits under an inactive parent. The list is shared by both cameras: the box on layer
    // 4 is in it although the map camera's mask is only 1 << 8, and the layer travels with the
    // item.
    ASSERT_EQ(f.world.items.size(), 2u);
    EXPECT_EQ(f.world.items[0].layer, 4);
    // glm stores matrices by column, so model[3] is the translation. model[0][0] is the plain x
    // scale, 2, because the node is not rotated.
    EXPECT_EQ(Vec3(f.world.items[0].model[3]), Vec3(1, 2, 3));
    EXPECT_EQ(f.world.items[0].model[0][0], 2.0f);
    EXPECT_EQ(f.world.items[0].mesh, f.world.items[1].mesh) << "equal boxes share one upload";
    EXPECT_TRUE(f.world.lightEnabled);
    // Forward is +z, and turning it 90 degrees about x points it down to y = -1. The tolerance
    // takes up rounding in the rotation.
    EXPECT_NEAR(f.world.light.direction.y, -1.0f, 1e-5f);
    EXPECT_EQ(f.world.light.intensity, 0.5f);
    EXPECT_EQ(f.world.ambient, settings->ambientColor);

    EXPECT_EQ(Camera::main(), cam);
    blur->SetEnabled(true);
    EXPECT_TRUE(Collect().cameras[0].motionBlur);
    EXPECT_EQ(Collect().cameras[0].motionBlurAmount, 0.7f);
    camNode->SetActive(false);
    // The map camera is still active but was never tagged MainCamera, so there is no main camera
    // while the frame still has one view.
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_EQ(Collect().cameras.size(), 1u);
}

TEST_F(RenderScene, MeshesComeFromPrimitivesOrAssetsAndRebuildWhenMarked) {
    MeshRenderer* a = AddBox("A", {0, 0, 0});
    MeshRenderer* b = AddBox("B", {0, 0, 0});
    // The size is all that sets B apart from A, so it alone must make the two mesh keys differ.
    b->size = {2, 1, 1};
    auto rock = std::make_shared<MeshData>(MakeCylinder(1, 1, 5));
    Assets::Add<MeshData>("Rock", rock);
    auto* fromAsset = engine.CreateNode("Rock")->AddComponent<MeshRenderer>();
    fromAsset->mesh = "Rock";
    auto* road = Enter<MeshRenderer>(engine, "Road", [](Node&, MeshRenderer& r) {
        r.primitive = "Road";
        r.points = {{0, 0, 0}, {0, 0, 50}, {20, 0, 80}};
        r.wallHeight = 1;
        r.publishAs = "TrackMesh";
    });
    // No frame has run yet, so the road's mesh must have been built and registered while its node
    // entered the scene.
    EXPECT_NE(Assets::Find<MeshData>("TrackMesh"), nullptr)
        << "published as it enters, before any collider builds";
    // The capture starts before the two faulty renderers are made, as a message may be logged as
    // soon as a node enters.
    LogCapture log;
    auto* broken =
        Enter<MeshRenderer>(engine, "Broken", [](Node&, MeshRenderer& r) { r.primitive = "Teapot"; });
    auto* missing = engine.CreateNode("Missing")->AddComponent<MeshRenderer>();
    missing->mesh = "NoSuchMesh";
    engine.Frame();

    EXPECT_NE(a->meshKey(), b->meshKey());
    // Compares pointers: the renderer uses the registered mesh itself, not a copy of it.
    EXPECT_EQ(fromAsset->meshData(), rock);
    EXPECT_EQ(Assets::Find<MeshData>("TrackMesh"), road->meshData()) << "published for a collider";
    EXPECT_GT(road->meshData()->triangleCount(), 100u);
    EXPECT_TRUE(log.Contains("unknown primitive \"Teapot\""));
    EXPECT_EQ(broken->meshData(), nullptr);
    // Six renderers are in the scene. The unknown primitive and the missing asset yield no mesh
    // and are left out, without stopping the others.
    EXPECT_EQ(Collect().world.items.size(), 4u);  // the two boxes, the rock, the road
    EXPECT_TRUE(log.Contains("no mesh asset named \"NoSuchMesh\""));

    // Writing a field does not touch the mesh already built. Once marked, B is built again at the
    // same size as A, so the keys match and both would share one handle.
    b->size = {1, 1, 1};
    EXPECT_NE(a->meshKey(), b->meshKey()) << "not rebuilt until marked";
    b->MarkMeshChanged();
    EXPECT_EQ(a->meshKey(), b->meshKey());
    EXPECT_NEAR(b->meshData()->bounds().size().x, 1.0f, 1e-6f);
}

TEST_F(RenderScene, NamedMaterialsAreSharedAndOwnMaterialsFollowColour) {
    auto road = std::make_shared<Material>();
    road->name = "Road";
    Assets::Add<Material>("Road", road);
    MeshRenderer* a = AddBox("A", {0, 0, 0});
    MeshRenderer* b = AddBox("B", {0, 0, 0});
    a->material = b->material = "Road";
    MeshRenderer* plain = AddBox("Plain", {0, 0, 0});
    plain->color = {1, 0, 0, 1};
    MeshRenderer* lost = AddBox("Lost", {0, 0, 0});
    lost->material = "Chrome";
    lost->color = {0.2f, 0.3f, 0.4f, 1};
    engine.Frame();

    ASSERT_EQ(a->sharedMaterial(), road);
    // Written through A's pointer, the offset changes the registered material itself, so B, which
    // uses the same name, sees it too.
    a->sharedMaterial()->textureOffset = {0.25f, 0};  // the arrows' scrolling
    EXPECT_EQ(b->sharedMaterial()->textureOffset, Vec2(0.25f, 0));
    EXPECT_EQ(plain->sharedMaterial()->color, Color(1, 0, 0, 1));
    // The colour changes after the material has already been fetched once, so the next fetch has
    // to carry the new colour rather than the one from first use.
    plain->color = {0, 0, 1, 1};
    EXPECT_EQ(plain->sharedMaterial()->color, Color(0, 0, 1, 1));

    LogCapture log;
    Frame f = Collect();
    // A second collect while "Chrome" is still missing must not log again, or one wrong name would
    // fill the log frame after frame.
    Collect();
    // Items follow the order in which the nodes were created, so index 3 is the fourth box, Lost.
    ASSERT_NE(f.world.items[3].material, nullptr);
    EXPECT_EQ(f.world.items[3].material->color, Color(0.2f, 0.3f, 0.4f, 1)) << "drawn in its own colour";
    EXPECT_EQ(log.Count("no material named \"Chrome\""), 1u);
    // Registered late, it is picked up.
    auto chrome = std::make_shared<Material>();
    Assets::Add<Material>("Chrome", chrome);
    EXPECT_EQ(lost->sharedMaterial(), chrome);
    auto gold = std::make_shared<Material>();
    // Setting a material directly affects this renderer alone. B still resolves the name "Road" to
    // the registered material.
    a->SetSharedMaterial(gold);
    EXPECT_EQ(a->sharedMaterial(), gold);
    EXPECT_EQ(b->sharedMaterial(), road);
}

TEST_F(RenderScene, SceneFogGoesToTheApplicationAndCodeCanSwitchItOff) {
    auto* s = engine.CreateNode("Settings")->AddComponent<RenderSettings>();
    s->fog = true;
    s->fogColor = {0.5f, 0.4f, 0.3f, 1};
    s->fogStart = 20;
    s->fogEnd = 120;
    // The fields were filled in after the component was added to a node of the engine, so the fog
    // is handed over by an explicit call.
    s->ApplyFog();
    EXPECT_TRUE(Application::fog().enabled);
    EXPECT_EQ(Application::fog().end, 120.0f);
    // The frame reads its fog from Application, not from the component. That is why clearing the
    // flag there, below, removes the fog although s->fog is still true.
    Frame f = Collect();
    EXPECT_TRUE(f.world.fog.enabled);
    EXPECT_FLOAT_EQ(f.world.fog.g, 0.4f);
    EXPECT_EQ(f.world.fog.start, 20.0f);
    Application::fog().enabled = false;  // the low-memory profile
    EXPECT_FALSE(Collect().world.fog.enabled);
}

TEST_F(RenderScene, SettingsOfTheActiveSceneWin) {
    auto* first = engine.CreateNode("Settings")->AddComponent<RenderSettings>();
    first->skyColor = {1, 0, 0, 1};
    // Loading additively does not change the active scene, so the first settings stay current,
    // both while the new scene has none and after Third brings a blue sky of its own.
    engine.CreateScene("Second", LoadMode::Additive);
    engine.CreateNode("Cam")->AddComponent<Camera>();
    EXPECT_EQ(RenderSettings::Current(), first);
    Scene* third = engine.CreateScene("Third", LoadMode::Additive);
    auto node = Node::Create("Settings2");
    node->AddComponent<RenderSettings>()->skyColor = {0, 0, 1, 1};
    // AddRoot places the node in Third itself, so its settings belong to a scene that is not
    // active.
    third->AddRoot(std::move(node));
    EXPECT_EQ(RenderSettings::Current(), first) << "the additive scene is not the active one";
    EXPECT_EQ(Collect().cameras[0].background, Color(1, 0, 0, 1));
}

TEST(RenderCamera, MapsBetweenWorldAndScreen) {
    Engine engine;
    Node* n = engine.CreateNode("Cam");
    auto* cam = n->AddComponent<Camera>();
    const Vec2 screen(800, 600);
    // The expected values assume a camera at the origin looking along +z with a vertical view of
    // 60 degrees. At distance 10 half the view's height is 10 x tan 30 = 5.77, so 2 units up is 2
    // / 5.77 x 300 = 104 pixels and y is 196. Half the width is 5.77 x 4 / 3 = 7.70, so 2 units
    // right is also 104 pixels and x is 504. Screen y grows downwards, hence the minus.
    struct Case {
        const char* name;
        Vec3 world;
        Vec3 expected;  // pixels from the top left, depth
    } cases[] = {
        {"ahead", {0, 0, 10}, {400, 300, 10}},
        {"right", {2, 0, 10}, {400 + 2 / (10 * std::tan(30 * math::kDeg2Rad) * 4 / 3.0f) * 400, 300, 10}},
        {"up", {0, 2, 10}, {400, 300 - 2 / (10 * std::tan(30 * math::kDeg2Rad)) * 300, 10}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 p = cam->WorldToScreenPoint(c.world, screen);
        EXPECT_NEAR(p.x, c.expected.x, 0.05f);
        EXPECT_NEAR(p.y, c.expected.y, 0.05f);
        EXPECT_NEAR(p.z, c.expected.z, 1e-4f);
        // The way back: the ray through the projected pixel must point at the original world
        // point. Both directions have length 1, so a dot product of 1 means they agree.
        Ray r = cam->ScreenPointToRay(Vec2(p), screen);
        EXPECT_NEAR(glm::dot(r.direction, glm::normalize(c.world - r.origin)), 1.0f, 1e-5f);
    }
    // A point behind the camera is reported with a negative depth, which tells it apart from one
    // in front.
    EXPECT_LT(cam->WorldToScreenPoint({0, 0, -5}, screen).z, 0.0f);
    // Turned right, the world's +X is straight ahead; in a right-half viewport it centres there.
    n->SetEulerAngles({0, 90, 0});
    cam->rect = {0.5f, 0, 0.5f, 1};
    // The right half of the screen runs from x = 400 to 800, so its centre is 600. The height is
    // unchanged and y stays at 300.
    Vec3 p = cam->WorldToScreenPoint({10, 0, 0}, screen);
    EXPECT_NEAR(p.x, 600.0f, 0.05f);
    EXPECT_NEAR(p.y, 300.0f, 0.05f);
}

// Each particle goes the step its own age reaches the lifetime, however the bursts, the steps and
// the lifetime itself vary: the ones left are exactly those younger than it, in the order they came.
TEST(RenderParticles, ParticlesGoWhenTheirOwnAgeReachesTheLifetime) {
    Engine engine;
    ParticleEmitter* e = AddEmitter(engine, "Dust", [](Node&, ParticleEmitter& e) {
        // With automatic play off, particles come only from the Emit calls below, so the test's
        // own list can match them one for one.
        e.playOnEnable = false;
        e.seed = 3;
        e.startSize = 0;
        e.endSize = 1;  // a particle's size is its age over the lifetime
    });
    struct Step {
        int emit;
        float dt, lifetime;
    };
    // The lifetime changes between steps as well. The sixth step cuts it from 1 to 0.6: the two
    // particles aged 0.9 reach 1.0 and go, while those aged 0.35 and 0.3 become 0.45 and 0.4 and
    // stay.
    const Step steps[] = {{4, 0.1f, 1.0f},  {2, 0.25f, 1.0f}, {0, 0.3f, 1.0f},  {3, 0.05f, 1.0f},
                          {1, 0.3f, 1.0f},  {0, 0.1f, 0.6f},  {5, 0.2f, 0.6f},  {0, 0.15f, 0.6f},
                          {2, 0.01f, 2.0f}, {0, 0.5f, 2.0f},  {0, 0.25f, 0.3f}, {3, 0.1f, 0.3f},
                          {0, 0.35f, 0.3f}, {1, 1e-4f, 0.3f}};
    std::vector<float> ages;  // the emitter's particles' ages as plain sums, oldest first
    for (const Step& s : steps) {
        // New particles are added before the step, so they age by the full dt in it. The list does
        // the same by appending zeros, which also keeps the oldest first.
        e->Emit(s.emit);
        ages.insert(ages.end(), static_cast<size_t>(s.emit), 0.0f);
        // Set after emitting and before the step, so the new lifetime must also hold for particles
        // that were already alive.
        e->lifetime = s.lifetime;
        e->Simulate(s.dt);
        std::vector<float> kept;
        // The age grows first and is compared afterwards, so a particle that lands exactly on the
        // lifetime goes in that same step.
        for (float& a : ages)
            if ((a += s.dt) < s.lifetime) kept.push_back(a);
        ages = kept;
        ParticleBatch b;
        e->Fill(b);
        // The sizes must match before the loop below indexes both lists.
        ASSERT_EQ(b.particles.size(), ages.size());
        for (size_t i = 0; i < ages.size(); ++i)
            EXPECT_FLOAT_EQ(b.particles[i].size, ages[i] / s.lifetime) << i;
    }
}

TEST(RenderParticles, EmitterBurstsStreamsAndFades) {
    Engine engine;
    ParticleEmitter* e = AddEmitter(engine, "Sparks", [](Node& n, ParticleEmitter& e) {
        n.SetPosition({0, 1, 0});
        n.SetEulerAngles({-90, 0, 0});  // forward points up
        e.seed = 7;
        e.burst = 10;
        e.rate = 20;
        e.lifetime = 0.5f;
        e.spread = 10;
        e.speed = 4;
        e.startColor = {1, 1, 0, 1};
        e.endColor = {1, 0, 0, 0};
        e.startSize = 1;
        e.endSize = 3;
    });
    Node* n = e->node();
    engine.Frame();  // enabled: the burst
    EXPECT_EQ(e->particleCount(), 10u);
    for (int i = 0; i < 60; ++i) e->Simulate(1.0f / 60);
    // The stream keeps about rate x lifetime alive; the burst is long gone.
    EXPECT_NEAR(static_cast<float>(e->particleCount()), 10.0f, 1.0f);
    ParticleBatch b;
    e->Fill(b);
    for (const Particle& p : b.particles) {
        Vec3 d = p.position - Vec3(0, 1, 0);
        // A particle still at the emitter has no direction, and normalizing a zero vector would
        // give no usable number.
        ASSERT_GT(glm::length(d), 0.0f);
        // The spread is 10 degrees; the extra half degree leaves room for rounding.
        EXPECT_GT(glm::normalize(d).y, std::cos(10.5f * math::kDeg2Rad)) << "inside the cone about up";
        // The speed is 4 and the lifetime 0.5, so a particle 1 unit out is 0.25 s old and t is
        // 0.5. Its size should then be 1 + 2 x 0.5 = 2 and its green 0.5.
        float t = glm::length(d) / 4 / 0.5f;  // age / lifetime from the distance flown
        EXPECT_NEAR(p.size, 1 + 2 * t, 0.05f);
        EXPECT_NEAR(p.color.y, 1 - t, 0.05f);
    }
    // Same seed, same particles; gravity only bends them down.
    auto twin = [&](const char* name, float gravity) {
        // Only gravity differs between these emitters, so A and B must match exactly, and C shows
        // the same flight without the pull.
        ParticleEmitter* t = AddEmitter(engine, name, [&](Node&, ParticleEmitter& t) {
            t.seed = 99;
            t.playOnEnable = false;
            t.gravity = gravity;
        });
        t->Emit(5);
        t->Simulate(0.1f);
        ParticleBatch out;
        t->Fill(out);
        return out;
    };
    ParticleBatch x = twin("A", 1), y = twin("B", 1), flat = twin("C", 0);
    ASSERT_EQ(x.particles.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(x.particles[i].position, y.particles[i].position);
        Vec3 drop = x.particles[i].position - flat.particles[i].position;
        // Gravity changes the velocity before the position moves, so a single step of 0.1 s drops
        // the particle by 9.81 x 0.1 x 0.1 = 0.098, not half of that as in exact free fall.
        EXPECT_NEAR(drop.y, -9.81f * 0.1f * 0.1f, 1e-5f);
        EXPECT_NEAR(drop.x, 0.0f, 1e-6f);
    }

    e->Stop();
    // One second is twice the lifetime, so with nothing new emitted the count has to reach zero.
    for (int i = 0; i < 60; ++i) e->Simulate(1.0f / 60);
    EXPECT_EQ(e->particleCount(), 0u);
    e->loop = false;
    e->duration = 0.25f;
    e->maxParticles = 4;
    e->Play();
    EXPECT_EQ(e->particleCount(), 4u) << "the burst of 10 is capped";
    // Twenty steps are 0.33 s, past the duration of 0.25 s but short of the lifetime of 0.5 s, so
    // emission has ended while the four particles still live. Twenty more steps make 0.67 s and
    // they are gone.
    for (int i = 0; i < 20; ++i) e->Simulate(1.0f / 60);
    EXPECT_FALSE(e->isPlaying()) << "a quarter second of emission is over";
    EXPECT_EQ(e->particleCount(), 4u);
    for (int i = 0; i < 20; ++i) e->Simulate(1.0f / 60);
    EXPECT_EQ(e->particleCount(), 0u);
    n->SetActive(false);
    EXPECT_EQ(e->particleCount(), 0u) << "hidden effects start clean";
}

TEST(RenderTypesRegistry, ContentFieldsReachTheComponents) {
    Registry reg;
    RegisterRenderTypes(reg);
    for (const char* name :
         {"Camera", "MeshRenderer", "Light", "RenderSettings", "MotionBlur", "ParticleEmitter"})
        ASSERT_NE(reg.Find(name), nullptr) << name;
    const TypeInfo* mr = reg.Find("MeshRenderer");
    // The component is created and filled through its type info alone, then cast back to check the
    // real fields. The cast is valid because this type info makes MeshRenderer objects.
    auto c = mr->create();
    // The list mixes a fraction with a whole number, and both must arrive as floats.
    mr->FindField("heights")->set(c.get(),
                                  FieldValue(FieldValue::List{FieldValue(1.5), FieldValue(int64_t(2))}));
    mr->FindField("points")->set(c.get(), FieldValue(FieldValue::List{FieldValue(Vec3(1, 2, 3))}));
    auto* r = static_cast<MeshRenderer*>(c.get());
    EXPECT_EQ(r->heights, (std::vector<float>{1.5f, 2.0f}));
    EXPECT_EQ(r->points, (std::vector<Vec3>{{1, 2, 3}}));
    const TypeInfo* cam = reg.Find("Camera");
    auto k = cam->create();
    // A mask of -1 has all bits set. The signed 64-bit value must keep its low 32 bits and read as
    // 0xFFFFFFFF in the view.
    cam->FindField("cullingMask")->set(k.get(), FieldValue(int64_t(-1)));
    cam->FindField("rect")->set(k.get(), FieldValue(Vec4(0.75f, 0.75f, 0.25f, 0.25f)));
    EXPECT_EQ(static_cast<Camera*>(k.get())->View(Color(1)).cullingMask, 0xFFFFFFFFu);
    EXPECT_EQ(static_cast<Camera*>(k.get())->View(Color(1)).viewport.width, 0.25f);
    EXPECT_NE(reg.Find("ParticleEmitter")->FindOperation("Emit"), nullptr);
}
