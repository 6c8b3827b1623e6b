#include "platform/path/follower_path.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"

namespace platform {

std::vector<Node*> FollowerPath::Points() const {
    std::vector<Node*> out;
    if (!waypoints.empty()) {
        for (auto& w : waypoints)
            if (w) out.push_back(w.get());
    } else if (node()) {
        for (auto& c : node()->children())
            if (!c->destroyed()) out.push_back(c.get());
    }
    return out;
}

bool FollowerPath::SameWaypoints() const {
    if (waypoints.empty()) {
        // Children: none added, removed, reordered or written, and the parent (so every
        // ancestor) where it was.
        const Node* n = node();
        if (!n) return waypointNodes_.empty();
        return fromChildren_ && parentVersion_ == n->transformVersion() &&
               childrenVersion_ == n->childrenVersion();
    }
    if (fromChildren_) return false;
    size_t i = 0;
    for (auto& w : waypoints) {
        const Node* p = w.get();
        if (!p) continue;
        if (i >= waypointNodes_.size() || waypointNodes_[i] != p ||
            waypointVersions_[i] != p->transformVersion())
            return false;
        ++i;
    }
    return i == waypointNodes_.size();
}

int FollowerPath::waypointCount() const {
    return static_cast<int>(Points().size());
}

Vec3 FollowerPath::WaypointPosition(int index) const {
    auto pts = Points();
    if (pts.empty()) return node() ? node()->position() : Vec3(0);
    int n = static_cast<int>(pts.size());
    return pts[((index % n) + n) % n]->position();
}

Vec3 FollowerPath::Spline(int seg, float t) const {
    const int n = static_cast<int>(cachedPoints_.size());
    auto at = [&](int i) {
        if (closed) return cachedPoints_[((i % n) + n) % n];
        return cachedPoints_[std::clamp(i, 0, n - 1)];
    };
    Vec3 p0 = at(seg - 1), p1 = at(seg), p2 = at(seg + 1), p3 = at(seg + 2);
    float t2 = t * t, t3 = t2 * t;
    return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

inline void FollowerPath::Rebuild() const {
    // Waypoints are looked at once a frame at most: followers ask many times per frame.
    const Engine* engine = Engine::current();
    const uint64_t frame = engine ? engine->frameCount() : 0;
    if (!samples_.empty() && checkedFrame_ == frame && engine) return;
    Refresh(frame);
}

void FollowerPath::Refresh(uint64_t frame) const {
    checkedFrame_ = frame;
    // The same waypoints at the same transform versions: nothing moved, nothing to look at.
    if (!samples_.empty() && SameWaypoints()) return;
    const std::vector<Node*> nodes = Points();
    waypointNodes_ = nodes;
    waypointVersions_.clear();
    fromChildren_ = waypoints.empty() && node();
    if (fromChildren_) {
        parentVersion_ = node()->transformVersion();
        childrenVersion_ = node()->childrenVersion();
    }
    std::vector<Vec3> pts;
    for (Node* p : nodes) {
        if (!fromChildren_) waypointVersions_.push_back(p->transformVersion());
        pts.push_back(p->position());
    }
    if (pts == cachedPoints_ && !samples_.empty()) return;  // written, but not moved
    cachedPoints_ = pts;
    // Numbered across all paths: a path made where another was never takes its number.
    static uint64_t shapes = 0;
    shape_ = ++shapes;
    samples_.clear();
    blocks_.clear();
    waypointDistances_.clear();
    length_ = 0;
    const int n = static_cast<int>(pts.size());
    if (n == 0) return;
    if (n == 1) {
        samples_.push_back({0, pts[0]});
        waypointDistances_.push_back(0);
        return;
    }
    const int segments = closed ? n : n - 1;
    // However many waypoints and samples are asked for, the table stays a bounded size.
    const int per = std::clamp(samplesPerSegment, 2, std::max(2, kMaxSamples / segments));
    Vec3 prev = pts[0];
    samples_.push_back({0, prev});
    for (int s = 0; s < segments; ++s) {
        waypointDistances_.push_back(length_);
        for (int k = 1; k <= per; ++k) {
            Vec3 p = Spline(s, static_cast<float>(k) / per);
            length_ += glm::length(p - prev);
            samples_.push_back({length_, p});
            prev = p;
        }
    }
    if (!closed) waypointDistances_.push_back(length_);
    BuildBlocks();
}

void FollowerPath::BuildBlocks() const {
    blocks_.clear();
    parts_.clear();
    if (samples_.size() < 2) return;
    const auto sphere = [&](size_t first, size_t last) {
        Vec3 lo = samples_[first].point, hi = lo;
        for (size_t i = first + 1; i <= last; ++i) {
            lo = glm::min(lo, samples_[i].point);
            hi = glm::max(hi, samples_[i].point);
        }
        const Vec3 centre = (lo + hi) * 0.5f;
        float radius = 0;
        for (size_t i = first; i <= last; ++i)
            radius = std::max(radius, glm::length(samples_[i].point - centre));
        return Block{first, last, centre, radius};
    };
    for (size_t first = 0; first + 1 < samples_.size(); first += kBlockSegments) {
        const size_t last = std::min(first + kBlockSegments, samples_.size() - 1);
        Block run = sphere(first, last);
        run.partFirst = parts_.size();
        for (size_t f = first; f < last; f += kPartSegments)
            parts_.push_back(sphere(f, std::min(f + kPartSegments, last)));
        run.partEnd = parts_.size();
        blocks_.push_back(run);
    }
}

uint64_t FollowerPath::shapeVersion() const {
    Rebuild();
    return shape_;
}

float FollowerPath::length() const {
    Rebuild();
    return length_;
}

float FollowerPath::WrapDistance(float d) const {
    Rebuild();
    return Wrapped(d);
}

inline float FollowerPath::Wrapped(float d) const {
    if (length_ <= 0) return 0;
    if (closed) {
        // Within a lap either way fmod gives the distance back unchanged, exactly.
        if (!(d > -length_ && d < length_)) d = std::fmod(d, length_);
        if (d < 0) d += length_;
        return d;
    }
    return std::clamp(d, 0.0f, length_);
}

Vec3 FollowerPath::PointAt(float d) const {
    Rebuild();
    if (samples_.size() < 2)
        return samples_.empty() ? (node() ? node()->position() : Vec3(0)) : samples_[0].point;
    d = Wrapped(d);
    const auto before = [](const Sample& s, float v) { return s.distance < v; };
    const auto it = std::lower_bound(samples_.begin(), samples_.end(), d, before);
    return Between(static_cast<size_t>(it - samples_.begin()), d);
}

inline size_t FollowerPath::SampleAt(float d, size_t hint) const {
    // A few samples either way first: a follower's next lookup is mostly at or beside its last.
    const size_t n = samples_.size();
    size_t i = std::min(hint, n - 1);
    for (int k = 0; k < 3; ++k) {
        if (samples_[i].distance < d) {
            if (++i == n) return n;
        } else if (i > 0 && !(samples_[i - 1].distance < d)) {
            --i;
        } else {
            return i;
        }
    }
    return SampleSearch(d, i);
}

size_t FollowerPath::SampleSearch(float d, size_t i) const {
    // The bracket round i doubles until it holds the answer, then the search runs inside it.
    const auto before = [](const Sample& s, float v) { return s.distance < v; };
    const size_t n = samples_.size();
    size_t lo, hi;  // samples_[lo - 1] < d (or lo == 0) and samples_[hi] >= d (or hi == n)
    if (samples_[i].distance < d) {
        lo = i + 1;
        size_t span = 1;
        while (lo + span <= n && samples_[lo + span - 1].distance < d) {
            lo += span;
            span *= 2;
        }
        hi = std::min(lo + span - 1, n);
    } else {
        hi = i;
        size_t span = 1;
        while (hi >= span && !(samples_[hi - span].distance < d)) {
            hi -= span;
            span *= 2;
        }
        lo = hi >= span ? hi - span + 1 : 0;
    }
    const auto it = std::lower_bound(samples_.begin() + static_cast<std::ptrdiff_t>(lo),
                                     samples_.begin() + static_cast<std::ptrdiff_t>(hi), d, before);
    return static_cast<size_t>(it - samples_.begin());
}

inline Vec3 FollowerPath::Between(size_t i, float d) const {
    if (i == 0) return samples_[0].point;
    if (i == samples_.size()) return samples_.back().point;
    const Sample& b = samples_[i];
    const Sample& a = samples_[i - 1];
    const float span = b.distance - a.distance;
    const float k = span > 1e-6f ? (d - a.distance) / span : 0.0f;
    return glm::mix(a.point, b.point, k);
}

Vec3 FollowerPath::TangentAt(float d) const {
    Rebuild();
    const float step = TangentStep();
    Vec3 a = PointAt(closed ? d - step : std::max(0.0f, d - step));
    Vec3 b = PointAt(closed ? d + step : std::min(length_, d + step));
    Vec3 t = b - a;
    float l = glm::length(t);
    return l > 1e-6f ? t / l : math::kForward;
}

void FollowerPath::PoseAt(float d, Vec3& point, Vec3& tangent, size_t* near) const {
    Rebuild();
    if (samples_.size() < 2) {
        // No direction to a single point (or none): PointAt's and TangentAt's answers.
        point = samples_.empty() ? (node() ? node()->position() : Vec3(0)) : samples_[0].point;
        tangent = math::kForward;
        if (near) *near = 0;
        return;
    }
    const float w = Wrapped(d);
    const size_t at = SampleAt(w, near ? *near : samples_.size() / 2);
    point = Between(at, w);
    if (near) *near = at;
    // The two points either side are a step away: a sample or two from this one.
    const float step = TangentStep();
    const float da = Wrapped(closed ? d - step : std::max(0.0f, d - step));
    const float db = Wrapped(closed ? d + step : std::min(length_, d + step));
    const Vec3 t = Between(SampleAt(db, at), db) - Between(SampleAt(da, at), da);
    const float l = glm::length(t);
    tangent = l > 1e-6f ? t / l : math::kForward;
}

float FollowerPath::DistanceOfWaypoint(int index) const {
    Rebuild();
    const int n = static_cast<int>(waypointDistances_.size());
    if (n == 0) return 0;
    if (closed) return waypointDistances_[((index % n) + n) % n];
    return waypointDistances_[std::clamp(index, 0, n - 1)];
}

int FollowerPath::WaypointBefore(float d, int hint) const {
    Rebuild();
    return WaypointBuilt(d, hint);
}

bool FollowerPath::Advance(float& distance, float by, bool loop, int& waypoint, bool& ended) const {
    Rebuild();
    if (length_ <= 0) return false;
    float next = distance + by;
    ended = false;
    if ((!closed || !loop) && next >= length_) {
        next = length_;
        ended = true;
    }
    distance = closed && loop ? Wrapped(next) : next;
    waypoint = WaypointBuilt(distance, waypoint);
    return true;
}

inline int FollowerPath::WaypointBuilt(float d, int hint) const {
    const std::vector<float>& wd = waypointDistances_;
    const size_t n = wd.size();
    if (n == 0) return 0;
    const float x = Wrapped(d) + 1e-4f;
    // One past the last waypoint at or before x, as a search of them all finds it; the hint and
    // the one after it are tried first (a follower is mostly where it was a frame ago).
    const auto holds = [&](size_t h) { return h < n && wd[h] <= x && (h + 1 == n || x < wd[h + 1]); };
    size_t past;
    const size_t h = static_cast<size_t>(hint);
    if (hint >= 0 && holds(h))
        past = h + 1;
    else if (hint >= 0 && holds(h + 1))
        past = h + 2;
    else
        past = static_cast<size_t>(std::upper_bound(wd.begin(), wd.end(), x) - wd.begin());
    const int i = static_cast<int>(past) - 1;
    const int count = static_cast<int>(cachedPoints_.size());
    return std::clamp(i, 0, std::max(0, count - 1));
}

float FollowerPath::ClosestDistance(Vec3 p) const {
    Rebuild();
    if (samples_.size() < 2) return 0;
    // The first segment at the least distance of a run: segments first+1..last, in order.
    struct Found {
        float dist = 1e30f, along = 0;
    };
    auto scan = [&](const Block& b) {
        Found f;
        for (size_t i = b.first + 1; i <= b.last; ++i) {
            Vec3 a = samples_[i - 1].point, e = samples_[i].point;
            Vec3 ab = e - a;
            float len2 = glm::dot(ab, ab);
            float t = len2 > 1e-9f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
            Vec3 q = a + ab * t;
            float dist = glm::length(p - q);
            if (dist < f.dist) {
                f.dist = dist;
                f.along = samples_[i - 1].distance + (samples_[i].distance - samples_[i - 1].distance) * t;
            }
        }
        return f;
    };
    // The part nearest by its sphere, in the run nearest by its sphere, gives a bound; then every
    // part that might beat it (of a run that might) is taken in path order, each part's first
    // nearest beating only a strictly nearer one before it: the first segment at the least
    // distance wins, as in a scan of the whole path. The margin covers rounding in the bound, so
    // nothing that could win is skipped.
    const auto lowest = [&p](const Block& b) { return glm::length(p - b.centre) - b.radius; };
    blockBounds_.resize(blocks_.size());
    size_t nearest = 0;
    float nearestBound = 1e30f;
    for (size_t k = 0; k < blocks_.size(); ++k) {
        const float lb = lowest(blocks_[k]);
        blockBounds_[k] = lb;
        if (lb < nearestBound) nearestBound = lb, nearest = k;
    }
    size_t nearestPart = blocks_[nearest].partFirst;
    float partBound = 1e30f;
    for (size_t j = blocks_[nearest].partFirst; j < blocks_[nearest].partEnd; ++j) {
        const float lb = lowest(parts_[j]);
        if (lb < partBound) partBound = lb, nearestPart = j;
    }
    const Found first = scan(parts_[nearestPart]);
    const float bound = first.dist + 1e-3f + first.dist * 1e-4f;
    Found best;
    for (size_t k = 0; k < blocks_.size(); ++k) {
        if (!(blockBounds_[k] <= bound)) continue;
        for (size_t j = blocks_[k].partFirst; j < blocks_[k].partEnd; ++j) {
            if (j != nearestPart && !(lowest(parts_[j]) <= bound)) continue;
            const Found f = j == nearestPart ? first : scan(parts_[j]);
            if (f.dist < best.dist) best = f;
        }
    }
    return best.along;
}

}  // namespace platform
