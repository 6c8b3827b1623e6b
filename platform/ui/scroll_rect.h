// ScrollRect: a view onto a larger content node that a finger drags (horizontally, vertically or
// both) and flings. The content (by default the first child of the view's first child) moves by
// its anchoredPosition and stays within its bounds: the union of its own rect and its children's,
// never leaving a gap inside the view (content narrower than the view sits at its start). What
// lies under the view is drawn and touched only inside the view's rectangle. A press that moves
// further than dragThreshold becomes a drag: the button it started on gets no click.
#pragma once

#include "platform/core/node.h"
#include "platform/math/math.h"
#include "platform/ui/ui_component.h"
#include "platform/ui/ui_draw_list.h"

namespace platform {

class RectTransform;

class ScrollRect : public UiComponent {
public:
    ScrollRect() : UiComponent(Kind::ScrollRect) {}

    Ref<Node> content;  // null: the first child of the first child
    bool horizontal = true;
    bool vertical = false;
    bool inertia = true;
    float decelerationRate = 0.135f;  // share of the fling speed left after one second
    float dragThreshold = 10.0f;      // reference units

    Node* ContentNode() const;
    // The content's position (its anchoredPosition), and a move to `pos` within the bounds the
    // last layout measured (unclamped before any layout).
    Vec2 contentPosition() const;
    void SetContentPosition(Vec2 pos);
    // Keeps the content within its bounds; kills the fling on a clamped axis.
    void Clamp();
    Vec2 velocity() const { return velocity_; }
    void StopMovement() { velocity_ = Vec2(0, 0); }
    bool dragging() const { return dragging_; }
    bool hasBounds() const { return haveBounds_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UiSystem;
    RectTransform* ContentRect() const;
    Vec2 Clamped(Vec2 pos, Vec2* hit) const;
    // One frame of fling in real seconds.
    void Coast(float dt);

    // From the last layout, in the view's reference units: the view, and the content's bounds
    // relative to its anchoredPosition at that time.
    UiRect view_;
    Vec2 boundsMin_{0, 0}, boundsMax_{0, 0};
    bool haveBounds_ = false;
    float unitsToScreen_ = 1.0f;
    Vec2 velocity_{0, 0};
    bool dragging_ = false;
};

}  // namespace platform
