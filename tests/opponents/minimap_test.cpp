// The minimap: idle until its icon routine has run, then the map camera and the markers follow
// their cars with their pitch offsets; opponent markers ride 10 below their cars.
#include <gtest/gtest.h>

#include <vector>

#include "opponents/MapManager.h"
#include "opponents/MyAI.h"
#include "race/race_fixture.h"

using namespace platform;
using namespace VelmorGameSet;

namespace {

struct Minimap : racetest::RaceTest {
    MapManager* map = nullptr;
    Node* cam = nullptr;
    Node* playerIcon = nullptr;
    std::vector<Node*> icons;
    std::vector<MyAI*> opponents;
    Node* player = nullptr;

    void SetUp() override {
        RaceTest::SetUp();
        options.controllers = false;
        LoadRace();
        player = parts.carNodes[0];
        parts.bodies[0]->isKinematic = true;  // placed by the test
        Node* root = engine->CreateNode("Minimap");
        cam = root->CreateChild("MapCam");
        cam->SetPosition(Vec3(0, 80, 0));
        playerIcon = root->CreateChild("PlayerIcon");
        playerIcon->SetPosition(Vec3(0, 60, 0));
        playerIcon->SetEulerAngles(Vec3(0, 0, 15));  // the content's roll stays
        for (int i = 0; i < 7; ++i) {
            Node* icon = root->CreateChild("AIIcon" + std::to_string(i));
            icon->SetPosition(Vec3(0, 55, 0));
            icon->SetActive(false);
            icons.push_back(icon);
        }
        map = root->AddComponent<MapManager>();
        map->mapCam = cam;
        map->playerIcon = playerIcon;
        for (Node* i : icons) map->aiIcons.push_back(i);
    }
    void AddOpponents(int n) {
        for (int i = 0; i < n; ++i) {
            Node* car = engine->CreateNode("Opponent" + std::to_string(i));
            car->SetTag("AI");
            car->SetPosition(Vec3(10.0f * i, 3.0f + i, 40));
            opponents.push_back(car->AddComponent<MyAI>());
        }
    }
    static void ExpectRotation(Node* n, Vec3 euler) {
        EXPECT_LT(math::AngleBetween(n->rotation(), math::FromEuler(euler)), 0.05f)
            << n->name() << " wants " << euler.x << "," << euler.y << "," << euler.z;
    }
};

TEST_F(Minimap, NothingMovesBeforeTheRoutineHasRun) {
    AddOpponents(3);
    player->SetPosition(Vec3(25, 1, -7));
    Frames(10);
    map->ShowAICarsMapIcon();
    RunFor(1.9);  // 2 s of game time to go
    EXPECT_FALSE(map->shouldUpdateIcons);
    EXPECT_EQ(cam->position(), Vec3(0, 80, 0));
    EXPECT_EQ(playerIcon->position(), Vec3(0, 60, 0));
    for (Node* i : icons) {
        EXPECT_FALSE(i->activeSelf());
        EXPECT_EQ(i->position(), Vec3(0, 55, 0));
    }
}

TEST_F(Minimap, ThreeOpponentsShowThreeMarkersThatFollowTheirCarsTenBelow) {
    AddOpponents(3);
    map->ShowAICarsMapIcon();
    RunFor(2.1);
    ASSERT_TRUE(map->shouldUpdateIcons);
    EXPECT_EQ(map->_player.get(), player);
    ASSERT_EQ(map->_myAi.size(), 3u);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(icons[i]->activeSelf(), i < 3) << "marker " << i;

    opponents[1]->node()->SetPosition(Vec3(-30, 12, 90));
    player->SetPosition(Vec3(25, 1, -7));
    Frames(1);
    EXPECT_LT(glm::length(icons[1]->position() - Vec3(-30, 2, 90)), 1e-4f);
    EXPECT_LT(glm::length(cam->position() - Vec3(25, 80, -7)), 1e-4f);         // keeps its height
    EXPECT_LT(glm::length(playerIcon->position() - Vec3(25, 60, -7)), 1e-4f);  // keeps its height
}

TEST_F(Minimap, PitchOffsetsAreNinetyEightyAndForty) {
    AddOpponents(1);
    map->ShowAICarsMapIcon();
    RunFor(2.1);
    player->SetEulerAngles(Vec3(10, 30, 0));
    opponents[0]->node()->SetEulerAngles(Vec3(10, 200, 0));
    Frames(1);
    ExpectRotation(icons[0], Vec3(100, 200, 0));
    ExpectRotation(playerIcon, Vec3(90, 30, 15));
    ExpectRotation(cam, Vec3(50, 30, 0));
    // Past 90 degrees of pitch the marker does not flip round from frame to frame.
    const Quat before = icons[0]->rotation();
    Frames(1);
    EXPECT_LT(math::AngleBetween(icons[0]->rotation(), before), 0.05f);
}

}  // namespace
