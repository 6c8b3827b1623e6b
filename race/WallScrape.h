// WallScrape: a car that rubs along a wall scrapes: a grinding sound, sparks where it touches,
// and a steady loss of speed while the contact lasts, so that a wall slows a car without
// stopping it dead.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/math/math.h"

namespace platform {
class AudioSource;
class Node;
class ParticleEmitter;
struct Contact;
}  // namespace platform

namespace VelmorGameSet {

class WallScrape : public platform::Behaviour {
public:
    platform::Ref<platform::AudioSource> scrapeSound;  // looping
    platform::Ref<platform::ParticleEmitter> sparks;   // placed at the contact while scraping
    std::string wallTag = "Walls";
    float deceleration = 5.0f;  // m/s² taken off the speed while scraping
    float minSpeed = 3.0f;      // m/s: slower than this the car only leans on the wall
    bool liftGuard = true;      // no upward speed while touching a wall with every wheel off the ground

    bool scraping() const { return scraping_; }
    int wallContacts() const { return contacts_; }

    void OnPhysicsStep() override;
    void OnContactBegin(const platform::Contact& contact) override;
    void OnContactEnd(const platform::Contact& contact) override;
    void OnDisable() override;

private:
    bool IsWall(const platform::Contact& contact) const;
    void SetScraping(bool on);

    int contacts_ = 0;
    bool scraping_ = false;
    platform::Vec3 lastPoint_{0, 0, 0};
    platform::Vec3 lastNormal_{0, 0, 1};
};

}  // namespace VelmorGameSet
