// KeyframeAnimation: moves, turns and scales its node through keys, linearly between them.
// Content gives `times` (seconds) and, for each animated property, a list of the same length:
// `positions` (local), `rotations` (local Euler angles, interpolated as angles, so 0 to 360 is a
// full turn) and `scales`; an empty list leaves that property alone. It plays from time 0 when
// enabled (so enabling it starts it), on game time or, with useRealTime, real time; it holds the
// last key at the end, or starts over when `loop` is set. With a `startDelay` it leaves the node
// alone for that many seconds (on its own clock) after each start, then plays from time 0.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/math/math.h"

namespace platform {

class KeyframeAnimation : public Behaviour {
public:
    std::vector<float> times;
    std::vector<Vec3> positions;
    std::vector<Vec3> rotations;
    std::vector<Vec3> scales;
    bool loop = false;
    bool useRealTime = false;
    float startDelay = 0;  // seconds

    void Play();
    // Negative or not-a-number delays read as 0 (the latter with a warning).
    void SetStartDelay(float seconds);
    // Started and still within its delay.
    bool isWaiting() const;
    void Stop() { SetEnabled(false); }
    bool isPlaying() const { return playing_; }
    // The time of the last key.
    float duration() const;
    // Puts the node in the pose at `time` seconds.
    void Sample(float time);

    void OnEnable() override;
    void OnDisable() override { playing_ = false; }
    void OnUpdate() override;

private:
    void Restart();
    double Now() const;
    float delay() const;  // the field, held to 0 and above

    std::vector<size_t> order_;  // key indexes by time
    double start_ = 0;
    bool playing_ = false;
};

}  // namespace platform
