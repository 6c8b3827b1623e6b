/*
 * Holds the queue of fed events and turns it into one frame's input state. Push checks an event's
 * values and queues it; OnFrameBegin clears what lasts a single frame, then hands queued events to
 * Apply in order until the queue is empty or one has to wait. Apply changes touches, keys, text,
 * tilt and pad values, and the pointer flags are worked out afterwards from the resulting touches.
 * The queries at the end combine that state on demand, with held keys going before the pad.
 */
#include "platform/input/input_system.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace platform {
namespace {

bool Finite(Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}
bool Finite(Vec3 p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Cuts small values to zero without rescaling the rest: 0.19 gives 0, while 0.2 stays 0.2.
float DeadZone(float v) {
    return std::abs(v) < InputSystem::kStickDeadZone ? 0.0f : v;
}

}  // namespace

InputSystem* InputSystem::Current() {
    Engine* e = Engine::current();
    return e ? e->FindSystem<InputSystem>() : nullptr;
}

InputSystem* InputSystem::Ensure() {
    Engine* e = Engine::current();
    return e ? &e->System<InputSystem>() : nullptr;
}

void InputSystem::Push(Event e) {
    using T = Event::Type;
    switch (e.type) {
        case T::TouchDown:
        case T::TouchMove:
        case T::TouchUp:
        case T::PointerMove:
            // A release without a position skips the check, because its position is never used. A
            // NaN let in here would spread into the touch's position and delta.
            if (e.hasPosition && !Finite(e.position)) {
                LogWarning("Input: touch " + std::to_string(e.id) +
                           " at a position that is not a number; ignored");
                return;
            }
            break;
        case T::KeyDown:
        case T::KeyUp:
            // Apply indexes the key arrays with Index(e.key) unchecked, so a key that gives -1
            // must not reach the queue.
            if (Index(e.key) < 0) {
                LogWarning("Input: key event without a valid key; ignored");
                return;
            }
            break;
        case T::Tilt:
            if (!Finite(e.tilt)) {
                LogWarning("Input: tilt that is not a number; ignored");
                return;
            }
            break;
        case T::PadAxis:
            if (static_cast<int>(e.axis) < 0 || static_cast<int>(e.axis) >= kGamepadAxisCount ||
                !std::isfinite(e.value)) {
                LogWarning("Input: bad gamepad axis event; ignored");
                return;
            }
            break;
        default:
            break;
    }
    // Caps the number of waiting events if input keeps arriving while no frame consumes it.
    if (queue_.size() >= kMaxQueued) {
        LogWarning("Input: more than " + std::to_string(kMaxQueued) + " events queued; dropping the oldest");
        queue_.pop_front();
    }
    queue_.push_back(std::move(e));
}

Touch* InputSystem::FindTouch(int64_t id) {
    // The pointer leads into touches_, so it is valid only until a touch is added or erased.
    for (auto& t : touches_)
        if (t.id == id) return &t;
    return nullptr;
}

void InputSystem::OnFrameBegin(float) {
    // Last frame's ended touches go; the others stand still until an event moves them.
    std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended; });
    for (auto& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vec2(0, 0);
    }
    // Presses, releases and typed text last one frame. held_ is kept, since a key stays down until
    // its release is applied.
    down_.fill(0);
    up_.fill(0);
    anyDown_ = false;
    text_.clear();
    // Taken before the queue runs, so the pointer flags below compare the end of last frame with
    // the end of this one.
    const bool wasHeld = pointerHeld_;

    while (!queue_.empty()) {
        // An event that waits stays at the front and is applied again next frame, so Apply must
        // leave a state from which the same event can be retried.
        if (!Apply(queue_.front())) break;  // it and everything after it wait for the next frame
        queue_.pop_front();
    }

    // Built from all touches together: a second finger landing while the first is held changes
    // neither flag, and pointerUp_ comes when no touch is left down.
    pointerHeld_ = std::any_of(touches_.begin(), touches_.end(),
                               [](const Touch& t) { return t.phase != TouchPhase::Ended; });
    pointerDown_ = !wasHeld && pointerHeld_;
    pointerUp_ = wasHeld && !pointerHeld_;
}

bool InputSystem::Apply(const Event& e) {
    using T = Event::Type;
    switch (e.type) {
        case T::TouchDown: {
            if (Touch* t = FindTouch(e.id)) {
                // Still listed: ended this frame, or held (its up was lost). Either way the new
                // touch begins next frame, after the old one has been seen to end.
                if (t->phase == TouchPhase::Began) return false;
                // Ending the old touch here gives its lost release a frame of its own. Next frame
                // OnFrameBegin erases it, and the retried event finds no touch with this id and
                // adds the new one.
                if (t->phase != TouchPhase::Ended) {
                    t->phase = TouchPhase::Ended;
                    return false;
                }
                return false;
            }
            touches_.push_back(Touch{e.id, e.position, Vec2(0, 0), TouchPhase::Began});
            return true;
        }
        case T::TouchMove: {
            Touch* t = FindTouch(e.id);
            if (!t || t->phase == TouchPhase::Ended) {
                LogWarning("Input: move of touch " + std::to_string(e.id) + " that is not down; ignored");
                return true;
            }
            // A touch that began this frame keeps its Began phase and zero delta, and just its
            // position follows the move. For others the steps add up: moves from x 10 to 14 and
            // then to 20 in one frame give a delta of 4 + 6 = 10.
            if (t->phase != TouchPhase::Began) {
                t->deltaPosition += e.position - t->position;
                t->phase = TouchPhase::Moved;
            }
            t->position = e.position;
            return true;
        }
        case T::TouchUp: {
            Touch* t = FindTouch(e.id);
            if (!t || t->phase == TouchPhase::Ended) {
                LogWarning("Input: release of touch " + std::to_string(e.id) + " that is not down; ignored");
                return true;
            }
            // For a tap fed within one frame, this frame shows Began. On the retry the phase is
            // Stationary, so the release goes through and the touch shows Ended.
            if (t->phase == TouchPhase::Began) return false;
            if (e.hasPosition) {
                t->deltaPosition += e.position - t->position;
                t->position = e.position;
            }
            t->phase = TouchPhase::Ended;
            return true;
        }
        case T::PointerMove:
            hover_ = e.position;
            return true;
        case T::KeyDown: {
            const int k = Index(e.key);
            if (up_[k]) return false;   // released this frame: pressed again next frame
            if (held_[k]) return true;  // already held (a repeat)
            held_[k] = down_[k] = 1;
            // Counted on real changes only, after the repeat check, so it stays equal to the
            // number of held keys that anyKey relies on.
            ++heldCount_;
            anyDown_ = true;
            // Editing keys go into the typed text in order, so an input field sees "ab\bc" right.
            if (e.key == Key::Backspace) text_ += '\b';
            if (e.key == Key::Return || e.key == Key::KeypadEnter) text_ += '\n';
            return true;
        }
        case T::KeyUp: {
            const int k = Index(e.key);
            if (!held_[k]) return true;
            if (down_[k]) return false;  // pressed this frame: released next frame
            held_[k] = 0;
            up_[k] = 1;
            --heldCount_;
            return true;
        }
        case T::Text:
            text_ += e.text;
            return true;
        case T::Tilt:
            tilt_ = e.tilt;
            hasTilt_ = true;
            return true;
        case T::ClearTilt:
            hasTilt_ = false;
            tilt_ = Vec3(0, 0, 0);
            return true;
        case T::PadAxis: {
            const bool trigger = e.axis == GamepadAxis::LeftTrigger || e.axis == GamepadAxis::RightTrigger;
            // Triggers have no negative half: -0.3 becomes 0 on a trigger but stays -0.3 on a
            // stick.
            pad_[static_cast<int>(e.axis)] = std::clamp(e.value, trigger ? 0.0f : -1.0f, 1.0f);
            return true;
        }
        case T::ReleaseAll: {
            // Both checks come before any change, so a wait leaves the state untouched and the
            // whole release is retried next frame. Otherwise a touch or key pressed this frame
            // would never be seen as pressed.
            for (auto& t : touches_)
                if (t.phase == TouchPhase::Began) return false;
            for (int k = 1; k < kKeyCount; ++k)
                if (held_[k] && down_[k]) return false;
            for (auto& t : touches_) t.phase = TouchPhase::Ended;
            // Starts at 1 because index 0 is Key::None, which Index refuses. Keys get up_ set, so
            // game code sees an ordinary release.
            for (int k = 1; k < kKeyCount; ++k)
                if (held_[k]) {
                    held_[k] = 0;
                    up_[k] = 1;
                }
            heldCount_ = 0;
            pad_.fill(0);
            return true;
        }
    }
    return true;
}

// Takes the earliest touch still down. In the frame the last one ends, its final position is still
// reported, so a release can be matched to what lies under it; after that the hover position takes
// over.
Vec2 InputSystem::pointerPosition() const {
    for (auto& t : touches_)
        if (t.phase != TouchPhase::Ended) return t.position;
    if (!touches_.empty()) return touches_.front().position;
    return hover_;
}

float InputSystem::padAxis(GamepadAxis a) const {
    const int i = static_cast<int>(a);
    return i >= 0 && i < kGamepadAxisCount ? pad_[i] : 0.0f;
}

float InputSystem::axis(InputAxis a) const {
    if (a == InputAxis::Horizontal) {
        const float keys = (key(Key::Right) || key(Key::D) || key(Key::GamepadDpadRight) ? 1.0f : 0.0f) -
                           (key(Key::Left) || key(Key::A) || key(Key::GamepadDpadLeft) ? 1.0f : 0.0f);
        // Opposite keys cancel out: Left and Right together give 1 - 1 = 0, and the stick then
        // decides.
        if (keys != 0) return keys;
        return DeadZone(padAxis(GamepadAxis::LeftX));
    }
    const float keys = (key(Key::Up) || key(Key::W) || key(Key::GamepadDpadUp) ? 1.0f : 0.0f) -
                       (key(Key::Down) || key(Key::S) || key(Key::GamepadDpadDown) ? 1.0f : 0.0f);
    if (keys != 0) return keys;
    // Right trigger minus left, so 0.8 and 0.3 give 0.5. When they are equal, or differ by no more
    // than 0.001, the stick is used instead.
    const float triggers = padAxis(GamepadAxis::RightTrigger) - padAxis(GamepadAxis::LeftTrigger);
    if (std::abs(triggers) > 1e-3f) return triggers;
    return -DeadZone(padAxis(GamepadAxis::LeftY));  // the pad's y grows downwards
}

Vec3 InputSystem::tilt() const {
    // A fed tilt is returned as it is, even when it is zero; the fallback comes back only after
    // ClearTilt.
    if (hasTilt_) return tilt_;
    // No accelerometer: the desktop leans with the steering keys or the left stick.
    return Vec3(axis(InputAxis::Horizontal), 0, 0);
}

}  // namespace platform
