// RaceHud: the race's place ("2/6") and lap ("LAP 1/3") read-outs, live. Each car's progress is
// its laps round the active path set's first path plus its distance along it; the place counts
// the cars further on (opponents that have finished first).
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace platform {
class FollowerPath;
class Node;
class UiText;
}  // namespace platform

namespace VelmorGameSet {

class RaceHud : public platform::Behaviour {
public:
    platform::Ref<platform::UiText> placeText;
    platform::Ref<platform::UiText> lapText;
    // How often the place is worked out (real seconds): finding each car on the track is the
    // HUD's one real cost, and a tenth of a second reads as live.
    float rankInterval = 0.1f;

    // "LAP 2/3"; without a lap count (mode 1) "LAP 2". The lap shown never passes the count.
    static std::string LapText(int lap, int totalLaps, bool lapCounted);
    static std::string PlaceText(int place, int cars);

    // One car's progress round a closed path of `length`: laps are counted by the wrap of the
    // distance along it, so a car that starts just behind the line starts at lap -1's end.
    struct Progress {
        bool started = false;
        int lap = 0;
        float distance = 0;
        float Update(float along, float length);
    };

    int place() const { return place_; }

    void OnLateUpdate() override;

private:
    platform::FollowerPath* TrackPath();
    struct Tracked {
        platform::Ref<platform::Node> car;
        Progress progress;
    };
    Tracked* Track(platform::Node* car);

    struct LapShown {
        int lap = 0, total = 0;
        bool counted = false;
    };
    bool lapMade_ = false;
    LapShown lapShown_;
    std::string lapString_;  // the lap read-out for lapShown_

    platform::Ref<platform::FollowerPath> path_;
    std::vector<Tracked> tracked_;
    int place_ = 0;
    float sinceRanked_ = 1e9f;  // real seconds since the place was worked out
    bool warnedNoPath_ = false;
};

}  // namespace VelmorGameSet
