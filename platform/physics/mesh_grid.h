// A uniform grid over a static triangle mesh's own x/z, built once with its shape: each cell lists
// the tree leaves of the triangles that reach into it (grown by a margin) and the height span they
// cover, so a ray can find its candidate triangles cell by cell instead of walking the tree. Private
// to platform/physics.
#pragma once

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btStridingMeshInterface.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::physics_detail {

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

struct MeshGrid {
    // The grid for `mesh` (which must have its quantized tree), or none where it would not pay: few
    // triangles, or triangles that pile up in the same cells (steep or tall meshes).
    static std::unique_ptr<MeshGrid> Build(const btBvhTriangleMeshShape& mesh);

    // Bullet takes a hit up to a ten-thousandth of the triangle's area outside each edge: the triangle
    // grown by 3/10000 about its centroid. `lo`, `hi` hold that and rounding; `leafLo`, `leafHi` are its
    // leaf's box as the tree walk unquantizes it.
    struct Triangle {
        btVector3 v[3];  // as Bullet's walk hands them over
        btVector3 lo, hi;
        btScalar leafLo[3], leafHi[3];
        int leaf, part, index;  // the leaf in the tree's node array, the triangle's part and index
    };

    btScalar x0 = 0, z0 = 0;  // the grid's low corner
    btScalar cell = 1, inverseCell = 1;
    int nx = 0, nz = 0;
    // Rounding a ray's arithmetic may add, in metres: covered by every box and listing.
    btScalar margin = 0;
    std::vector<Triangle> triangles;  // in the tree's leaf order
    std::vector<uint32_t> first;      // cell c lists triangles[listed[first[c] .. first[c + 1])]
    std::vector<uint32_t> listed;     // in leaf order within a cell
    std::vector<btScalar> ylo, yhi;   // per cell, its triangles' heights (grown)
    // A triangle listed in several cells is tested once a ray: the last ray that tested it.
    mutable std::vector<uint32_t> seen;
    mutable uint32_t rays = 0;
};

}  // namespace platform::physics_detail
