// Timer: the countdown clock of time-limited levels. Counts the level's time limit down once a
// second of game time from the race start, warns in the last ten seconds and ends the race as
// time-up at zero; stops as soon as the race has finished otherwise.
#pragma once

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/tween/tween.h"

namespace platform {
class AudioSource;
class UiText;
}  // namespace platform

namespace VelmorGameSet {

class Timer : public platform::Behaviour {
public:
    platform::Ref<platform::UiText> timerText;
    platform::Ref<platform::AudioSource> warningAudio;
    bool _isRaceStart = false;
    bool once = false;  // the warning has been given
    int levelTime = 0;  // seconds left

    void IsRaceStart() { _isRaceStart = true; }
    // Stops the warning sound, the counting and the shaking of the display.
    void StopTimer();
    void WarningSound();

    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;

private:
    platform::Routine Counting();
    void StartWarning();

    platform::RoutineId counting_ = 0;
    platform::TweenId shake_ = 0;
};

}  // namespace VelmorGameSet
