// The minimap: idle until its icon routine has run, then the map camera and the markers follow
// their cars with their pitch offsets; opponent markers ride 10 below their cars.
#include <gtest/gtest.h>

#include <algorithm>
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

// A marker's rotation is worked out from the car's without Euler angles; it must be the rotation
// the angles give: the car's heading, its pitch plus the offset, the marker's own roll.
// Rotations as close as floats tell (a quaternion and its negative are the same turn).
float Apart(Quat a, Quat b) {
    return std::min(glm::length(glm::vec4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w)),
                    glm::length(glm::vec4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w)));
}

TEST(MinimapMarker, TurnsAsTheCarsAnglesPlusTheOffsetWouldTurnIt) {
    const Vec3 cars[] = {{0, 0, 0},      {10, 30, 0},     {10, 200, 0},   {-35, 75, 20},
                         {60, 310, -45}, {5, 120, 179},   {-5, 240, 181}, {20, 10, 270},
                         {-80, 45, 90},  {85, 160, -120}, {0, 359.9f, 0}, {30, 90, 179.99f}};
    const struct { float pitch, roll; } markers[] = {{40, 0}, {80, 15}, {90, 0}, {-20, 200}};
    for (Vec3 car : cars)
        for (auto m : markers) {
            const Quat follow = math::FromEuler(car);
            const Vec3 e = math::ToEuler(follow);
            const Quat byAngles = math::FromEuler(Vec3(e.x + m.pitch, e.y, m.roll));
            const Quat turn =
                math::AngleAxis(m.pitch, math::kRight) * math::AngleAxis(m.roll, math::kForward);
            EXPECT_LT(Apart(MapManager::Above(follow, turn), byAngles), 2e-6f)
                << "car " << car.x << "," << car.y << "," << car.z << " marker " << m.pitch << "," << m.roll;
            // A rotation not quite of unit length turns the same.
            EXPECT_LT(Apart(MapManager::Above(follow * 1.001f, turn), byAngles), 2e-6f);
        }
}

// Each marker turns with its own car, whether cars share a rotation in a frame or not, and as
// rotations come back to ones seen before.
TEST_F(Minimap, EachMarkerTurnsWithItsOwnCarFrameAfterFrame) {
    AddOpponents(3);
    map->ShowAICarsMapIcon();
    RunFor(2.1);
    const Vec3 frames[][4] = {
        // player, then the three opponents
        {{0, 30, 0}, {0, 30, 0}, {10, 200, 0}, {0, 30, 0}},
        {{0, 30, 0}, {-20, 90, 0}, {0, 30, 0}, {10, 200, 0}},
        {{10, 200, 0}, {10, 200, 0}, {10, 200, 0}, {-20, 90, 0}},
        {{0, 30, 0}, {0, 30, 0}, {10, 200, 0}, {0, 30, 0}},
    };
    for (const auto& f : frames) {
        player->SetEulerAngles(f[0]);
        for (int i = 0; i < 3; ++i) opponents[i]->node()->SetEulerAngles(f[i + 1]);
        Frames(1);
        ExpectRotation(cam, Vec3(f[0].x + 40, f[0].y, 0));
        ExpectRotation(playerIcon, Vec3(f[0].x + 80, f[0].y, 15));
        for (int i = 0; i < 3; ++i) ExpectRotation(icons[i], Vec3(f[i + 1].x + 90, f[i + 1].y, 0));
    }
}

// Nose straight up, heading and roll are one: the marker goes by the angles as they are read.
TEST_F(Minimap, ACarStandingOnItsTailStillPlacesItsMarker) {
    AddOpponents(1);
    map->ShowAICarsMapIcon();
    RunFor(2.1);
    opponents[0]->node()->SetEulerAngles(Vec3(270, 40, 0));
    Frames(1);
    const Vec3 e = opponents[0]->node()->eulerAngles();
    ExpectRotation(icons[0], Vec3(e.x + 90, e.y, 0));
}

// Markers keep their own roll however the list is laid out: a marker missing between two others,
// markers given different rolls, and the list reordered once tracking has begun.
TEST_F(Minimap, EachMarkerKeepsItsOwnRollWhenTheListChanges) {
    AddOpponents(3);
    const float rolls[] = {20, 0, -35};
    for (int i = 0; i < 3; ++i) icons[i]->SetEulerAngles(Vec3(0, 0, rolls[i]));
    map->aiIcons[1] = nullptr;  // the second opponent goes unmarked
    map->ShowAICarsMapIcon();
    RunFor(2.1);
    for (MyAI* ai : opponents) ai->node()->SetEulerAngles(Vec3(5, 70, 0));
    Frames(1);
    ExpectRotation(icons[0], Vec3(95, 70, 20));
    ExpectRotation(icons[2], Vec3(95, 70, -35));
    std::swap(map->aiIcons[0], map->aiIcons[2]);
    std::swap(map->_myAi[0], map->_myAi[2]);
    for (MyAI* ai : opponents) ai->node()->SetEulerAngles(Vec3(-10, 150, 0));
    Frames(2);
    ExpectRotation(icons[0], Vec3(80, 150, 20));
    ExpectRotation(icons[2], Vec3(80, 150, -35));
    EXPECT_LT(glm::length(icons[2]->position() - (opponents[2]->node()->position() - Vec3(0, 10, 0))), 1e-4f);
}

}  // namespace
