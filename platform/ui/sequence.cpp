/*
 * Runs the steps in order of time as the clock passes them. Restart sorts the step indexes and
 * leaves the content lists as they are; OnUpdate then runs those that are due, several in one
 * frame if need be. Each step may stop, restart or destroy the sequence, so that is checked after
 * each call.
 */
#include "platform/ui/sequence.h"

#include <algorithm>
#include <numeric>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/node.h"

namespace platform {
namespace {
constexpr double kClockSlack = 1e-5;  // frame times arrive as floats
}  // namespace

void Sequence::AddStep(float time, ActionList actions, std::function<void()> hook) {
    // Brings the lists to one length first, so the new actions land at the index of their time
    // even when the content lists differed.
    steps.resize(times.size());
    times.push_back(time);
    steps.push_back(std::move(actions));
    hooks_.resize(times.size());
    hooks_.back() = std::move(hook);
}

void Sequence::SetHook(size_t index, std::function<void()> hook) {
    if (hooks_.size() <= index) hooks_.resize(index + 1);
    hooks_[index] = std::move(hook);
}

double Sequence::Now() const {
    Engine* e = Engine::current();
    if (!e) return 0;
    return useRealTime ? e->unscaledTime() : e->time();
}

double Sequence::elapsed() const {
    return playing_ ? Now() - start_ : 0.0;
}

void Sequence::Play() {
    if (!enabled()) {
        SetEnabled(true);  // OnEnable starts it
        return;
    }
    if (isActiveAndEnabled()) Restart();
}

void Sequence::OnEnable() {
    Restart();
}

void Sequence::Restart() {
    if (steps.size() != times.size())
        LogWarning("Sequence on '" + (node() ? node()->name() : std::string("?")) +
                   "': " + std::to_string(times.size()) + " times but " + std::to_string(steps.size()) +
                   " action lists");
    order_.resize(times.size());
    std::iota(order_.begin(), order_.end(), size_t{0});
    // Stable, so steps with equal times run in the order they were listed.
    std::stable_sort(order_.begin(), order_.end(),
                     [this](size_t a, size_t b) { return times[a] < times[b]; });
    next_ = 0;
    start_ = Now();
    // Tells an OnUpdate still on the stack that a step has started a new run.
    ++run_;
    playing_ = !order_.empty();
}

void Sequence::OnUpdate() {
    if (!playing_) return;
    const uint64_t run = run_;
    const double t = Now() - start_;
    while (next_ < order_.size()) {
        const size_t i = order_[next_];
        if (i >= times.size()) break;  // the lists were cut while it ran
        if (static_cast<double>(times[i]) > t + kClockSlack) return;
        // Advanced before the step runs: a step that calls Play() sets next_ to 0, and adding to
        // it afterwards would skip the first step of the new run.
        ++next_;
        if (i < steps.size()) steps[i].Run(node());
        if (destroyed() || !isActiveAndEnabled() || run != run_) return;  // the step stopped or restarted it
        if (i < hooks_.size() && hooks_[i]) {
            std::function<void()> hook = hooks_[i];  // the hook may replace itself
            hook();
            if (destroyed() || !isActiveAndEnabled() || run != run_) return;
        }
    }
    playing_ = false;
}

}  // namespace platform
