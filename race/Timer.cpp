/*
 * Runs a level's time limit as a routine that wakes once per second. OnStart copies the limit and
 * starts Counting; the race-start event sets _isRaceStart, and until then the routine wakes
 * without taking time off. Counting ends through StopTimer, whether the race was finished or the
 * time ran out.
 */
#include "race/Timer.h"

#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/ui/ui_text.h"
#include "race/GameManager.h"
#include "race/GameplayLevel.h"
#include "state/Helpers.h"
#include "state/MyGlobalValues.h"

namespace VelmorGameSet {

void Timer::OnEnable() {
    GameManager::isRaceStart.Add(this, [this] { IsRaceStart(); });
}

void Timer::OnDisable() {
    GameManager::isRaceStart.Remove(this);
}

void Timer::OnStart() {
    const GameplayLevelValues* level = GameManager::Instance ? GameManager::GameplayActiveLvl() : nullptr;
    if (!level) {
        platform::LogWarning("Timer: no race manager with an active level; the time limit does not run");
        return;
    }
    levelTime = level->levelTimeInSec;
    counting_ = StartRoutine(Counting());
}

platform::Routine Timer::Counting() {
    while (levelTime > 0) {
        co_await platform::WaitSeconds(1.0);
        // Tested before the second is taken off, so a race finished during the last second does
        // not become a time-up.
        if (MyGlobalValues::isRaceFinish) {
            StopTimer();
            co_return;
        }
        if (_isRaceStart) {
            levelTime -= 1;
            if (timerText) timerText->text = ClockText(levelTime);
        }
        // With a limit of 60 this comes at the fiftieth counted second; once keeps later seconds
        // from starting it again.
        if (levelTime <= 10 && !once) {
            once = true;
            StartWarning();
        }
    }
    // Set before FinishRace, so the flag already stands when that call runs.
    MyGlobalValues::isTimeup = true;
    if (GameManager::Instance) GameManager::Instance->FinishRace();
    StopTimer();
}

void Timer::StartWarning() {
    if (timerText) {
        platform::Node* display = timerText->node();
        shake_ = platform::Tweens::ShakePosition(display, 0.5f, 0.3f, 10, 90.0f, true, false)
                     .SetLoops(-1, platform::LoopType::Yoyo)
                     .SetEase(platform::Ease::Linear)
                     .SetRealTime()
                     .id();
        timerText->color = platform::Color(1, 0, 0, 1);
    }
    WarningSound();
}

void Timer::WarningSound() {
    if (warningAudio) warningAudio->Play();
}

void Timer::StopTimer() {
    if (warningAudio) warningAudio->Stop();
    // Zero means no routine is held, which makes a repeated call harmless here.
    if (counting_ != 0) StopRoutine(counting_);
    counting_ = 0;
    // Completing the shake puts the display back where it stood.
    if (shake_ != 0) platform::Tweens::Kill(shake_, true);
    shake_ = 0;
}

}  // namespace VelmorGameSet
