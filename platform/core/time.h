// Game time (scaled), real time (unscaled) and the fixed physics step.
#pragma once

#include <cstdint>

namespace platform {

class Time {
public:
    static constexpr float kPhysicsStep = 0.02f;
    static constexpr int kMaxPhysicsStepsPerFrame = 8;

    static double time();               // game time since start
    static float deltaTime();           // this frame's game time (the physics step inside OnPhysicsStep)
    static double unscaledTime();       // real time since start
    static float unscaledDeltaTime();   // this frame's real time
    static double realtimeSinceStartup() { return unscaledTime(); }
    static float timeScale();
    static void SetTimeScale(float scale);  // clamped to >= 0
    static uint64_t frameCount();
    static float fixedDeltaTime() { return kPhysicsStep; }
    static bool inPhysicsStep();
};

}  // namespace platform
