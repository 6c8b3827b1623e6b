// Every shipped scene and template loads against the real type registry, and each landscape
// scene brings the race on top of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/runtime.h"
#include "frontend/CutSceneManager.h"
#include "frontend/EnvManager.h"
#include "integration/content_fixture.h"
#include "platform/content/content.h"
#include "platform/core/registry.h"
#include "state/MyGlobalValues.h"

namespace contenttest {
namespace {

TEST(ShippedContent, EveryFileLoadsWithTheRegisteredTypes) {
    velmor::RegisterAllTypes();
    std::vector<std::string> errors;
    const bool ok = ValidateAllContent(VELMOR_CONTENT_DIR, errors);
    std::string all;
    for (const auto& e : errors) all += e + "\n";
    EXPECT_TRUE(ok) << all;
    EXPECT_TRUE(errors.empty()) << all;
}

TEST(ShippedContent, TheRaceTypesAreAllKnownToTheLoader) {
    // The scenes name these; a registration dropped in code would make every race fail to load.
    velmor::RegisterAllTypes();
    for (const char* type :
         {"VelmorGameSet.EnvManager", "VelmorGameSet.CutSceneManager", "VelmorGameSet.GameManager",
          "VelmorGameSet.GameplayLevel", "VelmorGameSet.MyPlayer", "VelmorGameSet.MyAI",
          "VelmorGameSet.AICarsManager", "VelmorGameSet.MapManager", "VelmorGameSet.MyTimer",
          "VelmorGameSet.Timer", "VelmorGameSet.NosBottle", "VelmorGameSet.MyGameoverManager"})
        EXPECT_NE(Registry::Global().Find(type), nullptr) << type;
}

class LandscapeScenes : public ContentTest, public ::testing::WithParamInterface<int> {};

TEST_P(LandscapeScenes, OpenTheRaceOnTopAndShowTheLandscape) {
    const int map = GetParam();
    ASSERT_TRUE(OpenRace(map));
    const std::string env = VelmorGameSet::MyGlobalValues::currentSceneName;
    // Both scenes stay open together; the landscape is the active one.
    ASSERT_NE(engine->FindScene(env), nullptr);
    ASSERT_NE(engine->FindScene("Racing"), nullptr);
    EXPECT_EQ(engine->activeSceneName(), env);
    Node* landscape = At("/EnvManager/Environment");
    ASSERT_NE(landscape, nullptr);
    EXPECT_TRUE(landscape->activeInHierarchy());
    // The race manager got through its set-up on this map's level.
    EXPECT_FALSE(Application::quitRequested());
    Node* level = At("/lvlsData")->GetChild(map);
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(level->activeInHierarchy());
    // The intro flight of this map is the one shown.
    engine->Run(10, kFrame);
    Node* cuts = At("/EnvManager/CutScenes");
    ASSERT_NE(cuts, nullptr);
    ASSERT_GT(cuts->childCount(), 0);
    int shown = 0;
    for (int i = 0; i < cuts->childCount(); ++i) shown += cuts->GetChild(i)->activeSelf() ? 1 : 0;
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(cuts->GetChild(map % cuts->childCount())->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Maps, LandscapeScenes, ::testing::Values(0, 1, 2, 3));

using Landscape = ContentTest;

TEST_F(Landscape, CutSceneIsTheChildAtTheMapIndexModuloTheirCount) {
    Scene* scene = engine->CreateScene("Menu");
    Node* cuts = engine->CreateNode("CutScenes");
    auto* manager = cuts->AddComponent<VelmorGameSet::CutSceneManager>();
    for (int i = 0; i < 3; ++i) engine->CreateNode("Cut" + std::to_string(i), cuts)->SetActive(false);
    ASSERT_NE(scene, nullptr);
    struct Case {
        int map;
        std::vector<bool> shown;  // after this call, the earlier ones left as they were
    } cases[] = {{4, {false, true, false}}, {0, {true, true, false}}, {-1, {true, true, true}}};
    for (const Case& c : cases) {
        VelmorGameSet::MyGlobalValues::selectedMap = c.map;
        manager->SelectedLvlCutScene();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(cuts->GetChild(i)->activeSelf(), c.shown[i]) << "map " << c.map << " child " << i;
    }
    // Without cut scenes there is nothing to show, and nothing breaks.
    Node* empty = engine->CreateNode("NoCuts");
    empty->AddComponent<VelmorGameSet::CutSceneManager>()->SelectedLvlCutScene();
    EXPECT_EQ(empty->childCount(), 0);
}

TEST_F(Landscape, ALandscapeWithoutChildrenStillBringsTheRace) {
    engine->CreateScene("Bare");
    Node* env = engine->CreateNode("EnvManager");
    env->AddComponent<VelmorGameSet::EnvManager>();
    ASSERT_GE(RunUntil([this] { return engine->FindScene("Racing") != nullptr; }, 30), 0);
    EXPECT_NE(engine->FindScene("Bare"), nullptr) << "the race is added, not swapped in";
    EXPECT_EQ(engine->activeSceneName(), "Bare");
}

}  // namespace
}  // namespace contenttest
