// PathFollower: moves its node along a FollowerPath in game time at `speed`, facing along it.
#pragma once

#include <functional>

#include "platform/core/component.h"
#include "platform/path/follower_path.h"

namespace platform {

class PathFollower : public Behaviour {
public:
    Ref<FollowerPath> path;
    float speed = 10.0f;      // metres per second of game time
    int startWaypoint = 0;    // wraps modulo the waypoint count
    bool playOnStart = true;  // start moving on the first frame
    bool faceAlongPath = true;
    bool loop = true;  // keep going round a closed path; otherwise stop at its end
    // When starting, join the path at the point nearest the node instead of jumping to the
    // start waypoint.
    bool joinFromCurrentPosition = false;

    std::function<void(int)> onWaypointReached;

    // Starts from the start waypoint (or the nearest point when joining).
    void StartFollowing();
    void Stop();
    void Pause();
    void Resume();
    void JumpToWaypoint(int index);
    void SetPath(FollowerPath* p) { path = p; }
    void SetSpeed(float s) { speed = s; }

    bool isMoving() const { return moving_ && !paused_; }
    bool isPaused() const { return paused_; }
    int lastWaypoint() const { return lastWaypoint_; }
    float currentSpeed() const { return isMoving() ? speed : 0.0f; }
    float distance() const { return distance_; }

    void OnStart() override;
    void OnUpdate() override;

private:
    void Place();
    // Whether placing the node again would write the pose it has: the same distance on the same
    // shape of the same path, facing the same way, and the node and its parents not moved since.
    bool StandsPlaced(const FollowerPath& p) const;
    uint64_t placedShape_ = 0, placedLocal_ = 0, placedParent_ = 0;
    uint32_t placedDistance_ = 0;  // the distance's bits
    bool placedFacing_ = false, placedClosed_ = false;
    float distance_ = 0;
    size_t sample_ = 0;  // where the path's samples were last searched: the next search starts there
    int lastWaypoint_ = 0;
    bool moving_ = false;
    bool paused_ = false;
};

}  // namespace platform
