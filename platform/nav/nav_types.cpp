/*
 * Ties the text names of NavAgent's settings and its ResetPath operation to the C++ members behind
 * them, in one chained registration.
 */
#include "platform/nav/nav_types.h"

#include "platform/nav/nav_agent.h"

namespace platform {

void RegisterNavTypes(Registry& registry) {
    // Each name is a string beside a member pointer, so renaming the C++ member leaves the
    // registered name unchanged.
    registry.Type<NavAgent>("NavAgent")
        .Field("radius", &NavAgent::radius)
        .Field("height", &NavAgent::height)
        .Field("speed", &NavAgent::speed)
        .Field("angularSpeed", &NavAgent::angularSpeed)
        .Field("acceleration", &NavAgent::acceleration)
        .Field("stoppingDistance", &NavAgent::stoppingDistance)
        .Field("autoBraking", &NavAgent::autoBraking)
        .Field("avoidancePriority", &NavAgent::avoidancePriority)
        .Field("obstacleAvoidance", &NavAgent::obstacleAvoidance)
        .Field("updatePosition", &NavAgent::updatePosition)
        .Field("updateRotation", &NavAgent::updateRotation)
        .Op("ResetPath", &NavAgent::ResetPath);
}

}  // namespace platform
