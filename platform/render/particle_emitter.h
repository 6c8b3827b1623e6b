// ParticleEmitter: simple billboard particles (pick-up sparks, nitro flames, dust). Particles
// leave the node along its forward within a cone, fly with gravity, grow or shrink and fade
// between two colours over their lifetime. Runs on game time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/render/render_data.h"

namespace platform {

class ParticleEmitter : public Behaviour {
public:
    bool playOnEnable = true;
    bool loop = true;
    float duration = 1.0f;   // seconds of emission when not looping
    float rate = 20.0f;      // particles per second while emitting
    int burst = 0;           // particles at once when playing starts
    float lifetime = 1.0f;   // seconds
    float speed = 3.0f;      // m/s at birth
    float spread = 20.0f;    // cone half-angle about the forward axis, degrees
    float gravity = 0.0f;    // multiple of 9.81 m/s² downwards
    float startSize = 0.4f;  // metres across
    float endSize = 0.8f;
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 0};
    bool additive = false;
    bool worldSpace = true;  // false: particles move with the node
    int maxParticles = 256;
    std::string texture;  // a texture the renderer knows by name; empty: a soft dot
    int seed = 0;         // 0: a seed of its own

    void Play();
    void Stop();  // stops emitting; live particles finish their lives
    void Clear();
    void Emit(int count);
    bool isPlaying() const { return playing_; }
    size_t particleCount() const { return live_.size(); }

    // Steps the particles by `dt` seconds of game time (OnUpdate does this each frame).
    void Simulate(float dt);
    // The particles as the renderer draws them, in world space.
    void Fill(ParticleBatch& out) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    struct Live {
        Vec3 position;  // world space, or the node's space when !worldSpace
        Vec3 velocity;
        float age;
        float rotation;
    };
    float Random01();
    void Spawn();

    std::vector<Live> live_;
    bool playing_ = false;
    float emitClock_ = 0;  // fractional particles owed
    float playTime_ = 0;
    uint32_t rng_ = 0;
};

}  // namespace platform
