// RectTransform: where a UI element sits inside its parent's rectangle. Anchors are fractions of
// the parent rect (0,0 its top left, 1,1 its bottom right); with both anchors equal the element
// has a fixed size (sizeDelta) placed by anchoredPosition, the offset of its pivot from the
// anchor; with anchors apart it stretches and sizeDelta is what it adds to the anchored span.
// Units are reference pixels of the canvas layout, y down. The node's local position (x, y) moves
// it further and its local scale (x, y) scales it and its children about the pivot, so tweens
// that shake or pulse a node work on UI too.
#pragma once

#include "platform/math/math.h"
#include "platform/ui/ui_component.h"
#include "platform/ui/ui_draw_list.h"

namespace platform {

class RectTransform : public UiComponent {
public:
    RectTransform() : UiComponent(Kind::Rect) {}

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    // The rectangle inside `parent` (same units), before the node's position and scale.
    UiRect RectIn(const UiRect& parent) const;

    // Edges relative to the anchors: offsetMin is (left, top) from the anchorMin corner,
    // offsetMax is (right, bottom) from the anchorMax corner. Setting one keeps the other edge.
    Vec2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
    Vec2 offsetMax() const { return anchoredPosition + sizeDelta * (Vec2(1, 1) - pivot); }
    void SetOffsetMin(Vec2 v);
    void SetOffsetMax(Vec2 v);

    void SetAnchoredX(float x) { anchoredPosition.x = x; }
    void SetAnchoredY(float y) { anchoredPosition.y = y; }
    void SetWidth(float w) { sizeDelta.x = w; }
    void SetHeight(float h) { sizeDelta.y = h; }
};

}  // namespace platform
