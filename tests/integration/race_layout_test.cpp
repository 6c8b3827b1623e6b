// The node layout the race code relies on, checked on the shipped race scene for every map: the
// markers and triggers each level needs, where they lie along the track, the zones, bottles,
// cameras, lanes and the grid, the cars and the UI the race manager finds by tag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "integration/content_fixture.h"
#include "opponents/AICarsManager.h"
#include "opponents/AIWaypointsContainer.h"
#include "opponents/MapManager.h"
#include "opponents/MyAI.h"
#include "platform/audio/audio_source.h"
#include "platform/path/follower_path.h"
#include "platform/path/path_follower.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_defs.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sphere_collider.h"
#include "platform/render/camera.h"
#include "platform/ui/button.h"
#include "platform/ui/sequence.h"
#include "platform/ui/text_mesh.h"
#include "race/ActionCam.h"
#include "race/GameManager.h"
#include "race/GameplayLevel.h"
#include "race/MyPlayer.h"
#include "race/NosBottle.h"
#include "race/Timer.h"
#include "results/MyGameoverManager.h"

namespace contenttest {
namespace {

using namespace VelmorGameSet;

constexpr float kCarHalfWidth = 0.9f;

// The track as the level's autopilot line: distances along it, and which way it runs.
struct TrackLine {
    std::vector<Vec3> pts;
    std::vector<float> at;  // distance of each point from the first
    float length = 0;

    explicit TrackLine(const AIWaypointsContainer& c) {
        for (auto& w : c.waypoints)
            if (w) pts.push_back(w->position());
        at.push_back(0);
        for (size_t i = 1; i <= pts.size(); ++i) {
            length += Flat(pts[i % pts.size()] - pts[i - 1]);
            if (i < pts.size()) at.push_back(length);
        }
    }
    static float Flat(Vec3 d) { return std::hypot(d.x, d.z); }
    // Distance along the line of the point nearest to p (horizontally).
    float Along(Vec3 p) const {
        float best = 1e30f, where = 0;
        for (size_t i = 0; i < pts.size(); ++i) {
            const Vec3 a = pts[i], b = pts[(i + 1) % pts.size()];
            const Vec3 ab(b.x - a.x, 0, b.z - a.z);
            const float len2 = glm::dot(ab, ab);
            const float t =
                len2 > 0 ? std::clamp(glm::dot(Vec3(p.x - a.x, 0, p.z - a.z), ab) / len2, 0.0f, 1.0f) : 0;
            const float d = Flat(Vec3(a.x + ab.x * t - p.x, 0, a.z + ab.z * t - p.z));
            if (d < best) {
                best = d;
                where = at[i] + std::sqrt(len2) * t;
            }
        }
        return where;
    }
    // How far `from` must drive forward to reach `to`.
    float Ahead(Vec3 from, Vec3 to) const {
        float d = Along(to) - Along(from);
        return d < 0 ? d + length : d;
    }
};

float DistanceToPolyline(Vec3 p, const std::vector<Vec3>& line) {
    float best = 1e30f;
    for (size_t i = 0; i < line.size(); ++i) {
        const Vec3 a = line[i], b = line[(i + 1) % line.size()];
        const Vec3 ab = b - a;
        const float len2 = glm::dot(ab, ab);
        const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0;
        best = std::min(best, glm::length(a + ab * t - p));
    }
    return best;
}

std::vector<Node*> ChildrenOf(Node* n) {
    std::vector<Node*> out;
    for (int i = 0; n && i < n->childCount(); ++i) out.push_back(n->GetChild(i));
    return out;
}

// A trigger volume the cars' rays pass through.
bool IsTrigger(Node* n, int layer = kIgnoreRaycastLayer) {
    auto* c = n->GetComponent<Collider>();
    return c && c->isTrigger && n->layer() == layer;
}

class LevelLayout : public ContentTest, public ::testing::WithParamInterface<int> {};

TEST_P(LevelLayout, MarkersTriggersAndZonesLieWhereTheRaceNeedsThem) {
    const int map = GetParam();
    ASSERT_TRUE(OpenRace(map));
    GameManager* gm = GameManager::Instance.get();
    ASSERT_NE(gm, nullptr);
    Node* level = At("/lvlsData")->GetChild(map);
    for (Node* other : ChildrenOf(At("/lvlsData")))
        EXPECT_EQ(other->activeSelf(), other == level) << other->name();
    auto* cfg = level->GetComponent<GameplayLevel>();
    ASSERT_NE(cfg, nullptr);
    auto* line = level->Find("AIWaypoints")->GetComponent<AIWaypointsContainer>();
    ASSERT_NE(line, nullptr);
    const TrackLine track(*line);
    EXPECT_GE(track.length, 1500.0f);
    EXPECT_LE(track.length, 3000.0f);

    // Markers: all three belong to the level; only the start shows when the race begins.
    ASSERT_TRUE(cfg->startLine && cfg->lapLine && cfg->finishLine && cfg->finishActionCam);
    for (Node* m :
         {cfg->startLine.get(), cfg->lapLine.get(), cfg->finishLine.get(), cfg->finishActionCam.get()})
        EXPECT_EQ(m->parent(), level) << m->name();
    EXPECT_TRUE(cfg->startLine->activeSelf());
    EXPECT_FALSE(cfg->lapLine->activeSelf());
    EXPECT_FALSE(cfg->finishLine->activeSelf());
    ASSERT_NE(cfg->lapLine->GetChild(0), nullptr);
    EXPECT_NE(cfg->lapLine->GetChild(0)->GetComponent<TextMesh>(), nullptr) << "the lap sign";
    Node* finishTrigger = cfg->finishLine->FindDeep("FinishTrigger");
    ASSERT_NE(finishTrigger, nullptr);
    EXPECT_TRUE(finishTrigger->CompareTag("FinishLine"));
    EXPECT_TRUE(IsTrigger(finishTrigger));

    // The lap trigger comes shortly before the finish line, and the car starts between the two.
    Node* lapTrigger = level->Find("LapTrigger");
    ASSERT_NE(lapTrigger, nullptr);
    EXPECT_TRUE(lapTrigger->CompareTag("FinishOrLapTrigger"));
    EXPECT_TRUE(IsTrigger(lapTrigger));
    const Vec3 finishAt = finishTrigger->position();
    const float lapToFinish = track.Ahead(lapTrigger->position(), finishAt);
    EXPECT_GT(lapToFinish, 20.0f);
    EXPECT_LT(lapToFinish, 150.0f);
    Node* spawn = level->Find("PlayerSpawnPoint");
    ASSERT_NE(spawn, nullptr);
    const float spawnToFinish = track.Ahead(spawn->position(), finishAt);
    EXPECT_GT(spawnToFinish, 3.0f);
    EXPECT_LT(spawnToFinish, lapToFinish - 10.0f);

    // Respawn zones about every 100 m all the way round; two drift zones among them.
    std::vector<float> zoneAt;
    std::vector<Node*> enters, exits;
    for (Node* z : ChildrenOf(level->Find("RespawnZones"))) {
        EXPECT_TRUE(z->CompareTag("RespawnZone")) << z->name();
        EXPECT_TRUE(IsTrigger(z)) << z->name();
        zoneAt.push_back(track.Along(z->position()));
        if (z->name() == "EnterDriftZone") enters.push_back(z);
        if (z->name() == "ExitDriftZone") exits.push_back(z);
    }
    std::sort(zoneAt.begin(), zoneAt.end());
    ASSERT_GE(zoneAt.size(), 15u);
    for (size_t i = 0; i < zoneAt.size(); ++i) {
        const float next = i + 1 < zoneAt.size() ? zoneAt[i + 1] : zoneAt[0] + track.length;
        EXPECT_LE(next - zoneAt[i], 115.0f) << "gap after the zone at " << zoneAt[i] << " m";
    }
    ASSERT_EQ(enters.size(), 2u);
    ASSERT_EQ(exits.size(), 2u);
    auto* drift = At("/DriftPath")->GetComponent<FollowerPath>();
    ASSERT_NE(drift, nullptr);
    for (Node* enter : enters) {
        ASSERT_EQ(enter->childCount(), 2);
        const int waypoint = std::stoi(enter->GetChild(0)->name());
        const int factor = std::stoi(enter->GetChild(1)->name());
        EXPECT_TRUE(factor == 1 || factor == -1);
        ASSERT_GE(waypoint, 0);
        ASSERT_LT(waypoint, drift->waypointCount());
        EXPECT_LT(glm::length(drift->WaypointPosition(waypoint) - enter->position()), 12.0f);
        // The zone ends a corner later, and the drift path runs through it.
        float toExit = 1e9f;
        for (Node* exit : exits) toExit = std::min(toExit, track.Ahead(enter->position(), exit->position()));
        EXPECT_GT(toExit, 40.0f);
        EXPECT_LT(toExit, 150.0f);
    }
    for (Node* car : ChildrenOf(At("/cars"))) {
        auto* follower = car->GetComponent<PathFollower>();
        ASSERT_NE(follower, nullptr);
        EXPECT_EQ(follower->path.get(), drift);
    }

    // Three bottles; the first straight ahead of the car; none where an opponent's lane passes.
    Node* lanes = At("/waypointManagers")->GetChild(map % At("/waypointManagers")->childCount());
    ASSERT_TRUE(lanes->activeSelf());
    std::vector<std::vector<Vec3>> lanePoints;
    for (Node* lane : ChildrenOf(lanes)) {
        auto* path = lane->GetComponent<FollowerPath>();
        ASSERT_NE(path, nullptr) << lane->name();
        std::vector<Vec3> pts;
        for (int i = 0; i < path->waypointCount(); ++i) pts.push_back(path->WaypointPosition(i));
        ASSERT_GE(pts.size(), 100u);
        lanePoints.push_back(pts);
    }
    EXPECT_EQ(lanePoints.size(), 3u);
    std::vector<Node*> bottles = ChildrenOf(level->Find("NosBottles"));
    ASSERT_EQ(bottles.size(), 3u);
    const int aiLayer = ChildrenOf(At("/AICarsManager"))[0]->layer();
    for (Node* b : bottles) {
        EXPECT_NE(b->GetComponent<NosBottle>(), nullptr);
        EXPECT_TRUE(b->GetComponent<Collider>() && b->GetComponent<Collider>()->isTrigger);
        // Only the player collects bottles: the opponents' layer never meets theirs.
        EXPECT_NE(b->layer(), kIgnoreRaycastLayer);
        EXPECT_TRUE(PhysicsWorld::Current()->GetIgnoreLayerCollision(aiLayer, b->layer()));
        auto* sphere = b->GetComponent<SphereCollider>();
        ASSERT_NE(sphere, nullptr);
        for (const auto& lane : lanePoints) {
            const Vec3 p = b->position();
            EXPECT_GT(DistanceToPolyline(Vec3(p.x, lane[0].y, p.z), lane) - sphere->radius,
                      kCarHalfWidth + 0.2f)
                << b->name() << ": an opponent would take it";
        }
    }
    const Vec3 ahead = bottles[0]->position() - spawn->position();
    const Vec3 forward = spawn->forward();
    const float along = glm::dot(ahead, forward);
    EXPECT_GT(along, 30.0f);
    EXPECT_LT(along, 80.0f);
    EXPECT_LT(glm::length(Vec3(ahead.x, 0, ahead.z) - Vec3(forward.x, 0, forward.z) * along), 0.5f);

    // Two action-camera zones and the finish cameras, each a camera waiting to be shown.
    std::vector<Node*> camZones = ChildrenOf(level->Find("ActionCams"));
    ASSERT_EQ(camZones.size(), 2u);
    std::vector<Node*> cameras = ChildrenOf(cfg->finishActionCam.get());
    ASSERT_GE(cameras.size(), 1u);
    for (Node* zone : camZones) {
        EXPECT_TRUE(zone->CompareTag("ActionCam"));
        EXPECT_TRUE(IsTrigger(zone));
        ASSERT_GE(zone->childCount(), 1);
        for (Node* c : ChildrenOf(zone)) cameras.push_back(c);
    }
    for (Node* c : cameras) {
        EXPECT_FALSE(c->activeSelf()) << c->name();
        EXPECT_NE(c->GetComponent<Camera>(), nullptr) << c->name();
        EXPECT_NE(c->GetComponent<ActionCam>(), nullptr) << c->name();
    }

    // The grid: seven opponents one lane waypoint apart, clear of the player's car.
    auto* field = AICarsManager::Instance.get();
    ASSERT_NE(field, nullptr);
    ASSERT_GT(static_cast<int>(field->aiStartWaypointIndex.size()), map);
    const int first = field->aiStartWaypointIndex[map];
    const Vec3 right = spawn->right();
    for (int i = 0; i < 7; ++i) {
        const auto& lane = lanePoints[i % lanePoints.size()];
        const Vec3 d = lane[(first + i) % lane.size()] - spawn->position();
        const bool besides = std::abs(glm::dot(d, right)) >= 2 * kCarHalfWidth + 0.2f;
        const bool apart = std::abs(glm::dot(d, forward)) >= 5.0f;
        EXPECT_TRUE(besides || apart) << "grid car " << i << " overlaps the player's car";
    }

    // Time-limited levels carry the race timer; the others do not.
    auto* timer = level->GetComponentInChildren<Timer>(true);
    EXPECT_EQ(cfg->isTimeBase, timer != nullptr);
    if (cfg->isTimeBase) {
        EXPECT_GE(cfg->levelTimeInSec, 60);
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, LevelLayout, ::testing::Values(0, 1, 2, 3));

using RaceScene = ContentTest;

TEST_F(RaceScene, CarsOpponentsAndTheButtonsTheRaceFinds) {
    ASSERT_TRUE(OpenRace(0));
    // Player vehicles: at least three, each held for the start, its body first, tuned its own way.
    std::vector<Node*> cars = ChildrenOf(At("/cars"));
    ASSERT_GE(cars.size(), 3u);
    std::set<std::string> carNames;
    std::set<float> torques;
    for (Node* car : cars) {
        auto* body = car->GetComponent<RigidBody>();
        auto* vc = car->GetComponent<VehicleController>();
        auto* player = car->GetComponent<MyPlayer>();
        ASSERT_TRUE(body && vc && player) << car->name();
        EXPECT_TRUE(car->CompareTag("Player"));
        ASSERT_NE(car->GetChild(0), nullptr);
        EXPECT_EQ(car->GetChild(0)->name(), "Body");
        carNames.insert(player->playerInfo.playerCarName);
        torques.insert(vc->engineTorque);
        if (car != GameManager::Instance->GetPlayer()) {
            EXPECT_EQ(body->constraints, kFreezeAll) << car->name();
        }
    }
    EXPECT_EQ(carNames.size(), cars.size());
    EXPECT_EQ(torques.size(), cars.size());

    // One level per map, and at least one of them raced against the clock.
    int timed = 0;
    for (Node* level : ChildrenOf(At("/lvlsData"))) {
        auto* cfg = level->GetComponent<GameplayLevel>();
        ASSERT_NE(cfg, nullptr) << level->name();
        timed += cfg->isTimeBase ? 1 : 0;
    }
    EXPECT_GE(timed, 1);

    // The pool: eight named opponents, colliders on direct children, a sound on each car.
    std::vector<Node*> pool = ChildrenOf(At("/AICarsManager"));
    ASSERT_EQ(pool.size(), 8u);
    std::set<std::string> drivers;
    for (Node* car : pool) {
        auto* ai = car->GetComponent<MyAI>();
        ASSERT_NE(ai, nullptr) << car->name();
        EXPECT_TRUE(car->CompareTag("AI"));
        EXPECT_FALSE(ai->playerInfo.playerName.empty());
        EXPECT_FALSE(ai->playerInfo.playerCarName.empty());
        drivers.insert(ai->playerInfo.playerName);
        EXPECT_NE(car->GetComponent<AudioSource>(), nullptr);
        EXPECT_NE(car->GetComponent<PathFollower>(), nullptr);
        EXPECT_NE(car->Find("Body")->GetComponent<BoxCollider>(), nullptr);
        EXPECT_EQ(car->GetComponent<Collider>(), nullptr) << "colliders belong on the car's children";
    }
    EXPECT_EQ(drivers.size(), 8u);
    EXPECT_GE(MapManager::Instance->aiIcons.size(), 7u);

    // Nitro buttons by tag, each with its ready light as second child.
    std::vector<Node*> nos = engine->FindAllWithTag("NosBtn");
    ASSERT_GE(nos.size(), 1u);
    for (Node* b : nos) {
        EXPECT_NE(b->GetComponent<Button>(), nullptr);
        EXPECT_NE(b->GetChild(1), nullptr);
    }

    // The countdown ends the wait exactly once.
    auto* countdown = At("/RaceUI/CountdownCanvas/CountDown")->GetComponent<Sequence>();
    ASSERT_NE(countdown, nullptr);
    int starts = 0;
    for (const ActionList& step : countdown->steps)
        for (const Action& a : step.actions) starts += a.call == "StartGame" ? 1 : 0;
    EXPECT_EQ(starts, 1);

    // The music plays from the first child of the node tagged "AudioManager".
    Node* audio = engine->FindWithTag("AudioManager");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->name(), "AudioManager");
    ASSERT_NE(audio->GetChild(0), nullptr);
    EXPECT_NE(audio->GetChild(0)->GetComponent<AudioSource>(), nullptr);
}

TEST_F(RaceScene, ResultsScreenHasARowForEveryRacer) {
    ASSERT_TRUE(engine->LoadScene("Gameover"));
    auto* results = engine->FindComponent<MyGameoverManager>();
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(results->rankBars.size(), 8u);
    EXPECT_GE(results->otherPlayerNames.size(), 8u);
    EXPECT_GE(results->otherPlayerCarNames.size(), 8u);
    for (auto& row : results->rankBars) {
        ASSERT_TRUE(row);
        for (const char* label : {"PlayerNameText", "PlayerVehicleText", "TotalTimeText"})
            EXPECT_NE(row->Find(label), nullptr) << row->name() << "/" << label;
    }
}

}  // namespace
}  // namespace contenttest
