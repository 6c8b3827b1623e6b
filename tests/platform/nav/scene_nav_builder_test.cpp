// The level mesh built from the loaded scenes' static colliders.
#include <gtest/gtest.h>

#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/nav/nav_world.h"
#include "platform/nav/scene_nav_builder.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/height_field_collider.h"
#include "platform/physics/rigid_body.h"

using namespace platform;

namespace {

TEST(SceneNavMesh, BuiltFromStaticGroundButNotFromTriggersOrBodies) {
    Engine engine;
    SetLogEcho(false);
    // A 60 x 60 m terrain rising gently along +Z.
    Node* terrain = engine.CreateNode("Terrain");
    auto* hf = terrain->AddComponent<HeightFieldCollider>();
    std::vector<float> h;
    for (int r = 0; r < 13; ++r)
        for (int c = 0; c < 13; ++c) h.push_back(r * 0.05f);
    hf->samplesX = 13;
    hf->samplesZ = 13;
    hf->heights = h;
    hf->size = Vec3(60, 10, 60);
    // A trigger zone and a car body far from the terrain must not add floors.
    Node* zone = engine.CreateNode("Zone");
    zone->SetPosition({200, 0, 200});
    zone->AddComponent<BoxCollider>(Vec3(20, 1, 20))->isTrigger = true;
    Node* car = engine.CreateNode("Car");
    car->SetPosition({-200, 0, -200});
    car->AddComponent<RigidBody>();
    car->AddComponent<BoxCollider>(Vec3(20, 1, 20));

    ASSERT_TRUE(BuildNavMeshFromScenes(engine));
    const NavMesh* mesh = CurrentNavMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->IsOnMesh(Vec3(30, 3.0f, 30), 2.0f));  // row 6 of 12: 0.3 x 10 m
    EXPECT_FALSE(mesh->IsOnMesh(Vec3(200, 0.5f, 200), 2.0f));
    EXPECT_FALSE(mesh->IsOnMesh(Vec3(-200, 0.5f, -200), 2.0f));

    // Without static geometry the level has no mesh.
    Engine::Destroy(terrain);
    engine.Frame();
    EXPECT_FALSE(BuildNavMeshFromScenes(engine));
    EXPECT_EQ(CurrentNavMesh(), nullptr);
    SetLogEcho(true);
}

TEST(SceneNavMesh, RebuiltWhenASceneLoads) {
    Engine engine;
    InstallSceneNavMesh(engine);
    engine.SetSceneBuilder([](const std::string&, std::vector<std::unique_ptr<Node>>& out, std::string&) {
        auto ground = Node::Create("Ground");
        ground->AddComponent<BoxCollider>(Vec3(40, 1, 40));
        out.push_back(std::move(ground));
        return true;
    });
    ClearCurrentNavMesh();
    ASSERT_TRUE(engine.LoadScene("Level"));
    ASSERT_NE(CurrentNavMesh(), nullptr);
    EXPECT_TRUE(CurrentNavMesh()->IsOnMesh(Vec3(5, 0.5f, 5), 1.0f));
}

}  // namespace
