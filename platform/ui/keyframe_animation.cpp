/*
 * Animates a node's local position, rotation and scale by blending linearly between the two keys
 * around the current time. Restart sorts the keys and notes the start time, OnUpdate turns the
 * clock into a time within the animation, and Sample writes the result to the node. Keys may be
 * listed in any time order, since lookups go through order_, a sorted list of indices into times.
 */
#include "platform/ui/keyframe_animation.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/node.h"

namespace platform {

double KeyframeAnimation::Now() const {
    Engine* e = Engine::current();
    if (!e) return 0;
    return useRealTime ? e->unscaledTime() : e->time();
}

float KeyframeAnimation::duration() const {
    float d = 0;
    for (float t : times) d = std::max(d, t);
    return d;
}

void KeyframeAnimation::SetStartDelay(float seconds) {
    if (std::isnan(seconds)) {
        LogWarning("KeyframeAnimation on '" + (node() ? node()->name() : std::string("?")) +
                   "': start delay is not a number; using 0");
        seconds = 0;
    }
    startDelay = std::max(seconds, 0.0f);
}

float KeyframeAnimation::delay() const {
    return std::isnan(startDelay) ? 0.0f : std::max(startDelay, 0.0f);
}

bool KeyframeAnimation::isWaiting() const {
    return playing_ && Now() - start_ < delay();
}

void KeyframeAnimation::Play() {
    if (!enabled()) {
        // Enabling leads to OnEnable, which does the restart, so there is no need for a second one
        // here.
        SetEnabled(true);
        return;
    }
    if (isActiveAndEnabled()) Restart();
}

void KeyframeAnimation::OnEnable() {
    Restart();
}

void KeyframeAnimation::Restart() {
    const std::string who = node() ? node()->name() : std::string("?");
    auto check = [&](const std::vector<Vec3>& keys, const char* what) {
        // An empty list just means that property is not animated. Sample makes the same size test
        // and leaves out a list that does not match.
        if (!keys.empty() && keys.size() != times.size())
            LogWarning("KeyframeAnimation on '" + who + "': " + std::to_string(keys.size()) + " " + what +
                       " for " + std::to_string(times.size()) + " times; not animating them");
    };
    check(positions, "positions");
    check(rotations, "rotations");
    check(scales, "scales");
    order_.resize(times.size());
    std::iota(order_.begin(), order_.end(), size_t{0});
    // A stable sort keeps keys with equal times in their listed order, which allows a sudden jump:
    // the first ends the approach, the last starts what follows.
    std::stable_sort(order_.begin(), order_.end(),
                     [this](size_t a, size_t b) { return times[a] < times[b]; });
    start_ = Now();
    playing_ = !order_.empty();
    // Shows the first pose at once instead of at the next update; with a delay the node stays as
    // it is until the delay has passed.
    if (playing_ && delay() <= 0) Sample(0);
}

void KeyframeAnimation::OnUpdate() {
    if (!playing_) return;
    const float d = duration();
    double t = Now() - start_ - delay();
    if (t < 0) return;  // still waiting for its start
    // With a duration of 2, a time of 5 wraps to 1. A loop of zero length cannot wrap, so it takes
    // the branch below and stops.
    if (loop && d > 0) {
        t = std::fmod(t, static_cast<double>(d));
    } else if (t >= d) {
        // A frame rarely lands exactly on the end, so the last pose is set explicitly.
        Sample(d);
        playing_ = false;
        return;
    }
    Sample(static_cast<float>(t));
}

void KeyframeAnimation::Sample(float time) {
    Node* n = node();
    if (!n || times.empty()) return;
    // If the number of times has changed since Restart, old indices could point past the end.
    if (order_.size() != times.size()) {
        order_.resize(times.size());
        std::iota(order_.begin(), order_.end(), size_t{0});
        std::stable_sort(order_.begin(), order_.end(),
                         [this](size_t a, size_t b) { return times[a] < times[b]; });
    }
    // The keys either side of `time` and how far between them.
    size_t a = order_.front(), b = a;
    float f = 0;
    if (time >= times[order_.back()]) {
        a = b = order_.back();
    } else if (time > times[order_.front()]) {
        for (size_t k = 0; k + 1 < order_.size(); ++k) {
            const size_t i = order_[k], j = order_[k + 1];
            // For times 1 and 3, a time of 1.5 picks that pair with f = 0.25.
            if (time < times[j]) {
                a = i;
                b = j;
                const float span = times[j] - times[i];
                f = span > 0 ? (time - times[i]) / span : 1.0f;
                break;
            }
        }
    }
    auto lerp = [&](const std::vector<Vec3>& keys) { return keys[a] + (keys[b] - keys[a]) * f; };
    const size_t count = times.size();
    if (positions.size() == count) n->SetLocalPosition(lerp(positions));
    // Angles blend axis by axis, not the shortest way round: from 350 to 10, half way is 180.
    if (rotations.size() == count) n->SetLocalEulerAngles(lerp(rotations));
    if (scales.size() == count) n->SetLocalScale(lerp(scales));
}

}  // namespace platform
