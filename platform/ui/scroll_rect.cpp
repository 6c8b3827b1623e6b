/*
 * Keeps a content node within the bounds that UiSystem's last walk measured, and lets it coast
 * after a fling. Moves go through SetContentPosition, which clamps them and stops the speed on an
 * axis that hit its bound. UiSystem calls Coast and Clamp once a frame and writes the velocity
 * while a finger drags.
 */
#include "platform/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace platform {

Node* ScrollRect::ContentNode() const {
    if (Node* c = content.get()) return c;
    Node* viewport = node() ? node()->GetChild(0) : nullptr;
    return viewport ? viewport->GetChild(0) : nullptr;
}

RectTransform* ScrollRect::ContentRect() const {
    Node* c = ContentNode();
    return c ? c->GetComponent<RectTransform>() : nullptr;
}

Vec2 ScrollRect::contentPosition() const {
    const RectTransform* r = ContentRect();
    return r ? r->anchoredPosition : Vec2(0, 0);
}

Vec2 ScrollRect::Clamped(Vec2 pos, Vec2* hit) const {
    if (hit) *hit = Vec2(0, 0);
    if (!haveBounds_) return pos;
    const Vec2 viewMin(view_.x, view_.y), viewMax(view_.x + view_.width, view_.y + view_.height);
    Vec2 out = pos;
    for (int axis = 0; axis < 2; ++axis) {
        // The content's edges at `pos`, and the range of positions that leave no gap in the view.
        const float lo = viewMax[axis] - boundsMax_[axis];
        const float hi = viewMin[axis] - boundsMin_[axis];
        // With a view from 0 to 300 and bounds 0 to 1000 the position may run from -700 to 0.
        // Content 200 wide gives lo 100 above hi 0, and is pinned at hi, its start edge on the
        // view's.
        const float v = lo > hi ? hi : std::clamp(pos[axis], lo, hi);
        if (std::abs(v - pos[axis]) > 1e-4f && hit) (*hit)[axis] = 1;
        out[axis] = v;
    }
    return out;
}

void ScrollRect::SetContentPosition(Vec2 pos) {
    RectTransform* r = ContentRect();
    if (!r) return;
    Vec2 hit;
    r->anchoredPosition = Clamped(pos, &hit);
    if (hit.x != 0) velocity_.x = 0;
    if (hit.y != 0) velocity_.y = 0;
}

void ScrollRect::Clamp() {
    if (RectTransform* r = ContentRect()) SetContentPosition(r->anchoredPosition);
}

void ScrollRect::Coast(float dt) {
    if (dragging_ || dt <= 0) return;
    if (!inertia) velocity_ = Vec2(0, 0);
    if (!horizontal) velocity_.x = 0;
    if (!vertical) velocity_.y = 0;
    // A power of the frame time, so the slowdown does not depend on the frame rate: at 0.135, half
    // a second leaves about 0.37 of the speed, and two halves leave 0.135.
    const float keep = std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
    if (glm::length(velocity_) < 1.0f) velocity_ = Vec2(0, 0);
    if (RectTransform* r = ContentRect()) {
        const Vec2 to = r->anchoredPosition + velocity_ * dt;
        velocity_ *= keep;
        SetContentPosition(to);
    }
}

void ScrollRect::OnEnable() {
    if (UiSystem* ui = UiSystem::Ensure()) ui->AddScrollRect(this);
}

void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity_ = Vec2(0, 0);
    if (UiSystem* ui = UiSystem::Current()) ui->RemoveScrollRect(this);
}

}  // namespace platform
