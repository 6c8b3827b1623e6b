#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <tuple>

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/ray_test.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sweep_test.h"

namespace platform {

using namespace physics_detail;

namespace {

struct QueryRules;

// Solid surfaces this close count as touching, so resting contacts do not flicker on and off.
constexpr float kContactOffset = 0.01f;
constexpr float kRestingOverlap = 0.005f;
// Below Bullet's defaults (0.8 m/s, 1 rad/s), which put slowly rolling bodies to sleep.
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;
constexpr int kPooledManifolds = 256;
// Room around a query's box for the margins of shapes and broadphase boxes and a sweep's slack.
constexpr float kQuerySlack = 0.2f;
constexpr int kPooledAlgorithms = 512;

float Finite(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

bool Finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

const ObjectInfo* InfoOf(const btCollisionObject* o) {
    return o ? static_cast<const ObjectInfo*>(o->getUserPointer()) : nullptr;
}

bool LayersMeet(const uint32_t* rows, int a, int b) {
    return (rows[a] >> b) & 1u;
}

// Layer test between two colliders inside compound shapes (Bullet asks per child pair).
bool ChildPairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
    auto* ca = static_cast<const ColliderState*>(a->getUserPointer());
    auto* cb = static_cast<const ColliderState*>(b->getUserPointer());
    if (!ca || !cb || !ca->layerRows) return true;
    bool r = LayersMeet(ca->layerRows, ca->layer, cb->layer);

    return r;
}

bool ObjectsMayMeet(const ObjectInfo& a, const ObjectInfo& b) {
    if (a.body && a.body == b.body) return false;  // a body never meets its own parts
    if (!a.body && !b.body) return false;          // static against static
    const bool trigger = a.trigger || b.trigger;
    // Solid pairs need something the solver moves; kinematic against static does nothing.
    if (!trigger && !a.dynamic && !b.dynamic) return false;
    return (a.collidesWith & b.layers) != 0;
}

struct OverlapFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const ObjectInfo* a = InfoOf(static_cast<btCollisionObject*>(p0->m_clientObject));
        const ObjectInfo* b = InfoOf(static_cast<btCollisionObject*>(p1->m_clientObject));
        return a && b && ObjectsMayMeet(*a, *b);
    }
};

btTransform NodePose(const Node* n) {
    return MakeTransform(n->position(), n->rotation());
}

bool Close(const btTransform& a, const btTransform& b) {
    constexpr float kEps = 1e-5f;
    if ((a.getOrigin() - b.getOrigin()).length2() > kEps * kEps) return false;
    const btMatrix3x3& ma = a.getBasis();
    const btMatrix3x3& mb = b.getBasis();
    for (int r = 0; r < 3; ++r)
        if ((ma[r] - mb[r]).length2() > kEps * kEps) return false;
    return true;
}

// Bullet damps by (1 - d)^dt; we want the per-second drag coefficient to slow a body by
// 1 / (1 + dt * drag) each step.
float BulletDamping(float drag) {
    if (!(drag > 0)) return 0.0f;
    const float dt = Time::kPhysicsStep;
    return std::clamp(1.0f - std::pow(1.0f + dt * drag, -1.0f / dt), 0.0f, 1.0f);
}

ColliderState* ResolveChild(const ObjectInfo& info, int index) {
    if (info.kind == ObjectInfo::Kind::Single) return info.collider;
    if (!info.body || index < 0 || index >= static_cast<int>(info.body->children.size())) return nullptr;
    return info.body->children[static_cast<size_t>(index)];
}

}  // namespace

namespace physics_detail {

btTransform ShapeWorldTransform(const Collider& c, const ShapeBuild& build) {
    const Node* n = c.node();
    const Quat rot = n->rotation();
    const Vec3 local = c.center * n->lossyScale() + build.offset;
    return MakeTransform(n->position() + rot * local, rot);
}

}  // namespace physics_detail

// ---------------------------------------------------------------- the world's insides

struct PhysicsWorld::Impl {
    struct PairRec {
        uint64_t lo = 0, hi = 0;
        bool trigger = false;
        ColliderState* a = nullptr;  // lower serial
        ColliderState* b = nullptr;
        Vec3 point{0, 0, 0};
        Vec3 normal{0, 0, 0};  // toward a
        float impulse = 0;
        float depth = 0;
        bool beginQueued = false;
    };
    struct Event {
        bool begin = false;
        bool trigger = false;
        bool cancelled = false;
        uint64_t lo = 0, hi = 0;
        Collider* a = nullptr;
        Collider* b = nullptr;
        Node* aNode = nullptr;
        Node* aBodyNode = nullptr;
        Node* bNode = nullptr;
        Node* bBodyNode = nullptr;
        Vec3 point{0, 0, 0};
        Vec3 normal{0, 0, 0};            // toward a
        Vec3 relativeVelocity{0, 0, 0};  // a's minus b's
        float impulse = 0;
    };

    explicit Impl(PhysicsWorld& o) : owner(o) {
        std::fill(std::begin(rows), std::end(rows), 0xFFFFFFFFu);
        world.getPairCache()->setOverlapFilterCallback(&filter);
        world.setForceUpdateAllAabbs(false);
        // Moving a body only updates its box; the broadphase looks for new pairs once, in the step,
        // rather than each time a body is re-filed (kinematic cars are re-filed by queries too).
        broadphase.m_deferedcollide = true;
        world.setGravity(btVector3(0, 0, 0));  // each body gets its own (useGravity)
        // Resting contacts keep a few millimetres of overlap instead of creeping back to exactly zero,
        // where Bullet's compound tests drop them for a step (and the contact flickers off and on).
        world.getSolverInfo().m_linearSlop = kRestingOverlap;
        gCompoundChildShapePairCallback = &ChildPairAllowed;
        gCompoundCompoundChildShapePairCallback = &ChildPairAllowed;
    }
    ~Impl();

    // Bullet's pools of contact manifolds and pair algorithms are made and written through when the
    // world is; its defaults (4096 of each, megabytes) cost a race's start more than its contacts
    // ever need. Past the pool Bullet takes memory from the heap.
    static btDefaultCollisionConstructionInfo PoolSizes() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = kPooledManifolds;
        info.m_defaultMaxCollisionAlgorithmPoolSize = kPooledAlgorithms;
        return info;
    }

    PhysicsWorld& owner;
    btDefaultCollisionConfiguration config{PoolSizes()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    OverlapFilter filter;
    uint32_t rows[kLayerCount];

    std::vector<ColliderState*> colliders;  // registration order
    std::vector<BodyState*> bodies;
    std::vector<PairRec> pairs;  // sorted by (lo, hi, trigger)
    std::vector<PairRec> scratch;
    std::deque<Event> events;
    bool delivering = false;

    // Colliders came, went or changed body: the next query syncs everything.
    bool dirty = true;
    // Colliders whose node or a parent moved since they were last synced (they put themselves here).
    std::vector<ColliderState*> moved;
    std::vector<ColliderState*> movedScratch;
    // Bodies whose node moved, or that were moved or teleported, since they were last looked at.
    std::vector<BodyState*> movedBodies;
    std::vector<BodyState*> movedBodiesScratch;
    std::vector<BodyState*> parked;  // bodies with `parked` set, in no particular order
    uint64_t nextBodySerial = 1;
    uint64_t batchStamp = 0;  // the last batch of rays (their filter verdicts are kept under it)
    uint64_t parkStamp = 0;   // the last query that looked at moved bodies
    // Some body's parts or mass may need working out again (compoundDirty or massDirty set since
    // every body was last gone through).
    bool partsChanged = false;

    // What a query can meet: a box around everything it may touch, grown by the margins, and its
    // longest cast. A kinematic body moved since it was synced whose filed boxes and whose box where
    // it is headed both lie outside cannot change the answer: it stays on the list for the step (or
    // a query that can see it) to push.
    // Casts also keep their segments (a slanted ray's box is mostly empty), as many as fit.
    struct QueryBox {
        struct Segment {
            btVector3 a, b;
            btScalar grow;
        };
        static constexpr int kSegments = 8;
        btVector3 lo{BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT};
        btVector3 hi{-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT};
        btScalar longest = 0;
        bool all = false;
        int segments = 0;  // -1: too many kept, the box alone decides
        Segment segment[kSegments];

        void Add(const btVector3& a, const btVector3& b, btScalar grow) {
            for (int i = 0; i < 3; ++i) {
                const btScalar l = std::min(a[i], b[i]) - grow, h = std::max(a[i], b[i]) + grow;
                if (!(l <= h)) all = true;  // anything not a number sees everything
                lo[i] = std::min(lo[i], l);
                hi[i] = std::max(hi[i], h);
            }
        }
        void AddSegment(const btVector3& a, const btVector3& b, btScalar grow) {
            Add(a, b, grow);
            if (segments >= 0 && segments < kSegments)
                segment[segments++] = Segment{a, b, grow};
            else
                segments = -1;
        }
        // Written as "not apart" so a box that is not a number meets it.
        bool Overlaps(const btVector3& l, const btVector3& h) const {
            return !(h.x() < lo.x() || l.x() > hi.x() || h.y() < lo.y() || l.y() > hi.y() || h.z() < lo.z() ||
                     l.z() > hi.z());
        }
        bool Meets(const btVector3& l, const btVector3& h) const {
            if (all) return true;
            if (!Overlaps(l, h)) return false;
            if (segments <= 0) return true;
            for (int i = 0; i < segments; ++i)
                if (SegmentNear(segment[i], l, h)) return true;
            return false;
        }
        // Whether the segment passes within its grow of [l, h] (slabs; in doubt, yes).
        static bool SegmentNear(const Segment& s, const btVector3& l, const btVector3& h) {
            btScalar enter = 0, exit = 1;
            for (int i = 0; i < 3; ++i) {
                const btScalar from = s.a[i], d = s.b[i] - s.a[i];
                const btScalar bl = l[i] - s.grow, bh = h[i] + s.grow;
                if (std::abs(d) < btScalar(1e-12)) {
                    if (from < bl || from > bh) return false;
                    continue;
                }
                btScalar t0 = (bl - from) / d, t1 = (bh - from) / d;
                if (t0 > t1) std::swap(t0, t1);
                enter = std::max(enter, t0);
                exit = std::min(exit, t1);
                if (enter > exit) return false;
            }
            return true;
        }
    };
    // Casts from `origin` along the unit `dir`, `grow` around them (a sweep's radius).
    static void AddCast(QueryBox& q, Vec3 origin, Vec3 dir, float maxDistance, float grow) {
        if (!std::isfinite(maxDistance)) {
            q.all = true;
            return;
        }
        q.longest = std::max(q.longest, btScalar(maxDistance));
        q.AddSegment(ToBt(origin), ToBt(origin + dir * maxDistance), grow * btScalar(1.05) + kQuerySlack);
    }
    static void AddVolume(QueryBox& q, Vec3 center, Vec3 half) {
        q.Add(ToBt(center - half), ToBt(center + half), kQuerySlack);
    }
    // What a query covers, made into its box only when a moved body waits to be looked at.
    struct QueryShape {
        enum class Kind { Everything, Cast, Rays, Volume, TurnedVolume };
        Kind kind = Kind::Everything;
        Vec3 a{0, 0, 0}, b{0, 0, 0};  // a cast's origin and unit direction, a volume's centre and half size
        float length = 0, grow = 0;
        Quat rotation{1, 0, 0, 0};
        std::span<const RayCast> rays;

        void Fill(QueryBox& q) const {
            switch (kind) {
                case Kind::Everything:
                    q.all = true;
                    break;
                case Kind::Cast:
                    AddCast(q, a, b, length, grow);
                    break;
                case Kind::Rays:
                    // Those the batch leaves out for bad input are left out here too.
                    for (const RayCast& r : rays) {
                        if (!Finite(r.origin) || !Finite(r.direction) || !(r.maxDistance > 0)) continue;
                        const float len = glm::length(r.direction);
                        if (len < 1e-12f) continue;
                        AddCast(q, r.origin, r.direction * (1.0f / len), r.maxDistance, 0);
                    }
                    break;
                case Kind::Volume:
                    AddVolume(q, a, b);
                    break;
                case Kind::TurnedVolume: {
                    const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
                    AddVolume(q, a, glm::abs(m[0]) * b.x + glm::abs(m[1]) * b.y + glm::abs(m[2]) * b.z);
                    break;
                }
            }
        }
    };
    // The query's box, made when a moved or parked body first asks for it: at first only as cubes
    // about its casts' origins, as far as they reach; their segments are worked out once a moved
    // body lies within that.
    struct LazyBox {
        LazyBox(const QueryShape& s, Impl& w) : shape(s), world(w) {}
        // Whether the query reaches so far that every moved body is synced.
        bool All() {
            if (!made) Make();
            return all;
        }
        // Whether the query can meet [l, h]; asked once All() said it does not see everything.
        [[gnu::always_inline]] bool Meets(const btVector3& l, const btVector3& h) {
            if (!coarse.Overlaps(l, h)) return false;
            if (exact) return true;
            if (!refined) {
                shape.Fill(fine);
                refined = true;
            }
            return fine.Meets(l, h);
        }

    private:
        void Make() {
            made = true;
            using Kind = QueryShape::Kind;
            switch (shape.kind) {
                case Kind::Everything:
                    coarse.all = true;
                    break;
                case Kind::Cast:
                    AddReach(shape.a, shape.length, shape.grow);
                    break;
                case Kind::Rays: {
                    // A fan of rays from one origin: a ray no longer than one before it from there
                    // lies in that one's cube.
                    Vec3 from{0, 0, 0};
                    float longest = -1;
                    for (const RayCast& r : shape.rays) {
                        if (!(r.maxDistance > 0)) continue;
                        if (r.origin == from && r.maxDistance <= longest) continue;
                        if (r.origin != from) longest = -1;
                        from = r.origin;
                        longest = std::max(longest, r.maxDistance);
                        AddReach(r.origin, r.maxDistance, 0);
                    }
                    break;
                }
                case Kind::Volume:
                case Kind::TurnedVolume:
                    shape.Fill(coarse);
                    exact = true;
                    break;
            }
            // Static colliders are synced by now, so their box is current.
            all = coarse.all || btScalar(4) * coarse.longest * coarse.longest > world.StaticDiagonal2();
        }
        // As coarse.Add(origin, origin, reach): the same bounds, without the ends' min and max.
        void AddReach(Vec3 origin, float length, float grow) {
            if (!std::isfinite(length)) {
                coarse.all = true;
                return;
            }
            coarse.longest = std::max(coarse.longest, btScalar(length));
            const btScalar g = length + grow * btScalar(1.05) + kQuerySlack;
            const btVector3 l(origin.x - g, origin.y - g, origin.z - g),
                h(origin.x + g, origin.y + g, origin.z + g);
            // Anything not a number sees everything.
            if (!(l.x() <= h.x() && l.y() <= h.y() && l.z() <= h.z())) coarse.all = true;
            coarse.lo.setMin(l);
            coarse.hi.setMax(h);
        }

        const QueryShape& shape;
        Impl& world;
        QueryBox coarse, fine;
        bool made = false, all = false, exact = false, refined = false;
    };
    static QueryShape Cast(Vec3 origin, Vec3 dir, float maxDistance, float grow) {
        QueryShape s;
        s.kind = QueryShape::Kind::Cast;
        s.a = origin;
        s.b = dir;
        s.length = maxDistance;
        s.grow = grow;
        return s;
    }
    static QueryShape Rays(std::span<const RayCast> rays) {
        QueryShape s;
        s.kind = QueryShape::Kind::Rays;
        s.rays = rays;
        return s;
    }
    static QueryShape Volume(Vec3 center, Vec3 half) {
        QueryShape s;
        s.kind = QueryShape::Kind::Volume;
        s.a = center;
        s.b = half;
        return s;
    }
    static QueryShape TurnedVolume(Vec3 center, Vec3 half, Quat rotation) {
        QueryShape s = Volume(center, half);
        s.kind = QueryShape::Kind::TurnedVolume;
        s.rotation = rotation;
        return s;
    }

    // How far a cast goes is cut at the world's far corners only when it is longer than half the
    // world's diagonal, and the world's box always holds the static colliders': casts no longer than
    // half their diagonal go their whole length whatever is left unsynced.
    btVector3 staticLo{0, 0, 0}, staticHi{0, 0, 0};
    btScalar staticDiagonal2 = 0;
    bool staticBoxStale = true;
    btScalar StaticDiagonal2() {
        if (!staticBoxStale) return staticDiagonal2;
        staticBoxStale = false;
        bool any = false;
        for (const ColliderState* c : colliders) {
            if (c->mode != ColliderMode::Static || !c->object) continue;
            const btBroadphaseProxy* p = c->object->getBroadphaseHandle();
            if (!p) continue;
            if (!any) {
                staticLo = p->m_aabbMin;
                staticHi = p->m_aabbMax;
                any = true;
            }
            staticLo.setMin(p->m_aabbMin);
            staticHi.setMax(p->m_aabbMax);
        }
        staticDiagonal2 = any ? (staticHi - staticLo).length2() : 0;
        return staticDiagonal2;
    }

    // Queries see current transforms: only what moved, and of the kinematic bodies only what the
    // query can meet, is pushed to Bullet. A body whose parts the query's mask, trigger choice and
    // filter all leave out cannot change its answer either.
    void EnsureSynced(const QueryShape& q, LayerMask mask, QueryTriggers triggers,
                      const ColliderFilter& filter);
    void EnsureSynced(const QueryShape& q, const QueryRules& rules) {
        if (dirty)
            Sync();
        else
            SyncMoved(q, &rules);
    }
    void Unqueue(ColliderState& s) {
        if (!s.queued) return;
        moved.erase(std::remove(moved.begin(), moved.end(), &s), moved.end());
        s.queued = false;
    }
    void Unqueue(BodyState& b) {
        Unpark(b);
        if (!b.queued) return;
        movedBodies.erase(std::remove(movedBodies.begin(), movedBodies.end(), &b), movedBodies.end());
        b.queued = false;
    }
    void ClearMovedBodies() {
        for (BodyState* b : movedBodies) b->queued = false;
        movedBodies.clear();
        ClearParked();
    }

    // --- registration
    void AddCollider(Collider& c);
    void RemoveCollider(ColliderState& s, bool notify);
    void AddBody(RigidBody& r);
    void RemoveBody(BodyState& b, bool notify);

    // --- sync
    void Sync();
    void SyncMoved(const QueryShape& q, const QueryRules* rules);
    // Whether a query with box `q` (made, and not seeing everything) and `rules` (when given) can
    // meet a body within [lo, hi].
    [[gnu::always_inline]] bool Sees(const BodyState& b, const btVector3& lo, const btVector3& hi, LazyBox& q,
                                     const QueryRules* rules) const {
        return q.Meets(lo, hi) && !(rules && LeavesOut(*rules, b));
    }
    bool LeavesOut(const QueryRules& rules, const BodyState& b) const;
    // Brings a moved body up to date for a query, or parks it when the query cannot meet it.
    [[gnu::always_inline]] void Settle(BodyState& b, LazyBox& q, const QueryRules* rules) {
        if (!BodyPoseStale(b)) {
            Unpark(b);
            return;
        }
        if (!q.All() && Park(b, q, rules)) return;
        Unpark(b);
        SyncStaleBodyPose(b);
    }
    // Leaves a moved body unsynced when the query cannot meet it (see QueryBox); asked only once
    // q.All() said the query does not see everything.
    bool Park(BodyState& b, LazyBox& q, const QueryRules* rules);
    float Reach(BodyState& b) { return b.reachStale ? WorkOutReach(b) : b.reach; }
    float WorkOutReach(BodyState& b);
    void Unpark(BodyState& b) {
        if (!b.parked) return;
        b.parked = false;
        parked.erase(std::remove(parked.begin(), parked.end(), &b), parked.end());
    }
    void ClearParked() {
        for (BodyState* b : parked) b->parked = false;
        parked.clear();
    }
    // `full` also looks at the collider's own fields (shape, source mesh); otherwise only at its pose,
    // trigger flag, layer and body.
    void SyncCollider(ColliderState& s, bool full);
    // Nothing about a part changed but the pose of the body it belongs to.
    bool RidesWithBody(const ColliderState& s) const;
    void SyncBody(BodyState& b);
    // The body's own fields (kinematic, mass, drag, gravity, constraints), read each step and by a
    // query when BodyShapeStale says it needs them.
    void SyncBodyFields(BodyState& b);
    void SyncBodyPose(BodyState& b);
    void SyncBodyPoseIfStale(BodyState& b) {
        if (BodyPoseStale(b)) SyncStaleBodyPose(b);
    }
    void SyncStaleBodyPose(BodyState& b) {
        SyncBodyPose(b);
        if (!b.satellites.empty()) PlaceSatellites(b, BodyTarget(b));
        b.satellitesDirty = false;
    }
    // What a query needs of a body beyond its pose: its parts in the compound, whether it follows
    // its node as a kinematic body (which also decides the shapes its parts get), and its freeze
    // flags (the game reads the velocity they clamp right after setting them). Mass, drag, gravity
    // and the sweep change nothing a query returns: the step reads them.
    bool BodyShapeStale(const BodyState& b) const {
        const RigidBody& r = *b.owner;
        return b.compoundDirty || b.massDirty || r.isKinematic != b.kinematic ||
               r.constraints != b.constraints;
    }
    // Whether any body is BodyShapeStale: asked at every query, so one pass without branches over
    // the fields the game writes; parts and mass are marked by the world itself (partsChanged).
    bool AnyBodyShapeStale() const {
        unsigned any = partsChanged;
        for (const BodyState* b : bodies) {
            const RigidBody& r = *b->owner;
            any |= unsigned(r.isKinematic ^ b->kinematic) | unsigned(r.constraints ^ b->constraints);
        }
        return any != 0;
    }
    bool BodyPoseStale(const BodyState& b) const {
        // Flags or-ed without branches: asked for every moved body at every query that looks at it.
        return (b.poseDirty | b.teleport | b.hasMovePosition | b.hasMoveRotation | b.satellitesDirty) ||
               b.owner->node()->transformVersion() != b.seenVersion;
    }
    void Attach(ColliderState& s, BodyState* body, ColliderMode mode);
    void Detach(ColliderState& s, bool rebuild = true);
    void RebuildCompound(BodyState& b);
    void ComputeMass(BodyState& b);
    void SetKinematic(BodyState& b, bool kinematic);
    void RefreshObject(btCollisionObject* o) {
        if (!o || !o->getBroadphaseHandle()) return;
        world.refreshBroadphaseProxy(o);
        Wake(o);
    }
    // Static objects stay asleep, as Bullet keeps its own static bodies: the step then leaves their
    // bounding boxes alone (the sync updates them when they move) and skips them with sleeping
    // bodies.
    static void Wake(btCollisionObject* o) {
        if (!o->isStaticObject()) o->activate(true);
    }
    btTransform RelPose(const ColliderState& s, const BodyState& b) const {
        return NodePose(b.owner->node()).inverse() * ShapeWorldTransform(*s.owner, s.build);
    }
    // Works out the part's pose in its body again, but only when the part really moved within the
    // body: a pose derived from world transforms far from the origin differs in its last bits each
    // time the body moves, and every such change would rebuild the body's compound and mass.
    bool UpdateRelPose(ColliderState& s, const BodyState& b) const {
        const uint64_t stamp = RelStamp(s, b);
        const Vec3 center = s.owner->center;
        if (stamp == s.relStamp && center == s.relCenter) return false;
        s.relStamp = stamp;
        s.relCenter = center;
        s.rel = RelPose(s, b);
        return true;
    }
    static uint64_t RelStamp(const ColliderState& s, const BodyState& b) {
        // Stamps come from one rising counter: the newest on the way up changes whenever any node
        // there is moved, turned, scaled or given another parent.
        uint64_t stamp = 0;
        const Node* top = b.owner->node();
        for (const Node* n = s.owner->node(); n && n != top; n = n->parent())
            stamp = std::max(stamp, n->localTransformVersion());
        return stamp;
    }
    btTransform BodyTarget(const BodyState& b) const {
        const Node* n = b.owner->node();
        const Vec3 p = b.hasMovePosition ? b.movePosition : n->position();
        const Quat q = b.hasMoveRotation ? b.moveRotation : n->rotation();
        return MakeTransform(p, q);
    }
    void PlaceSatellites(BodyState& b, const btTransform& base) {
        for (ColliderState* s : b.satellites) {
            s->object->setWorldTransform(base * s->rel);
            world.updateSingleAabb(s->object.get());
        }
    }
    void UpdateBodyInfo(BodyState& b);

    // --- step
    void Step(float dt);
    void WriteBack();
    void CollectPairs();

    // --- contacts
    // Velocity at a point as it was before the last step's solver ran: the speed of the impact.
    Vec3 VelocityAt(const ColliderState& s, Vec3 p) const {
        if (!s.body) return Vec3(0);
        const BodyState& b = *s.body;
        return FromBt(b.lastLinear + b.lastAngular.cross(ToBt(p) - b.lastCom));
    }
    // Wakes the bodies touching `o`, which is about to change or leave.
    void WakeTouching(const btCollisionObject* o) {
        for (int i = 0, n = dispatcher.getNumManifolds(); i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            if (m->getBody0() == o)
                Wake(const_cast<btCollisionObject*>(m->getBody1()));
            else if (m->getBody1() == o)
                Wake(const_cast<btCollisionObject*>(m->getBody0()));
        }
    }
    PairRec* FindPair(uint64_t lo, uint64_t hi, bool trigger) {
        auto it = std::lower_bound(pairs.begin(), pairs.end(), std::make_tuple(lo, hi, trigger),
                                   [](const PairRec& p, const std::tuple<uint64_t, uint64_t, bool>& k) {
                                       return std::make_tuple(p.lo, p.hi, p.trigger) < k;
                                   });
        if (it != pairs.end() && it->lo == lo && it->hi == hi && it->trigger == trigger) return &*it;
        return nullptr;
    }
    void Queue(const PairRec& p, bool begin);
    void EndPairsOf(ColliderState& s, bool notify);
    void Deliver();
    void Dispatch(const Event& e);
    static void SendTo(Node* n, const Event& e, Collider& self, Collider& other, const Contact& contact);

    // --- queries
    // How far a cast from `origin` is taken: `maxDistance`, but no farther than past the world's
    // far corner (plus `extra`). A cast shorter than half the world's diagonal never gets that far,
    // so the corners are looked at only for longer ones.
    float CastLength(Vec3 origin, float maxDistance, float extra) const {
        btVector3 lo, hi;
        broadphase.getBroadphaseAabb(lo, hi);
        if (btScalar(4) * maxDistance * maxDistance <= (hi - lo).length2()) return maxDistance;
        return std::min(maxDistance, Reach(origin) + extra);
    }
    float Reach(Vec3 origin) const {
        btVector3 lo, hi;
        broadphase.getBroadphaseAabb(lo, hi);
        float far = 0;
        for (int i = 0; i < 8; ++i) {
            const btVector3 c((i & 1) ? hi.x() : lo.x(), (i & 2) ? hi.y() : lo.y(),
                              (i & 4) ? hi.z() : lo.z());
            far = std::max(far, (c - ToBt(origin)).length());
        }
        return far + 1.0f;
    }
    // True when a sphere of `radius` swept from `from` to `to` surely meets nothing the rules let in.
    bool HitsTriggers(QueryTriggers q) const {
        return q == QueryTriggers::Collide || (q == QueryTriggers::UseGlobal && owner.queriesHitTriggers);
    }
};

// ---------------------------------------------------------------- registration

void PhysicsWorld::Impl::AddCollider(Collider& c) {
    auto& st = Access::Slot(c);
    if (st && st->world) return;
    st = std::make_unique<ColliderState>();
    st->owner = &c;
    st->world = &owner;
    st->layerRows = rows;
    st->serial = c.serial();
    st->layer = c.layer();
    st->movedQueue = &moved;
    if (Node* n = c.node()) n->AddTransformListener(st.get());
    colliders.push_back(st.get());
    dirty = true;
}

void PhysicsWorld::Impl::RemoveCollider(ColliderState& s, bool notify) {
    EndPairsOf(s, notify);
    Detach(s);
    colliders.erase(std::remove(colliders.begin(), colliders.end(), &s), colliders.end());
    Unqueue(s);
    Collider& c = *s.owner;
    if (Node* n = c.node()) n->RemoveTransformListener(&s);
    Access::Slot(c).reset();  // frees the shape, now out of Bullet
    dirty = true;
    if (notify) Deliver();
}

void PhysicsWorld::Impl::AddBody(RigidBody& r) {
    auto& st = Access::Slot(r);
    if (st && st->world) return;
    st = std::make_unique<BodyState>();
    BodyState& b = *st;
    b.owner = &r;
    b.world = &owner;
    b.kinematic = r.isKinematic;
    b.compound = std::make_unique<btCompoundShape>(true, 0);
    b.info.kind = ObjectInfo::Kind::Body;
    b.info.body = &b;
    b.info.dynamic = !b.kinematic;
    btRigidBody::btRigidBodyConstructionInfo ci(b.kinematic ? 0.0f : 1.0f, nullptr, b.compound.get(),
                                                b.kinematic ? btVector3(0, 0, 0) : btVector3(1, 1, 1));
    b.rb = std::make_unique<btRigidBody>(ci);
    btRigidBody& rb = *b.rb;
    rb.setUserPointer(&b.info);
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb.setSleepingThresholds(kSleepLinear, kSleepAngular);
    if (b.kinematic) {
        rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.setActivationState(DISABLE_DEACTIVATION);
    }
    const btTransform pose = NodePose(r.node());
    rb.setWorldTransform(pose);
    rb.setInterpolationWorldTransform(pose);
    world.addRigidBody(&rb);
    if (!b.kinematic) {
        rb.setLinearVelocity(ToBt(Access::PendingVelocity(r)));
        rb.setAngularVelocity(ToBt(Access::PendingAngularVelocity(r)));
    }
    Access::PendingVelocity(r) = Vec3(0);
    Access::PendingAngularVelocity(r) = Vec3(0);
    bodies.push_back(&b);
    b.serial = nextBodySerial++;
    b.movedQueue = &movedBodies;
    b.partsChanged = &partsChanged;
    r.node()->AddTransformListener(&b);
    // Colliders at and below it may have been static or part of a body further up.
    for (Collider* c : r.node()->GetComponentsInChildren<Collider>(true))
        if (ColliderState* cs = Access::State(*c)) cs->attachDirty = true;
    dirty = true;
}

void PhysicsWorld::Impl::RemoveBody(BodyState& b, bool notify) {
    std::vector<ColliderState*> parts = b.children;
    parts.insert(parts.end(), b.satellites.begin(), b.satellites.end());
    for (ColliderState* s : parts) EndPairsOf(*s, notify);
    for (ColliderState* s : parts) {
        Detach(*s, false);
        s->attachDirty = true;
    }
    WakeTouching(b.rb.get());
    world.removeRigidBody(b.rb.get());
    bodies.erase(std::remove(bodies.begin(), bodies.end(), &b), bodies.end());
    Unqueue(b);
    if (Node* n = b.owner->node()) n->RemoveTransformListener(&b);
    Access::Slot(*b.owner).reset();
    dirty = true;
    if (notify) Deliver();
}

PhysicsWorld::Impl::~Impl() {
    // The components may outlive us (a world torn down on its own): leave them clean.
    for (ColliderState* s : std::vector<ColliderState*>(colliders)) {
        Detach(*s, false);
        if (Node* n = s->owner->node()) n->RemoveTransformListener(s);
        Access::Slot(*s->owner).reset();
    }
    for (BodyState* b : std::vector<BodyState*>(bodies)) {
        world.removeRigidBody(b->rb.get());
        if (Node* n = b->owner->node()) n->RemoveTransformListener(b);
        Access::Slot(*b->owner).reset();
    }
}

// ---------------------------------------------------------------- sync

void PhysicsWorld::Impl::Sync() {
    for (ColliderState* s : moved) s->queued = false;
    moved.clear();
    ClearMovedBodies();
    for (size_t i = 0; i < colliders.size(); ++i) SyncCollider(*colliders[i], true);
    // Cleared first: a body marked while the bodies are gone through keeps the mark for next time.
    partsChanged = false;
    for (BodyState* b : bodies) SyncBody(*b);
    for (BodyState* b : bodies) {
        PlaceSatellites(*b, BodyTarget(*b));
        b->satellitesDirty = false;
    }
    dirty = false;
    Deliver();  // pairs ended by a collider moving to another body
}

void PhysicsWorld::Impl::SyncMoved(const QueryShape& shape, const QueryRules* given) {
    if (!moved.empty()) {
        // Syncing reads each node's pose, so a collider that moves again queues itself afresh.
        movedScratch.swap(moved);
        for (ColliderState* s : movedScratch) s->queued = false;
        // A part that only moved along with its body needs nothing (SyncCollider would say so first).
        for (ColliderState* s : movedScratch)
            if (!RidesWithBody(*s)) SyncCollider(*s, false);
        movedScratch.clear();
    }
    // Fields the game writes directly are looked at on every body; when one changed, every body is
    // gone through in order as the step's sync does. Otherwise only the bodies on the list can have
    // a stale pose, and they are brought up to date in the same order.
    const bool fieldsChanged = AnyBodyShapeStale();
    if (!fieldsChanged && movedBodies.empty() && parked.empty()) {
        if (!events.empty()) Deliver();
        return;
    }
    LazyBox box(shape, *this);
    ++parkStamp;
    // Contacts ended by the colliders' sync are told after the bodies' (their handlers may change
    // what the filter says): with any waiting, the query's rules are not asked.
    const QueryRules* rules = events.empty() ? given : nullptr;
    if (fieldsChanged) {
        for (BodyState* b : movedBodies) b->queued = false;
        movedBodies.clear();
        partsChanged = false;  // as in Sync: a mark made on the way stays
        for (BodyState* b : bodies) {
            if (BodyShapeStale(*b)) SyncBodyFields(*b);
            Settle(*b, box, rules);
        }
    }
    // Moving a body may move bodies nested under it, which then queue themselves afresh.
    while (!movedBodies.empty()) {
        movedBodiesScratch.swap(movedBodies);
        // Sorted by serial only when they did not queue in that order.
        bool sorted = true;
        uint64_t last = 0;
        for (BodyState* b : movedBodiesScratch) {
            b->queued = false;
            sorted &= last <= b->serial;
            last = b->serial;
        }
        if (!sorted)
            std::sort(movedBodiesScratch.begin(), movedBodiesScratch.end(),
                      [](const BodyState* x, const BodyState* y) { return x->serial < y->serial; });
        for (BodyState* b : movedBodiesScratch) Settle(*b, box, rules);
        movedBodiesScratch.clear();
    }
    // Bodies parked by earlier queries and not moved since: synced when this one can meet them.
    // Kinematic syncs write no nodes, so nothing queues itself meanwhile.
    // Those this query parked just now were looked at with the same box and rules.
    if (!parked.empty()) {
        // Made by now if this query parked any of them; otherwise needed for the rest.
        const bool everything = box.All();
        size_t kept = 0;
        for (BodyState* b : parked) {
            if (b->parkedBy == parkStamp) {
                parked[kept++] = b;
                continue;
            }
            if (everything || Sees(*b, b->parkLo, b->parkHi, box, rules)) {
                b->parked = false;
                SyncBodyPoseIfStale(*b);
            } else {
                parked[kept++] = b;
            }
        }
        parked.resize(kept);
    }
    if (!events.empty()) Deliver();
}

[[gnu::always_inline]] inline bool PhysicsWorld::Impl::Park(BodyState& b, LazyBox& q,
                                                            const QueryRules* rules) {
    // Dynamic bodies are always synced: their sync wakes them and may write their node.
    if (!b.kinematic | b.teleport | b.poseDirty | b.satellitesDirty) return false;
    // Where Bullet has it now...
    const btBroadphaseProxy* p = b.rb->getBroadphaseHandle();
    if (!p) return false;
    btVector3 lo = p->m_aabbMin, hi = p->m_aabbMax;
    for (const ColliderState* s : b.satellites) {
        p = s->object->getBroadphaseHandle();
        if (!p) return false;
        lo.setMin(p->m_aabbMin);
        hi.setMax(p->m_aabbMax);
    }
    // ...and a ball around where it is headed.
    const float r = Reach(b);
    const Vec3 at = b.hasMovePosition ? b.movePosition : b.owner->node()->position();
    // As setMin and setMax, on the three axes a box is met by.
    for (int i = 0; i < 3; ++i) {
        btSetMin(lo[i], at[i] - r);
        btSetMax(hi[i], at[i] + r);
    }
    if (Sees(b, lo, hi, q, rules)) return false;
    b.parkLo = lo;
    b.parkHi = hi;
    b.parkedBy = parkStamp;
    if (!b.parked) {
        b.parked = true;
        parked.push_back(&b);
    }
    return true;
}

float PhysicsWorld::Impl::WorkOutReach(BodyState& b) {
    // Every point of a box lies within its centre's distance plus its half diagonal.
    auto within = [](const btVector3& lo, const btVector3& hi) {
        return ((lo + hi) * btScalar(0.5)).length() + ((hi - lo) * btScalar(0.5)).length();
    };
    float r = 0;
    btVector3 lo, hi;
    if (!b.children.empty()) {
        b.compound->getAabb(b.comFrame, lo, hi);
        r = within(lo, hi);
    }
    for (const ColliderState* s : b.satellites) {
        s->build.shape->getAabb(s->rel, lo, hi);
        r = std::max(r, within(lo, hi));
    }
    // Not a number: a box that meets everything.
    b.reach = std::isfinite(r) ? r : BT_LARGE_FLOAT;
    b.reachStale = false;
    return b.reach;
}

bool PhysicsWorld::Impl::RidesWithBody(const ColliderState& s) const {
    if (s.attachDirty || !s.body || (s.mode != ColliderMode::Child && s.mode != ColliderMode::Satellite))
        return false;
    const Collider& c = *s.owner;
    const Node* n = c.node();
    const Node* top = s.body->owner->node();
    const bool convexOnly = !s.body->owner->isKinematic && !c.isTrigger;
    return c.isTrigger == s.trigger && convexOnly == s.keyConvex && n->layer() == s.layer &&
           n->IsChildOf(top) && RelStamp(s, *s.body) == s.relStamp && c.center == s.relCenter &&
           top->lossyScale() == s.bodyScale;
}

void PhysicsWorld::Impl::SyncCollider(ColliderState& s, bool full) {
    Collider& c = *s.owner;
    Node* n = c.node();
    if (full) Access::RefreshSource(c);
    // A part that only moved along with its body needs nothing: its pose in the body stands, and
    // its own world transform is never worked out. A static collider that kept its place and its
    // fields needs nothing either (every wall and road piece is looked at each step).
    if (RidesWithBody(s) && (!full || Access::ShapeKey(c) == s.fieldKey)) return;
    if (s.mode == ColliderMode::Static && !s.attachDirty && c.isTrigger == s.trigger &&
        c.center == s.relCenter && n->transformVersion() == s.seenVersion && n->layer() == s.layer &&
        (!full || Access::ShapeKey(c) == s.fieldKey))
        return;
    const uint64_t version = n->transformVersion();
    const bool moved = version != s.seenVersion;
    BodyState* body = s.body;
    if (s.attachDirty || (moved && !(body && n->IsChildOf(body->owner->node())))) {
        // New, or possibly moved to another parent: which body is it part of now?
        RigidBody* rb = PhysicsWorld::FindBodyFor(n);
        body = rb ? Access::State(*rb) : nullptr;
    }
    if (s.attachDirty || moved) s.scale = glm::abs(n->lossyScale());
    const bool trigger = c.isTrigger;
    const int layer = n->layer();
    const bool convexOnly = body && !body->owner->isKinematic && !trigger;

    bool rebuilt = false;
    const uint64_t fieldKey = (full || s.seenVersion == 0) ? Access::ShapeKey(c) : s.fieldKey;
    if (fieldKey != s.fieldKey || s.scale != s.keyScale || convexOnly != s.keyConvex || s.seenVersion == 0) {
        if (s.mode != ColliderMode::None) Detach(s);  // the old shape leaves Bullet before it is freed
        s.build = ShapeBuild{};
        s.fieldKey = fieldKey;
        s.keyScale = s.scale;
        s.keyConvex = convexOnly;
        s.built = Access::BuildShape(c, s.build, s.scale, convexOnly) && s.build.shape;
        if (s.built) s.build.shape->setUserPointer(&s);
        rebuilt = true;
    }

    ColliderMode want = ColliderMode::None;
    if (s.built) {
        if (!body)
            want = ColliderMode::Static;
        else if (trigger || s.build.concave)
            want = ColliderMode::Satellite;
        else
            want = ColliderMode::Child;
    }
    if (body != s.body && s.mode != ColliderMode::None) {
        EndPairsOf(s, true);  // its pairs were reported to the old body's node
    }
    if (rebuilt || want != s.mode || body != s.body || trigger != s.trigger || layer != s.layer) {
        Detach(s);
        s.trigger = trigger;
        s.layer = layer;
        if (want != ColliderMode::None) Attach(s, body, want);
    } else if (moved || c.center != s.relCenter) {
        switch (s.mode) {
            case ColliderMode::Static:
                s.relCenter = c.center;
                staticBoxStale = true;
                WakeTouching(s.object.get());  // what rests on it must not stay asleep in the air
                s.object->setWorldTransform(ShapeWorldTransform(c, s.build));
                world.updateSingleAabb(s.object.get());
                break;
            case ColliderMode::Child:
                if (UpdateRelPose(s, *s.body)) s.body->MarkPartsChanged();
                break;
            case ColliderMode::Satellite:
                if (UpdateRelPose(s, *s.body)) {
                    s.body->satellitesDirty = true;
                    s.body->reachStale = true;
                    s.body->Touch();
                }
                break;
            case ColliderMode::None:
                break;
        }
    }
    s.attachDirty = false;
    s.seenVersion = version;
    if (s.body) s.bodyScale = s.body->owner->node()->lossyScale();
}

void PhysicsWorld::Impl::Attach(ColliderState& s, BodyState* body, ColliderMode mode) {
    Collider& c = *s.owner;
    s.mode = mode;
    s.body = body;
    s.info = ObjectInfo{};
    s.info.kind = ObjectInfo::Kind::Single;
    s.info.collider = &s;
    s.info.body = body;
    s.info.layers = 1u << s.layer;
    s.info.collidesWith = rows[s.layer];
    s.info.trigger = s.trigger;
    const int noResponse = s.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
    switch (mode) {
        case ColliderMode::Static: {
            s.relCenter = c.center;
            s.object = std::make_unique<btCollisionObject>();
            s.object->setCollisionShape(s.build.shape.get());
            s.object->setWorldTransform(ShapeWorldTransform(c, s.build));
            s.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | noResponse);
            s.object->setFriction(std::max(Finite(c.friction, 0.5f), 0.0f));
            s.object->setUserPointer(&s.info);
            s.object->setActivationState(ISLAND_SLEEPING);
            world.addCollisionObject(s.object.get(), btBroadphaseProxy::StaticFilter,
                                     btBroadphaseProxy::AllFilter);
            staticBoxStale = true;
            break;
        }
        case ColliderMode::Satellite: {
            s.relStamp = ~uint64_t(0);
            UpdateRelPose(s, *body);
            btRigidBody::btRigidBodyConstructionInfo ci(0.0f, nullptr, s.build.shape.get(),
                                                        btVector3(0, 0, 0));
            auto rb = std::make_unique<btRigidBody>(ci);
            rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT |
                                  noResponse);
            rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            rb->setActivationState(DISABLE_DEACTIVATION);
            rb->setFriction(std::max(Finite(c.friction, 0.5f), 0.0f));
            const btTransform pose = BodyTarget(*body) * s.rel;
            rb->setWorldTransform(pose);
            rb->setInterpolationWorldTransform(pose);
            rb->setUserPointer(&s.info);
            world.addRigidBody(rb.get());
            s.object = std::move(rb);
            body->satellites.push_back(&s);
            body->reachStale = true;
            break;
        }
        case ColliderMode::Child:
            s.relStamp = ~uint64_t(0);
            UpdateRelPose(s, *body);
            body->children.push_back(&s);
            body->MarkPartsChanged();
            break;
        case ColliderMode::None:
            break;
    }
}

void PhysicsWorld::Impl::Detach(ColliderState& s, bool rebuild) {
    switch (s.mode) {
        case ColliderMode::Static:
            WakeTouching(s.object.get());
            world.removeCollisionObject(s.object.get());
            staticBoxStale = true;
            break;
        case ColliderMode::Satellite: {
            WakeTouching(s.object.get());
            world.removeRigidBody(static_cast<btRigidBody*>(s.object.get()));
            auto& sats = s.body->satellites;
            sats.erase(std::remove(sats.begin(), sats.end(), &s), sats.end());
            s.body->reachStale = true;
            break;
        }
        case ColliderMode::Child: {
            WakeTouching(s.body->rb.get());
            auto& kids = s.body->children;
            kids.erase(std::remove(kids.begin(), kids.end(), &s), kids.end());
            // The compound must stop pointing at this shape now, and child indices must keep
            // matching the list.
            if (rebuild)
                RebuildCompound(*s.body);
            else
                s.body->compound->removeChildShape(s.build.shape.get());
            s.body->MarkMassChanged();
            break;
        }
        case ColliderMode::None:
            break;
    }
    s.object.reset();
    s.mode = ColliderMode::None;
    s.body = nullptr;
}

void PhysicsWorld::Impl::UpdateBodyInfo(BodyState& b) {
    LayerMask layers = 0, meets = 0;
    for (ColliderState* c : b.children) {
        layers |= 1u << c->layer;
        meets |= rows[c->layer];
    }
    b.info.layers = layers;
    b.info.collidesWith = meets;
    b.info.dynamic = !b.kinematic;
}

void PhysicsWorld::Impl::RebuildCompound(BodyState& b) {
    btCompoundShape& comp = *b.compound;
    while (comp.getNumChildShapes() > 0) comp.removeChildShapeByIndex(comp.getNumChildShapes() - 1);
    const btTransform toBody = b.comFrame.inverse();
    for (ColliderState* c : b.children) comp.addChildShape(toBody * c->rel, c->build.shape.get());
    comp.recalculateLocalAabb();
    UpdateBodyInfo(b);
    // Drops contact caches that name old child indices; the pairs come back in the next step.
    RefreshObject(b.rb.get());
    b.compoundDirty = false;
    b.reachStale = true;
}

void PhysicsWorld::Impl::ComputeMass(BodyState& b) {
    RigidBody& r = *b.owner;
    const Node* n = r.node();
    btRigidBody& rb = *b.rb;
    b.reachStale = true;  // the body frame may move
    b.mass = r.mass;
    const float m = (r.mass > 0 && std::isfinite(r.mass)) ? r.mass : 0.001f;
    if (!b.kinematic && m != r.mass)
        LogWarning("RigidBody on '" + n->name() + "': mass " + std::to_string(r.mass) +
                   " is not positive; using 0.001");

    // Each collider gets a share of the mass by the volume of its box.
    std::vector<float> shares;
    float total = 0;
    btVector3 centroid(0, 0, 0);
    for (ColliderState* c : b.children) {
        btVector3 lo, hi;
        c->build.shape->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 e = hi - lo;
        shares.push_back(std::max(e.x() * e.y() * e.z(), 1e-9f));
        total += shares.back();
        centroid += (c->rel * ToBt(c->build.centroid)) * shares.back();
    }
    for (float& s : shares) s /= total;
    if (total > 0) centroid /= total;

    // The centre follows the colliders until someone writes another value into the field.
    bool& automatic = Access::AutoCenterOfMass(r);
    Vec3& written = Access::AutoCenterWritten(r);
    if (automatic && r.centerOfMass != written) automatic = false;
    const Vec3 scale = n->lossyScale();
    btVector3 com;
    if (automatic) {
        com = centroid;
        const Vec3 safe = glm::max(glm::abs(scale), Vec3(1e-6f)) * glm::sign(scale + Vec3(1e-12f));
        r.centerOfMass = written = FromBt(centroid) / safe;
    } else {
        com = ToBt(r.centerOfMass * scale);
    }
    b.centerOfMass = r.centerOfMass;

    if (b.kinematic) {
        b.comFrame = btTransform(btQuaternion::getIdentity(), com);
        b.inertia = btVector3(0, 0, 0);
        rb.setMassProps(0, b.inertia);
        rb.updateInertiaTensor();
        return;
    }
    // Each collider's own inertia, moved to the centre of mass.
    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    if (b.children.empty()) {
        const float i = 0.1f * m;  // a solid ball of radius 0.5
        tensor = btMatrix3x3(i, 0, 0, 0, i, 0, 0, 0, i);
    }
    for (size_t k = 0; k < b.children.size(); ++k) {
        const ColliderState& c = *b.children[k];
        const float mk = m * shares[k];
        btVector3 local;
        c.build.shape->calculateLocalInertia(mk, local);
        const btMatrix3x3& R = c.rel.getBasis();
        btMatrix3x3 part = R.scaled(local) * R.transpose();
        const btVector3 d = c.rel * ToBt(c.build.centroid) - com;
        const float dd = d.dot(d);
        part += btMatrix3x3(mk * (dd - d.x() * d.x()), -mk * d.x() * d.y(), -mk * d.x() * d.z(),  //
                            -mk * d.y() * d.x(), mk * (dd - d.y() * d.y()), -mk * d.y() * d.z(),  //
                            -mk * d.z() * d.x(), -mk * d.z() * d.y(), mk * (dd - d.z() * d.z()));
        tensor += part;
    }
    // Bullet wants the inertia on the body's own axes: turn the body frame onto the principal axes.
    btMatrix3x3 rot = btMatrix3x3::getIdentity();
    const float off = std::max({std::abs(tensor[0][1]), std::abs(tensor[0][2]), std::abs(tensor[1][2])});
    const float diag = std::abs(tensor[0][0]) + std::abs(tensor[1][1]) + std::abs(tensor[2][2]);
    if (off > 1e-6f * diag) tensor.diagonalize(rot, 1e-9f, 32);
    btVector3 principal(tensor[0][0], tensor[1][1], tensor[2][2]);
    const float floor = 1e-6f * std::max(m, 1e-3f);
    principal.setMax(btVector3(floor, floor, floor));
    btQuaternion q;
    rot.getRotation(q);
    b.comFrame = btTransform(q, com);
    b.inertia = principal;
    rb.setMassProps(m, principal);
    rb.updateInertiaTensor();
}

void PhysicsWorld::Impl::SetKinematic(BodyState& b, bool kinematic) {
    btRigidBody& rb = *b.rb;
    world.removeRigidBody(&rb);
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
    if (kinematic) {
        rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.forceActivationState(ACTIVE_TAG);
        rb.setDeactivationTime(0);
    }
    b.kinematic = kinematic;
    b.info.dynamic = !kinematic;
    // Mass first: Bullet files a body as static or moving when it is added, by its mass.
    ComputeMass(b);
    b.MarkPartsChanged();
    b.poseDirty = true;
    world.addRigidBody(&rb);
    if (!kinematic) rb.forceActivationState(ACTIVE_TAG);
}

void PhysicsWorld::Impl::SyncBody(BodyState& b) {
    SyncBodyFields(b);
    SyncBodyPose(b);
}

void PhysicsWorld::Impl::SyncBodyFields(BodyState& b) {
    RigidBody& r = *b.owner;
    btRigidBody& rb = *b.rb;
    if (r.isKinematic != b.kinematic) SetKinematic(b, r.isKinematic);
    if (r.mass != b.mass || r.centerOfMass != b.centerOfMass) b.massDirty = true;
    if (b.massDirty || b.compoundDirty) {
        // Parts came, went or moved: new mass properties, and the parts placed around the new centre.
        ComputeMass(b);
        RebuildCompound(b);
        b.massDirty = false;
        b.poseDirty = true;
    }
    if (r.drag != b.drag || r.angularDrag != b.angularDrag) {
        b.drag = r.drag;
        b.angularDrag = r.angularDrag;
        rb.setDamping(BulletDamping(r.drag), BulletDamping(r.angularDrag));
    }
    const Vec3 g = r.useGravity ? owner.gravity_ : Vec3(0);
    if (g != b.gravity || r.useGravity != b.useGravity) {
        b.gravity = g;
        b.useGravity = r.useGravity;
        rb.setGravity(ToBt(g));
        if (!b.kinematic) rb.activate(true);
    }
    if (r.constraints != b.constraints) {
        b.constraints = r.constraints;
        const btVector3 lf = LinearFactor(r.constraints), af = AngularFactor(r.constraints);
        rb.setLinearFactor(lf);
        rb.setAngularFactor(af);
        rb.setLinearVelocity(rb.getLinearVelocity() * lf);
        rb.setAngularVelocity(rb.getAngularVelocity() * af);
        if (!b.kinematic) rb.activate(true);
    }
    if (r.continuousCollision != b.continuous) {
        b.continuous = r.continuousCollision;
        b.poseDirty = true;
    }
    if (b.continuous && b.poseDirty) {
        // Sweep a ball a little smaller than the body's thinnest side once it moves that far in a step.
        btVector3 lo, hi;
        b.compound->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 e = hi - lo;
        const float thin = std::max(std::min({e.x(), e.y(), e.z()}), 0.01f);
        rb.setCcdMotionThreshold(thin * 0.5f);
        rb.setCcdSweptSphereRadius(thin * 0.4f);
    } else if (!b.continuous) {
        rb.setCcdMotionThreshold(0);
    }
}

void PhysicsWorld::Impl::SyncBodyPose(BodyState& b) {
    Node* n = b.owner->node();
    btRigidBody& rb = *b.rb;
    if (b.kinematic) {
        // Moving the target (not teleporting) gives the body the velocity that pushes others.
        const btTransform f = BodyTarget(b) * b.comFrame;
        // Its node was touched but ended where it was (the game often sets a pose it already has):
        // with the same shape the bounding box stands, and the step refreshes it anyway.
        if (!b.teleport && !b.poseDirty && f == rb.getWorldTransform()) {
            b.seenVersion = n->transformVersion();
            return;
        }
        rb.setWorldTransform(f);
        if (b.teleport) {
            rb.setInterpolationWorldTransform(f);
            rb.setLinearVelocity(btVector3(0, 0, 0));
            rb.setAngularVelocity(btVector3(0, 0, 0));
            const btTransform base = f * b.comFrame.inverse();
            for (ColliderState* s : b.satellites)
                static_cast<btRigidBody*>(s->object.get())->setInterpolationWorldTransform(base * s->rel);
            b.teleport = false;
        }
        world.updateSingleAabb(&rb);
    } else {
        if (b.hasMovePosition || b.hasMoveRotation) {
            const btTransform t = BodyTarget(b);
            n->SetPositionAndRotation(FromBt(t.getOrigin()), FromBt(t.getRotation()));
            b.hasMovePosition = b.hasMoveRotation = false;
        }
        const uint64_t version = n->transformVersion();
        if (version != b.seenVersion || b.poseDirty) {
            const btTransform f = NodePose(n) * b.comFrame;
            rb.setWorldTransform(f);
            rb.setInterpolationWorldTransform(f);
            rb.activate(true);
            world.updateSingleAabb(&rb);
        }
    }
    b.poseDirty = false;
    b.seenVersion = n->transformVersion();
}

// ---------------------------------------------------------------- step

void PhysicsWorld::Impl::Step(float dt) {
    Sync();
    for (BodyState* b : bodies) {
        b->lastLinear = b->rb->getLinearVelocity();
        b->lastAngular = b->rb->getAngularVelocity();
        b->lastCom = b->rb->getCenterOfMassPosition();
    }

    world.stepSimulation(dt, 0);
    WriteBack();
    CollectPairs();
    Deliver();
}

void PhysicsWorld::Impl::WriteBack() {
    for (BodyState* b : bodies) {
        Node* n = b->owner->node();
        if (b->kinematic) {
            if (b->hasMovePosition || b->hasMoveRotation) {
                const btTransform t = BodyTarget(*b);
                b->hasMovePosition = b->hasMoveRotation = false;
                n->SetPositionAndRotation(FromBt(t.getOrigin()), FromBt(t.getRotation()));
            }
            continue;
        }
        btRigidBody& rb = *b->rb;
        const btTransform f = rb.getWorldTransform();
        const btTransform pose = f * b->comFrame.inverse();
        const btTransform was = NodePose(n);
        if (Close(pose, was)) continue;  // asleep or at rest
        n->SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
        world.updateSingleAabb(&rb);
        PlaceSatellites(*b, pose);
    }
    // Nested bodies move each other; record versions once every pose is written.
    for (BodyState* b : bodies) b->seenVersion = b->owner->node()->transformVersion();
}

void PhysicsWorld::Impl::CollectPairs() {
    scratch.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        const ObjectInfo* i0 = InfoOf(m->getBody0());
        const ObjectInfo* i1 = InfoOf(m->getBody1());
        if (!i0 || !i1) continue;
        for (int j = 0; j < points; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            ColliderState* c0 = ResolveChild(*i0, pt.m_index0);
            ColliderState* c1 = ResolveChild(*i1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            const bool trigger = c0->trigger || c1->trigger;
            if (pt.getDistance() > (trigger ? 0.0f : kContactOffset)) continue;
            PairRec p;
            p.trigger = trigger;
            p.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            Vec3 normal = FromBt(pt.m_normalWorldOnB);  // from body 1 toward body 0
            if (c0->serial > c1->serial) {
                std::swap(c0, c1);
                normal = -normal;
            }
            p.a = c0;
            p.b = c1;
            p.lo = c0->serial;
            p.hi = c1->serial;
            p.normal = normal;
            p.impulse = pt.getAppliedImpulse();
            p.depth = pt.getDistance();
            scratch.push_back(p);
        }
    }
    std::sort(scratch.begin(), scratch.end(), [](const PairRec& x, const PairRec& y) {
        return std::make_tuple(x.lo, x.hi, x.trigger, x.depth) <
               std::make_tuple(y.lo, y.hi, y.trigger, y.depth);
    });
    // One record per pair: the deepest point speaks for it, impulses add up.
    std::vector<PairRec> now;
    now.reserve(scratch.size());
    for (const PairRec& p : scratch) {
        if (!now.empty() && now.back().lo == p.lo && now.back().hi == p.hi &&
            now.back().trigger == p.trigger) {
            now.back().impulse += p.impulse;
            continue;
        }
        now.push_back(p);
    }

    std::vector<PairRec> ended, begun;
    size_t i = 0, j = 0;
    auto key = [](const PairRec& p) { return std::make_tuple(p.lo, p.hi, p.trigger); };
    while (i < pairs.size() || j < now.size()) {
        if (j == now.size() || (i < pairs.size() && key(pairs[i]) < key(now[j]))) {
            ended.push_back(pairs[i++]);
        } else if (i == pairs.size() || key(now[j]) < key(pairs[i])) {
            now[j].beginQueued = true;
            begun.push_back(now[j++]);
        } else {
            now[j].beginQueued = pairs[i].beginQueued;
            ++i;
            ++j;
        }
    }
    pairs.swap(now);
    for (const PairRec& p : ended) Queue(p, false);
    for (const PairRec& p : begun) Queue(p, true);
}

// ---------------------------------------------------------------- contacts

void PhysicsWorld::Impl::Queue(const PairRec& p, bool begin) {
    Event e;
    e.begin = begin;
    e.trigger = p.trigger;
    e.lo = p.lo;
    e.hi = p.hi;
    e.a = p.a->owner;
    e.b = p.b->owner;
    e.aNode = e.a->node();
    e.bNode = e.b->node();
    e.aBodyNode = p.a->body ? p.a->body->owner->node() : nullptr;
    e.bBodyNode = p.b->body ? p.b->body->owner->node() : nullptr;
    e.point = p.point;
    e.normal = p.normal;
    e.relativeVelocity = VelocityAt(*p.a, p.point) - VelocityAt(*p.b, p.point);
    e.impulse = begin ? p.impulse : 0.0f;
    events.push_back(e);
}

void PhysicsWorld::Impl::EndPairsOf(ColliderState& s, bool notify) {
    for (size_t i = 0; i < pairs.size();) {
        PairRec& p = pairs[i];
        if (p.a != &s && p.b != &s) {
            ++i;
            continue;
        }
        if (p.beginQueued) {
            // Never announced: the begin and its end both vanish.
            for (Event& e : events)
                if (e.begin && e.lo == p.lo && e.hi == p.hi && e.trigger == p.trigger) e.cancelled = true;
        } else if (notify) {
            Queue(p, false);
        }
        pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (!notify) {
        // Torn down without OnDisable: nothing may point at it any more.
        for (Event& e : events)
            if (e.lo == s.serial || e.hi == s.serial) e.cancelled = true;
    }
}

void PhysicsWorld::Impl::Deliver() {
    if (delivering) return;  // the outer loop picks up what handlers queue
    delivering = true;
    while (!events.empty()) {
        Event e = events.front();
        events.pop_front();
        if (e.cancelled) continue;
        if (e.begin)
            if (PairRec* p = FindPair(e.lo, e.hi, e.trigger)) p->beginQueued = false;
        Dispatch(e);
    }
    delivering = false;
}

void PhysicsWorld::Impl::Dispatch(const Event& e) {
    Contact ca{e.a, e.b, e.point, e.normal, e.relativeVelocity, e.impulse};
    SendTo(e.aNode, e, *e.a, *e.b, ca);
    if (e.aBodyNode && e.aBodyNode != e.aNode) SendTo(e.aBodyNode, e, *e.a, *e.b, ca);
    Contact cb{e.b, e.a, e.point, -e.normal, -e.relativeVelocity, e.impulse};
    SendTo(e.bNode, e, *e.b, *e.a, cb);
    if (e.bBodyNode && e.bBodyNode != e.bNode) SendTo(e.bBodyNode, e, *e.b, *e.a, cb);
}

void PhysicsWorld::Impl::SendTo(Node* n, const Event& e, Collider&, Collider& other, const Contact& contact) {
    if (!n || !n->activeInHierarchy()) return;  // a node being deactivated hears nothing more
    const size_t count = n->components().size();
    for (size_t i = 0; i < count && i < n->components().size(); ++i) {
        Component* comp = n->components()[i].get();
        if (comp->destroyed() || !comp->isActiveAndEnabled()) continue;
        if (e.trigger) {
            if (e.begin)
                comp->OnTriggerEnter(other);
            else
                comp->OnTriggerExit(other);
        } else {
            if (e.begin)
                comp->OnContactBegin(contact);
            else
                comp->OnContactEnd(contact);
        }
    }
}

// ---------------------------------------------------------------- queries

namespace {

struct QueryRules {
    LayerMask mask;
    bool triggers;
    const ColliderFilter& filter;
    uint64_t batch = 0;  // nonzero: the filter's verdicts are kept on the colliders under this stamp

    bool ObjectPasses(const btCollisionObject* o) const {
        const ObjectInfo* info = InfoOf(o);
        return info && (info->layers & mask) && (triggers || !info->trigger);
    }
    bool Accepts(const ColliderState* c) const {
        if (!c) return false;
        if (!batch) return Rules(*c);
        // A batch's mask, trigger choice and filter stand for all of it: its verdict is kept.
        auto& s = const_cast<ColliderState&>(*c);
        if (s.filterStamp != batch) {
            s.filterStamp = batch;
            s.filterVerdict = Rules(*c);
        }
        return s.filterVerdict;
    }
    bool Rules(const ColliderState& c) const {
        return ((mask >> c.layer) & 1u) && (triggers || !c.trigger) && (!filter || filter(*c.owner));
    }
};

}  // namespace

void PhysicsWorld::Impl::EnsureSynced(const QueryShape& q, LayerMask mask, QueryTriggers triggers,
                                      const ColliderFilter& filter) {
    if (dirty) {
        Sync();
        return;
    }
    const QueryRules rules{mask, HitsTriggers(triggers), filter};
    SyncMoved(q, &rules);
}

bool PhysicsWorld::Impl::LeavesOut(const QueryRules& rules, const BodyState& b) const {
    if (rules.ObjectPasses(b.rb.get()))
        for (const ColliderState* c : b.children)
            if (rules.Accepts(c)) return false;
    for (const ColliderState* c : b.satellites)
        if (rules.Accepts(c)) return false;
    return true;
}

namespace {

struct Found {
    ColliderState* collider = nullptr;
    float fraction = 1;
    btVector3 point{0, 0, 0};
    btVector3 normal{0, 0, 0};
};

ColliderState* ResolveHit(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* part) {
    const ObjectInfo* info = InfoOf(o);
    if (!info) return nullptr;
    // Compound children report their index as the "triangle" of the part.
    return ResolveChild(*info, part ? part->m_triangleIndex : -1);
}

struct RayCallback : RayQuery {
    RayCallback(const QueryRules& r, bool a) : rules(r), all(a) { nearestOnly = !a; }
    const QueryRules& rules;
    bool all;
    Found best;
    std::vector<Found> found;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return rules.ObjectPasses(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    // Colliders the query leaves out are skipped before they are tested (the ray looks past them).
    bool WantsPart(const btCollisionObject* o, int index) const override {
        const ObjectInfo* info = InfoOf(o);
        return info && rules.Accepts(ResolveChild(*info, index));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        ColliderState* c = ResolveHit(r.m_collisionObject, r.m_localShapeInfo);
        if (!c) return m_closestHitFraction;
        Found f;
        f.collider = c;
        f.fraction = r.m_hitFraction;
        f.normal = normalInWorldSpace
                       ? r.m_hitNormalLocal
                       : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (all) {
            found.push_back(f);
            return m_closestHitFraction;
        }
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        best = f;
        return r.m_hitFraction;
    }
};

struct SweepCallback : SweepQuery {
    SweepCallback(const QueryRules& r, bool a) : rules(r), all(a) {}
    const QueryRules& rules;
    bool all;
    Found best;
    std::vector<Found> found;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return rules.ObjectPasses(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    // Colliders the query leaves out are not tested (their hits would be refused).
    bool WantsPart(const btCollisionObject* o, int index) const override {
        const ObjectInfo* info = InfoOf(o);
        return info && rules.Accepts(ResolveChild(*info, index));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        ColliderState* c = ResolveHit(r.m_hitCollisionObject, r.m_localShapeInfo);
        if (!rules.Accepts(c)) return m_closestHitFraction;
        Found f;
        f.collider = c;
        f.fraction = r.m_hitFraction;
        f.point = r.m_hitPointLocal;  // world space for sweeps
        f.normal = normalInWorldSpace
                       ? r.m_hitNormalLocal
                       : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (all) {
            found.push_back(f);
            return m_closestHitFraction;
        }
        m_closestHitFraction = r.m_hitFraction;
        best = f;
        return r.m_hitFraction;
    }
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const QueryRules& r, const btCollisionObject* q) : rules(r), query(q) {}
    const QueryRules& rules;
    const btCollisionObject* query;
    std::vector<ColliderState*> found;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return rules.ObjectPasses(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        const btCollisionObjectWrapper* other = w0->getCollisionObject() == query ? w1 : w0;
        // Compound children and single shapes carry their collider; triangles of a mesh do not.
        auto* c = static_cast<ColliderState*>(other->getCollisionShape()->getUserPointer());
        if (!c) {
            const ObjectInfo* info = InfoOf(other->getCollisionObject());
            if (info && info->kind == ObjectInfo::Kind::Single) c = info->collider;
        }
        if (rules.Accepts(c) && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
        return 0;
    }
};

[[gnu::always_inline]] inline RaycastHit ToHit(const Found& f, Vec3 origin, Vec3 dir, float reach,
                                               bool usePoint) {
    RaycastHit h;
    h.collider = f.collider->owner;
    h.distance = f.fraction * reach;
    h.point = usePoint ? FromBt(f.point) : origin + dir * h.distance;
    Vec3 n = FromBt(f.normal);
    const float len = glm::length(n);
    n = len > 1e-12f ? n / len : -dir;
    if (glm::dot(n, dir) > 0) n = -n;  // always facing the caster
    h.normal = n;
    return h;
}

std::vector<RaycastHit> NearestPerCollider(std::vector<Found>& found, Vec3 origin, Vec3 dir, float reach,
                                           bool usePoint) {
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.fraction != b.fraction ? a.fraction < b.fraction : a.collider->serial < b.collider->serial;
    });
    std::vector<RaycastHit> out;
    std::vector<ColliderState*> seen;
    for (const Found& f : found) {
        if (std::find(seen.begin(), seen.end(), f.collider) != seen.end()) continue;
        seen.push_back(f.collider);
        out.push_back(ToHit(f, origin, dir, reach, usePoint));
    }
    return out;
}

[[gnu::cold]] [[gnu::noinline]] void BadCast(const char* what, const char* why) {
    LogWarning(std::string(what) + why);
}

// Checks a cast's inputs; false (with a log line) when there is nothing sensible to cast.
[[gnu::always_inline]] inline bool CastInputs(const char* what, Vec3 origin, Vec3 direction,
                                              float maxDistance, Vec3& dir) {
    const float len = glm::length(direction);
    // A finite length comes only from a finite direction.
    if (!std::isfinite(len) || !Finite(origin)) [[unlikely]] {
        if (!Finite(origin) || !Finite(direction)) {
            BadCast(what, ": origin or direction is not a number");
            return false;
        }
    }
    if (len < 1e-12f) [[unlikely]] {
        BadCast(what, ": the direction is zero");
        return false;
    }
    dir = direction / len;
    return maxDistance > 0;  // NaN fails too
}

}  // namespace

// ---------------------------------------------------------------- PhysicsWorld

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>(*this)) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::Current() {
    Engine* e = Engine::current();
    return e ? &e->System<PhysicsWorld>() : nullptr;
}

RigidBody* PhysicsWorld::FindBodyFor(const Node* node) {
    for (const Node* n = node; n; n = n->parent())
        for (auto& c : n->components())
            if (auto* rb = dynamic_cast<RigidBody*>(c.get()); rb && !rb->destroyed() && rb->state_) return rb;
    return nullptr;
}

void PhysicsWorld::AddCollider(Collider& c) {
    impl_->AddCollider(c);
}

void PhysicsWorld::RemoveCollider(Collider& c, bool notify) {
    if (ColliderState* s = Access::State(c); s && s->world == this) impl_->RemoveCollider(*s, notify);
}

void PhysicsWorld::AddBody(RigidBody& b) {
    impl_->AddBody(b);
}

void PhysicsWorld::RemoveBody(RigidBody& b, bool notify) {
    if (BodyState* s = Access::State(b); s && s->world == this) impl_->RemoveBody(*s, notify);
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
        LogError("IgnoreLayerCollision: layers must be 0..31 (got " + std::to_string(a) + ", " +
                 std::to_string(b) + ")");
        return;
    }
    Impl& w = *impl_;
    const uint32_t before = w.rows[a];
    if (ignore) {
        w.rows[a] &= ~(1u << b);
        w.rows[b] &= ~(1u << a);
    } else {
        w.rows[a] |= 1u << b;
        w.rows[b] |= 1u << a;
    }
    if (w.rows[a] == before) return;
    // Pairs already found were let through by the old matrix: find them again.
    const LayerMask touched = (1u << a) | (1u << b);
    for (ColliderState* s : w.colliders) {
        if (s->mode != ColliderMode::Static && s->mode != ColliderMode::Satellite) continue;
        s->info.collidesWith = w.rows[s->layer];
        if (s->info.layers & touched) w.RefreshObject(s->object.get());
    }
    for (BodyState* bs : w.bodies) {
        w.UpdateBodyInfo(*bs);
        if (bs->info.layers & touched) w.RefreshObject(bs->rb.get());
    }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
    return !LayersMeet(impl_->rows, a, b);
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
                           LayerMask layerMask, QueryTriggers triggers, const ColliderFilter& filter) {
    hit = RaycastHit{};
    Vec3 dir;
    if (!CastInputs("Raycast", origin, direction, maxDistance, dir)) return false;
    impl_->EnsureSynced(Impl::Cast(origin, dir, maxDistance, 0), layerMask, triggers, filter);
    const float reach = impl_->CastLength(origin, maxDistance, 0);
    QueryRules rules{layerMask, impl_->HitsTriggers(triggers), filter};
    RayCallback cb(rules, false);
    CastRay(impl_->broadphase, ToBt(origin), ToBt(origin + dir * reach), cb);
    if (!cb.best.collider) return false;
    hit = ToHit(cb.best, origin, dir, reach, false);
    return true;
}

size_t PhysicsWorld::Raycasts(std::span<const RayCast> rays, std::span<RaycastHit> hits, LayerMask layerMask,
                              QueryTriggers triggers, const ColliderFilter& filter) {
    for (RaycastHit& h : hits) h = RaycastHit{};
    if (rays.size() > hits.size()) LogWarning("Raycasts: fewer hits than rays; the extra rays are not cast");
    Impl& w = *impl_;
    QueryRules rules{layerMask, w.HitsTriggers(triggers), filter, ++w.batchStamp};
    bool synced = false;
    btScalar diagonal2 = 0;  // of the world's box, looked up once the world is synced
    size_t hit = 0;
    // One callback for the batch, made ready for each ray as a fresh one would be.
    RayCallback cb(rules, false);
    for (size_t i = 0, n = std::min(rays.size(), hits.size()); i < n; ++i) {
        const RayCast& r = rays[i];
        Vec3 dir;
        if (!CastInputs("Raycasts", r.origin, r.direction, r.maxDistance, dir)) continue;
        if (!synced) {
            w.EnsureSynced(Impl::Rays(rays.first(n)), rules);
            synced = true;
            btVector3 lo, hi;
            w.broadphase.getBroadphaseAabb(lo, hi);
            diagonal2 = (hi - lo).length2();
        }
        // As CastLength, with the world's box looked up once for all the rays.
        const float reach = btScalar(4) * r.maxDistance * r.maxDistance <= diagonal2
                                ? r.maxDistance
                                : w.CastLength(r.origin, r.maxDistance, 0);
        cb.m_closestHitFraction = 1;
        cb.m_collisionObject = nullptr;
        cb.best.collider = nullptr;
        CastRay(w.broadphase, ToBt(r.origin), ToBt(r.origin + dir * reach), cb);
        if (!cb.best.collider) continue;
        hits[i] = ToHit(cb.best, r.origin, dir, reach, false);
        ++hit;
    }
    return hit;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                                 LayerMask layerMask, QueryTriggers triggers,
                                                 const ColliderFilter& filter) {
    Vec3 dir;
    if (!CastInputs("RaycastAll", origin, direction, maxDistance, dir)) return {};
    impl_->EnsureSynced(Impl::Cast(origin, dir, maxDistance, 0), layerMask, triggers, filter);
    const float reach = impl_->CastLength(origin, maxDistance, 0);
    QueryRules rules{layerMask, impl_->HitsTriggers(triggers), filter};
    RayCallback cb(rules, true);
    CastRay(impl_->broadphase, ToBt(origin), ToBt(origin + dir * reach), cb);
    return NearestPerCollider(cb.found, origin, dir, reach, false);
}

bool PhysicsWorld::SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, RaycastHit& hit,
                              LayerMask layerMask, QueryTriggers triggers, const ColliderFilter& filter) {
    hit = RaycastHit{};
    Vec3 dir;
    if (!CastInputs("SphereCast", origin, direction, maxDistance, dir)) return false;
    if (!(radius > 0)) {
        LogWarning("SphereCast: radius " + std::to_string(radius) + " is not positive");
        return false;
    }
    impl_->EnsureSynced(Impl::Cast(origin, dir, maxDistance, radius), layerMask, triggers, filter);
    const float reach = impl_->CastLength(origin, maxDistance, radius);
    // The filter is asked once per collider, by the clear test and the sweep alike.
    QueryRules rules{layerMask, impl_->HitsTriggers(triggers), filter, ++impl_->batchStamp};
    SweepCallback cb(rules, false);
    const btVector3 a = ToBt(origin), b = ToBt(origin + dir * reach);
    btSphereShape sphere(radius);
    const btTransform from(btMatrix3x3::getIdentity(), a);
    const btTransform to(btMatrix3x3::getIdentity(), b);
    SweepSphere(impl_->broadphase, sphere, from, to, cb);
    if (!cb.best.collider) return false;
    hit = ToHit(cb.best, origin, dir, reach, true);
    return true;
}

std::vector<RaycastHit> PhysicsWorld::SphereCastAll(Vec3 origin, float radius, Vec3 direction,
                                                    float maxDistance, LayerMask layerMask,
                                                    QueryTriggers triggers, const ColliderFilter& filter) {
    Vec3 dir;
    if (!CastInputs("SphereCastAll", origin, direction, maxDistance, dir)) return {};
    if (!(radius > 0)) {
        LogWarning("SphereCastAll: radius " + std::to_string(radius) + " is not positive");
        return {};
    }
    impl_->EnsureSynced(Impl::Cast(origin, dir, maxDistance, radius), layerMask, triggers, filter);
    const float reach = impl_->CastLength(origin, maxDistance, radius);
    // The filter is asked once per collider, by the clear test and the sweep alike.
    QueryRules rules{layerMask, impl_->HitsTriggers(triggers), filter, ++impl_->batchStamp};
    SweepCallback cb(rules, true);
    const btVector3 a = ToBt(origin), b = ToBt(origin + dir * reach);
    btSphereShape sphere(radius);
    const btTransform from(btMatrix3x3::getIdentity(), a);
    const btTransform to(btMatrix3x3::getIdentity(), b);
    SweepSphere(impl_->broadphase, sphere, from, to, cb);
    return NearestPerCollider(cb.found, origin, dir, reach, true);
}

namespace {
std::vector<Collider*> SortedOwners(std::vector<ColliderState*> found) {
    std::sort(found.begin(), found.end(),
              [](ColliderState* a, ColliderState* b) { return a->serial < b->serial; });
    std::vector<Collider*> out;
    out.reserve(found.size());
    for (ColliderState* c : found) out.push_back(c->owner);
    return out;
}
}  // namespace

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vec3 center, float radius, LayerMask layerMask,
                                                   QueryTriggers triggers, const ColliderFilter& filter) {
    if (!Finite(center) || !(radius > 0)) {
        LogWarning("OverlapSphere: needs a finite centre and a positive radius");
        return {};
    }
    impl_->EnsureSynced(Impl::Volume(center, Vec3(radius)), layerMask, triggers, filter);
    btSphereShape sphere(radius);
    btCollisionObject query;
    query.setCollisionShape(&sphere);
    query.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    QueryRules rules{layerMask, impl_->HitsTriggers(triggers), filter};
    OverlapCallback cb(rules, &query);
    impl_->world.contactTest(&query, cb);
    return SortedOwners(std::move(cb.found));
}

std::vector<Collider*> PhysicsWorld::OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation,
                                                LayerMask layerMask, QueryTriggers triggers,
                                                const ColliderFilter& filter) {
    if (!Finite(center) || !Finite(halfExtents) ||
        !(halfExtents.x > 0 && halfExtents.y > 0 && halfExtents.z > 0)) {
        LogWarning("OverlapBox: needs a finite centre and positive half extents");
        return {};
    }
    impl_->EnsureSynced(Impl::TurnedVolume(center, halfExtents, rotation), layerMask, triggers, filter);
    btBoxShape box(ToBt(halfExtents));
    btCollisionObject query;
    query.setCollisionShape(&box);
    query.setWorldTransform(MakeTransform(center, glm::normalize(rotation)));
    QueryRules rules{layerMask, impl_->HitsTriggers(triggers), filter};
    OverlapCallback cb(rules, &query);
    impl_->world.contactTest(&query, cb);
    return SortedOwners(std::move(cb.found));
}

void PhysicsWorld::SyncTransforms() {
    impl_->Sync();
}

size_t PhysicsWorld::bodyCount() const {
    return impl_->bodies.size();
}
size_t PhysicsWorld::colliderCount() const {
    return impl_->colliders.size();
}
size_t PhysicsWorld::activePairCount() const {
    return impl_->pairs.size();
}

void PhysicsWorld::OnPhysicsStep(float step) {
    impl_->Step(step);
}

}  // namespace platform
