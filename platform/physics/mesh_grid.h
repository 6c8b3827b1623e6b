// A uniform grid over a static triangle mesh's own x/z, built once with its shape: each cell lists
// the tree leaves of the triangles that reach into it (grown by a margin) and the height span they
// cover, so a ray can find its candidate triangles cell by cell instead of walking the tree. Private
// to platform/physics.
#pragma once

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btStridingMeshInterface.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/simd.h"

#if VELMOR_PHYSICS_SSE
#include <xmmintrin.h>
#endif

namespace platform::physics_detail {

// The parts of Bullet's quantized tree our walks read that it keeps to itself: the nodes in use
// (the node array holds one more), the tree's corner and its quantization scale.
struct TreeParts : btQuantizedBvh {
    static int Count(const btQuantizedBvh& t) { return t.*&TreeParts::m_curNodeIndex; }
    static const btVector3& Min(const btQuantizedBvh& t) { return t.*&TreeParts::m_bvhAabbMin; }
    static const btVector3& Scale(const btQuantizedBvh& t) { return t.*&TreeParts::m_bvhQuantization; }
};

// Triangle `index` of mesh part `part`, scaled as Bullet's own mesh walks scale it.
inline void FetchTriangle(const btStridingMeshInterface& meshes, int part, int index,
                          btVector3 (&triangle)[3]) {
    const btVector3 scaling = meshes.getScaling();
    const unsigned char *vertices, *indices;
    int vertexCount, stride, indexStride, faceCount;
    PHY_ScalarType vertexType, indexType;
    meshes.getLockedReadOnlyVertexIndexBase(&vertices, vertexCount, vertexType, stride, &indices, indexStride,
                                            faceCount, indexType, part);
    const unsigned char* face = indices + index * indexStride;
    for (int j = 2; j >= 0; --j) {
        const int v = indexType == PHY_SHORT     ? reinterpret_cast<const unsigned short*>(face)[j]
                      : indexType == PHY_INTEGER ? reinterpret_cast<const int*>(face)[j]
                                                 : face[j];
        if (vertexType == PHY_FLOAT) {
            const float* p = reinterpret_cast<const float*>(vertices + v * stride);
            triangle[j] = btVector3(p[0] * scaling.getX(), p[1] * scaling.getY(), p[2] * scaling.getZ());
        } else {
            const double* p = reinterpret_cast<const double*>(vertices + v * stride);
            triangle[j] = btVector3(btScalar(p[0]) * scaling.getX(), btScalar(p[1]) * scaling.getY(),
                                    btScalar(p[2]) * scaling.getZ());
        }
    }
    meshes.unLockReadOnlyVertexBase(part);
}

// A triangle's x/z shadow grown by `grow`, as the three bands between each edge's line and the
// opposite corner: what lies outside any band misses the shadow. A degenerate edge's band holds
// everything, so the answers err towards meeting.
struct Shadow {
    // Four lanes, the fourth a band that holds everything, so that a segment is tried in one pass.
    alignas(16) btScalar nx[4] = {0, 0, 0, 0};
    alignas(16) btScalar nz[4] = {0, 0, 0, 0};
    alignas(16) btScalar lo[4] = {0, 0, 0, -BT_LARGE_FLOAT};
    alignas(16) btScalar hi[4] = {0, 0, 0, BT_LARGE_FLOAT};
    Shadow() = default;
    Shadow(const btVector3 (&v)[3], btScalar grow) {
        for (int e = 0; e < 3; ++e) {
            const btVector3 &p = v[e], &q = v[(e + 1) % 3], &o = v[(e + 2) % 3];
            nx[e] = -(q.z() - p.z());
            nz[e] = q.x() - p.x();
            const btScalar reach = grow * (std::abs(nx[e]) + std::abs(nz[e]));  // grown along the normal
            const btScalar edge = nx[e] * p.x() + nz[e] * p.z(), third = nx[e] * o.x() + nz[e] * o.z();
            lo[e] = std::min(edge, third) - reach;
            hi[e] = std::max(edge, third) + reach;
        }
    }
    // Whether the rectangle about (cx, cz) of half sides hx, hz may meet the shadow (the rectangle's
    // own axes are the caller's to try).
    bool MeetsRectangle(btScalar cx, btScalar cz, btScalar hx, btScalar hz) const {
        for (int e = 0; e < 3; ++e) {
            const btScalar centre = nx[e] * cx + nz[e] * cz,
                           radius = std::abs(nx[e]) * hx + std::abs(nz[e]) * hz;
            if (centre + radius < lo[e] || centre - radius > hi[e]) return false;
        }
        return true;
    }
    // Whether the segment from (ax, az) to (bx, bz) may meet the shadow (its box is the caller's).
    bool MeetsSegment(btScalar ax, btScalar az, btScalar bx, btScalar bz) const {
#if VELMOR_PHYSICS_SSE
        const __m128 x = _mm_load_ps(nx), z = _mm_load_ps(nz);
        const __m128 pa = _mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(ax)), _mm_mul_ps(z, _mm_set1_ps(az)));
        const __m128 pb = _mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(bx)), _mm_mul_ps(z, _mm_set1_ps(bz)));
        const __m128 apart = _mm_or_ps(_mm_cmplt_ps(_mm_max_ps(pa, pb), _mm_load_ps(lo)),
                                       _mm_cmpgt_ps(_mm_min_ps(pa, pb), _mm_load_ps(hi)));
        return _mm_movemask_ps(apart) == 0;
#else
        for (int e = 0; e < 3; ++e) {
            const btScalar pa = nx[e] * ax + nz[e] * az, pb = nx[e] * bx + nz[e] * bz;
            if (std::max(pa, pb) < lo[e] || std::min(pa, pb) > hi[e]) return false;
        }
        return true;
#endif
    }
};

struct MeshGrid {
    // The grid for `mesh` (which must have its quantized tree), or none where it would not pay: few
    // triangles, or triangles that pile up in the same cells (steep or tall meshes).
    static std::unique_ptr<MeshGrid> Build(const btBvhTriangleMeshShape& mesh);

    // Bullet takes a hit up to a ten-thousandth of the triangle's area outside each edge: the triangle
    // grown by 3/10000 about its centroid. `lo`, `hi` hold that and rounding; `innerLo`, `innerHi` are
    // its leaf's box as the tree walk unquantizes it, less rounding: a hit inside it is one the walk
    // would reach.
    struct Triangle {
        btVector3 v[3];  // as Bullet's walk hands them over
        btVector3 lo, hi;
        btVector3 innerLo, innerHi;
        Shadow shadow;          // of the accepted triangle and rounding
        int leaf, part, index;  // the leaf in the tree's node array, the triangle's part and index
    };

    btScalar x0 = 0, z0 = 0;  // the grid's low corner
    btScalar x1 = 0, z1 = 0;  // and its high one
    btScalar cell = 1, inverseCell = 1;
    int nx = 0, nz = 0;
    btScalar lastX = 0, lastZ = 0;  // nx - 1, nz - 1
    // Rounding a ray's arithmetic may add, in metres: covered by every box and listing, for rays
    // whose ends lie within `far` of the mesh's origin on every axis (the farthest coordinate of its
    // triangles); others walk the tree.
    btScalar margin = 0;
    btScalar far = 0;
    std::vector<Triangle> triangles;  // in the tree's leaf order
    std::vector<uint32_t> first;      // cell c lists triangles[listed[first[c] .. first[c + 1])]
    std::vector<uint32_t> listed;     // in leaf order within a cell
    std::vector<btScalar> ylo, yhi;   // per cell, its triangles' heights (grown)
    // A triangle listed in several cells is tested once a ray: the last ray that tested it.
    mutable std::vector<uint32_t> seen;
    mutable uint32_t rays = 0;
};

}  // namespace platform::physics_detail
