/*
 * Turns anchors, pivot and size into a rectangle, and turns edge moves back into size and
 * position.
 */
#include "platform/ui/rect_transform.h"

namespace platform {

UiRect RectTransform::RectIn(const UiRect& parent) const {
    const Vec2 origin(parent.x, parent.y), size(parent.width, parent.height);
    const Vec2 a0 = origin + anchorMin * size;
    const Vec2 a1 = origin + anchorMax * size;
    const Vec2 own = (a1 - a0) + sizeDelta;
    const Vec2 pivotAt = a0 + (a1 - a0) * pivot + anchoredPosition;
    const Vec2 min = pivotAt - own * pivot;
    return UiRect{min.x, min.y, own.x, own.y};
}

void RectTransform::SetOffsetMin(Vec2 v) {
    const Vec2 d = v - offsetMin();
    // Moving the left edge right by 10 narrows the rect by 10; with pivot 0.5 the pivot moves 5,
    // so the right edge stays.
    sizeDelta -= d;
    anchoredPosition += d * (Vec2(1, 1) - pivot);
}

void RectTransform::SetOffsetMax(Vec2 v) {
    const Vec2 d = v - offsetMax();
    sizeDelta += d;
    anchoredPosition += d * pivot;
}

}  // namespace platform
