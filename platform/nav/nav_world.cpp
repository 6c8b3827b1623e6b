#include "platform/nav/nav_world.h"

#include <string>

#include "platform/core/log.h"

namespace platform {

namespace {
std::unique_ptr<NavMesh>& CurrentSlot() {
    static std::unique_ptr<NavMesh> current;
    return current;
}
}  // namespace

const NavMesh* CurrentNavMesh() {
    return CurrentSlot().get();
}

bool BuildCurrentNavMesh(const NavGeometry& geometry, const NavBuildSettings& settings) {
    ClearCurrentNavMesh();
    if (geometry.Empty()) return false;
    std::unique_ptr<NavMesh> mesh = NavMesh::Build(geometry, settings);
    if (!mesh) return false;
    Log("NavMesh: built " + std::to_string(mesh->PolygonCount()) + " polygons in " +
        std::to_string(mesh->TileCount()) + " tiles from " + std::to_string(geometry.TriangleCount()) +
        " triangles");
    SetCurrentNavMesh(std::move(mesh));
    return true;
}

void SetCurrentNavMesh(std::unique_ptr<NavMesh> mesh) {
    CurrentSlot() = std::move(mesh);
}

void ClearCurrentNavMesh() {
    CurrentSlot().reset();
}

}  // namespace platform
