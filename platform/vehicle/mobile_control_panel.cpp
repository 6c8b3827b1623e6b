/*
 * Turns on-screen buttons, a wheel, a stick and device tilt into a MobileState. Refresh does the
 * work and runs from both OnUpdate and State, so a reader gets current values whichever comes
 * first. Buttons are read through Held, and TrackDrag uses Held too, to tell when a drag starts
 * and ends. OnEnable and OnDisable maintain a file-level list of panels, and Active returns the
 * most recently enabled one that is still usable.
 */
#include "platform/vehicle/mobile_control_panel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/application.h"
#include "platform/core/node.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/pointer_trigger.h"
#include "platform/ui/ui_system.h"

namespace platform {

namespace {

std::vector<Ref<MobileControlPanel>> gPanels;  // enabled panels, oldest first

// Reference layout pixels to screen pixels, for drags without a laid-out rectangle.
float ReferenceScale() {
    // A screen 1600 pixels high gives 2. The floor of one pixel keeps the scale above zero, as
    // TrackDrag divides by it.
    return std::max(static_cast<float>(Application::screenHeight()), 1.0f) / 800.0f;
}

}  // namespace

MobileControlPanel* MobileControlPanel::Active() {
    std::erase_if(gPanels, [](const Ref<MobileControlPanel>& p) { return !p || !p->isActiveAndEnabled(); });
    return gPanels.empty() ? nullptr : gPanels.back().get();
}

void MobileControlPanel::OnEnable() {
    Ref<MobileControlPanel> me(this);
    // Removed before being appended, so a panel is listed once and enabling it again makes it the
    // newest.
    std::erase_if(gPanels, [&](const Ref<MobileControlPanel>& p) { return p == me || !p; });
    gPanels.push_back(me);
}

void MobileControlPanel::OnDisable() {
    Ref<MobileControlPanel> me(this);
    std::erase_if(gPanels, [&](const Ref<MobileControlPanel>& p) { return p == me || !p; });
    // A hidden panel must not leave the car accelerating.
    ReleaseAll();
    wheelDrag_ = {};
    stickDrag_ = {};
    // ReleaseAll only drops the held flags; these values would otherwise keep their last state
    // until another Refresh.
    gasPressed = brakePressed = leftPressed = rightPressed = handbrakePressed = false;
    tiltInput = steeringWheelInput = 0.0f;
    joystickInput = Vec2(0.0f);
}

void MobileControlPanel::ReleaseAll() {
    gasHeld_ = brakeHeld_ = leftHeld_ = rightHeld_ = handbrakeHeld_ = false;
}

void MobileControlPanel::OnUpdate() {
    Refresh();
}

MobileState MobileControlPanel::State() {
    // Repeating this within a frame is harmless: the wheel adds only the angle since lastAngle,
    // which has already caught up.
    Refresh();
    MobileState s;
    s.gas = gasPressed;
    s.brake = brakePressed;
    s.left = leftPressed;
    s.right = rightPressed;
    s.handbrake = handbrakePressed;
    s.tilt = tiltInput;
    s.wheel = steeringWheelInput;
    s.joystick = joystickInput;
    return s;
}

bool MobileControlPanel::Held(Node* n, HoldSlot slot) {
    if (!n || !n->activeInHierarchy()) return false;
    HoldParts& parts = holdParts_[slot];
    const Node* parent = n->parent();
    const Ref<Node> ref(n);
    PointerTrigger* t = nullptr;
    Button* b = nullptr;
    // The remembered parts hold only for the same node while its parent's version is unchanged.
    // That includes a remembered absence. A node without a parent has no version to compare, so it
    // is looked up on each call.
    if (parent && parts.node == ref && parts.stamp == parent->childPartsVersion()) {
        t = parts.trigger.get();
        b = parts.button.get();
    } else {
        t = n->GetComponent<PointerTrigger>();
        b = n->GetComponent<Button>();
        parts = {ref, parent ? parent->childPartsVersion() : 0, t, b};
    }
    // Either component is enough, and a disabled one doesn't count.
    if (t && t->isActiveAndEnabled() && t->isHeld()) return true;
    if (b && b->isActiveAndEnabled() && b->isPressed()) return true;
    return false;
}

void MobileControlPanel::Refresh() {
    const bool live = isActiveAndEnabled();
    gasPressed = live && (gasHeld_ || Held(gasButton.get(), kGas));
    brakePressed = live && (brakeHeld_ || Held(brakeButton.get(), kBrake));
    leftPressed = live && (leftHeld_ || Held(leftButton.get(), kLeft));
    rightPressed = live && (rightHeld_ || Held(rightButton.get(), kRight));
    handbrakePressed = live && (handbrakeHeld_ || Held(handbrakeButton.get(), kHandbrake));
    if (!live) {
        tiltInput = steeringWheelInput = 0.0f;
        joystickInput = Vec2(0.0f);
        return;
    }
    const float tilt = Input::tilt().x * tiltSensitivity;
    // With tiltSensitivity 2, a tilt of 0.3 gives 0.6 and 0.7 is cut to 1. The finite check comes
    // first because clamp lets NaN through.
    tiltInput = std::isfinite(tilt) ? std::clamp(tilt, -1.0f, 1.0f) : 0.0f;
    steeringWheelInput = TrackDrag(steeringWheel.get(), kWheel, wheelDrag_, true).x;
    joystickInput = TrackDrag(joystick.get(), kStick, stickDrag_, false);
}

Vec2 MobileControlPanel::TrackDrag(Node* element, HoldSlot slot, Drag& drag, bool wheel) {
    // Letting go forgets the finger and the turn, so the value returns to 0 at once and the next
    // press starts afresh.
    if (!Held(element, slot)) {
        drag = {};
        return Vec2(0.0f);
    }
    const std::vector<Touch>& touches = Input::touches();
    UiSystem* ui = UiSystem::Current();
    // A plain copy: the optional trips a false may-be-uninitialised warning in GCC.
    UiRect laidOut;
    bool hasRect = false;
    if (ui)
        if (auto r = ui->ScreenRectOf(element)) laidOut = *r, hasRect = true;
    const UiRect* rect = hasRect ? &laidOut : nullptr;
    const Touch* finger = nullptr;
    // The finger is followed by its id, so a second touch on another control can't take over the
    // drag. Once it is gone the drag is cleared and a new finger is looked for below.
    if (drag.active) {
        for (auto& t : touches)
            if (t.id == drag.touchId && t.phase != TouchPhase::Ended) finger = &t;
        if (!finger) drag = {};
    }
    if (!drag.active) {
        // The finger that pressed it: one that began on the element, else the newest one down.
        for (auto& t : touches)
            if (t.phase == TouchPhase::Began && (!rect || rect->Contains(t.position))) finger = &t;
        // Neither loop breaks, so the last match in the list wins. This fallback serves a press
        // whose Began phase has passed or lay outside the rectangle.
        if (!finger)
            for (auto& t : touches)
                if (t.phase != TouchPhase::Ended) finger = &t;
        // Held with no touch to follow reads as centred.
        if (!finger) return Vec2(0.0f);
        drag.active = true;
        drag.touchId = finger->id;
        drag.start = finger->position;
        drag.turned = 0.0f;
        if (rect) {
            const Vec2 d = finger->position - rect->center();
            // The angle is 0 straight above the centre and grows clockwise, since screen y points
            // down: a finger directly to the right is at 90. Storing it now means the press itself
            // doesn't turn the wheel.
            drag.lastAngle = std::atan2(d.x, -d.y) * math::kRad2Deg;
        }
    }
    const Vec2 p = finger->position;
    if (wheel) {
        if (rect) {
            // Turned round the wheel's centre, clockwise positive; laps add up.
            const Vec2 d = p - rect->center();
            // This close to the centre a tiny movement swings the angle widely, so it is ignored
            // and lastAngle waits for the finger to move out.
            if (glm::length(d) > 4.0f) {
                const float a = std::atan2(d.x, -d.y) * math::kRad2Deg;
                // Wrapping carries the turn across the bottom: from 170 to -170 adds 20 rather
                // than taking away 340.
                drag.turned += math::WrapAngle180(a - drag.lastAngle);
                drag.lastAngle = a;
            }
            const float range = std::max(steeringWheelMaxAngle, 1.0f);
            // Only the result is clamped, not the turn: with a maximum of 90, a finger turned to
            // 120 must come back 30 before the steering eases off full lock.
            return Vec2(std::clamp(drag.turned / range, -1.0f, 1.0f), 0.0f);
        }
        // Without a rectangle the wheel becomes a sideways drag from the start point:
        // joystickRange 60 at scale 2 is 120 pixels, so 30 to the right gives 0.25.
        const float range = std::max(joystickRange, 1.0f) * ReferenceScale();
        return Vec2(std::clamp((p.x - drag.start.x) / range, -1.0f, 1.0f), 0.0f);
    }
    Vec2 centre = drag.start, half(std::max(joystickRange, 1.0f) * ReferenceScale());
    // With a usable rectangle the stick is measured from its middle, so an off-centre press
    // deflects it at once; otherwise the start point is the centre. The size test avoids dividing
    // by almost nothing.
    if (rect && rect->width > 1.0f && rect->height > 1.0f) {
        centre = rect->center();
        half = Vec2(rect->width, rect->height) * 0.5f;
    }
    Vec2 v((p.x - centre.x) / half.x, -(p.y - centre.y) / half.y);  // screen y grows downwards
    const float len = glm::length(v);
    // Diagonals are held to the unit circle with their direction kept: (1, 1) becomes about (0.71,
    // 0.71).
    if (len > 1.0f) v /= len;
    return v;
}

}  // namespace platform
