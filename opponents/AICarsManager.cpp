/*
 * Fills a race with opponents: it draws random cars from the pool under its node and gives each a
 * lane path and a start waypoint for the selected map. Setup runs from OnStart and reads the map
 * and the opponent count from MyGlobalValues, so both must be set by then. A setup check that
 * fails logs an error, asks the application to quit with code 1 and leaves the pool list empty.
 * Separately, the race start event switches off the audio source on the manager's own node.
 */
#include "opponents/AICarsManager.h"

#include <string>

#include "platform/audio/audio_source.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/path/path_follower.h"
#include "race/GameManager.h"
#include "state/MyGlobalValues.h"

namespace VelmorGameSet {

using platform::Node;

platform::Ref<AICarsManager> AICarsManager::Instance;

namespace {
// Map indexes wrap round the entries that exist, negative ones included.
int Wrap(int index, int count) {
    // The second modulo lifts negative remainders: with count 3, index -1 gives -1, then 2, while
    // index 4 gives 1. A count of 0 would divide by zero, so SetUp rejects empty lists before
    // calling this.
    return ((index % count) + count) % count;
}
}  // namespace

void AICarsManager::OnCreate() {
    Instance = this;
    Current = this;
}

void AICarsManager::OnEnable() {
    GameManager::isRaceStart.Add(this, [this] { OnRaceStart(); });
}

void AICarsManager::OnDisable() {
    GameManager::isRaceStart.Remove(this);
}

void AICarsManager::OnRaceStart() {
    if (auto* audio = node()->GetComponent<platform::AudioSource>()) audio->SetEnabled(false);
}

void AICarsManager::MuteVechicleAudio(bool isMute) {
    auto apply = [isMute](Node* n) {
        if (auto* audio = n->GetComponent<platform::AudioSource>())
            audio->SetEnabled(isMute);
        else
            platform::LogWarning("AICarsManager: '" + n->name() + "' has no audio source to switch");
    };
    apply(node());
    // Walks the node's direct children rather than aiCarsList, which is empty once setup ends, so
    // pool cars that were not placed are switched too.
    for (int i = 0; i < node()->childCount(); ++i) apply(node()->GetChild(i));
}

void AICarsManager::OnStart() {
    if (!SetUp()) aiCarsList.clear();
}

void AICarsManager::Fail(const std::string& what) {
    platform::LogError("AICarsManager: " + what);
    platform::Application::Quit(1);
}

bool AICarsManager::SetUp() {
    const int map = MyGlobalValues::selectedMap;
    if (aiStartWaypointIndex.empty()) {
        Fail("aiStartWaypointIndex has no entries");
        return false;
    }
    startWaypointIndex = aiStartWaypointIndex[Wrap(map, static_cast<int>(aiStartWaypointIndex.size()))];

    Node* maps = waypointManagers.get();
    if (!maps) {
        Fail("waypointManagers is not set");
        return false;
    }
    if (maps->childCount() == 0) {
        Fail("waypointManagers '" + maps->name() + "' has no map path sets");
        return false;
    }
    waypointManager = maps->GetChild(Wrap(map, maps->childCount()));

    aiCarsList.clear();
    for (int i = 0; i < node()->childCount(); ++i) aiCarsList.push_back(node()->GetChild(i));

    carPathManagers.clear();
    Node* lanes = waypointManager.get();
    for (int i = 0; i < lanes->childCount(); ++i) {
        Node* lane = lanes->GetChild(i);
        auto* path = lane->GetComponent<platform::FollowerPath>();
        if (!path) {
            Fail("path '" + lane->name() + "' of map '" + lanes->name() + "' has no FollowerPath");
            return false;
        }
        carPathManagers.push_back(path);
    }
    if (carPathManagers.empty()) {
        Fail("map '" + lanes->name() + "' has no paths");
        return false;
    }

    totalAICars = MyGlobalValues::totalAICars;
    // Each placement below takes one car out of the list, so this check keeps the draw from
    // running out of cars.
    if (totalAICars > static_cast<int>(aiCarsList.size())) {
        Fail("the pool holds " + std::to_string(aiCarsList.size()) + " cars for " +
             std::to_string(totalAICars) + " opponents");
        return false;
    }

    const int lanesCount = static_cast<int>(carPathManagers.size());
    for (int i = 0; i < totalAICars; ++i) {
        const int k = platform::Random::Range(0, static_cast<int>(aiCarsList.size()));
        Node* car = aiCarsList[k].get();
        auto* follower = car ? car->GetComponent<platform::PathFollower>() : nullptr;
        if (!follower) {
            Fail("pooled car '" + (car ? car->name() : std::string("?")) + "' has no PathFollower");
            return false;
        }
        // Path and start waypoint go in before the car's first frame, so it starts there.
        follower->SetPath(carPathManagers[i % lanesCount].get());
        // With 2 lanes and a start index of 5, three opponents get lanes 0, 1, 0 and waypoints 5,
        // 6, 7.
        follower->startWaypoint = i + startWaypointIndex;
        car->SetActive(true);
        // Removing the drawn car keeps a later pass from placing it twice.
        aiCarsList.erase(aiCarsList.begin() + k);
    }
    aiCarsList.clear();
    return true;
}

}  // namespace VelmorGameSet
