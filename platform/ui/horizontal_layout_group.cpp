/*
 * Lays children out as one row in two passes: the first measures and collects those that take
 * part, the second writes their anchors and positions. The total width has to be known before the
 * first child is placed, since centred and right-aligned rows start from it.
 */
#include "platform/ui/horizontal_layout_group.h"

#include <vector>

#include "platform/ui/rect_transform.h"

namespace platform {

void HorizontalLayoutGroup::Arrange(const UiRect& rect) {
    Node* n = node();
    if (!n) return;
    struct Item {
        RectTransform* rt;
        Vec2 size;
    };
    std::vector<Item> items;
    for (auto& child : n->children()) {
        if (child->destroyed() || !child->activeSelf()) continue;
        RectTransform* rt = child->GetComponent<RectTransform>();
        if (!rt) continue;
        // Its size as it stands now (a stretched child counts at its current width).
        const Vec2 size = rt->sizeDelta + (rt->anchorMax - rt->anchorMin) * Vec2(rect.width, rect.height);
        items.push_back({rt, size});
    }
    if (items.empty()) return;
    // One gap fewer than there are items; the return above keeps the unsigned size() - 1 from
    // wrapping round.
    float total = spacing * static_cast<float>(items.size() - 1);
    for (auto& it : items) total += it.size.x;

    const float left = padding.x, right = padding.y, top = padding.z, bottom = padding.w;
    const int a = static_cast<int>(childAlignmentValue());
    // Relies on the alignment values running row by row from the upper left: 5 gives column 2, row
    // 1, so right and middle.
    const int column = a % 3, row = a / 3;  // 0 left / upper, 1 centre / middle, 2 right / lower
    const float inner = rect.width - left - right;
    float x = left + (column == 0 ? 0.0f : column == 1 ? (inner - total) * 0.5f : inner - total);
    const float innerHeight = rect.height - top - bottom;
    for (auto& it : items) {
        const float y = top + (row == 0   ? 0.0f
                               : row == 1 ? (innerHeight - it.size.y) * 0.5f
                                          : innerHeight - it.size.y);
        RectTransform* rt = it.rt;
        // With both anchors at one point sizeDelta is the whole size, so a stretched child keeps
        // the width measured in the first pass.
        rt->anchorMin = rt->anchorMax = Vec2(0, 0);
        rt->sizeDelta = it.size;
        // The position is that of the pivot, not the corner: at x = 20, a child 100 wide with
        // pivot 0.5 gets 70.
        rt->anchoredPosition = Vec2(x, y) + it.size * rt->pivot;
        x += it.size.x + spacing;
    }
}

}  // namespace platform
