#include "platform/physics/ray_test.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btOptimizedBvh.h>
#include <BulletCollision/CollisionShapes/btStridingMeshInterface.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "platform/physics/mesh_grid.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/simd.h"

#if VELMOR_PHYSICS_SSE
#include <emmintrin.h>
#endif

namespace platform::physics_detail {

bool RayEntersBox(const btVector3& from, const btVector3& to, const btVector3& half, btScalar maxFraction,
                  btScalar& fraction, btVector3& normal) {
    const btVector3 d = to - from;
    const btScalar tiny = btScalar(1e-12) * (std::abs(d.x()) + std::abs(d.y()) + std::abs(d.z()));
    btScalar enter = -BT_LARGE_FLOAT, exit = maxFraction;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) <= tiny) {
            // Parallel to this pair of faces: inside the slab (touching counts) or never in.
            if (from[i] < -half[i] || from[i] > half[i]) return false;
            continue;
        }
        const btScalar inv = btScalar(1) / d[i];
        btScalar t0 = (-half[i] - from[i]) * inv, t1 = (half[i] - from[i]) * inv;
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) {
            enter = t0;
            axis = i;
        }
        if (t1 < exit) exit = t1;
        if (enter > exit) return false;
    }
    // No entry ahead: the segment starts inside (or is a point).
    if (axis < 0 || enter < 0 || !(enter < maxFraction)) return false;
    fraction = enter;
    normal.setZero();
    normal[axis] = d[axis] > 0 ? btScalar(-1) : btScalar(1);
    return true;
}

namespace {

// Hands a compound part's hits on with the part's index, as Bullet's compound test does.
struct PartHits : btCollisionWorld::RayResultCallback {
    PartHits(int i, RayQuery& q) : index(i), query(q) {
        m_closestHitFraction = q.m_closestHitFraction;
        m_flags = q.m_flags;
    }
    int index;
    RayQuery& query;
    bool needsCollision(btBroadphaseProxy* p) const override { return query.needsCollision(p); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = -1;
        info.m_triangleIndex = index;
        if (!r.m_localShapeInfo) r.m_localShapeInfo = &info;
        const btScalar out = query.addSingleResult(r, normalInWorldSpace);
        m_closestHitFraction = query.m_closestHitFraction;
        return out;
    }
};

// Hands a mesh's triangle hits on as Bullet's own mesh ray test does: the part and triangle, the
// normal turned into the world.
struct MeshHits : btTriangleRaycastCallback {
    MeshHits(const btVector3& from, const btVector3& to, RayQuery& q, const btCollisionObject* o,
             const btTransform& pose)
        : btTriangleRaycastCallback(from, to, q.m_flags), query(q), object(o), basis(pose.getBasis()) {
        m_hitFraction = q.m_closestHitFraction;
    }
    RayQuery& query;
    const btCollisionObject* object;
    const btMatrix3x3& basis;  // the object's own, which outlives the walk
    btScalar reportHit(const btVector3& normal, btScalar fraction, int partId, int triangleIndex) override {
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = partId;
        info.m_triangleIndex = triangleIndex;
        btCollisionWorld::LocalRayResult r(object, &info, basis * normal, fraction);
        return query.addSingleResult(r, true);
    }
};

// The slab test of a ray against axis-aligned boxes, set up once per ray: the same entry and the
// same verdict as Bullet's btRayAabb2 (with no NaN about, the nearer and farther plane of each slab
// are the smaller and larger of its two crossings), without its branches and per-axis lookups.
class RaySlabs {
public:
    RaySlabs(const btVector3& from, const btVector3& inverse) {
#if VELMOR_PHYSICS_SSE
        // The fourth lanes are never read (see Meets): loaded as they are.
        from_ = _mm_loadu_ps(&from[0]);
        inverse_ = _mm_loadu_ps(&inverse[0]);
#else
        for (int i = 0; i < 3; ++i) {
            from_[i] = from[i];
            inverse_[i] = inverse[i];
        }
#endif
    }
    // Whether the ray meets the box [lo, hi] between 0 and `reach`; `enter` is where it comes in.
    bool Meets(const btVector3& lo, const btVector3& hi, btScalar reach, btScalar& enter) const {
#if VELMOR_PHYSICS_SSE
        return Meets(_mm_loadu_ps(&lo[0]), _mm_loadu_ps(&hi[0]), reach, enter);
#else
        btScalar in = -BT_LARGE_FLOAT, exit = BT_LARGE_FLOAT;
        for (int i = 0; i < 3; ++i) {
            const btScalar t0 = (lo[i] - from_[i]) * inverse_[i], t1 = (hi[i] - from_[i]) * inverse_[i];
            in = std::max(in, std::min(t0, t1));
            exit = std::min(exit, std::max(t0, t1));
        }
        enter = in;
        return enter <= exit && enter < reach && exit > 0;
#endif
    }
#if VELMOR_PHYSICS_SSE
    bool Meets(__m128 lo, __m128 hi, btScalar reach, btScalar& enter) const {
        // The fourth lanes are never read: a box's unused component may hold anything.
        const __m128 t0 = _mm_mul_ps(_mm_sub_ps(lo, from_), inverse_);
        const __m128 t1 = _mm_mul_ps(_mm_sub_ps(hi, from_), inverse_);
        const __m128 near = _mm_min_ps(t0, t1), far = _mm_max_ps(t0, t1);
        const __m128 in =
            _mm_max_ss(_mm_max_ss(near, _mm_shuffle_ps(near, near, 1)), _mm_shuffle_ps(near, near, 2));
        const __m128 out =
            _mm_min_ss(_mm_min_ss(far, _mm_shuffle_ps(far, far, 1)), _mm_shuffle_ps(far, far, 2));
        enter = _mm_cvtss_f32(in);
        const btScalar exit = _mm_cvtss_f32(out);
        return enter <= exit && enter < reach && exit > 0;
    }
#endif
    // Two boxes at once, each with the very arithmetic of Meets (the same verdicts and entries): bit 0
    // says whether the ray meets the first, bit 1 the second.
    unsigned MeetsTwo(const btVector3& lo0, const btVector3& hi0, const btVector3& lo1, const btVector3& hi1,
                      btScalar reach, btScalar& enter0, btScalar& enter1) const {
#if VELMOR_PHYSICS_SSE
        const __m128 a0 = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(&lo0[0]), from_), inverse_);
        const __m128 b0 = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(&hi0[0]), from_), inverse_);
        const __m128 a1 = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(&lo1[0]), from_), inverse_);
        const __m128 b1 = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(&hi1[0]), from_), inverse_);
        const __m128 near0 = _mm_min_ps(a0, b0), far0 = _mm_max_ps(a0, b0);
        const __m128 near1 = _mm_min_ps(a1, b1), far1 = _mm_max_ps(a1, b1);
        // Lanes 0 and 1 carry the two boxes: (x, y) then z, combined in Meets' order.
        const __m128 nearXY = _mm_unpacklo_ps(near0, near1), nearZ = _mm_unpackhi_ps(near0, near1);
        const __m128 farXY = _mm_unpacklo_ps(far0, far1), farZ = _mm_unpackhi_ps(far0, far1);
        const __m128 in = _mm_max_ps(_mm_max_ps(nearXY, _mm_movehl_ps(nearXY, nearXY)), nearZ);
        const __m128 out = _mm_min_ps(_mm_min_ps(farXY, _mm_movehl_ps(farXY, farXY)), farZ);
        const __m128 ok = _mm_and_ps(_mm_and_ps(_mm_cmple_ps(in, out), _mm_cmplt_ps(in, _mm_set1_ps(reach))),
                                     _mm_cmpgt_ps(out, _mm_setzero_ps()));
        enter0 = _mm_cvtss_f32(in);
        enter1 = _mm_cvtss_f32(_mm_shuffle_ps(in, in, 1));
        return static_cast<unsigned>(_mm_movemask_ps(ok)) & 3u;
#else
        return (Meets(lo0, hi0, reach, enter0) ? 1u : 0u) | (Meets(lo1, hi1, reach, enter1) ? 2u : 0u);
#endif
    }

private:
#if VELMOR_PHYSICS_SSE
    __m128 from_, inverse_;
#else
    btScalar from_[3], inverse_[3];
#endif
};

// A segment's two tests of a node of a mesh's quantized tree, as Bullet's walk makes them: the
// segment's quantized box against the node's, then the slab test on the node's box.
class TreeRay {
    struct Direction {
        btVector3 inverse;
        btScalar length;
    };
    static Direction Along(const btVector3& a, const btVector3& end) {
        btVector3 dir = end - a;
        dir.safeNormalize();
        Direction d;
        for (int i = 0; i < 3; ++i)
            d.inverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
        d.length = dir.dot(end - a);
        return d;
    }
    TreeRay(const btOptimizedBvh& tree, const btVector3& a, const btVector3& end, const Direction& d)
        : lambdaMax(d.length), slabs_(a, d.inverse) {
        btVector3 lo = a, hi = a;
        lo.setMin(end);
        hi.setMax(end);
        tree.quantizeWithClamp(qlo_, lo, 0);
        tree.quantizeWithClamp(qhi_, hi, 1);
        const btVector3& base = TreeParts::Min(tree);
        const btVector3& scale = TreeParts::Scale(tree);
#if VELMOR_PHYSICS_SSE
        // Unquantized as Bullet does (each component divided by the scale, then the tree's corner
        // added), four lanes at once; the boxes are compared as Bullet compares them, a <= b being
        // a - b == 0 in saturating arithmetic.
        base4_ = _mm_setr_ps(base.x(), base.y(), base.z(), 0);
        scale4_ = _mm_setr_ps(scale.x(), scale.y(), scale.z(), 1);
        // A node is one 16-byte load: its three low corners, its three high ones, then its index. Lanes
        // 0-2 ask lo <= the query's hi, lanes 3-5 the query's lo <= hi; the others always pass.
        static_assert(sizeof(btQuantizedBvhNode) == 16);
        queryHi_ = _mm_setr_epi16(static_cast<short>(qhi_[0]), static_cast<short>(qhi_[1]),
                                  static_cast<short>(qhi_[2]), -1, -1, -1, -1, -1);
        queryLo_ = _mm_setr_epi16(0, 0, 0, static_cast<short>(qlo_[0]), static_cast<short>(qlo_[1]),
                                  static_cast<short>(qlo_[2]), 0, 0);
#else
        base_ = base;
        scale_ = scale;
#endif
    }

public:
    TreeRay(const btOptimizedBvh& tree, const btVector3& a, const btVector3& end)
        : TreeRay(tree, a, end, Along(a, end)) {}

    btScalar lambdaMax = 0;  // the segment's length, as Bullet's walk measures it

    // Whether the node's quantized box meets the segment's.
    bool BoxesMeet(const btQuantizedBvhNode& node) const {
#if VELMOR_PHYSICS_SSE
        return Overlaps(Load(node));
#else
        return testQuantizedAabbAgainstQuantizedAabb(qlo_, qhi_, node.m_quantizedAabbMin,
                                                     node.m_quantizedAabbMax) != 0;
#endif
    }
    // Whether the walk enters the node: both boxes meet and the segment, up to `reach`, meets its box.
    bool Meets(const btQuantizedBvhNode& node, btScalar reach) const {
        btScalar enter;
#if VELMOR_PHYSICS_SSE
        const __m128i q = Load(node);
        return Overlaps(q) && slabs_.Meets(Unquantize(q), Unquantize(_mm_srli_si128(q, 6)), reach, enter);
#else
        return BoxesMeet(node) && slabs_.Meets(Unquantize(node.m_quantizedAabbMin),
                                               Unquantize(node.m_quantizedAabbMax), reach, enter);
#endif
    }

private:
#if VELMOR_PHYSICS_SSE
    static __m128i Load(const btQuantizedBvhNode& node) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&node));
    }
    bool Overlaps(__m128i q) const {
        const __m128i apart = _mm_or_si128(_mm_subs_epu16(q, queryHi_), _mm_subs_epu16(queryLo_, q));
        return _mm_movemask_epi8(_mm_cmpeq_epi16(apart, _mm_setzero_si128())) == 0xFFFF;
    }
    __m128 Unquantize(__m128i q) const {
        return _mm_add_ps(_mm_div_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(q, _mm_setzero_si128())), scale4_),
                          base4_);
    }
    __m128 base4_, scale4_;
    __m128i queryHi_, queryLo_;
#else
    btVector3 Unquantize(const unsigned short* q) const {
        btVector3 v(static_cast<btScalar>(q[0]) / scale_.getX(), static_cast<btScalar>(q[1]) / scale_.getY(),
                    static_cast<btScalar>(q[2]) / scale_.getZ());
        v += base_;
        return v;
    }
    btVector3 base_, scale_;
#endif
    RaySlabs slabs_;
    unsigned short qlo_[3], qhi_[3];
};

btOptimizedBvh* QuantizedTree(const btBvhTriangleMeshShape& mesh) {
    btOptimizedBvh* tree = const_cast<btBvhTriangleMeshShape&>(mesh).getOptimizedBvh();
    return tree && tree->isQuantized() ? tree : nullptr;
}

// How far along the segment (in metres) a triangle's box may start and still bring a hit nearer than
// `seen`, with slack so that rounding never drops a hit level with it.
btScalar TreeReach(btScalar lambdaMax, btScalar fullLength, btScalar seen) {
    return std::min(lambdaMax, fullLength * seen * btScalar(1.0001) + btScalar(1e-4));
}

}  // namespace

// The same nodes in the same order under the same two tests as Bullet's stackless walk (the
// segment's quantized box, then the slab test on the node's box), so the triangles reach `hits` in
// Bullet's order; a node that starts beyond the nearest hit so far (with slack) holds only triangles
// that cannot come nearer.
bool WalkMesh(const btBvhTriangleMeshShape& mesh, const btVector3& a, const btVector3& end,
              btScalar fullLength, btTriangleRaycastCallback& hits) {
    const btOptimizedBvh* tree = QuantizedTree(mesh);
    if (!tree) return false;
    const int count = TreeParts::Count(*tree);
    if (count <= 0) return true;  // an empty tree: nothing to meet
    const TreeRay ray(*tree, a, end);
    const btStridingMeshInterface& meshes = *mesh.getMeshInterface();
    const btQuantizedBvhNode* nodes = &const_cast<btOptimizedBvh*>(tree)->getQuantizedNodeArray()[0];
    const auto after = [&](int i) { return i + (nodes[i].isLeafNode() ? 1 : nodes[i].getEscapeIndex()); };
    // Down from the root while the ray's quantized box meets one child alone: the walk could enter
    // nothing beside that child, and the ray's slab meets a node only if it meets every node above
    // (each box holds its children's), so walking that child's part of the array alone tests the
    // same triangles in the same order.
    int begin = 0, stop = count;
    if (!nodes[0].isLeafNode() && ray.BoxesMeet(nodes[0])) do {
            // `begin` is met: of its children, the one met alone becomes the start.
            const int first = begin + 1, second = after(first);
            const bool inFirst = ray.BoxesMeet(nodes[first]), inSecond = ray.BoxesMeet(nodes[second]);
            if (inFirst == inSecond) break;
            begin = inFirst ? first : second;
            stop = after(begin);
        } while (!nodes[begin].isLeafNode());
    btScalar seen = hits.m_hitFraction;
    btScalar reach = ray.lambdaMax;
    for (int i = begin; i < stop;) {
        const btQuantizedBvhNode& node = nodes[i];
        const bool meets = ray.Meets(node, reach);
        const bool leaf = node.isLeafNode();
        if (leaf && meets) {
            const int part = node.getPartId(), index = node.getTriangleIndex();
            btVector3 triangle[3];
            FetchTriangle(meshes, part, index, triangle);
            hits.processTriangle(triangle, part, index);
            if (hits.m_hitFraction < seen) {
                seen = hits.m_hitFraction;
                reach = TreeReach(ray.lambdaMax, fullLength, seen);
            }
        }
        i += (meets || leaf) ? 1 : node.getEscapeIndex();
    }
    return true;
}

namespace {

// Takes what Bullet's triangle test reports, for the grid walk to weigh.
struct GridProbe : btTriangleRaycastCallback {
    GridProbe() : btTriangleRaycastCallback(btVector3(0, 0, 0), btVector3(0, 0, 0)) {}
    btVector3 normal{0, 0, 0};
    btScalar fraction = 0;
    bool hit = false;
    btScalar reportHit(const btVector3& n, btScalar f, int, int) override {
        normal = n;
        fraction = f;
        hit = true;
        return f;
    }
};

// Whether the box [lo, hi] holds p (its faces count).
inline bool Holds(const btVector3& lo, const btVector3& hi, const btVector3& p) {
#if VELMOR_PHYSICS_SSE
    const __m128 q = _mm_loadu_ps(&p[0]);
    const __m128 in =
        _mm_and_ps(_mm_cmpge_ps(q, _mm_loadu_ps(&lo[0])), _mm_cmple_ps(q, _mm_loadu_ps(&hi[0])));
    return (_mm_movemask_ps(in) & 7) == 7;
#else
    return p.x() >= lo.x() && p.y() >= lo.y() && p.z() >= lo.z() && p.x() <= hi.x() && p.y() <= hi.y() &&
           p.z() <= hi.z();
#endif
}

}  // namespace

// The grid's cells are visited along the segment's x/z shadow, nearest first, until the nearest hit
// so far lies before the next cell. Every triangle listed there whose grown box the segment meets is
// tested with Bullet's own test on the same ray; a hit counts when its leaf's box holds the hit point
// well inside (so the tree walk would have tested the triangle too); a hit near a leaf box's face
// hands the whole ray back to the tree walk (false).
// Of the hits, the nearest wins and, at the very same fraction, the one earlier in the tree's leaf
// order, as in Bullet's walk (which visits leaves in order and takes only a strictly nearer hit).
// Only the winner is handed to `hits`.
bool WalkMeshGrid(const MeshGrid& grid, const btBvhTriangleMeshShape& mesh, const btVector3& a,
                  const btVector3& end, const btVector3& b, unsigned flags, btScalar fullLength,
                  MeshHit& nearest) {
    const btOptimizedBvh* tree = QuantizedTree(mesh);
    if (!tree) return false;
    // Ends far beyond the mesh round by more than the margin covers.
    for (int i = 0; i < 3; ++i)
        if (!(std::abs(a[i]) <= grid.far && std::abs(b[i]) <= grid.far)) return false;

    // Fractions t of a -> end; the part of the segment over the grid.
    const btVector3 e = end - a;
    const btScalar length = e.length();
    btVector3 inverse;
#if VELMOR_PHYSICS_SSE
    {
        const __m128 e4 = _mm_setr_ps(e.x(), e.y(), e.z(), 1);
        const __m128 size = _mm_andnot_ps(_mm_set1_ps(-0.0f), e4);
        const __m128 flat = _mm_cmplt_ps(size, _mm_set1_ps(FLT_MIN));
        const __m128 inv = _mm_div_ps(_mm_set1_ps(1), _mm_or_ps(e4, _mm_and_ps(flat, _mm_set1_ps(1))));
        _mm_storeu_ps(&inverse[0],
                      _mm_or_ps(_mm_and_ps(flat, _mm_set1_ps(BT_LARGE_FLOAT)), _mm_andnot_ps(flat, inv)));
    }
#else
    for (int i = 0; i < 3; ++i)
        inverse[i] = std::abs(e[i]) < FLT_MIN ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / e[i];
#endif
    // Bullet's triangle test on the walk's own ray, reporting to the walk (one per thread, reused).
    thread_local GridProbe probe;
    probe.m_from = a;
    probe.m_to = b;
    probe.m_flags = flags;
    const btVector3 along = b - a;
    btScalar best = nearest.fraction;
    int bestLeaf = -1;
    const MeshGrid::Triangle* winner = nullptr;
    btVector3 bestNormal(0, 0, 0);
    // How far along (in t) a triangle's box may start and still hold a nearer hit, with slack.
    const btScalar perT = length > 0 ? btScalar(1) / length : btScalar(0);
    btScalar reach = 1;
    const RaySlabs slabs(a, inverse);

    const btScalar segmentLow = std::min(a.y(), end.y()), segmentHigh = std::max(a.y(), end.y());
    bool edge = false;  // a hit the grid cannot judge: the tree walk is asked instead
    // The triangles of cell `c`, met by the segment between tIn and tOut; `once` when a triangle may
    // have been met in an earlier cell of this walk.
    const auto visit = [&](size_t c, btScalar tIn, btScalar tOut, auto once) {
        const btScalar y0 = a.y() + e.y() * tIn, y1 = a.y() + e.y() * tOut;
        if (!(std::max(y0, y1) >= grid.ylo[c] && std::min(y0, y1) <= grid.yhi[c])) return;
        for (uint32_t k = grid.first[c], n = grid.first[c + 1]; k < n; ++k) {
            const uint32_t slot = grid.listed[k];
            if constexpr (decltype(once)::value) {
                if (grid.seen[slot] == grid.rays) continue;
                grid.seen[slot] = grid.rays;
            }
            const MeshGrid::Triangle& t = grid.triangles[slot];
            if constexpr (decltype(once)::value) {
                btScalar enter;
                if (!slabs.Meets(t.lo, t.hi, reach, enter)) continue;
            } else {
                // A short segment within one cell (a wheel's ray): its heights against the triangle's,
                // then its x/z shadow against the triangle's (most triangles whose box it meets are
                // missed by a slanted edge).
                if (t.lo.y() > segmentHigh || t.hi.y() < segmentLow) continue;
                if (!t.shadow.MeetsSegment(a.x(), a.z(), end.x(), end.z())) continue;
            }
            // An earlier leaf takes a hit level with the best so far; a later one only a nearer.
            probe.m_hitFraction = best;
            if (t.leaf < bestLeaf) [[unlikely]]
                probe.m_hitFraction = std::nextafter(best, btScalar(BT_LARGE_FLOAT));
            probe.hit = false;
            btVector3 triangle[3] = {t.v[0], t.v[1], t.v[2]};
            probe.processTriangle(triangle, t.part, t.index);
            if (!probe.hit) continue;
            if (!Holds(t.innerLo, t.innerHi, a + along * probe.fraction)) {
                // Near its leaf's box face: whether the tree walk would test it depends on the hits
                // of the leaves before it, which the grid does not know. The tree walk answers.
                edge = true;
                return;
            }
            best = probe.fraction;
            bestLeaf = t.leaf;
            winner = &t;
            bestNormal = probe.normal;
            reach = std::min(btScalar(1), (TreeReach(BT_LARGE_FLOAT, fullLength, best) + grid.margin) * perT);
        }
    };
    // Clamped into the grid (a segment that is not a number lands in its first cell and meets nothing).
    const auto cellOf = [&](btScalar p, btScalar origin, btScalar last) {
        return static_cast<int>(std::min(std::max(btScalar(0), (p - origin) * grid.inverseCell), last));
    };
    const auto cellAt = [&](int x, int z) {
        return static_cast<size_t>(z) * static_cast<size_t>(grid.nx) + x;
    };
    const btScalar gx1 = grid.x1, gz1 = grid.z1;

    int ix = cellOf(a.x(), grid.x0, grid.lastX), iz = cellOf(a.z(), grid.z0, grid.lastZ);
    if (a.x() >= grid.x0 && a.x() <= gx1 && a.z() >= grid.z0 && a.z() <= gz1 &&
        ix == cellOf(end.x(), grid.x0, grid.lastX) && iz == cellOf(end.z(), grid.z0, grid.lastZ)) {
        // Starts over the grid and ends over the same cell (or beyond the grid's edge there, where
        // nothing lies): that cell alone.
        visit(cellAt(ix, iz), 0, 1, std::false_type());
        if (edge) return false;
    } else {
        btScalar t0 = 0, t1 = 1;
        const auto clip = [&](int i, btScalar lo, btScalar hi) {
            if (e[i] == 0) return a[i] >= lo && a[i] <= hi;
            btScalar ta = (lo - a[i]) * inverse[i], tb = (hi - a[i]) * inverse[i];
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
            return t0 <= t1;
        };
        if (!clip(0, grid.x0, gx1) || !clip(2, grid.z0, gz1)) return true;
        if (++grid.rays == 0) {
            std::fill(grid.seen.begin(), grid.seen.end(), 0);
            grid.rays = 1;
        }
        ix = cellOf(a.x() + e.x() * t0, grid.x0, grid.lastX);
        iz = cellOf(a.z() + e.z() * t0, grid.z0, grid.lastZ);
        const int sx = e.x() > 0 ? 1 : -1, sz = e.z() > 0 ? 1 : -1;
        const int aheadX = e.x() > 0 ? 1 : 0, aheadZ = e.z() > 0 ? 1 : 0;
        // Where the segment crosses the cell's next boundary across x (z).
        const auto nextX = [&] {
            if (e.x() == 0) return btScalar(BT_LARGE_FLOAT);
            return (grid.x0 + btScalar(ix + aheadX) * grid.cell - a.x()) * inverse.x();
        };
        const auto nextZ = [&] {
            if (e.z() == 0) return btScalar(BT_LARGE_FLOAT);
            return (grid.z0 + btScalar(iz + aheadZ) * grid.cell - a.z()) * inverse.z();
        };
        btScalar tx = nextX(), tz = nextZ(), tIn = t0;
        for (;;) {
            const btScalar tOut = std::min(std::min(tx, tz), t1);
            visit(cellAt(ix, iz), tIn, tOut, std::true_type());
            if (edge) return false;
            if (!(tOut < t1)) break;
            if (tx <= tz) {
                ix += sx;
                if (ix < 0 || ix >= grid.nx) break;
                tIn = tx;
                tx = nextX();
            } else {
                iz += sz;
                if (iz < 0 || iz >= grid.nz) break;
                tIn = tz;
                tz = nextZ();
            }
            if (tIn > reach) break;
        }
    }
    if (winner) {
        nearest.fraction = best;
        nearest.normal = bestNormal;
        nearest.part = winner->part;
        nearest.triangle = winner->index;
    }
    return true;
}

void ToLocal(const btTransform& pose, const btVector3& p, const btVector3& q, btVector3& pLocal,
             btVector3& qLocal) {
#if VELMOR_PHYSICS_SSE
    // At the identity (the very bits: a +0 origin, +0 off the diagonal) the inverse is the identity
    // with a -0 origin, and each component comes out as its own plus the other two times zero, summed
    // in any order (adding zeros is exact, and a sum of zeros is -0 only when all of them are), plus
    // the -0, which changes nothing.
    const btMatrix3x3& m = pose.getBasis();
    const auto row = [](const btVector3& v) { return _mm_castps_si128(_mm_loadu_ps(&v[0])); };
    const __m128i same =
        _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(row(m[0]), _mm_setr_epi32(0x3f800000, 0, 0, 0)),
                                    _mm_cmpeq_epi32(row(m[1]), _mm_setr_epi32(0, 0x3f800000, 0, 0))),
                      _mm_and_si128(_mm_cmpeq_epi32(row(m[2]), _mm_setr_epi32(0, 0, 0x3f800000, 0)),
                                    _mm_cmpeq_epi32(row(pose.getOrigin()), _mm_setzero_si128())));
    if ((_mm_movemask_ps(_mm_castsi128_ps(same)) & 7) == 7) {
        const auto local = [](const btVector3& v, btVector3& out) {
            const __m128 x = _mm_loadu_ps(&v[0]);
            const __m128 zeros = _mm_mul_ps(x, _mm_setzero_ps());
            // lane i: the other two lanes' zeros
            const __m128 others = _mm_add_ps(_mm_shuffle_ps(zeros, zeros, _MM_SHUFFLE(3, 0, 0, 1)),
                                             _mm_shuffle_ps(zeros, zeros, _MM_SHUFFLE(3, 1, 2, 2)));
            _mm_storeu_ps(&out[0], _mm_add_ps(x, others));
        };
        local(p, pLocal);
        local(q, qLocal);
        return;
    }
#endif
    const btTransform toLocal = pose.inverse();
    pLocal = toLocal * p;
    qLocal = toLocal * q;
}

namespace {

struct Walker : btBroadphaseRayCallback {
    Walker(const btVector3& f, const btVector3& t, RayQuery& q) : Walker(f, t, q, (t - f).normalized()) {}
    Walker(const btVector3& f, const btVector3& t, RayQuery& q, const btVector3& dir)
        : Walker(f, t, q, dir, Inverse(dir)) {}
    Walker(const btVector3& f, const btVector3& t, RayQuery& q, const btVector3& dir,
           const btVector3& inverse)
        : from(f), to(t), query(q), slabs(f, inverse) {
        m_rayDirectionInverse = inverse;
        for (int i = 0; i < 3; ++i) m_signs[i] = m_rayDirectionInverse[i] < 0 ? 1u : 0u;
        m_lambda_max = dir.dot(to - from);
        UpdateReach();
    }
    // The ray's ends as Bullet's per-shape tests take them.
    static btTransform Placed(const btVector3& p) { return btTransform(btMatrix3x3::getIdentity(), p); }
    static btVector3 Inverse(const btVector3& dir) {
        btVector3 inv;
        for (int i = 0; i < 3; ++i)
            inv[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
        return inv;
    }

    btVector3 from, to;
    RayQuery& query;
    RaySlabs slabs;
    btScalar reach = 0;

    // How far along the ray (in metres) a hit can still come nearer than the nearest so far, with a
    // little slack so that rounding never drops a hit level with the nearest one. Kept up to date
    // after every object tested (only they can bring a nearer hit).
    void UpdateReach() {
        reach = m_lambda_max * query.m_closestHitFraction * btScalar(1.0001) + btScalar(1e-4);
    }
    btScalar Reach() const { return reach; }
    // Whether the ray, cut short at the nearest hit so far, can reach the box; `enter` is where.
    bool Reaches(const btVector3& lo, const btVector3& hi, btScalar& enter) const {
        return slabs.Meets(lo, hi, reach, enter);
    }
    bool Reaches(const btVector3& lo, const btVector3& hi) const {
        btScalar enter = 0;
        return Reaches(lo, hi, enter);
    }
    bool Reaches(const btDbvtNode* node, btScalar& enter) const {
        return Reaches(node->volume.Mins(), node->volume.Maxs(), enter);
    }

    void Report(const btCollisionObject* object, int part, const btVector3& worldNormal, btScalar fraction) {
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = -1;
        info.m_triangleIndex = part;
        btCollisionWorld::LocalRayResult r(object, part >= 0 ? &info : nullptr, worldNormal, fraction);
        query.addSingleResult(r, true);
    }

    void TestBox(const btCollisionObject* object, const btBoxShape& box, const btTransform& pose, int part) {
        btScalar fraction;
        btVector3 normal;
        if (RayEntersBox(pose.invXform(from), pose.invXform(to), box.getHalfExtentsWithMargin(),
                         query.m_closestHitFraction, fraction, normal))
            Report(object, part, pose.getBasis() * normal, fraction);
    }

    // Bullet's mesh ray test walks the mesh's tree along the whole ray; only the part up to the nearest
    // hit so far can bring a nearer one, so the walk follows that part alone. Each triangle is still
    // tested against the whole ray, so the hits and their fractions are Bullet's own.
    void TestMesh(const btCollisionObject* object, const btBvhTriangleMeshShape& mesh,
                  const btTransform& pose) {
        btVector3 a, b;
        ToLocal(pose, from, to, a, b);
        const btScalar part = m_lambda_max > 0 ? reach / m_lambda_max : btScalar(1);
        const btVector3 end = part < 1 ? a + (b - a) * part : b;
        // A world mesh's grid, built with its shape; a query that keeps every hit takes them all in
        // the tree's order. The nearest triangle goes to the query as Bullet's mesh test hands it on.
        const auto* state = static_cast<const ColliderState*>(mesh.getUserPointer());
        const MeshGrid* grid = query.nearestOnly && state && state->build.shape.get() == &mesh
                                   ? state->build.grid.get()
                                   : nullptr;
        if (grid) {
            MeshHit nearest;
            nearest.fraction = query.m_closestHitFraction;
            if (WalkMeshGrid(*grid, mesh, a, end, b, query.m_flags, (b - a).length(), nearest)) {
                if (nearest.triangle < 0) return;
                btCollisionWorld::LocalShapeInfo info;
                info.m_shapePart = nearest.part;
                info.m_triangleIndex = nearest.triangle;
                btCollisionWorld::LocalRayResult r(object, &info, pose.getBasis() * nearest.normal,
                                                   nearest.fraction);
                query.addSingleResult(r, true);
                return;
            }
        }
        MeshHits hits(a, b, query, object, pose);
        if (!WalkMesh(mesh, a, end, (b - a).length(), hits))
            const_cast<btBvhTriangleMeshShape&>(mesh).performRaycast(&hits, a, end);
    }

    void TestCompound(const btCollisionObject* object, const btCompoundShape& compound,
                      const btTransform& pose) {
        for (int i = 0, n = compound.getNumChildShapes(); i < n; ++i) {
            if (query.m_closestHitFraction == 0) return;
            UpdateReach();  // an earlier part may have brought the nearest hit closer
            if (!query.WantsPart(object, i)) continue;
            const btCollisionShape* child = compound.getChildShape(i);
            const btTransform childPose = pose * compound.getChildTransform(i);
            if (child->getShapeType() == BOX_SHAPE_PROXYTYPE) {
                TestBox(object, *static_cast<const btBoxShape*>(child), childPose, i);
                continue;
            }
            btVector3 lo, hi;
            child->getAabb(childPose, lo, hi);
            if (!Reaches(lo, hi)) continue;
            btCollisionObjectWrapper wrap(nullptr, child, object, childPose, -1, i);
            PartHits hits(i, query);
            btCollisionWorld::rayTestSingleInternal(Placed(from), Placed(to), &wrap, hits);
        }
    }

    bool process(const btBroadphaseProxy* proxy) override {
        const bool more = Test(proxy);
        UpdateReach();
        return more;
    }
    bool Test(const btBroadphaseProxy* proxy) {
        if (query.m_closestHitFraction == 0) return false;  // nothing can come nearer
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!query.needsCollision(object->getBroadphaseHandle())) return true;
        const btCollisionShape* shape = object->getCollisionShape();
        const btTransform& pose = object->getWorldTransform();
        switch (shape->getShapeType()) {
            case COMPOUND_SHAPE_PROXYTYPE:
                TestCompound(object, *static_cast<const btCompoundShape*>(shape), pose);
                break;
            case BOX_SHAPE_PROXYTYPE:
                if (query.WantsPart(object, -1))
                    TestBox(object, *static_cast<const btBoxShape*>(shape), pose, -1);
                break;
            case TRIANGLE_MESH_SHAPE_PROXYTYPE:
                if (query.WantsPart(object, -1))
                    TestMesh(object, *static_cast<const btBvhTriangleMeshShape*>(shape), pose);
                break;
            default:
                if (query.WantsPart(object, -1))
                    btCollisionWorld::rayTestSingle(Placed(from), Placed(to), object, shape, pose, query);
                break;
        }
        return true;
    }
};

struct Pending {
    const btDbvtNode* node;
    btScalar enter;
};

// Walks one of the broadphase's trees nearer branch first, and leaves out every branch that starts
// beyond the nearest hit so far (the broadphase's own walk follows the whole ray to its end).
void Walk(const btDbvt& tree, Walker& walker, std::vector<Pending>& stack) {
    btScalar enter = 0;
    if (!tree.m_root || !walker.Reaches(tree.m_root, enter)) return;
    // Each internal node popped puts back at most two: the stack never holds more than the tree is
    // deep plus one, and a tree of n leaves is at most n deep.
    const size_t room = static_cast<size_t>(std::max(tree.m_leaves, 0)) + 2;
    if (stack.size() < room) stack.resize(std::max<size_t>(64, room));
    Pending* const pending = stack.data();
    size_t top = 0;
    pending[top++] = {tree.m_root, enter};
    while (top > 0) {
        const Pending p = pending[--top];
        if (p.enter > walker.Reach()) continue;  // a nearer hit came in after it was put aside
        const btDbvtNode* node = p.node;
        if (node->isleaf()) {
            if (!walker.process(static_cast<const btBroadphaseProxy*>(node->data))) return;
            continue;
        }
        const btDbvtNode* c0 = node->childs[0];
        const btDbvtNode* c1 = node->childs[1];
        btScalar e0 = 0, e1 = 0;
        const unsigned in = walker.slabs.MeetsTwo(c0->volume.Mins(), c0->volume.Maxs(), c1->volume.Mins(),
                                                  c1->volume.Maxs(), walker.Reach(), e0, e1);
        if (in == 3u) {
            if (e0 <= e1) {
                pending[top++] = {c1, e1};
                pending[top++] = {c0, e0};
            } else {
                pending[top++] = {c0, e0};
                pending[top++] = {c1, e1};
            }
        } else if (in == 1u) {
            pending[top++] = {c0, e0};
        } else if (in == 2u) {
            pending[top++] = {c1, e1};
        }
    }
}

}  // namespace

void CastRay(const btDbvtBroadphase& broadphase, const btVector3& from, const btVector3& to,
             RayQuery& query) {
    Walker walker(from, to, query);
    thread_local std::vector<Pending> stack;
    // Moving objects first, as the broadphase itself does.
    Walk(broadphase.m_sets[0], walker, stack);
    Walk(broadphase.m_sets[1], walker, stack);
}

}  // namespace platform::physics_detail
