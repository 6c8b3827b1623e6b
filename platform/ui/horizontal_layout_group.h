// HorizontalLayoutGroup: while enabled, places the active children that have a RectTransform in
// a row inside its element, in child order, each keeping its own width and height: from
// padding.left (padding is left, right, top, bottom), `spacing` apart, the row and each child
// placed as childAlignment says ("UpperLeft", "MiddleCenter", ...). It does so by writing the
// children's anchors (to the top left) and positions, so switching the group off leaves them
// where it put them and code may move them from there.
#pragma once

#include <string>

#include "platform/math/math.h"
#include "platform/ui/ui_component.h"
#include "platform/ui/ui_draw_list.h"

namespace platform {

class HorizontalLayoutGroup : public UiComponent {
public:
    HorizontalLayoutGroup() : UiComponent(Kind::LayoutGroup) {}

    float spacing = 0;
    Vec4 padding{0, 0, 0, 0};  // left, right, top, bottom
    std::string childAlignment = "UpperLeft";

    // Places the children of this node inside `rect` (the node's own rect, reference units).
    void Arrange(const UiRect& rect);
    TextAlignment childAlignmentValue() const {
        return alignment_.Get(childAlignment, TextAlignment::UpperLeft, &ParseTextAlignment,
                              "child alignment", this);
    }

private:
    detail::NamedValue<TextAlignment> alignment_;
};

}  // namespace platform
