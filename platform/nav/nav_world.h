// The process-wide navigation mesh of the loaded level. The scene-loading side builds it from the
// level's walkable static geometry; agents look it up every frame, so a rebuilt or cleared mesh is
// picked up without anyone holding a stale pointer.
#pragma once

#include <memory>

#include "platform/nav/nav_mesh.h"

namespace platform {

// Null when the level has no navigation mesh. Valid until the mesh is replaced or cleared.
const NavMesh* CurrentNavMesh();

// Builds the current mesh from the level's geometry. Empty geometry means the level has none and
// clears it silently; a failed build logs why and also leaves no mesh. True when a mesh was built.
bool BuildCurrentNavMesh(const NavGeometry& geometry, const NavBuildSettings& settings = {});

void SetCurrentNavMesh(std::unique_ptr<NavMesh> mesh);
void ClearCurrentNavMesh();

}  // namespace platform
