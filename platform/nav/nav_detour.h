// Detour objects behind NavMesh; included only by the navigation sources, never by game code.
#pragma once

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include "platform/nav/nav_mesh.h"

namespace platform {

// Polygon flag carried by every walkable polygon; the query filter requires it.
inline constexpr unsigned short kNavWalkableFlag = 0x01;

struct NavMesh::Impl {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;

    Impl() { filter.setIncludeFlags(kNavWalkableFlag); }
    ~Impl() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
};

}  // namespace platform
