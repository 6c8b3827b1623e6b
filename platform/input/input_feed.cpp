/*
 * Packs each input call into an InputSystem event and queues it on the current engine's input
 * system. A method sets the fields its event type uses and leaves the others at their defaults,
 * then Send finds or creates the system. Touch and key state is not consulted here: Push refuses
 * malformed values, and whether an event fits the state is decided when the queue is applied.
 */
#include "platform/input/input_feed.h"

#include <string>

#include "platform/core/log.h"
#include "platform/input/input_system.h"

namespace platform {
namespace {

using Event = InputSystem::Event;

// Ensure creates the system on the first event. Without an engine the event is dropped, not kept
// for a later one.
void Send(Event e) {
    InputSystem* s = InputSystem::Ensure();
    if (!s) {
        LogWarning("InputFeed: no engine is running; input dropped");
        return;
    }
    s->Push(std::move(e));
}

Event Make(Event::Type type) {
    Event e;
    e.type = type;
    return e;
}

}  // namespace

void InputFeed::TouchDown(int64_t id, Vec2 position) {
    Event e = Make(Event::Type::TouchDown);
    e.id = id;
    e.position = position;
    Send(std::move(e));
}

void InputFeed::TouchMove(int64_t id, Vec2 position) {
    Event e = Make(Event::Type::TouchMove);
    e.id = id;
    e.position = position;
    Send(std::move(e));
}

void InputFeed::TouchUp(int64_t id, Vec2 position) {
    Event e = Make(Event::Type::TouchUp);
    e.id = id;
    e.position = position;
    Send(std::move(e));
}

void InputFeed::TouchUp(int64_t id) {
    Event e = Make(Event::Type::TouchUp);
    e.id = id;
    // Tells Apply to keep the touch's last position; otherwise the release would move it to the
    // default (0, 0).
    e.hasPosition = false;
    Send(std::move(e));
}

void InputFeed::PointerMove(Vec2 position) {
    Event e = Make(Event::Type::PointerMove);
    e.position = position;
    Send(std::move(e));
}

void InputFeed::KeyDown(Key key) {
    Event e = Make(Event::Type::KeyDown);
    e.key = key;
    Send(std::move(e));
}

void InputFeed::KeyUp(Key key) {
    Event e = Make(Event::Type::KeyUp);
    e.key = key;
    Send(std::move(e));
}

void InputFeed::Text(std::string_view utf8) {
    if (utf8.empty()) return;
    Event e = Make(Event::Type::Text);
    e.text = std::string(utf8);
    Send(std::move(e));
}

void InputFeed::SetTilt(Vec3 acceleration) {
    Event e = Make(Event::Type::Tilt);
    e.tilt = acceleration;
    Send(std::move(e));
}

void InputFeed::ClearTilt() {
    Send(Make(Event::Type::ClearTilt));
}

void InputFeed::SetGamepadAxis(GamepadAxis axis, float value) {
    Event e = Make(Event::Type::PadAxis);
    e.axis = axis;
    e.value = value;
    Send(std::move(e));
}

void InputFeed::ReleaseAll() {
    Send(Make(Event::Type::ReleaseAll));
}

}  // namespace platform
