// The level's navigation mesh, built from the static solid colliders of the loaded scenes each
// time a scene loads: mesh colliders (their shared mesh), height fields and boxes. Colliders on
// bodies, triggers and inactive nodes take no part. A level without such geometry has no mesh.
#pragma once

#include "platform/core/engine.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_world.h"  // the mesh cache its callers set up

namespace platform {

// The settings a race level is built with: coarse enough to build a 3 km track quickly.
NavBuildSettings LevelNavBuildSettings();

// Collects the static solid geometry of every loaded scene.
NavGeometry CollectStaticGeometry(const Engine& engine);

// Builds the current navigation mesh from the loaded scenes now; false when there is no geometry
// (the current mesh is then cleared) or the build failed (logged).
bool BuildNavMeshFromScenes(const Engine& engine, const NavBuildSettings& settings = LevelNavBuildSettings());

// Rebuilds the current mesh after every scene load.
void InstallSceneNavMesh(Engine& engine, const NavBuildSettings& settings = LevelNavBuildSettings());

}  // namespace platform
