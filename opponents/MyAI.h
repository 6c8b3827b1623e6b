// MyAI: a computer opponent that rides a waypoint path. From the race start it paces itself on the
// player car's speed (plus the level's offset), answers the player's nitro with a burst of its own,
// drops back when the player rams it, and records its finish while the race is still on.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/node.h"
#include "platform/core/routine.h"
#include "race/GameplayLevel.h"
#include "race/RaceParticipants.h"
#include "state/player_info.h"

namespace platform {
class Collider;
class PathFollower;
class RigidBody;
}  // namespace platform

namespace VelmorGameSet {

class MyAI : public RaceRival {
public:
    using PlayerInfo = AICarInfo;

    static constexpr float kMinPace = 30.0f;  // m/s: opponents never pace slower than this
    // Only a car this close ahead is paced; an unlimited ray would be tested against the whole track.
    static constexpr float kLookAheadDistance = 30.0f;

    MyAI();
    ~MyAI() override;

    // The level's pace offset under the chosen difficulty (aiCmplx 0 easy, 1 medium, 2 hard).
    static float DifficultyPaceOffset(float levelOffset, int aiCmplx);
    // The wheels' turn of a frame about their axles: math::FromEuler of (degrees, 0, 0), bit for bit.
    static platform::Quat WheelTurn(float degrees);

    PlayerInfo playerInfo;
    platform::Ref<platform::Node> raycastOrigin;        // origin and direction of the look-ahead ray
    std::vector<platform::Ref<platform::Node>> wheels;  // wheel models this racer spins itself
    platform::Ref<platform::Node> nosEffect;            // shown while this car's nitro is on
    bool _isRaceStart = false;
    float _nosFactor = 0.0f;
    platform::Ref<GameplayLevel> gameplayActiveLvl;
    bool _collideWithFinishLineOnce = false;

    // The player rammed this car: it doubles its speed, stops for a second of real time and
    // resumes three waypoints back.
    void HandleCollision() override;
    bool HasFinished() const override { return _collideWithFinishLineOnce; }
    // Race-started handler.
    void IsRaceStart();
    // Player-nitro handler: after a random delay this car fires a nitro burst of its own.
    void IsNOS();

    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;
    void OnLateUpdate() override;
    void OnTriggerEnter(platform::Collider& other) override;

    // The racer whose car the look-ahead ray meets first (nothing nearer hiding it), or null. Its
    // pace is matched to this car's each frame.
    MyAI* RacerAhead() const;
    // One look: the racer ahead as RacerAhead finds it, and how far along the ray the farthest racer's
    // part it can meet ends (-1: none, and nothing was cast). With `everyPart` each other racer's
    // parts are tested without first asking the racer as a whole: the same look, slower.
    struct Look {
        MyAI* racer = nullptr;
        float reach = -1.0f;
    };
    Look LookAheadOnce(bool everyPart = false) const;

private:
    platform::Routine NosRoutine(int nosDelay, int nosResetDelay);
    platform::Routine HitRoutine();
    void LookAhead(float speed);

    platform::Ref<platform::PathFollower> pathFollower_;
    platform::Ref<platform::RigidBody> playerBody_;
    platform::Ref<platform::RigidBody> body_;
    bool warnedNoPlayer_ = false;
    // Where the look-ahead starts from its parent (how far, whether sheared), kept while the
    // scales from the parent up and the start's place stand.
    struct StartSeen {
        const platform::Node* parent = nullptr;
        const platform::Node* above = nullptr;
        uint64_t aboveVersion = 0;
        platform::Vec3 scale{0}, at{0};
        float around = 0.0f;
        bool plain = false;
    };
    mutable StartSeen startSeen_;
};

}  // namespace VelmorGameSet
