/*
 * Describes two path types to a registry, naming their fields and operations and adding a check on
 * the path's sampling density. Each type is registered under its "Path." name first and then gets
 * the short name as an alias.
 */
#include "platform/path/path_types.h"

#include "platform/core/registry.h"
#include "platform/path/path_follower.h"

namespace platform {

void RegisterPathTypes(Registry& reg) {
    reg.Type<FollowerPath>("Path.FollowerPath")
        .Field("waypoints", &FollowerPath::waypoints)
        .Field("closed", &FollowerPath::closed)
        .Field("samplesPerSegment", &FollowerPath::samplesPerSegment)
        .Cost([](const FollowerPath& p) {
            ContentCost cost;
            // Only the upper bound is checked here: a count equal to the maximum passes, and the
            // cost then goes back just as it was constructed.
            if (p.samplesPerSegment > FollowerPath::kMaxSamplesPerSegment) {
                cost.field = "samplesPerSegment";
                cost.problem = "expected at most " + std::to_string(FollowerPath::kMaxSamplesPerSegment) +
                               " samples per segment, found " + std::to_string(p.samplesPerSegment);
            }
            return cost;
        });
    reg.Alias("FollowerPath", "Path.FollowerPath");
    // The path is set through its field. SetPath and the onWaypointReached callback are not
    // registered, so this table does not offer them.
    reg.Type<PathFollower>("Path.PathFollower")
        .Field("path", &PathFollower::path)
        .Field("speed", &PathFollower::speed)
        .Field("startWaypoint", &PathFollower::startWaypoint)
        .Field("playOnStart", &PathFollower::playOnStart)
        .Field("faceAlongPath", &PathFollower::faceAlongPath)
        .Field("loop", &PathFollower::loop)
        .Field("joinFromCurrentPosition", &PathFollower::joinFromCurrentPosition)
        .Op("StartFollowing", &PathFollower::StartFollowing)
        .Op("Stop", &PathFollower::Stop)
        .Op("Pause", &PathFollower::Pause)
        .Op("Resume", &PathFollower::Resume)
        .Op("JumpToWaypoint", &PathFollower::JumpToWaypoint)
        .Op("SetSpeed", &PathFollower::SetSpeed);
    reg.Alias("PathFollower", "Path.PathFollower");
}

}  // namespace platform
