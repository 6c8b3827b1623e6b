// The process-wide navigation mesh of the loaded level. The scene-loading side builds it from the
// level's walkable static geometry; agents look it up every frame, so a rebuilt or cleared mesh is
// picked up without anyone holding a stale pointer.
#pragma once

#include <memory>
#include <string>

#include "platform/nav/nav_mesh.h"

namespace platform {

// Null when the level has no navigation mesh. Valid until the mesh is replaced or cleared.
const NavMesh* CurrentNavMesh();

// Builds the current mesh from the level's geometry (or takes it from the cache). Empty geometry means the
// level has none and clears it silently; a failed build logs why and also leaves no mesh. True when a mesh
// was built.
bool BuildCurrentNavMesh(const NavGeometry& geometry, const NavBuildSettings& settings = {});

void SetCurrentNavMesh(std::unique_ptr<NavMesh> mesh);
void ClearCurrentNavMesh();

// Built meshes are kept by a hash of their input geometry and settings: in memory for the rest of
// the run, and as files in this folder (created when needed) when one is set, so loading a level
// again does not build it again. Empty: memory only.
void SetNavMeshCacheFolder(std::string folder);
// Forgets the meshes kept in memory (the files stay).
void ClearNavMeshCache();

}  // namespace platform
