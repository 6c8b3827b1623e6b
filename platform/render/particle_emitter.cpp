#include "platform/render/particle_emitter.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/time.h"
#include "platform/render/render_quality.h"

namespace platform {

float ParticleEmitter::Random01() {
    // A small generator of its own, so particles never disturb the game's random sequence.
    if (rng_ == 0)
        rng_ = seed != 0 ? static_cast<uint32_t>(seed) : 0x9E3779B9u ^ (handleIndex() * 2654435761u);
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleEmitter::Play() {
    playing_ = true;
    playTime_ = 0;
    emitClock_ = 0;
    // Lower quality levels make fewer particles; a burst keeps at least one.
    if (burst > 0) Emit(std::max(1, static_cast<int>(std::lround(burst * CurrentQuality().particleShare))));
}

void ParticleEmitter::Stop() {
    playing_ = false;
}

void ParticleEmitter::Clear() {
    live_.clear();
}

void ParticleEmitter::Emit(int count) {
    for (int i = 0; i < count; ++i) Spawn();
}

void ParticleEmitter::Spawn() {
    if (static_cast<int>(live_.size()) >= std::max(maxParticles, 0)) return;
    // A direction in the cone about +Z, evenly over its cap.
    float cosMax = std::cos(std::clamp(spread, 0.0f, 180.0f) * math::kDeg2Rad);
    float z = 1.0f - Random01() * (1.0f - cosMax);
    float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    float phi = Random01() * 2.0f * math::kPi;
    Vec3 local(r * std::cos(phi), r * std::sin(phi), z);
    Live p;
    p.age = 0;
    p.rotation = Random01() * 360.0f;
    Node* n = node();
    if (worldSpace && n) {
        p.position = n->position();
        p.velocity = n->rotation() * local * speed;
    } else {
        p.position = Vec3(0);
        p.velocity = local * speed;
    }
    live_.push_back(p);
}

void ParticleEmitter::Simulate(float dt) {
    if (!(dt > 0)) return;
    const float life = std::max(lifetime, 1e-3f);
    Vec3 g(0, -9.81f * gravity, 0);
    if (!worldSpace && node()) g = glm::inverse(node()->rotation()) * g;  // gravity stays down in the world
    for (Live& p : live_) {
        p.age += dt;
        p.velocity += g * dt;
        p.position += p.velocity * dt;
    }
    // Every particle has aged by the same steps since it came, and they come at the back: ages
    // never grow towards the back, so the ones past their life are the front ones.
    live_.erase(live_.begin(),
                std::find_if(live_.begin(), live_.end(), [&](const Live& p) { return !(p.age >= life); }));
    if (!playing_) return;
    playTime_ += dt;
    emitClock_ += std::max(rate, 0.0f) * CurrentQuality().particleShare * dt;
    while (emitClock_ >= 1.0f) {
        emitClock_ -= 1.0f;
        Spawn();
    }
    if (!loop && playTime_ >= duration) playing_ = false;
}

void ParticleEmitter::Fill(ParticleBatch& out) const {
    out.additive = additive;
    out.textureName = texture;
    out.particles.clear();
    out.particles.reserve(live_.size());
    const float life = std::max(lifetime, 1e-3f);
    const Node* n = node();
    const Mat4 toWorld = (!worldSpace && n) ? n->localToWorld() : Mat4(1.0f);
    for (const Live& p : live_) {
        float t = std::clamp(p.age / life, 0.0f, 1.0f);
        Particle q;
        q.position = worldSpace ? p.position : Vec3(toWorld * Vec4(p.position, 1.0f));
        q.size = startSize + (endSize - startSize) * t;
        q.color = startColor + (endColor - startColor) * t;
        q.rotation = p.rotation;
        out.particles.push_back(q);
    }
    if (n) out.layer = n->layer();
}

void ParticleEmitter::OnEnable() {
    if (playOnEnable) Play();
}

void ParticleEmitter::OnDisable() {
    // Shown again later it starts clean, like the pick-up effect that is hidden and re-shown.
    playing_ = false;
    live_.clear();
}

void ParticleEmitter::OnUpdate() {
    Simulate(Time::deltaTime());
}

}  // namespace platform
