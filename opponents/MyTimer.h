// MyTimer: the race stopwatch. Counts the whole seconds of game time after the race-started
// event on a one-second grid that begins at its first frame; racers stamp their finish with it.
#pragma once

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "race/RaceParticipants.h"

namespace platform {
class Registry;
class UiText;
}  // namespace platform

namespace VelmorGameSet {

class MyTimer : public RaceStopwatch {
public:
    static platform::Ref<MyTimer> Instance;  // the newest stopwatch

    platform::Ref<platform::UiText> timerText;
    bool _isRaceStart = false;
    int levelTime = 0;  // elapsed race seconds

    int GetTime() const override { return levelTime; }
    void IsRaceStart() { _isRaceStart = true; }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;

private:
    platform::Routine Tick();
};

// "VelmorGameSet.MyTimer" with its content field timerText (the opponents' registration calls it).
void RegisterMyTimerType(platform::Registry& reg);

}  // namespace VelmorGameSet
