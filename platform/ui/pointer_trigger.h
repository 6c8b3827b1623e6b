// PointerTrigger: runs onPointerDown when a finger goes down on its element and onPointerUp when
// that finger lifts, wherever it is by then; hold buttons (steering, gas, brake) are built with
// it. isHeld() tells code whether a finger holds it now. Switching it off (or its node) while
// held lets go at once: onPointerUp runs for each finger, so a hidden control never stays held.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/registry.h"
#include "platform/ui/ui_component.h"

namespace platform {

class PointerTrigger : public UiComponent {
public:
    PointerTrigger() : UiComponent(Kind::PointerTrigger) {}

    ActionList onPointerDown;
    ActionList onPointerUp;
    // Code listeners, called after the action lists.
    Event<> pointerDown;
    Event<> pointerUp;

    bool isHeld() const { return !holds_.empty(); }
    int holdCount() const { return static_cast<int>(holds_.size()); }

    // A finger went down on it; the token lets that finger go later. 0 when it is not active.
    uint64_t Press();
    // That finger lifted. Nothing when the token was already let go.
    void Release(uint64_t token);

    void OnDisable() override;

private:
    std::vector<uint64_t> holds_;
    uint64_t nextToken_ = 1;
};

}  // namespace platform
