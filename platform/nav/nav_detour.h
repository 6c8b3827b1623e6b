// Detour objects behind NavMesh; included only by the navigation sources, never by game code.
#pragma once

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cstring>

#include "platform/nav/nav_mesh.h"

namespace platform {

// Polygon flag carried by every walkable polygon; the query filter requires it.
inline constexpr unsigned short kNavWalkableFlag = 0x01;

struct NavMesh::Impl {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;

    Impl() { filter.setIncludeFlags(kNavWalkableFlag); }

    // findNearestPoly with the walkable filter, remembering the last search: an agent asks about
    // the point it stands on several times a frame (on-mesh test, re-anchoring, planning). The
    // mesh never changes once built, so the same point and box give the same answer; compared bit
    // for bit, as the answer may copy the point.
    dtStatus FindNearestPoly(const float* point, const float* extents, dtPolyRef* ref, float* nearest) {
        if (!Remembers(point, extents)) {
            std::memcpy(nearestPoint, point, sizeof nearestPoint);
            std::memcpy(nearestExtents, extents, sizeof nearestExtents);
            nearestRef = 0;
            nearestStatus = query->findNearestPoly(point, extents, &filter, &nearestRef, nearestFound);
            nearestKnown = true;
        }
        *ref = nearestRef;
        // Detour leaves the point alone when it finds no polygon.
        if (nearestRef) std::memcpy(nearest, nearestFound, sizeof nearestFound);
        return nearestStatus;
    }

    // Whether the last search was for this very point and box (FindNearestPoly answers it at once).
    bool Remembers(const float* point, const float* extents) const {
        return nearestKnown && std::memcmp(point, nearestPoint, sizeof nearestPoint) == 0 &&
               std::memcmp(extents, nearestExtents, sizeof nearestExtents) == 0;
    }

    // The greatest climbing height of the mesh's tiles (worked out when first asked; the mesh
    // never changes once built).
    float MaxClimb() {
        if (maxClimb < 0) {
            maxClimb = 0;
            const dtNavMesh* m = mesh;
            for (int i = 0; m && i < m->getMaxTiles(); ++i)
                if (const dtMeshTile* t = m->getTile(i); t && t->header)
                    maxClimb = std::max(maxClimb, t->header->walkableClimb);
        }
        return maxClimb;
    }

    ~Impl() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

private:
    bool nearestKnown = false;
    float nearestPoint[3] = {};
    float nearestExtents[3] = {};
    dtPolyRef nearestRef = 0;
    float nearestFound[3] = {};
    dtStatus nearestStatus = 0;
    float maxClimb = -1;
};

}  // namespace platform
