// Materials declared in content files: read with their look, bad ones refused with a message
// naming the file, the material and the field, shared through the asset store, and a renderer
// whose material cannot be found drawing its own colour. Ground shapes tile by metres.
#include "platform/render/material_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_system.h"

using namespace platform;

namespace {

// Gives each test an empty folder of its own and an empty asset store. The store and the log echo
// are shared by the whole process, so both are put back in TearDown, which runs even after a
// failed assertion.
class Materials : public ::testing::Test {
protected:
    std::filesystem::path dir;

    void SetUp() override {
        SetLogEcho(false);
        Assets::Clear();
        // The running test's name keeps the folders of different tests apart, and removing the
        // folder first clears what an interrupted run may have left.
        dir = std::filesystem::temp_directory_path() /
              ("velmor-materials-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        Assets::Clear();
        SetLogEcho(true);
    }
    // Creates the folders in between, so a name such as "signs/glow.json" works. The temporary
    // stream closes at the end of its statement, so the file is complete when a test loads it.
    void Write(const std::string& file, const std::string& text) {
        std::filesystem::create_directories((dir / file).parent_path());
        std::ofstream(dir / file) << text;
    }
};

TEST_F(Materials, FolderIsReadWithEveryFieldAndDefaultsForTheRest) {
    Write("ground.json", R"({ "materials": {
        "Grass": { "color": [0.4, 0.6, 0.3], "texture": "ground/grass", "tiling": [4, 2.5], "offset": [0.25, -1] },
        "Plain": {} } })");
    Write("signs/glow.json", R"({ "materials": {
        "Glow": { "color": [1, 0.5, 0, 0.5], "unlit": true, "doubleSided": true } } })");
    Write("notes.txt", "not a material file");

    MaterialLibrary lib;
    LogCapture log;
    // Three materials from two files, one of them in a subfolder; notes.txt is neither counted
    // nor, as the next check shows, complained about.
    EXPECT_EQ(lib.LoadDirectory(dir.string()), 3u);
    EXPECT_EQ(log.Count("Materials"), 0u);
    // The names come back in alphabetical order, not in the order of declaration: Glow is first
    // although its file is written second.
    EXPECT_EQ(lib.Names(), (std::vector<std::string>{"Glow", "Grass", "Plain"}));
    EXPECT_EQ(lib.TextureNames(), std::vector<std::string>{"ground/grass"});

    const MaterialPtr grass = lib.Find("Grass");
    ASSERT_NE(grass, nullptr);
    EXPECT_EQ(grass->name, "Grass");
    // Three numbers in the file are enough; alpha is then 1.
    EXPECT_EQ(grass->color, Color(0.4f, 0.6f, 0.3f, 1));
    EXPECT_EQ(grass->textureName, "ground/grass");
    EXPECT_EQ(grass->textureScale, Vec2(4, 2.5f));
    EXPECT_EQ(grass->textureOffset, Vec2(0.25f, -1));
    EXPECT_FALSE(grass->unlit || grass->transparent || grass->doubleSided);

    const MaterialPtr plain = lib.Find("Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->color, Color(1, 1, 1, 1));
    EXPECT_TRUE(plain->textureName.empty());
    EXPECT_EQ(plain->textureScale, Vec2(1, 1));
    EXPECT_EQ(plain->textureOffset, Vec2(0, 0));

    const MaterialPtr glow = lib.Find("Glow");
    ASSERT_NE(glow, nullptr);
    EXPECT_TRUE(glow->unlit && glow->doubleSided);
    // The file does not set "transparent" for Glow. The flag follows from the alpha of 0.5 in its
    // colour.
    EXPECT_TRUE(glow->transparent) << "a see-through colour draws blended";

    MaterialLibrary none;
    EXPECT_EQ(none.LoadDirectory((dir / "no-such-folder").string()), 0u);
}

TEST_F(Materials, BadMaterialsAreRefusedNamingFileMaterialAndFieldWhileTheRestLoad) {
    struct Case {
        const char* desc;
        // The start of the message after the material's name; some cases stop early and leave the
        // rest of the wording open.
        const char* expected;
    };
    const Case cases[] = {
        {R"([1, 2])", "the material: expected an object"},
        {R"({ "colour": [1, 0, 0] })", "unknown field \"colour\""},
        {R"({ "color": [1, 0] })", "color: expected [r, g, b] or [r, g, b, a] from 0 to 1, found [1,0]"},
        {R"({ "color": [1, 2, 0] })", "color: expected"},
        {R"({ "color": "red" })", "color: expected"},
        {R"({ "texture": 7 })", "texture: expected a texture name, found 7"},
        {R"({ "texture": "" })", "texture: expected a texture name"},
        {R"({ "tiling": [0, 1] })", "tiling: expected two numbers from -10000 to 10000, neither 0"},
        {R"({ "tiling": [1e9, 1] })", "tiling: expected"},
        {R"({ "tiling": 2 })", "tiling: expected"},
        {R"({ "offset": [0, "x"] })", "offset: expected two numbers"},
        {R"({ "unlit": 1 })", "unlit: expected true or false, found 1"},
        {R"({ "transparent": "yes" })", "transparent: expected true or false"},
    };
    for (const Case& c : cases) {
        MaterialLibrary lib;
        std::vector<std::string> errors;
        // Each description is put in as "Broken" beside a valid "Good". For { "unlit": 1 } the
        // error must contain: materials/test.json: material "Broken": unlit: expected true or
        // false, found 1.
        const std::string text =
            std::string(R"({ "materials": { "Good": { "color": [0, 1, 0] }, "Broken": )") + c.desc + " } }";
        // False means that something was refused, not that nothing was loaded: "Good" can still be
        // found afterwards.
        EXPECT_FALSE(lib.AddDescriptions(text, "materials/test.json", errors)) << c.desc;
        ASSERT_EQ(errors.size(), 1u) << c.desc;
        EXPECT_NE(errors[0].find(std::string("materials/test.json: material \"Broken\": ") + c.expected),
                  std::string::npos)
            << errors[0];
        EXPECT_EQ(lib.Find("Broken"), nullptr) << c.desc;
        EXPECT_NE(lib.Find("Good"), nullptr) << "the good one beside it loads: " << c.desc;
    }
}

TEST_F(Materials, BrokenFilesAreLoggedAndSkipped) {
    Write("a_broken.json", R"({ "materials": { "A": )");
    Write("b_list.json", R"({ "textures": {} })");
    // An unknown key at the top level refuses the whole file, whereas a bad material, like "Odd"
    // below, costs just itself.
    Write("c_extra.json", R"({ "materials": {}, "colour": 1 })");
    Write("d_good.json",
          R"({ "materials": { "Road": { "texture": "road/dirt" }, "Odd": { "tiling": [0, 0] } } })");
    // The file names begin with a to e because this test depends on their order: "Road" has to be
    // read from d_good.json before this file replaces it.
    Write("e_again.json", R"({ "materials": { "Road": { "texture": "road/snow" } } })");
    MaterialLibrary lib;
    LogCapture log;
    // "Road" counts once although two files declare it, and "Odd" is refused for its zero tiling.
    EXPECT_EQ(lib.LoadDirectory(dir.string()), 1u);
    EXPECT_TRUE(log.Contains("a_broken.json: not valid JSON"));
    EXPECT_TRUE(log.Contains("b_list.json: expected { \"materials\""));
    EXPECT_TRUE(log.Contains("c_extra.json: expected { \"materials\""));
    EXPECT_TRUE(log.Contains("d_good.json: material \"Odd\": tiling"));
    EXPECT_TRUE(log.Contains("e_again.json: material \"Road\" was declared before; this one replaces it"));
    ASSERT_NE(lib.Find("Road"), nullptr);
    EXPECT_EQ(lib.Find("Road")->textureName, "road/snow");
}

TEST_F(Materials, RegisteredMaterialsAreSharedAndAMissingOneDrawsTheRenderersColour) {
    MaterialLibrary lib;
    std::vector<std::string> errors;
    ASSERT_TRUE(
        lib.AddDescriptions(R"({ "materials": { "Road": { "color": [0.5, 0.4, 0.3], "texture": "road/dirt",
        "tiling": [1, 2] } } })",
                            "road.json", errors));
    EXPECT_EQ(lib.Register(), 1u);
    // The store hands out the library's own object, not a copy; the scrolling check at the end of
    // this test builds on that.
    EXPECT_EQ(Assets::Find<Material>("Road"), lib.Find("Road"));

    Engine engine;
    engine.CreateScene("Test");
    // The colours given to A and B differ from the material's and from each other, so a renderer
    // using its own colour instead of the material would show up.
    auto road = [&](const char* name, const char* material, Color color) {
        auto* r = engine.CreateNode(name)->AddComponent<MeshRenderer>();
        r->primitive = "Box";
        r->material = material;
        r->color = color;
        return r;
    };
    MeshRenderer* a = road("A", "Road", Color(1, 0, 0, 1));
    MeshRenderer* b = road("B", "Road", Color(0, 1, 0, 1));
    MeshRenderer* lost = road("Lost", "Tarmac", Color(0.2f, 0.2f, 0.25f, 1));
    engine.Frame();

    // What the frame hands the renderer: the content's look, tiling and all.
    LogCapture log;
    Frame f;
    // The callback stands in for uploading meshes and returns the same handle for every renderer,
    // so the frame can be collected without a graphics device.
    CollectScenes(engine, f, [](MeshRenderer&) { return MeshHandle{1}; });
    ASSERT_EQ(f.world.items.size(), 3u);
    // One shared material object for both items. The items are expected in the order the nodes
    // were created: A, B, Lost.
    EXPECT_EQ(f.world.items[0].material, f.world.items[1].material);
    EXPECT_EQ(f.world.items[0].material->textureScale, Vec2(1, 2));
    EXPECT_EQ(f.world.items[0].material->textureName, "road/dirt");
    // A missing material still yields one to draw with, made from the renderer's own colour and
    // without a texture.
    ASSERT_NE(f.world.items[2].material, nullptr);
    EXPECT_EQ(f.world.items[2].material->color, Color(0.2f, 0.2f, 0.25f, 1));
    EXPECT_TRUE(f.world.items[2].material->textureName.empty());
    EXPECT_TRUE(log.Contains("no material named \"Tarmac\"; drawing its own colour"));
    EXPECT_EQ(a->sharedMaterial(), b->sharedMaterial());

    // Scrolled once, scrolled everywhere (the direction arrows).
    lib.Find("Road")->textureOffset = {0, 0.5f};
    // The offset was changed through the library and is read through the renderer, so both must
    // refer to the same object.
    EXPECT_EQ(b->sharedMaterial()->textureOffset, Vec2(0, 0.5f));
    EXPECT_NE(lost->sharedMaterial(), nullptr);
}

TEST_F(Materials, GroundShapesTileByMetresAndOnlyWhenAsked) {
    Engine engine;
    engine.CreateScene("Test");
    // Five columns and three rows make 4 cells of 10 m by 2 cells of 20 m, and need 5 * 3 = 15
    // heights.
    auto field = [&](float tileSize) {
        auto* r = engine.CreateNode("Ground")->AddComponent<MeshRenderer>();
        r->primitive = "HeightField";
        r->columns = 5;
        r->rows = 3;
        r->cellSize = {10, 20};  // 40 m by 40 m
        r->heights.assign(15, 0.0f);
        r->tileSize = tileSize;
        return r;
    };
    MeshRenderer* whole = field(0);
    MeshRenderer* tiled = field(8);
    ASSERT_NE(tiled->meshData(), nullptr);
    // The last vertex is the far corner, so its UV gives the number of repeats in both directions.
    // A tile size of 0 stretches the texture once over the field.
    EXPECT_EQ(whole->meshData()->uvs.back(), Vec2(1, 1)) << "one repeat over the field";
    EXPECT_EQ(tiled->meshData()->uvs.back(), Vec2(5, 5)) << "40 m at 8 m a repeat";
    // The two differ in tile size alone. Their keys must differ too, because their UVs do.
    EXPECT_NE(whole->meshKey(), tiled->meshKey());

    auto* plane = engine.CreateNode("Plane")->AddComponent<MeshRenderer>();
    plane->primitive = "Plane";
    plane->size = {30, 1, 12};
    plane->subdivisions = 2;
    plane->tileSize = 6;
    ASSERT_NE(plane->meshData(), nullptr);
    // 30 m and 12 m at 6 m a repeat give 5 and 2. The subdivisions add vertices without changing
    // the repeats.
    EXPECT_EQ(plane->meshData()->uvs.back(), Vec2(5, 2));
}

}  // namespace
