/*
 * Keeps the race's lap and place texts up to date. On each late update, once the manager is set
 * up, the lap text is refreshed from the manager's counter, while the place is worked out only
 * after rankInterval has passed. For that, TrackPath finds the path, Track keeps one Progress per
 * car between rankings, and Progress::Update turns a distance along the path into a total that
 * compares across laps.
 */
#include "race/RaceHud.h"

#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/time.h"
#include "platform/path/follower_path.h"
#include "platform/ui/ui_text.h"
#include "race/GameManager.h"
#include "race/RaceParticipants.h"
#include "state/MyGlobalValues.h"

namespace VelmorGameSet {

std::string RaceHud::LapText(int lap, int totalLaps, bool lapCounted) {
    // Lap 0 shows as 1, and lap 4 of 3 shows as "LAP 3/3"; without a count only the lower bound
    // applies.
    if (lap < 1) lap = 1;
    if (!lapCounted) return "LAP " + std::to_string(lap);
    if (totalLaps < 1) totalLaps = 1;
    if (lap > totalLaps) lap = totalLaps;
    return "LAP " + std::to_string(lap) + "/" + std::to_string(totalLaps);
}

std::string RaceHud::PlaceText(int place, int cars) {
    return std::to_string(place) + "/" + std::to_string(cars);
}

float RaceHud::Progress::Update(float along, float length) {
    if (length <= 0) return 0;
    if (!started) {
        started = true;
        // The grid stands behind the line: a start in the last half is the end of lap -1.
        lap = along > length * 0.5f ? -1 : 0;
    } else {
        // A jump of more than half the length is read as a wrap, so a car must cover less than
        // that between updates. With length 1000, a start at 990 gives lap -1 and progress -10;
        // moving on to 5 makes step -985, lap 0 and progress 5.
        const float step = along - distance;
        if (step < -length * 0.5f) ++lap;  // crossed the line forward
        if (step > length * 0.5f) --lap;   // backed over it
    }
    distance = along;
    return static_cast<float>(lap) * length + along;
}

platform::FollowerPath* RaceHud::TrackPath() {
    if (platform::FollowerPath* p = path_.get()) return p;
    GameManager* manager = GameManager::Instance.get();
    platform::Node* sets = manager ? manager->waypointManagers.get() : nullptr;
    if (!sets || sets->childCount() == 0) return nullptr;
    // The modulo folds a map number past the last set back into range: 5 with 3 sets picks child
    // 2.
    platform::Node* set = sets->GetChild(MyGlobalValues::selectedMap % sets->childCount());
    if (set) path_ = set->GetComponentInChildren<platform::FollowerPath>();
    if (!path_ && !warnedNoPath_) {
        warnedNoPath_ = true;
        platform::LogWarning("RaceHud: the active path set has no FollowerPath; no place is shown");
    }
    return path_.get();
}

RaceHud::Tracked* RaceHud::Track(platform::Node* car) {
    for (Tracked& t : tracked_)
        if (t.car.get() == car) return &t;
    // The returned pointer holds only until the next Track call, since push_back may move the
    // entries.
    tracked_.push_back(Tracked{car, {}});
    return &tracked_.back();
}

void RaceHud::OnLateUpdate() {
    GameManager* manager = GameManager::Instance.get();
    if (!manager || !manager->setUpDone()) return;

    if (platform::UiText* text = lapText.get()) {
        // The read-out is made again only when what it shows changed; it is put back whenever the
        // text differs from it, as before.
        const int lap = manager->_lapCounter, total = MyGlobalValues::totalLaps;
        const bool counted = MyGlobalValues::selectedMode != 1;
        if (!lapMade_ || lap != lapShown_.lap || total != lapShown_.total || counted != lapShown_.counted) {
            lapMade_ = true;
            lapShown_ = {lap, total, counted};
            lapString_ = LapText(lap, total, counted);
        }
        if (text->text != lapString_) text->SetText(lapString_);
    }

    sinceRanked_ += platform::Time::unscaledDeltaTime();
    if (sinceRanked_ < rankInterval) return;
    // Reset before the checks below, so a missing text, player or path is tried again after a full
    // interval, not on the next frame.
    sinceRanked_ = 0.0f;

    platform::UiText* text = placeText.get();
    platform::Node* player = manager->GetPlayer();
    platform::Engine* engine = platform::Engine::current();
    platform::FollowerPath* path = TrackPath();
    if (!text || !player || !engine || !path) return;
    const float length = path->length();

    std::vector<RaceRival*> opponents = engine->FindComponents<RaceRival>();
    int cars = 1;
    int ahead = 0;
    const float mine = Track(player)->progress.Update(path->ClosestDistance(player->position()), length);
    for (RaceRival* ai : opponents) {
        if (!ai->isActiveAndEnabled()) continue;
        ++cars;
        platform::Node* car = ai->node();
        // Update runs before HasFinished is tested, so a finished car's progress stays current
        // too. The comparison is strict: equal progress leaves the player in front.
        const float theirs = Track(car)->progress.Update(path->ClosestDistance(car->position()), length);
        if (ai->HasFinished() || theirs > mine) ++ahead;
    }
    // Once the player has finished, the place is the one stamped at the line.
    place_ = MyGlobalValues::isRaceFinish && MyGlobalValues::positionStatus > 0
                 ? MyGlobalValues::positionStatus
                 : ahead + 1;
    const std::string shown = PlaceText(place_, cars);
    if (text->text != shown) text->SetText(shown);
}

}  // namespace VelmorGameSet
