#include "platform/physics/mesh_grid.h"

#include <BulletCollision/CollisionShapes/btOptimizedBvh.h>

#include <algorithm>
#include <cmath>

namespace platform::physics_detail {

namespace {

// Below this many triangles the tree walk is about as quick; above this many the grid's copy of the
// triangles (about 180 bytes each) costs more memory than it is worth.
constexpr int kMinTriangles = 32;
constexpr int kMaxTriangles = 1 << 15;
// Listings per triangle and per occupied cell past which the grid stops paying.
constexpr double kMaxListingsPerTriangle = 12;
constexpr double kMaxListingsPerCell = 24;
constexpr long long kMaxCells = 1 << 20;

btScalar Extent(const MeshGrid::Triangle& t) {
    const btVector3 size = t.hi - t.lo;
    return std::max({size.x(), size.y(), size.z()});
}

}  // namespace

std::unique_ptr<MeshGrid> MeshGrid::Build(const btBvhTriangleMeshShape& mesh) {
    auto& shape = const_cast<btBvhTriangleMeshShape&>(mesh);
    btOptimizedBvh* tree = shape.getOptimizedBvh();
    const btStridingMeshInterface* meshes = shape.getMeshInterface();
    if (!tree || !tree->isQuantized() || !meshes) return nullptr;
    const QuantizedNodeArray& nodes = tree->getQuantizedNodeArray();
    const btVector3& base = TreeParts::Min(*tree);
    const btVector3& scale = TreeParts::Scale(*tree);

    // A tree of n leaves uses 2n - 1 nodes (the array holds one more, unused).
    const int used = std::min(TreeParts::Count(*tree), nodes.size());
    if ((used + 1) / 2 > kMaxTriangles) return nullptr;
    auto grid = std::make_unique<MeshGrid>();
    btScalar far = 0, shadowSum = 0;
    for (int i = 0; i < used; ++i) {
        if (!nodes[i].isLeafNode()) continue;
        Triangle t;
        t.leaf = i;
        t.part = nodes[i].getPartId();
        t.index = nodes[i].getTriangleIndex();
        FetchTriangle(*meshes, t.part, t.index, t.v);
        for (int k = 0; k < 3; ++k) {
            // As the walk unquantizes it: divided by the scale, then the corner added.
            t.innerLo[k] = static_cast<btScalar>(nodes[i].m_quantizedAabbMin[k]) / scale[k] + base[k];
            t.innerHi[k] = static_cast<btScalar>(nodes[i].m_quantizedAabbMax[k]) / scale[k] + base[k];
            for (const btVector3& v : t.v) {
                if (!std::isfinite(v[k])) return nullptr;
                far = std::max(far, std::abs(v[k]));
            }
        }
        grid->triangles.push_back(t);
    }
    const int count = static_cast<int>(grid->triangles.size());
    if (count < kMinTriangles || count > kMaxTriangles) return nullptr;
    // A few dozen units in the last place of the farthest coordinate.
    grid->margin = btScalar(1e-6) * (far + 1);
    grid->far = far + 1;
    btScalar lo[2] = {BT_LARGE_FLOAT, BT_LARGE_FLOAT}, hi[2] = {-BT_LARGE_FLOAT, -BT_LARGE_FLOAT};
    for (Triangle& t : grid->triangles) {
        const btVector3 centre = (t.v[0] + t.v[1] + t.v[2]) / btScalar(3);
        t.lo = t.hi = t.v[0];
        for (const btVector3& v : t.v) {
            // Each corner of the accepted triangle lies 3/10000 further from the centroid.
            const btVector3 out = v + (v - centre) * btScalar(4e-4);
            t.lo.setMin(v);
            t.lo.setMin(out);
            t.hi.setMax(v);
            t.hi.setMax(out);
        }
        const btVector3 slack(grid->margin, grid->margin, grid->margin);
        t.lo -= slack;
        t.hi += slack;
        t.innerLo += slack;
        t.innerHi -= slack;
        t.shadow = Shadow(t.v, Extent(t) * btScalar(4e-4) + grid->margin);
        shadowSum += std::max(t.hi.x() - t.lo.x(), t.hi.z() - t.lo.z());
        lo[0] = std::min(lo[0], t.lo.x());
        lo[1] = std::min(lo[1], t.lo.z());
        hi[0] = std::max(hi[0], t.hi.x());
        hi[1] = std::max(hi[1], t.hi.z());
    }
    // Cells a little narrower than a triangle's shadow: a ray down meets few triangles, a ray along
    // the ground steps over a cell or two per triangle (0.7 measured best over a race's rays).
    btScalar cell = std::max(btScalar(0.7) * shadowSum / btScalar(count), btScalar(1e-3) * (far + 1));
    long long nx = 0, nz = 0;
    for (;;) {
        nx = std::max(static_cast<long long>(std::ceil((hi[0] - lo[0]) / cell)), 1LL);
        nz = std::max(static_cast<long long>(std::ceil((hi[1] - lo[1]) / cell)), 1LL);
        if (nx * nz <= kMaxCells) break;
        cell *= 2;
    }
    grid->x0 = lo[0];
    grid->z0 = lo[1];
    grid->cell = cell;
    grid->inverseCell = btScalar(1) / cell;
    grid->nx = static_cast<int>(nx);
    grid->nz = static_cast<int>(nz);
    grid->x1 = grid->x0 + btScalar(grid->nx) * cell;
    grid->z1 = grid->z0 + btScalar(grid->nz) * cell;
    grid->lastX = btScalar(grid->nx - 1);
    grid->lastZ = btScalar(grid->nz - 1);
    const size_t cells = static_cast<size_t>(nx * nz);

    // A triangle is listed in every cell its grown shadow meets, the cell grown by the margin too;
    // the listing is gathered in leaf order and sorted by cell keeping that order.
    const auto index = [&](btScalar p, btScalar origin, int n) {
        return std::clamp(static_cast<int>(std::floor((p - origin) * grid->inverseCell)), 0, n - 1);
    };
    std::vector<std::pair<uint32_t, uint32_t>> listing;  // cell, slot
    listing.reserve(grid->triangles.size() * 4);
    grid->ylo.assign(cells, BT_LARGE_FLOAT);
    grid->yhi.assign(cells, -BT_LARGE_FLOAT);
    const btScalar m = grid->margin, half = cell / 2 + m;
    for (uint32_t slot = 0; slot < grid->triangles.size(); ++slot) {
        const Triangle& t = grid->triangles[slot];
        const int x0 = index(t.lo.x() - m, grid->x0, grid->nx), x1 = index(t.hi.x() + m, grid->x0, grid->nx);
        const int z0 = index(t.lo.z() - m, grid->z0, grid->nz), z1 = index(t.hi.z() + m, grid->z0, grid->nz);
        const bool alone = x0 == x1 && z0 == z1;
        const Shadow& shadow = t.shadow;
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) {
                const btScalar cx = grid->x0 + (btScalar(x) + btScalar(0.5)) * cell;
                const btScalar cz = grid->z0 + (btScalar(z) + btScalar(0.5)) * cell;
                if (!alone && !shadow.MeetsRectangle(cx, cz, half, half)) continue;
                const size_t c = static_cast<size_t>(z) * grid->nx + x;
                listing.emplace_back(static_cast<uint32_t>(c), slot);
                grid->ylo[c] = std::min(grid->ylo[c], t.lo.y() - m);
                grid->yhi[c] = std::max(grid->yhi[c], t.hi.y() + m);
            }
    }
    std::vector<uint32_t> counts(cells + 1, 0);
    for (const auto& [c, slot] : listing) ++counts[c + 1];
    size_t occupied = 0;
    for (size_t c = 0; c < cells; ++c) occupied += counts[c + 1] > 0 ? 1 : 0;
    const size_t listings = listing.size();
    if (listings > kMaxListingsPerTriangle * count || listings > kMaxListingsPerCell * occupied)
        return nullptr;
    for (size_t c = 0; c < cells; ++c) counts[c + 1] += counts[c];
    grid->first = counts;
    grid->listed.resize(listings);
    for (const auto& [c, slot] : listing) grid->listed[counts[c]++] = slot;
    grid->seen.assign(grid->triangles.size(), 0);
    return grid;
}

}  // namespace platform::physics_detail
