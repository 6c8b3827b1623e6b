/*
 * Counts whole seconds in a loop started on the first frame, but only once the race-start event
 * has set the flag, and shows the count as clock text until the race is finished.
 */
#include "opponents/MyTimer.h"

#include "platform/core/registry.h"
#include "platform/ui/ui_text.h"
#include "race/GameManager.h"
#include "state/Helpers.h"
#include "state/MyGlobalValues.h"

namespace VelmorGameSet {

platform::Ref<MyTimer> MyTimer::Instance;

void MyTimer::OnCreate() {
    Instance = this;
    Current = this;
}

void MyTimer::OnEnable() {
    GameManager::isRaceStart.Add(this, [this] { IsRaceStart(); });
}

void MyTimer::OnDisable() {
    GameManager::isRaceStart.Remove(this);
}

void MyTimer::OnStart() {
    StartRoutine(Tick());
}

platform::Routine MyTimer::Tick() {
    while (!MyGlobalValues::isRaceFinish) {
        co_await platform::WaitSeconds(1.0);
        // A finish during the wait freezes the reading: later finishers read the final value.
        if (MyGlobalValues::isRaceFinish) break;
        // The wait has already passed here, so a start 0.4 s into a wait makes the reading 1 only
        // 0.6 s later.
        if (!_isRaceStart) continue;
        ++levelTime;
        if (timerText) timerText->text = ClockText(levelTime);
    }
}

void RegisterMyTimerType(platform::Registry& reg) {
    reg.Type<MyTimer>("VelmorGameSet.MyTimer").Field("timerText", &MyTimer::timerText);
}

}  // namespace VelmorGameSet
