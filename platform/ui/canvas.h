// Canvas: the top of a UI tree. While it is enabled (and its node active) everything under it is
// drawn and receives touches; canvases with a higher sort order paint over lower ones. Its
// children lay out in a reference layout (1280 x 800 by default) scaled to the real screen: the
// scale is matchWidthOrHeight of the way (in log terms) from fitting the width to fitting the
// height. A Canvas inside another canvas's tree is a group that hides its subtree when disabled.
#pragma once

#include <cstdint>

#include "platform/math/math.h"
#include "platform/ui/ui_component.h"

namespace platform {

class Canvas : public UiComponent {
public:
    Canvas() : UiComponent(Kind::Canvas) {}

    int sortOrder = 0;
    Vec2 referenceResolution{1280, 800};
    float matchWidthOrHeight = 0.5f;  // 0 follows the width, 1 the height

    void SetSortOrder(int order) { sortOrder = order; }
    // Reference units to screen pixels for a screen of this size.
    float ScaleFactor(Vec2 screen) const;
    // The order canvases were created in; breaks ties between equal sort orders.
    uint64_t serial() const { return serial_; }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    uint64_t serial_ = 0;
};

}  // namespace platform
