/*
 * Connects components and behaviours to the engine. Enabling is forwarded only when the node is
 * live in a scene, and routines and delayed calls both become engine routine entries, told apart
 * by a flag. Without a current engine, the routine and invoke calls do nothing or report false or
 * 0.
 */
#include "platform/core/component.h"

#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/registry.h"

namespace platform {

Component::~Component() = default;

// Returns a reference, so a component without a node needs a static empty string to refer to.
const std::string& Component::name() const {
    static const std::string empty;
    return node_ ? node_->name() : empty;
}

const std::string& Component::typeName() const {
    static const std::string empty;
    const TypeInfo* t = Registry::Global().FindFor(*this);
    return t ? t->name : empty;
}

void Component::SetEnabled(bool on) {
    if (enabled_ == on || destroyed()) return;
    enabled_ = on;
    // Outside an active node in a scene, only the flag changes.
    if (!node_ || !node_->inScene() || !node_->activeInHierarchy() || !Engine::current()) return;
    Engine& e = Engine::Get();
    if (on) {
        if (!created_) e.CreateComponent(this);
        // Checked again in case creating the component destroyed or disabled it.
        if (!destroyed() && enabled_) e.EnableComponent(this);
    } else {
        e.DisableComponent(this);
    }
}

Behaviour::~Behaviour() = default;

// release() hands over the coroutine frame, which must then be destroyed here or passed to the
// engine. Id 0 means nothing started. A node not yet in a scene does not prevent starting.
RoutineId Behaviour::StartRoutine(Routine routine) {
    Routine::Handle h = routine.release();
    if (!h) return 0;
    // A behaviour that is gone or inactive cannot own routines (the frame is freed at once).
    if (destroyed() || !Engine::current() || (node() && node()->inScene() && !node()->activeInHierarchy())) {
        h.destroy();
        return 0;
    }
    return Engine::Get().AddRoutine(this, h, false, {});
}

void Behaviour::StopRoutine(RoutineId id) {
    if (!Engine::current() || id == 0) return;
    Engine& e = Engine::Get();
    // The owner check keeps a behaviour from stopping another's routine by id.
    for (auto& r : e.routines_)
        if (r.id == id && r.owner == this) e.StopEntry(r);
}

void Behaviour::StopAllRoutines() {
    if (Engine::current() && routineCount_ > 0) Engine::Get().StopRoutinesOf(this, false, nullptr);
}

bool Behaviour::IsRoutineRunning(RoutineId id) const {
    if (!Engine::current() || id == 0) return false;
    for (auto& r : Engine::Get().routines_)
        if (r.id == id) return r.live;
    return false;
}

namespace {
// Waits until an absolute game time, so repeating calls keep their schedule without drift.
struct WaitGameTimeAt {
    double at;
    // Suspends even when the time has already passed.
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = {RoutineWait::Kind::GameTime, at, detail::NowFrame(), {}};
    }
    void await_resume() const noexcept {}
};

// Parameters are taken by value because the coroutine frame outlives the Invoke call that made it.
Routine InvokeRoutine(std::function<void()> fn, double firstAt, double period, bool repeat) {
    double at = firstAt;
    co_await WaitGameTimeAt{at};
    fn();
    while (repeat) {
        // Counts from the scheduled time, not the actual one: a start at 2.0 with period 0.5 aims
        // for 2.5 and 3.0 even if a call ran late. Without a positive period it waits on the
        // current time, so it still suspends between calls.
        at = period > 0 ? at + period : detail::NowGameTime();
        co_await WaitGameTimeAt{at};
        fn();
    }
}
}  // namespace

void Behaviour::Invoke(std::function<void()> fn, float delay, std::string name) {
    if (destroyed() || !Engine::current()) return;
    Engine& e = Engine::Get();
    e.AddRoutine(this, InvokeRoutine(std::move(fn), e.time() + delay, 0, false).release(), true, std::move(name));
}

void Behaviour::InvokeRepeating(std::function<void()> fn, float delay, float period, std::string name) {
    if (destroyed() || !Engine::current()) return;
    Engine& e = Engine::Get();
    e.AddRoutine(this, InvokeRoutine(std::move(fn), e.time() + delay, period, true).release(), true,
                 std::move(name));
}

void Behaviour::CancelInvoke() {
    if (Engine::current() && routineCount_ > 0) Engine::Get().StopRoutinesOf(this, true, nullptr);
}

void Behaviour::CancelInvoke(const std::string& name) {
    if (Engine::current() && routineCount_ > 0) Engine::Get().StopRoutinesOf(this, true, &name);
}

bool Behaviour::IsInvoking(const std::string& name) const {
    if (!Engine::current()) return false;
    // An empty name matches any pending invoke of this behaviour.
    for (auto& r : Engine::Get().routines_)
        if (r.live && r.owner == this && r.isInvoke && (name.empty() || r.invokeName == name)) return true;
    return false;
}

}  // namespace platform
