/*
 * Places the canvases' nodes on screen and turns touches into presses, clicks, drags and text
 * focus. One walk fills the node rectangles and touch targets and, when drawing, the draw list
 * too; targets lie in paint order, so a hit test reads them backwards. OnFrameBegin marks the
 * layout stale, moves the scroll views and then handles touches and typing; OnRender walks again
 * to draw. Callbacks may change or destroy what a press refers to, so presses hold Refs that are
 * checked on use, and stale_ makes the next hit test lay out again.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/input/input_feed.h"
#include "platform/input/input_system.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/horizontal_layout_group.h"
#include "platform/ui/input_field.h"
#include "platform/ui/pointer_trigger.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/slider.h"
#include "platform/ui/text_mesh.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"

namespace platform {
namespace {

// Maps both corners and then sorts them: x from 10 to 30 under scale -1 and offset 100 gives 90
// and 70, so the result starts at 70 and is 20 wide.
UiRect ToScreen(Vec2 scale, Vec2 offset, const UiRect& r) {
    const Vec2 a = Vec2(r.x, r.y) * scale + offset;
    const Vec2 b = Vec2(r.x + r.width, r.y + r.height) * scale + offset;
    const Vec2 lo = glm::min(a, b), hi = glm::max(a, b);  // a negative scale mirrors
    return UiRect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// A canvas below another is reached by the upper one's walk; taken as a root as well, it would be
// drawn twice.
bool HasCanvasAbove(const Node* n) {
    for (const Node* p = n->parent(); p; p = p->parent())
        if (p->GetComponent<Canvas>()) return true;
    return false;
}

// Either direction counts, because a touch aimed at a label may be handled by the button above it,
// and one aimed at a button may land on its child.
bool Related(const Node* a, const Node* b) {
    return a && b && (a == b || a->IsChildOf(b) || b->IsChildOf(a));
}

}  // namespace

// Null without an engine or when the engine has no UI system yet, so callers must check.
UiSystem* UiSystem::Current() {
    Engine* e = Engine::current();
    return e ? e->FindSystem<UiSystem>() : nullptr;
}

UiSystem* UiSystem::Ensure() {
    Engine* e = Engine::current();
    return e ? &e->System<UiSystem>() : nullptr;
}

// ---------------------------------------------------------------- registration

void UiSystem::AddCanvas(Canvas* c) {
    // A canvas listed twice would be walked and painted twice.
    if (std::find(canvases_.begin(), canvases_.end(), c) == canvases_.end()) canvases_.push_back(c);
    stale_ = true;
}

void UiSystem::RemoveCanvas(Canvas* c) {
    std::erase(canvases_, c);
    stale_ = true;
}

void UiSystem::AddScrollRect(ScrollRect* s) {
    if (std::find(scrollRects_.begin(), scrollRects_.end(), s) == scrollRects_.end())
        scrollRects_.push_back(s);
}

void UiSystem::RemoveScrollRect(ScrollRect* s) {
    std::erase(scrollRects_, s);
    // A finger that was dragging this view lets go of it for good; enabling the view again does
    // not resume the drag.
    for (auto& p : presses_)
        if (p.scroll.get() == s) p.scroll.reset();
}

void UiSystem::AddTextMesh(TextMesh* t) {
    if (std::find(textMeshes_.begin(), textMeshes_.end(), t) == textMeshes_.end()) textMeshes_.push_back(t);
}

void UiSystem::RemoveTextMesh(TextMesh* t) {
    std::erase(textMeshes_, t);
}

// ---------------------------------------------------------------- layout

void UiSystem::Layout() {
    Run(false);
}

void UiSystem::BuildDrawList() {
    Run(true);
    // World texts take no touches, so they are gathered only for drawing and not in the layout
    // walk.
    worldTexts_.clear();
    for (TextMesh* t : textMeshes_) {
        if (!t->isActiveAndEnabled() || t->text.empty()) continue;
        worldTexts_.push_back(UiWorldText{t->text, t->node()->localToWorld(), t->color, t->size,
                                          t->anchorValue(), t->node()->layer()});
    }
}

void UiSystem::Run(bool draw) {
    nodes_.clear();
    targets_.clear();
    if (draw) drawList_.Clear();
    std::vector<Canvas*> roots;
    for (Canvas* c : canvases_)
        if (c->isActiveAndEnabled() && c->node() && !HasCanvasAbove(c->node())) roots.push_back(c);
    // A lower sortOrder is painted first and so lies beneath. Equal orders go by serial, so the
    // result does not depend on the order in which canvases registered.
    std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
        return a->sortOrder != b->sortOrder ? a->sortOrder < b->sortOrder : a->serial() < b->serial();
    });
    const Vec2 screen(static_cast<float>(Application::screenWidth()),
                      static_cast<float>(Application::screenHeight()));
    for (Canvas* c : roots) {
        const float sf = c->ScaleFactor(screen);
        // The walk works in reference units: a 1920 pixel wide screen at factor 2 is a root 960
        // units wide, and the scale of 2 handed to Walk brings it back to pixels.
        const UiRect root{0, 0, screen.x / sf, screen.y / sf};
        Walk(c->node(), root, Xf{Vec2(sf, sf), Vec2(0, 0)}, HandlerCtx{}, true, draw);
    }
    // Commands that AddGuiCommand appends later start at this index.
    if (draw) drawList_.guiStart = drawList_.commands.size();
    stale_ = false;
}

// Handles one node and then its children, so a parent is painted first and lies beneath them. The
// handler context is passed by value: a button or scroll view changes it for its own subtree and
// not for its siblings. A root fills the rectangle it is given, and its own position and scale are
// not applied.
void UiSystem::Walk(Node* n, const UiRect& parentRect, const Xf& parentXf, HandlerCtx handler, bool root,
                    bool draw) {
    Canvas* canvas = nullptr;
    RectTransform* rect = nullptr;
    UiImage* image = nullptr;
    UiText* text = nullptr;
    Button* button = nullptr;
    Slider* slider = nullptr;
    InputField* field = nullptr;
    HorizontalLayoutGroup* group = nullptr;
    ScrollRect* scroll = nullptr;
    bool trigger = false;
    for (auto& c : n->components()) {
        if (c->destroyed()) continue;
        auto* u = dynamic_cast<UiComponent*>(c.get());
        if (!u) continue;
        switch (u->uiKind()) {
            case UiComponent::Kind::Canvas:
                // Canvas and rect are taken even when disabled: a disabled nested canvas must be
                // seen here to hide its subtree, and a disabled rect still places its node.
                canvas = canvas ? canvas : static_cast<Canvas*>(u);
                break;
            case UiComponent::Kind::Rect:
                rect = rect ? rect : static_cast<RectTransform*>(u);
                break;
            case UiComponent::Kind::Image:
                // The first enabled one counts, so a disabled image listed earlier does not take
                // its place.
                if (!image && u->isActiveAndEnabled()) image = static_cast<UiImage*>(u);
                break;
            case UiComponent::Kind::Text:
                if (!text && u->isActiveAndEnabled()) text = static_cast<UiText*>(u);
                break;
            case UiComponent::Kind::Button:
                if (!button && u->isActiveAndEnabled()) button = static_cast<Button*>(u);
                break;
            case UiComponent::Kind::PointerTrigger:
                // Knowing that there is one is enough here; BeginPress goes through the node's
                // triggers itself.
                trigger = trigger || u->isActiveAndEnabled();
                break;
            case UiComponent::Kind::Slider:
                if (!slider && u->isActiveAndEnabled()) slider = static_cast<Slider*>(u);
                break;
            case UiComponent::Kind::InputField:
                if (!field && u->isActiveAndEnabled()) field = static_cast<InputField*>(u);
                break;
            case UiComponent::Kind::LayoutGroup:
                if (!group && u->isActiveAndEnabled()) group = static_cast<HorizontalLayoutGroup*>(u);
                break;
            case UiComponent::Kind::ScrollRect:
                if (!scroll && u->isActiveAndEnabled()) scroll = static_cast<ScrollRect*>(u);
                break;
            case UiComponent::Kind::TextMesh:
                break;
        }
    }
    if (!root && canvas && !canvas->isActiveAndEnabled()) return;  // a nested canvas switched off

    UiRect local = parentRect;
    Xf xf = parentXf;
    // A node without a rect takes over its parent's whole rectangle and scales about the middle of
    // it.
    if (!root) {
        if (rect) local = rect->RectIn(parentRect);
        const Vec3 lp = n->localPosition();
        local.x += lp.x;
        local.y += lp.y;
        const Vec3 ls = n->localScale();
        const Vec2 s(ls.x, ls.y);
        const Vec2 pivot = rect ? rect->pivot : Vec2(0.5f, 0.5f);
        const Vec2 p(local.x + pivot.x * local.width, local.y + pivot.y * local.height);
        xf.scale = parentXf.scale * s;
        // Chosen so that the pivot stays put under the node's scale. With the pivot at 100, scale
        // 2 and an untouched parent the offset is -100: the point 100 stays at 100, and 110 goes
        // to 120.
        xf.offset = parentXf.scale * (p - p * s) + parentXf.offset;
    }
    const UiRect screen = ToScreen(xf.scale, xf.offset, local);
    // Recorded even when a scroll view hides the node, so its rectangle can still be looked up.
    nodes_.push_back({n, screen});
    if (scroll) {
        // The view itself takes touches anywhere inside it, so a drag may start between cards.
        handler.scroll = scroll;
        // A view inside another shows only what both let through.
        handler.clip = handler.clipped ? handler.clip.Intersect(screen) : screen;
        handler.clipped = true;
        scroll->view_ = local;
        // DragScroll divides by this, so a scale of zero is replaced by 1.
        scroll->unitsToScreen_ = std::abs(xf.scale.x) > 0 ? std::abs(xf.scale.x) : 1.0f;
    }
    // Wholly outside its scroll view: nothing of it shows or takes touches.
    const bool hidden = handler.clipped && !handler.clip.Overlaps(screen);

    // The nearest control takes over from one further up, and blocked is worked out anew: an
    // interactable button inside a blocked one still gets its touches.
    if (button || trigger || slider || field) {
        handler.node = n;
        handler.blocked = (button && !button->interactable) || (slider && !slider->interactable) ||
                          (field && !field->interactable);
    }
    // Done before the children are walked, so a fill or handle below this node is placed by the
    // current value in this same pass.
    if (slider) slider->SyncVisuals();

    const Color tint = button ? button->tint() : Color(1, 1, 1, 1);
    const float textScale = std::abs(xf.scale.y);
    if (image && !hidden) {
        if (image->raycastTarget) AddTarget(n, screen, handler);
        if (draw) {
            UiDrawCommand cmd;
            cmd.kind = UiDrawCommand::Kind::Rect;
            cmd.rect = screen;
            cmd.color = image->color * tint;
            cmd.sprite = button && button->isPressed() && !button->pressedSprite.empty()
                             ? button->pressedSprite
                             : image->sprite;
            cmd.fillMethod = image->fillMethodValue();
            cmd.fillAmount = image->fill();
            cmd.fillOrigin = image->fillOrigin;
            cmd.fillClockwise = image->fillClockwise;
            cmd.clipped = handler.clipped;
            cmd.clip = handler.clip;
            drawList_.commands.push_back(std::move(cmd));
        }
    }
    if (text && !hidden) {
        // Image and text share the node's rectangle, so one target for both is enough.
        if (text->raycastTarget && !(image && image->raycastTarget)) AddTarget(n, screen, handler);
        const InputField* editing = focusedField();
        const bool caret = editing && editing->textComponent.get() == text && caretVisible();
        // An empty field being edited still needs a command, or its caret would have nowhere to
        // show.
        if (draw && (!text->text.empty() || caret)) {
            UiDrawCommand cmd;
            cmd.kind = UiDrawCommand::Kind::Text;
            cmd.rect = screen;
            // The button's tint goes to the image; the text gets it only when the node has no
            // image.
            cmd.color = image ? text->color : text->color * tint;
            cmd.text = text->text;
            cmd.fontSize = text->fontSize * textScale;
            cmd.alignment = text->alignmentValue();
            cmd.wrap = text->wrap;
            cmd.caret = caret;
            cmd.clipped = handler.clipped;
            cmd.clip = handler.clip;
            drawList_.commands.push_back(std::move(cmd));
        }
    }
    // Called before the children are walked, so what it changes on them counts in this pass and in
    // the measuring below.
    if (group) group->Arrange(local);
    if (handler.scroll && handler.scroll != scroll && handler.scroll->ContentNode() == n)
        MeasureContent(handler.scroll, n, local);

    const auto& children = n->children();
    for (size_t i = 0; i < children.size(); ++i) {
        Node* child = children[i].get();
        // Skips the whole subtree, so inactive nodes have no rectangle and take no touches.
        if (child->destroyed() || !child->activeSelf()) continue;
        Walk(child, local, xf, handler, false, draw);
    }
}

// Also called with no handler: such a target still ends a hit test, so a plain image shields the
// controls painted beneath it.
void UiSystem::AddTarget(Node* n, const UiRect& screen, const HandlerCtx& ctx) {
    targets_.push_back({n, screen, ctx.node, ctx.blocked, ctx.scroll, ctx.clipped, ctx.clip});
}

// Takes in the content and its active direct children with their positions; their scale and any
// deeper nodes do not count.
void UiSystem::MeasureContent(ScrollRect* scroll, Node* content, const UiRect& local) {
    const RectTransform* own = content->GetComponent<RectTransform>();
    if (!own) return;
    Vec2 lo(local.x, local.y), hi(local.x + local.width, local.y + local.height);
    for (const auto& c : content->children()) {
        Node* child = c.get();
        if (child->destroyed() || !child->activeSelf()) continue;
        UiRect r = local;
        if (const RectTransform* rt = child->GetComponent<RectTransform>()) r = rt->RectIn(local);
        r.x += child->localPosition().x;
        r.y += child->localPosition().y;
        lo = glm::min(lo, Vec2(r.x, r.y));
        hi = glm::max(hi, Vec2(r.x + r.width, r.y + r.height));
    }
    // Stored relative to the position, so they hold wherever the content is moved: content at -50
    // that spans -50 to 950 gives bounds 0 to 1000.
    scroll->boundsMin_ = lo - own->anchoredPosition;
    scroll->boundsMax_ = hi - own->anchoredPosition;
    scroll->haveBounds_ = true;
}

UiSystem::Hit UiSystem::HitTest(Vec2 point) {
    if (stale_) Layout();
    // Last painted is topmost, so the search runs from the end.
    for (auto it = targets_.rbegin(); it != targets_.rend(); ++it) {
        if (!it->screen.Contains(point)) continue;
        if (it->clipped && !it->clip.Contains(point)) continue;  // the part a scroll view hides
        if (it->blocked) continue;  // not interactable: the touch goes to what lies beneath
        return Hit{it->node, it->handler, it->scroll};
    }
    return Hit{};
}

std::optional<UiRect> UiSystem::ScreenRectOf(const Node* node) {
    if (!node || node->destroyed()) return std::nullopt;
    // Lays out even when nothing is marked stale, since code may have moved nodes without telling
    // this system.
    Layout();
    for (auto& e : nodes_)
        if (e.node == node) return e.screen;
    return std::nullopt;
}

std::optional<UiRect> UiSystem::CachedRectOf(const Node* node) {
    // The cheaper lookup for presses and slider drags: it walks again only when something was
    // marked stale.
    if (stale_) Layout();
    for (auto& e : nodes_)
        if (e.node == node) return e.screen;
    return std::nullopt;
}

// ---------------------------------------------------------------- touches

UiSystem::Press* UiSystem::FindPress(int64_t id) {
    // The result points into presses_ and holds only until a press is added or erased.
    for (auto& p : presses_)
        if (p.touchId == id) return &p;
    return nullptr;
}

void UiSystem::OnFrameBegin(float realDelta) {
    stale_ = true;  // last frame's code and loads may have changed anything
    lastRealDelta_ = std::max(realDelta, 0.0f);
    for (size_t i = 0; i < scrollRects_.size(); ++i) {
        ScrollRect* s = scrollRects_[i];
        s->Coast(lastRealDelta_);
        // Coast does nothing during a drag or in a frame without time, so this brings the content
        // back in when its bounds have changed.
        s->Clamp();
    }
    // Kept within one blink so a field left focused for hours still blinks evenly.
    caretClock_ = std::fmod(caretClock_ + std::max(realDelta, 0.0f), InputField::kCaretBlinkPeriod);
    InputSystem* in = InputSystem::Current();
    // Without an input system this empty list is used, and the loop below then releases the
    // presses that were left.
    static const std::vector<Touch> kNone;
    const std::vector<Touch>& touches = in ? in->touches() : kNone;

    // Presses whose finger vanished (everything let go at once) end without a click.
    for (size_t i = 0; i < presses_.size();) {
        const int64_t id = presses_[i].touchId;
        const bool present =
            std::any_of(touches.begin(), touches.end(), [id](const Touch& t) { return t.id == id; });
        if (present) {
            ++i;
            continue;
        }
        // Taken out of the list before its callbacks run. The index is not advanced, because the
        // next press has moved into this slot.
        Press p = std::move(presses_[i]);
        presses_.erase(presses_.begin() + static_cast<long>(i));
        ReleaseWithoutClick(p);
    }

    if (!touches.empty()) {
        for (const Touch& t : touches) {
            switch (t.phase) {
                case TouchPhase::Began: {
                    // An id that begins again while still pressed lets its old press go first, so
                    // an id has at most one press.
                    for (size_t i = 0; i < presses_.size(); ++i)
                        if (presses_[i].touchId == t.id) {
                            Press old = std::move(presses_[i]);
                            presses_.erase(presses_.begin() + static_cast<long>(i));
                            ReleaseWithoutClick(old);
                            break;
                        }
                    BeginPress(t);
                    break;
                }
                case TouchPhase::Moved:
                case TouchPhase::Stationary:
                    // Resting fingers are updated too: DragScroll then mixes in a speed of zero,
                    // so a pause before lifting takes the fling away.
                    if (Press* p = FindPress(t.id)) UpdatePress(*p, t);
                    break;
                case TouchPhase::Ended:
                    for (size_t i = 0; i < presses_.size(); ++i)
                        if (presses_[i].touchId == t.id) {
                            Press p = std::move(presses_[i]);
                            presses_.erase(presses_.begin() + static_cast<long>(i));
                            // Applied before the click is decided: a last move past the drag
                            // threshold turns the press into a drag and drops its button.
                            UpdatePress(p, t);
                            Node* h = p.handler.get();
                            EndPress(p, h && HitTest(t.position).handler == h);
                            break;
                        }
                    break;
            }
        }
    }

    // Comes after the touches, so a field tapped in this frame already receives this frame's
    // typing.
    if (InputField* f = focusedField()) {
        if (!f->isActiveAndEnabled() || !f->interactable)
            Unfocus(f, false);
        else if (in) {
            const std::string before = f->text;
            f->Type(in->text(), in->keyDown(Key::Escape));
            if (f->text != before) caretClock_ = 0.0f;  // typing shows the caret at once
        }
    }
    // Focus is read again, as the block above may have dropped it.
    if (in) in->SetTextInputWanted(focusedField() != nullptr);
}

void UiSystem::BeginPress(const Touch& t) {
    const Hit hit = HitTest(t.position);
    selected_ = hit.handler;
    Press p;
    p.touchId = t.id;
    p.position = t.position;
    p.handler = hit.handler;
    if (ScrollRect* s = hit.scroll) {
        p.scroll = s;
        p.downAt = t.position;
        // The drag is measured from this position and not added up frame by frame.
        p.contentAtDown = s->contentPosition();
        s->StopMovement();  // a finger catches a coasting list
    }
    // Ends the old edit before the new control reacts; a touch that hits no control ends it as
    // well. The handler is then read back through its Ref, since end-edit code may have destroyed
    // it.
    if (InputField* f = focusedField(); f && f->node() != hit.handler) Unfocus(f, true);

    if (Node* h = p.handler.get()) {
        // Collected as Refs first, because a trigger's actions may add, remove or destroy
        // components while the loop runs.
        std::vector<Ref<Component>> parts;
        for (auto& c : h->components())
            if (!c->destroyed() && dynamic_cast<UiComponent*>(c.get())) parts.emplace_back(c.get());
        for (auto& ref : parts) {
            auto* u = static_cast<UiComponent*>(ref.get());
            if (!u || !u->isActiveAndEnabled()) continue;  // gone or switched off by earlier code
            switch (u->uiKind()) {
                case UiComponent::Kind::PointerTrigger: {
                    auto* trig = static_cast<PointerTrigger*>(u);
                    // A token of 0 means that nothing was held, so there is nothing to release
                    // later.
                    if (const uint64_t token = trig->Press()) p.triggers.emplace_back(trig, token);
                    break;
                }
                case UiComponent::Kind::Button: {
                    auto* b = static_cast<Button*>(u);
                    if (b->interactable && !p.button) {
                        p.button = b;
                        b->pressed_ = true;
                    }
                    break;
                }
                case UiComponent::Kind::Slider: {
                    auto* s = static_cast<Slider*>(u);
                    if (s->interactable && !p.slider) {
                        p.slider = s;
                        // The slider jumps to the finger at once, without waiting for a move.
                        if (auto r = CachedRectOf(s->node())) s->SetFromPointer(*r, t.position);
                    }
                    break;
                }
                case UiComponent::Kind::InputField: {
                    auto* f = static_cast<InputField*>(u);
                    if (f->interactable) Focus(f);
                    break;
                }
                default:
                    break;
            }
            // The handlers may have changed the layout, so the next lookup must not use old
            // rectangles.
            stale_ = true;
        }
    }
    presses_.push_back(std::move(p));
}

void UiSystem::DragScroll(Press& p, Vec2 position) {
    ScrollRect* s = p.scroll.get();
    if (!s || !s->isActiveAndEnabled() || p.slider) return;  // a slider keeps its own drag
    // From pixels to reference units: 30 pixels at 2 pixels per unit are 15 units, past a
    // threshold of 10.
    Vec2 moved = (position - p.downAt) / s->unitsToScreen_;
    // Cleared before the threshold test, so a vertical swipe on a horizontal list does not start a
    // drag.
    if (!s->horizontal) moved.x = 0;
    if (!s->vertical) moved.y = 0;
    if (!p.dragging) {
        if (glm::length(moved) < s->dragThreshold) return;
        // Now a drag: what the finger went down on gets no click.
        p.dragging = true;
        s->dragging_ = true;
        if (Button* b = p.button.get()) b->pressed_ = false;
        p.button.reset();
        for (auto& [trig, token] : p.triggers)
            if (PointerTrigger* tr = trig.get()) tr->Release(token);
        // Emptied so that EndPress does not go through them again.
        p.triggers.clear();
    }
    const Vec2 before = s->contentPosition();
    // Counted from the touch down, so the content stays with the finger after a stop: pulled 50
    // past its start it stays there, and it moves again only once the finger has come back those
    // 50.
    s->SetContentPosition(p.contentAtDown + moved);
    // The fling speed follows the finger, smoothed over about a tenth of a second.
    if (lastRealDelta_ > 0) {
        const Vec2 now = (s->contentPosition() - before) / lastRealDelta_;
        // At 0.02 seconds a frame, the new speed counts for 0.2 and the old for 0.8; from 0.1
        // seconds up, the new speed replaces the old.
        s->velocity_ = glm::mix(s->velocity_, now, std::min(1.0f, lastRealDelta_ * 10.0f));
    }
    stale_ = true;
}

void UiSystem::UpdatePress(Press& p, const Touch& t) {
    p.position = t.position;
    // Goes first because it may turn the press into a drag and clear the button that is tested
    // below.
    if (p.scroll) DragScroll(p, t.position);
    // A resting finger does not set the slider, so a value that code writes meanwhile is not
    // overwritten.
    if (t.phase == TouchPhase::Moved)
        if (Slider* s = p.slider.get(); s && s->isActiveAndEnabled() && s->interactable) {
            if (auto r = CachedRectOf(s->node())) s->SetFromPointer(*r, t.position);
            stale_ = true;
        }
    if (Button* b = p.button.get()) {
        // The pressed look shows while the finger stays on the button.
        const bool on =
            b->interactable && b->isActiveAndEnabled() && HitTest(t.position).handler == p.handler.get();
        b->pressed_ = on;
    }
}

void UiSystem::EndPress(Press& p, bool overSameHandler) {
    if (ScrollRect* s = p.scroll.get()) s->dragging_ = false;
    if (Button* b = p.button.get()) b->pressed_ = false;
    // Triggers are let go before the click, so onPointerUp runs ahead of the button's own actions.
    for (auto& [trig, token] : p.triggers)
        if (PointerTrigger* tr = trig.get()) tr->Release(token);
    // The button is fetched again because trigger actions may have destroyed it. After a drag it
    // is null, so no click follows.
    if (overSameHandler)
        if (Button* b = p.button.get()) b->Click();
    stale_ = true;
}

void UiSystem::ReleaseWithoutClick(Press& p) {
    if (ScrollRect* s = p.scroll.get()) s->dragging_ = false;
    if (Button* b = p.button.get()) b->pressed_ = false;
    // Triggers get their up call here too, so a control held by a vanished finger does not stay
    // held.
    for (auto& [trig, token] : p.triggers)
        if (PointerTrigger* tr = trig.get()) tr->Release(token);
    stale_ = true;
}

// ---------------------------------------------------------------- focus

InputField* UiSystem::focusedField() const {
    InputField* f = focused_.get();
    // The field's own flag must agree with the reference; if either is cleared, nothing has focus.
    return f && f->focused_ ? f : nullptr;
}

void UiSystem::Focus(InputField* f) {
    // Tapping the field that already has focus changes nothing, so original_ keeps the text from
    // when the edit began.
    if (!f || focused_.get() == f) return;
    if (InputField* old = focused_.get()) Unfocus(old, true);
    if (f->destroyed() || !f->isActiveAndEnabled()) return;  // the old field's end-edit switched it off
    focused_ = f;
    f->focused_ = true;
    f->original_ = f->text;
    caretClock_ = 0.0f;
}

bool UiSystem::caretVisible() const {
    if (!focusedField()) return false;
    const float period = InputField::kCaretBlinkPeriod;
    // The caret shows in the first half of each period, so setting the clock to 0 makes it visible
    // at once.
    return std::fmod(caretClock_, period) < period * 0.5f;
}

void UiSystem::Unfocus(InputField* f, bool endEdit) {
    if (!f) return;
    // Focus is cleared before the end-edit callbacks, so code in them may focus another field.
    f->focused_ = false;
    if (focused_.get() != f) return;
    focused_.reset();
    if (!endEdit || f->destroyed()) return;
    // A copy, so the actions and the code listeners get the same text even if the first of them
    // changes the field.
    const std::string text = f->text;
    detail::RunWithValue(f->onEndEdit, f->node(), text);
    f->endEdit.Raise(text);
}

// ---------------------------------------------------------------- drawing

void UiSystem::OnRender() {
    BuildDrawList();
    // Set back here so that a scale from the last frame does not carry over.
    guiScale_ = Vec2(1, 1);
}

// Must come after BuildDrawList in the frame, which clears the list.
void UiSystem::AddGuiCommand(UiDrawCommand command) {
    drawList_.commands.push_back(std::move(command));
}

// ---------------------------------------------------------------- scenario helpers

bool UiSystem::TouchDownOn(Node* node, std::string& error) {
    if (scriptTouchDown_) {
        error = "a scripted touch is already down";
        return false;
    }
    Layout();
    const std::optional<UiRect> r = ScreenRectOf(node);
    if (!r) {
        error = "'" + (node ? node->name() : std::string("null")) +
                "' is not on a shown canvas (inactive, or no enabled canvas above it)";
        return false;
    }
    const Vec2 at = r->center();
    const Hit hit = HitTest(at);
    // Only a warning: the touch is still sent, as a real finger would hit whatever covers the
    // node.
    if (!Related(hit.handler ? hit.handler : hit.target, node))
        LogWarning(
            "UI: a touch on '" + node->name() + "' lands on " +
            (hit.target ? "'" + hit.target->name() + "'" : std::string("nothing that receives touches")));
    scriptTouchDown_ = true;
    scriptTouchAt_ = at;
    scriptTouchDownAt_ = at;
    // Goes through the input feed instead of calling BeginPress, so a scripted touch takes the
    // same path as a finger.
    InputFeed::TouchDown(InputFeed::kScriptId, at);
    return true;
}

bool UiSystem::TouchUpOn(Node* node, std::string& error) {
    if (!scriptTouchDown_) {
        error = "no scripted touch is down";
        return false;
    }
    scriptTouchDown_ = false;
    // Lifts where the node is now; if it is no longer shown, the last touch position is used.
    if (auto r = ScreenRectOf(node)) scriptTouchAt_ = r->center();
    InputFeed::TouchUp(InputFeed::kScriptId, scriptTouchAt_);
    return true;
}

bool UiSystem::TouchMoveBy(Vec2 offset, std::string& error) {
    if (!scriptTouchDown_) {
        error = "no scripted touch is down";
        return false;
    }
    // Offsets count from the touch down, not from the last move: 10 and then 20 end at 20, not 30.
    scriptTouchAt_ = scriptTouchDownAt_ + offset;
    InputFeed::TouchMove(InputFeed::kScriptId, scriptTouchAt_);
    return true;
}

std::optional<std::string> UiSystem::ReadText(const Node* node) {
    if (!node || node->destroyed()) return std::nullopt;
    // The first kind found wins, so a node with both a text and an input field gives the text's
    // string.
    if (auto* t = node->GetComponent<UiText>()) return t->text;
    if (auto* f = node->GetComponent<InputField>()) return f->text;
    if (auto* m = node->GetComponent<TextMesh>()) return m->text;
    return std::nullopt;
}

}  // namespace platform
