/*
 * Answers input queries by passing them to the current InputSystem, which is looked up again on
 * each call, so no pointer to it is kept here. Without a system the answers are neutral: false,
 * zero or empty. Touches can be read as a whole list or by index, and the indexed read goes
 * through the list.
 */
#include "platform/input/input.h"

#include "platform/core/log.h"
#include "platform/input/input_system.h"

namespace platform {
namespace {
// Returned by reference when there is no system, so these must outlive the call; a local would
// dangle.
const std::vector<Touch> kNoTouches;
const std::string kNoText;
}  // namespace

int Input::touchCount() {
    InputSystem* s = InputSystem::Current();
    return s ? static_cast<int>(s->touches().size()) : 0;
}

Touch Input::GetTouch(int index) {
    const std::vector<Touch>& all = touches();
    // With two touches, indexes 0 and 1 pass, while -1 and 2 log a warning and give a default
    // Touch. Without a system the list is empty, so any index ends here.
    if (index < 0 || index >= static_cast<int>(all.size())) {
        LogWarning("Input.GetTouch(" + std::to_string(index) + "): there are " + std::to_string(all.size()) +
                   " touches");
        return Touch{};
    }
    return all[index];
}

const std::vector<Touch>& Input::touches() {
    InputSystem* s = InputSystem::Current();
    return s ? s->touches() : kNoTouches;
}

bool Input::GetKey(Key key) {
    InputSystem* s = InputSystem::Current();
    // The null test must stay first, as && then skips the call.
    return s && s->key(key);
}
bool Input::GetKeyDown(Key key) {
    InputSystem* s = InputSystem::Current();
    return s && s->keyDown(key);
}
bool Input::GetKeyUp(Key key) {
    InputSystem* s = InputSystem::Current();
    return s && s->keyUp(key);
}
bool Input::anyKey() {
    InputSystem* s = InputSystem::Current();
    return s && s->anyKey();
}
bool Input::anyKeyDown() {
    InputSystem* s = InputSystem::Current();
    return s && s->anyKeyDown();
}

Vec2 Input::mousePosition() {
    InputSystem* s = InputSystem::Current();
    return s ? s->pointerPosition() : Vec2(0, 0);
}
bool Input::GetPointer() {
    InputSystem* s = InputSystem::Current();
    return s && s->pointerHeld();
}
bool Input::GetPointerDown() {
    InputSystem* s = InputSystem::Current();
    return s && s->pointerDown();
}
bool Input::GetPointerUp() {
    InputSystem* s = InputSystem::Current();
    return s && s->pointerUp();
}

const std::string& Input::inputString() {
    InputSystem* s = InputSystem::Current();
    return s ? s->text() : kNoText;
}

float Input::GetAxis(InputAxis axis) {
    InputSystem* s = InputSystem::Current();
    return s ? s->axis(axis) : 0.0f;
}
float Input::GetGamepadAxis(GamepadAxis axis) {
    InputSystem* s = InputSystem::Current();
    return s ? s->padAxis(axis) : 0.0f;
}

Vec3 Input::tilt() {
    InputSystem* s = InputSystem::Current();
    // A zero vector does not tell whether a sensor exists; hasAccelerometer() answers that.
    return s ? s->tilt() : Vec3(0, 0, 0);
}
bool Input::hasAccelerometer() {
    InputSystem* s = InputSystem::Current();
    return s && s->hasAccelerometer();
}

bool Input::textInputWanted() {
    InputSystem* s = InputSystem::Current();
    return s && s->textInputWanted();
}

}  // namespace platform
