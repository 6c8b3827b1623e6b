// Routine: a C++20 coroutine owned by a behaviour and resumed by the engine once per frame
// in the routine phase. A started routine runs at once up to its first wait.
//
//   Routine Blink() { while (true) { co_await WaitSeconds(0.5f); Toggle(); } }
//   StartRoutine(Blink());
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "platform/core/coroutine.h"

namespace platform {

class AsyncLoad;

struct RoutineWait {
    enum class Kind { None, GameTime, RealTime, NextFrame, Until };
    Kind kind = Kind::None;
    double until = 0;        // clock value to reach (game or real)
    uint64_t frame = 0;      // frame in which the wait started; resumes in a later frame
    std::function<bool()> predicate;
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        coro::coroutine_handle<promise_type> child;  // a routine this one waits on

        Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_never initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }  // game code raises no exceptions
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool done() const { return !handle_ || handle_.done(); }
    Handle release() { return std::exchange(handle_, {}); }
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }

    Handle handle() const { return handle_; }

    // Waiting on another routine: `co_await Other();` resumes when it has ended.
    struct ChildAwaiter;
    inline ChildAwaiter operator co_await() &&;

private:
    Handle handle_;
};

struct Routine::ChildAwaiter {
    Routine child;
    bool await_ready() const noexcept { return child.done(); }
    void await_suspend(Handle parent) noexcept { parent.promise().child = child.handle(); }
    void await_resume() noexcept {}
};
inline Routine::ChildAwaiter Routine::operator co_await() && { return ChildAwaiter{std::move(*this)}; }

namespace detail {
double NowGameTime();
double NowRealTime();
uint64_t NowFrame();
}  // namespace detail

// Game-time wait (stops while the time scale is 0).
struct WaitSeconds {
    double seconds;
    explicit WaitSeconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = {RoutineWait::Kind::GameTime, detail::NowGameTime() + seconds, detail::NowFrame(), {}};
    }
    void await_resume() const noexcept {}
};

// Real-time wait (ignores the time scale).
struct WaitRealtime {
    double seconds;
    explicit WaitRealtime(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = {RoutineWait::Kind::RealTime, detail::NowRealTime() + seconds, detail::NowFrame(), {}};
    }
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = {RoutineWait::Kind::NextFrame, 0, detail::NowFrame(), {}};
    }
    void await_resume() const noexcept {}
};

// Resumes in the first routine phase where the predicate holds (checked from the next frame).
struct WaitUntil {
    std::function<bool()> predicate;
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept {
        h.promise().wait = {RoutineWait::Kind::Until, 0, detail::NowFrame(), std::move(predicate)};
    }
    void await_resume() const noexcept {}
};

// Resumes once an asynchronous scene load is done.
struct WaitLoad {
    std::shared_ptr<AsyncLoad> load;
    explicit WaitLoad(std::shared_ptr<AsyncLoad> l) : load(std::move(l)) {}
    bool await_ready() const noexcept;
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

}  // namespace platform
