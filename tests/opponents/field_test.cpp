// The AI field set-up: random cars from the pool, lanes and start waypoints, map wrap-around,
// set-up failures, and the cars' sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "opponents/AICarsManager.h"
#include "platform/audio/audio_source.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/path/follower_path.h"
#include "platform/path/path_follower.h"
#include "race/GameManager.h"
#include "state/MyGlobalValues.h"

using namespace platform;
using namespace VelmorGameSet;

namespace {

// The defaults describe a field that sets up without error: two maps with one start index each,
// three lanes per map and seven pooled cars. A test changes just the members its case is about.
struct FieldOptions {
    int maps = 2;
    int pathsPerMap = 3;
    int pool = 7;
    std::vector<int> startIndexes = {4, 9};
    // When set, lane 1 of each map gets its waypoints but no FollowerPath component.
    bool pathWithoutFollowerPath = false;
};

// Fixture for a hand-built race. Build makes the scene, a call to engine.Frame() lets the manager
// place its cars, and Slots and Racing then read the result off the pool. The node pointers kept
// here belong to the scene, so they dangle once the race root is destroyed.
struct Field : ::testing::Test {
    Engine engine;
    AICarsManager* manager = nullptr;
    std::vector<Node*> pool;
    std::vector<std::vector<FollowerPath*>> lanes;  // per map

    void SetUp() override {
        SetLogEcho(false);
        // The quit request is held statically, so it is cleared before and after each test. A
        // set-up that quits here would otherwise still count as quitting in a later test.
        Application::ResetQuit();
        MyGlobalValues::ResetToInitialValues();
        Random::Seed(3);
        engine.CreateScene("Racing");
    }
    void TearDown() override {
        Application::ResetQuit();
        SetLogEcho(true);
    }

    // Tests set MyGlobalValues before calling this and run a frame after it. It replaces manager
    // and lanes but appends to pool, so a test that builds twice must clear pool in between.
    void Build(const FieldOptions& o = {}) {
        auto root = Node::Create("Race");
        Node* maps = root->CreateChild("waypointManagers");
        lanes.assign(o.maps, {});
        for (int m = 0; m < o.maps; ++m) {
            Node* map = maps->CreateChild("Map" + std::to_string(m));
            for (int p = 0; p < o.pathsPerMap; ++p) {
                Node* lane = map->CreateChild("Lane" + std::to_string(p));
                // Lanes lie 4 apart in x and their waypoints 20 apart in z: waypoint 5 of lane 2
                // is at (8, 0, 100).
                for (int w = 0; w < 20; ++w)
                    lane->CreateChild("wp" + std::to_string(w))->SetPosition(Vec3(p * 4.0f, 0, w * 20.0f));
                if (o.pathWithoutFollowerPath && p == 1) continue;
                lanes[m].push_back(lane->AddComponent<FollowerPath>());
            }
        }
        Node* managerNode = root->CreateChild("AICarsManager");
        managerNode->AddComponent<AudioSource>();
        for (int i = 0; i < o.pool; ++i) {
            Node* car = managerNode->CreateChild("Opponent" + std::to_string(i));
            // Cars start parked, so an active car after the frame is one the manager has placed.
            car->SetActive(false);
            auto* f = car->AddComponent<PathFollower>();
            f->playOnStart = false;
            car->AddComponent<AudioSource>();
            pool.push_back(car);
        }
        manager = managerNode->AddComponent<AICarsManager>();
        manager->waypointManagers = maps;
        manager->aiStartWaypointIndex = o.startIndexes;
        // The scene takes ownership of the tree here, after the manager's fields are filled in.
        // Only the unique_ptr moves, so manager, pool and lanes still point at the same objects.
        engine.activeScene()->AddRoot(std::move(root));
    }

    // (lane index on the map, start waypoint) of every car that races.
    std::multiset<std::pair<int, int>> Slots(int map) {
        // A multiset, because the draw decides which car gets which slot and only the slots
        // themselves are fixed. Two cars on one slot stay two entries, so a doubled slot shows up
        // in the comparison. A path that is not one of this map's lanes is listed as lane -1.
        std::multiset<std::pair<int, int>> out;
        for (Node* car : pool) {
            if (!car->activeSelf()) continue;
            auto* f = car->GetComponent<PathFollower>();
            auto it = std::find(lanes[map].begin(), lanes[map].end(), f->path.get());
            out.insert(
                {it == lanes[map].end() ? -1 : static_cast<int>(it - lanes[map].begin()), f->startWaypoint});
        }
        return out;
    }
    int Racing() const {
        return static_cast<int>(
            std::count_if(pool.begin(), pool.end(), [](Node* c) { return c->activeSelf(); }));
    }
};

TEST_F(Field, FiveCarsOnThreeLanesTakeConsecutiveLanesAndStartWaypoints) {
    MyGlobalValues::totalAICars = 5;
    Build();
    engine.Frame();
    EXPECT_EQ(AICarsManager::Instance.get(), manager);
    EXPECT_EQ(Racing(), 5);
    // The first entry of startIndexes. Car k takes lane k % 3 and waypoint 4 + k, so the fourth
    // car is back on lane 0 at waypoint 7, three waypoints ahead of the first.
    const int s = 4;
    EXPECT_EQ(Slots(0),
              (std::multiset<std::pair<int, int>>{{0, s}, {1, s + 1}, {2, s + 2}, {0, s + 3}, {1, s + 4}}));
    EXPECT_EQ(manager->startWaypointIndex, s);
    EXPECT_EQ(manager->waypointManager->name(), "Map0");
    EXPECT_EQ(manager->carPathManagers.size(), 3u);
    // The list ends up empty although two of the seven pooled cars were not needed.
    EXPECT_TRUE(manager->aiCarsList.empty());
    EXPECT_FALSE(Application::quitRequested());
}

// The two lists differ in length so that each wrap shows by itself: 5 % 4 picks Map1, while 5 % 3
// picks entry 2 of the start indexes, which is 20. Slots compares startWaypoint as it was stored,
// so 20 and 21 are expected even though a lane has waypoints 0 to 19.
TEST_F(Field, MapIndexesWrapRoundTheMapsAndTheStartIndexes) {
    FieldOptions o;
    o.maps = 4;
    o.startIndexes = {0, 10, 20};
    MyGlobalValues::selectedMap = 5;  // map node 1, start index entry 2
    MyGlobalValues::totalAICars = 2;
    Build(o);
    engine.Frame();
    EXPECT_EQ(manager->waypointManager->name(), "Map1");
    EXPECT_EQ(manager->startWaypointIndex, 20);
    EXPECT_EQ(Slots(1), (std::multiset<std::pair<int, int>>{{0, 20}, {1, 21}}));
}

TEST_F(Field, AFullPoolRacesEveryCarAndTheRestStayParked) {
    MyGlobalValues::totalAICars = 7;
    Build();
    engine.Frame();
    EXPECT_EQ(Racing(), 7);

    // The manager's parent is the race root, so maps, cars and manager go together. The pointers
    // in pool are then stale and must be cleared before Build adds new ones, or Racing would read
    // destroyed cars.
    Engine::Destroy(manager->node()->parent());
    engine.Frame();
    pool.clear();
    // No opponents is a valid field: nothing races and nothing quits.
    MyGlobalValues::totalAICars = 0;
    Build();
    engine.Frame();
    EXPECT_EQ(Racing(), 0);
    EXPECT_FALSE(Application::quitRequested());
}

TEST_F(Field, WhichPooledCarTakesWhichSlotChangesFromRaceToRace) {
    MyGlobalValues::totalAICars = 3;
    std::set<std::vector<std::string>> orders;
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        Random::Seed(seed);
        pool.clear();
        Build();
        engine.Frame();
        // Three cars on start index 4 take waypoints 4, 5 and 6, so subtracting 4 gives slots 0 to
        // 2. The vector has just those three places, so the car count and the default start index
        // must change together with it.
        std::vector<std::string> bySlot(3);
        for (Node* car : pool)
            if (car->activeSelf()) bySlot[car->GetComponent<PathFollower>()->startWaypoint - 4] = car->name();
        orders.insert(bySlot);
        Engine::Destroy(manager->node()->parent());
        engine.Frame();
    }
    // Equal line-ups collapse in the set. Two different ones among the six seeds are enough;
    // neighbouring seeds may agree.
    EXPECT_GT(orders.size(), 1u);
}

TEST_F(Field, BrokenSetUpsQuitWithTheReason) {
    struct Case {
        const char* what;
        FieldOptions options;
        int cars;
        const char* message;
    };
    FieldOptions smallPool;
    smallPool.pool = 4;
    FieldOptions noPaths;
    noPaths.pathsPerMap = 0;
    FieldOptions noFollowerPath;
    noFollowerPath.pathWithoutFollowerPath = true;
    FieldOptions noStartIndexes;
    noStartIndexes.startIndexes = {};
    for (const Case& c : {Case{"pool", smallPool, 5, "the pool holds 4 cars for 5 opponents"},
                          Case{"paths", noPaths, 2, "has no paths"},
                          Case{"component", noFollowerPath, 2, "has no FollowerPath"},
                          Case{"indexes", noStartIndexes, 2, "aiStartWaypointIndex has no entries"}}) {
        // Cleared for each case, and the log captured anew, so that one case's quit or message
        // cannot satisfy the next.
        Application::ResetQuit();
        LogCapture log;
        pool.clear();
        MyGlobalValues::totalAICars = c.cars;
        Build(c.options);
        engine.Frame();
        EXPECT_TRUE(Application::quitRequested()) << c.what;
        EXPECT_NE(Application::exitCode(), 0) << c.what;
        EXPECT_TRUE(log.Contains(c.message)) << c.what;
        Engine::Destroy(manager->node()->parent());
        engine.Frame();
    }
}

TEST_F(Field, SoundsFollowTheMuteCallAndTheManagersOwnGoesOffAtTheStart) {
    MyGlobalValues::totalAICars = 3;
    Build();
    engine.Frame();
    auto audio = [](Node* n) { return n->GetComponent<AudioSource>()->enabled(); };
    // The argument says whether the sources are on: false switches them off and true switches them
    // on, for the manager and the whole pool.
    manager->MuteVechicleAudio(false);
    EXPECT_FALSE(audio(manager->node()));
    for (Node* car : pool) EXPECT_FALSE(audio(car));  // placed or not
    manager->MuteVechicleAudio(true);
    EXPECT_TRUE(audio(manager->node()));
    for (Node* car : pool) EXPECT_TRUE(audio(car));

    GameManager::isRaceStart.Raise();
    EXPECT_FALSE(audio(manager->node()));
    EXPECT_TRUE(audio(pool[0]));
    manager->SetEnabled(false);  // unsubscribed while disabled
    // A direct call still works on the disabled manager and turns its source on again. The start
    // raised next must leave it on, which shows that the handler is gone.
    manager->MuteVechicleAudio(true);
    GameManager::isRaceStart.Raise();
    EXPECT_TRUE(audio(manager->node()));
}

}  // namespace
