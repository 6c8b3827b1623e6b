// The shipped materials: every one reads without a fault and names a texture the content has, and
// each map's landscape and road draw with textured materials (their colours staying as fallbacks).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "integration/content_fixture.h"
#include "platform/core/assets.h"
#include "platform/render/material_library.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/texture_library.h"

namespace contenttest {
namespace {

TEST(ShippedMaterials, ReadCleanlyAndNameTexturesTheContentHas) {
    LogCapture log;
    MaterialLibrary materials;
    EXPECT_GE(materials.LoadDirectory(std::string(VELMOR_CONTENT_DIR) + "/materials"), 6u);
    EXPECT_EQ(log.Count("Materials"), 0u) << "a shipped material file has a fault";
    TextureLibrary textures;
    textures.LoadDirectory(std::string(VELMOR_CONTENT_DIR) + "/textures");
    for (const std::string& name : materials.TextureNames()) {
        const Image* img = textures.Find(name);
        ASSERT_NE(img, nullptr) << "no texture " << name;
        // Tiled and mipmapped: a power of two on each side suits every GPU.
        EXPECT_EQ(img->width & (img->width - 1), 0) << name;
        EXPECT_EQ(img->height & (img->height - 1), 0) << name;
    }
}

class MapMaterials : public ContentTest, public ::testing::WithParamInterface<int> {};

TEST_P(MapMaterials, GroundAndRoadDrawWithTexturedMaterials) {
    LogCapture log;
    ASSERT_TRUE(OpenRace(GetParam()));
    engine->Run(3, kFrame);
    std::vector<MeshRenderer*> named;
    std::function<void(Node*)> walk = [&](Node* n) {
        for (const auto& c : n->components())
            if (auto* r = dynamic_cast<MeshRenderer*>(c.get()); r && !r->material.empty()) named.push_back(r);
        for (const auto& child : n->children()) walk(child.get());
    };
    for (Scene* s : engine->loadedScenes())
        for (const auto& root : s->roots()) walk(root.get());
    for (MeshRenderer* r : named)
        EXPECT_TRUE(Assets::Has<Material>(r->material)) << r->node()->name() << " names " << r->material;
    EXPECT_FALSE(log.Contains("no material named"));

    auto* ground = At("/EnvManager/Environment/Terrain")->GetComponent<MeshRenderer>();
    ASSERT_NE(ground, nullptr);
    Node* level = At("/lvlsData")->GetChild(GetParam());
    ASSERT_NE(level, nullptr);
    auto* road = level->Find("Road")->GetComponent<MeshRenderer>();
    ASSERT_NE(road, nullptr);
    for (MeshRenderer* r : {ground, road}) {
        MaterialPtr m = r->sharedMaterial();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->name, r->material) << r->node()->name();
        EXPECT_FALSE(m->textureName.empty()) << r->node()->name();
    }
    EXPECT_NE(ground->material, road->material);
    // Ground tiles by metres: many repeats over the field, not one stretched picture.
    EXPECT_GT(ground->meshData()->uvs.back().x, 20.0f);
}

INSTANTIATE_TEST_SUITE_P(Maps, MapMaterials, ::testing::Values(0, 1, 2));

}  // namespace
}  // namespace contenttest
