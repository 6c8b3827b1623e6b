// The race fixture with a fully dressed player car: MyPlayer with its visible body, drift path
// follower, skid sound, nitro flame and light trails; a box collider; motion blur on the main
// camera; the race stopwatch; and helpers that build trigger zones and obstacles and hand them to
// the car the way the physics world does.
#pragma once

#include <string>
#include <vector>

#include "opponents/MyTimer.h"
#include "platform/audio/audio_source.h"
#include "platform/core/node.h"
#include "platform/path/follower_path.h"
#include "platform/path/path_follower.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_defs.h"
#include "platform/physics/physics_world.h"
#include "platform/render/motion_blur.h"
#include "race/MyPlayer.h"
#include "race_fixture.h"

namespace racetest {

struct PlayerParts {
    Node* car = nullptr;
    MyPlayer* player = nullptr;
    Node* body = nullptr;  // the car's first child
    BoxCollider* carCollider = nullptr;
    PathFollower* follower = nullptr;
    FollowerPath* driftPath = nullptr;
    AudioSource* skid = nullptr;
    Node* nosEffect = nullptr;
    std::vector<Node*> trails;
    MotionBlur* blur = nullptr;
    MyTimer* stopwatch = nullptr;
    Node* track = nullptr;  // parent of the zones and obstacles the tests add
};

class PlayerTest : public RaceTest {
protected:
    PlayerParts pp;

    void SetUp() override {
        RaceTest::SetUp();
        DressPlayer();
    }
    // A fresh engine and state with the dressed car (table tests call it per case).
    void FreshPlayer(std::function<void(RaceParts&)> more = {}) {
        Fresh();
        DressPlayer(std::move(more));
    }

    // Dresses car 0 (the default selectedVehicle) when the race scene is built.
    void DressPlayer(std::function<void(RaceParts&)> more = {}) {
        options.edit = [this, more](RaceParts& p) {
            pp = PlayerParts{};
            Node* car = p.carNodes[0];
            pp.car = car;
            pp.body = car->CreateChild("Body");
            pp.body->SetSiblingIndex(0);
            pp.carCollider = car->CreateChild("Shell")->AddComponent<BoxCollider>(Vec3(2, 1, 4));
            pp.player = car->AddComponent<MyPlayer>();
            pp.player->playerInfo.playerName = "Ada";
            pp.player->playerInfo.playerCarName = "Dune Runner";

            Node* path = p.root->CreateChild("DriftPath");
            pp.driftPath = path->AddComponent<FollowerPath>();
            for (int i = 0; i < 4; ++i)
                path->CreateChild("W" + std::to_string(i))
                    ->SetLocalPosition({i % 2 == 0 ? 0.0f : 40.0f, 0.5f, i < 2 ? 0.0f : 40.0f});
            pp.follower = car->AddComponent<PathFollower>();
            pp.follower->path = pp.driftPath;
            pp.follower->playOnStart = false;
            pp.follower->SetEnabled(false);
            pp.player->_pathFollower = pp.follower;

            pp.skid = car->AddComponent<AudioSource>();
            pp.skid->clip = "skid";
            pp.skid->loop = true;
            pp.skid->playOnEnable = false;
            pp.player->skidSound = pp.skid;

            pp.nosEffect = car->CreateChild("NosFlame");
            pp.nosEffect->SetActive(false);
            pp.player->nosEffect = pp.nosEffect;
            for (int i = 0; i < 2; ++i) {
                Node* trail = car->CreateChild("Trail" + std::to_string(i));
                trail->SetActive(false);
                pp.trails.push_back(trail);
                pp.player->backLightTrails.emplace_back(trail);
            }

            pp.blur = p.camNode->AddComponent<MotionBlur>();
            pp.blur->SetEnabled(false);
            pp.stopwatch = p.root->CreateChild("Stopwatch")->AddComponent<MyTimer>();
            pp.track = p.root->CreateChild("Track");
            if (more) more(p);
        };
    }

    // A box trigger under the track, tagged and named as the content would; by default far from
    // the car, so only the tests hand it over.
    Node* Zone(const std::string& tag, const std::string& name = "Zone", Vec3 at = {500, 0, 500}) {
        Node* z = pp.track->CreateChild(name);
        z->SetTag(tag);
        z->SetPosition(at);
        z->AddComponent<BoxCollider>(Vec3(10, 4, 2))->isTrigger = true;
        return z;
    }
    // What the physics world does when the car's shape enters the zone.
    void Enter(Node* zone) { pp.player->OnTriggerEnter(*zone->GetComponent<Collider>()); }

    // One side's contact, as the physics world hands it to the car.
    Contact ContactWith(Node* other, Vec3 point = {0, 0, 0}) {
        Contact c;
        c.thisCollider = pp.carCollider;
        c.otherCollider = other->GetComponentInChildren<Collider>(true);
        c.point = point;
        return c;
    }
    void Touch(Node* other, Vec3 point = {0, 0, 0}) { pp.player->OnContactBegin(ContactWith(other, point)); }
    void Leave(Node* other) { pp.player->OnContactEnd(ContactWith(other)); }

    // Freezes game time (no physics steps, no game-time waits) while real time runs on.
    void HoldGameTime() { engine->SetTimeScale(0); }
    // The vehicle reads its speed back from the body every frame: give the body that speed.
    void SetCarSpeed(float kmh) {
        RigidBody* body = parts.bodies[0];
        body->constraints = kFreezeNone;
        body->SetVelocity(pp.car->forward() * (kmh / 3.6f));
    }
};

// Counts the player-nitro event while enabled, as the computer cars listen to it.
class NosListener : public Behaviour {
public:
    int calls = 0;
    void OnEnable() override {
        MyPlayer::isNOS.Add(this, [this] { ++calls; });
    }
    void OnDisable() override { MyPlayer::isNOS.Remove(this); }
};

// Degrees between two rotations, whichever way round (atan2 keeps small angles exact).
inline float Degrees(Quat a, Quat b) {
    const Quat d = glm::inverse(glm::normalize(a)) * glm::normalize(b);
    const double v = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
    return static_cast<float>(2.0 * std::atan2(v, std::abs(double(d.w))) * 180.0 / 3.14159265358979323846);
}

}  // namespace racetest
