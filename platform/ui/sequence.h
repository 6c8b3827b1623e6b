// Sequence: a timeline of action lists. When enabled it starts at time 0 and runs each step's
// actions (and its code hook) once, in the first frame whose clock has reached the step's time,
// on game time or, with useRealTime, on real time (running on while the game is paused).
// Disabling stops it; enabling again starts it over. Countdowns and animation events are built
// with it. Content gives the steps as two lists of the same length: `times` (seconds) and
// `steps` (an action list each); steps may come in any order of time.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/registry.h"

namespace platform {

class Sequence : public Behaviour {
public:
    std::vector<float> times;
    std::vector<ActionList> steps;
    bool useRealTime = false;

    // Adds a step from code; `hook` runs after its actions.
    void AddStep(float time, ActionList actions = {}, std::function<void()> hook = {});
    // Sets the code hook of step `index` (a step of the content lists).
    void SetHook(size_t index, std::function<void()> hook);

    // Starts over from 0 (switching it on when it is off).
    void Play();
    // Switches it off.
    void Stop() { SetEnabled(false); }
    bool isPlaying() const { return playing_; }
    // Seconds since it started, on its clock.
    double elapsed() const;
    int stepsRun() const { return static_cast<int>(next_); }

    void OnEnable() override;
    void OnDisable() override { playing_ = false; }
    void OnUpdate() override;

private:
    void Restart();
    double Now() const;

    std::vector<std::function<void()>> hooks_;
    std::vector<size_t> order_;  // step indexes by time
    size_t next_ = 0;
    double start_ = 0;
    uint64_t run_ = 0;
    bool playing_ = false;
};

}  // namespace platform
