// MobileControlPanel: the on-screen driving controls. Gas, brake, left, right and handbrake are
// hold buttons (UI elements with a PointerTrigger or a Button); the steering wheel and the stick
// are elements dragged by a finger; tiltInput comes from the device's tilt. The player's car
// reads the panel enabled last while the package's input mode is Mobile, by its control scheme.
// Content without the UI elements can still drive it through the Set... operations.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/math/math.h"
#include "platform/vehicle/driver_input.h"

namespace platform {

class Button;
class Node;
class PointerTrigger;

class MobileControlPanel : public Behaviour {
public:
    // The panel enabled last that is still enabled; null when there is none.
    static MobileControlPanel* Active();

    Ref<Node> gasButton, brakeButton, leftButton, rightButton, handbrakeButton;
    Ref<Node> steeringWheel;               // dragged round its centre
    Ref<Node> joystick;                    // dragged away from its centre
    float tiltSensitivity = 2.0f;          // full lock at 1/sensitivity g of sideways tilt
    float steeringWheelMaxAngle = 180.0f;  // degrees of wheel turn for full lock
    float joystickRange =
        100.0f;  // reference pixels from the centre for a full push (without a laid-out rect)

    // Read back, refreshed every frame and whenever State() is asked.
    float tiltInput = 0.0f;           // -1..1, device tilted right is positive
    float steeringWheelInput = 0.0f;  // -1..1
    Vec2 joystickInput{0.0f, 0.0f};   // x right, y up (throttle), each -1..1
    bool gasPressed = false, brakePressed = false, leftPressed = false, rightPressed = false,
         handbrakePressed = false;

    // Held states for action lists (pointer-down true, pointer-up false); they add to the buttons.
    void SetGas(bool held) { gasHeld_ = held; }
    void SetBrake(bool held) { brakeHeld_ = held; }
    void SetLeft(bool held) { leftHeld_ = held; }
    void SetRight(bool held) { rightHeld_ = held; }
    void SetHandbrake(bool held) { handbrakeHeld_ = held; }
    // Lets go of everything held through the operations.
    void ReleaseAll();

    // Everything the panel says now.
    MobileState State();

    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    struct Drag {
        int64_t touchId = 0;
        bool active = false;
        Vec2 start{0, 0};
        float lastAngle = 0.0f;  // degrees round the wheel's centre
        float turned = 0.0f;     // degrees turned since the press
    };
    // A control's pointer trigger and button as found on its node, kept while the node has the
    // same parent and that parent's parts stamp stands (no component of the node added or
    // destroyed): the controls are asked about every frame.
    struct HoldParts {
        Ref<Node> node;
        uint64_t stamp = 0;
        Ref<PointerTrigger> trigger;
        Ref<Button> button;
    };
    enum HoldSlot { kGas, kBrake, kLeft, kRight, kHandbrake, kWheel, kStick, kHoldSlots };

    void Refresh();
    bool Held(Node* n, HoldSlot slot);
    // Follows the finger holding `element`; returns its offset in -1..1 (x right, y up), or for
    // the wheel the turn in -1..1 as x.
    Vec2 TrackDrag(Node* element, HoldSlot slot, Drag& drag, bool wheel);

    bool gasHeld_ = false, brakeHeld_ = false, leftHeld_ = false, rightHeld_ = false, handbrakeHeld_ = false;
    Drag wheelDrag_, stickDrag_;
    std::array<HoldParts, kHoldSlots> holdParts_{};
};

}  // namespace platform
