// UiSystem: the engine's UI, one per engine. At the start of each frame, right after input, it
// lays the enabled canvases out on the screen and routes this frame's touches: a finger that
// goes down lands on the topmost element that receives touches (canvas sort order, then
// hierarchy order: later siblings and children are on top), skipping images that do not receive
// touches and nodes whose button, slider or input field is not interactable (their pointer
// triggers with them). The element's node or its nearest parent with a button, pointer trigger,
// slider or input field handles it, and becomes the current selection (a press on nothing clears
// it). Inside a scroll view only the part within the view is touched and drawn (draw commands
// carry the view as their clip); a press there that moves past the view's drag threshold drags
// the content instead of clicking, and a released drag coasts. It then feeds the focused input
// field this frame's typing. Before rendering it builds the
// draw list and the world texts; the focused field's label carries its blinking caret.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/ui_draw_list.h"

namespace platform {

class Canvas;
class Button;
class PointerTrigger;
class Slider;
class InputField;
class TextMesh;
class ScrollRect;
struct Touch;

class UiSystem : public EngineSystem {
public:
    static constexpr int kOrder = -900;  // right after input (-1000)

    // The current engine's UI, or null when there is none yet; Ensure makes it.
    static UiSystem* Current();
    static UiSystem* Ensure();

    int order() const override { return kOrder; }
    void OnFrameBegin(float realDelta) override;
    // Builds the draw list; the immediate-mode labels of OnImmediateGui are added after it.
    void OnRender() override;

    struct Hit {
        Node* target = nullptr;        // the element the finger is on
        Node* handler = nullptr;       // the node that takes the touch (null: it just blocks)
        ScrollRect* scroll = nullptr;  // the scroll view the element lies in, if any
    };
    // Where a touch at this screen point lands. Uses this frame's layout (made on first need
    // each frame, and again after UI code ran); call Layout() first after moving things.
    Hit HitTest(Vec2 point);
    // Lays every enabled canvas out now, from the scene as it is.
    void Layout();
    // The screen rectangle of a node on a shown canvas (laid out afresh); nullopt when it is not
    // on one.
    std::optional<UiRect> ScreenRectOf(const Node* node);
    // Nodes laid out by the last layout, and how many of them receive touches.
    size_t laidOutCount() const { return nodes_.size(); }
    size_t targetCount() const { return targets_.size(); }

    // Lays out and fills the draw list with the canvases, and the world texts.
    void BuildDrawList();
    const UiDrawList& drawList() const { return drawList_; }
    const std::vector<UiWorldText>& worldTexts() const { return worldTexts_; }
    // Adds an immediate-mode command on top of everything (Gui does this).
    void AddGuiCommand(UiDrawCommand command);
    Vec2 guiScale() const { return guiScale_; }
    void SetGuiScale(Vec2 s) { guiScale_ = s; }

    // The element pressed last (null when that press hit nothing that handles touches).
    Node* selected() const { return selected_.get(); }
    void SetSelected(Node* node) { selected_ = node; }
    InputField* focusedField() const;
    // Whether the focused field's caret is in its shown half of the blink (false without focus).
    bool caretVisible() const;

    // For the scenario runner: a finger down on (and later up from) the centre of a node's
    // element. False with a reason when the node is not on a shown canvas.
    bool TouchDownOn(Node* node, std::string& error);
    bool TouchUpOn(Node* node, std::string& error);
    // Moves that finger to `offset` screen pixels from where it went down (a drag); a later
    // TouchUpOn(null) lifts it there.
    bool TouchMoveBy(Vec2 offset, std::string& error);
    // The text a node shows: its label, input field or text mesh; nullopt when it has none.
    static std::optional<std::string> ReadText(const Node* node);

    // --- for the UI components ---
    void AddCanvas(Canvas* c);
    void RemoveCanvas(Canvas* c);
    void AddScrollRect(ScrollRect* s);
    void RemoveScrollRect(ScrollRect* s);
    void AddTextMesh(TextMesh* t);
    void RemoveTextMesh(TextMesh* t);
    void Focus(InputField* f);
    void Unfocus(InputField* f, bool endEdit);

private:
    struct Xf {
        Vec2 scale{1, 1};
        Vec2 offset{0, 0};
    };
    struct HandlerCtx {
        Node* node = nullptr;
        bool blocked = false;          // not interactable: touches pass over it
        ScrollRect* scroll = nullptr;  // the innermost scroll view above
        bool clipped = false;          // drawn and touched only inside `clip` (screen pixels)
        UiRect clip;
    };
    struct NodeEntry {
        const Node* node;
        UiRect screen;
    };
    struct Target {
        Node* node;
        UiRect screen;
        Node* handler;
        bool blocked;
        ScrollRect* scroll;
        bool clipped;
        UiRect clip;
    };
    struct Press {
        int64_t touchId = 0;
        Ref<Node> handler;
        Ref<Button> button;
        Ref<Slider> slider;
        std::vector<std::pair<Ref<PointerTrigger>, uint64_t>> triggers;
        Vec2 position{0, 0};
        // A press inside a scroll view: where it went down and where the content was then.
        Ref<ScrollRect> scroll;
        Vec2 downAt{0, 0};
        Vec2 contentAtDown{0, 0};
        bool dragging = false;
    };

    void Run(bool draw);
    void Walk(Node* n, const UiRect& parentRect, const Xf& parentXf, HandlerCtx handler, bool root,
              bool draw);
    void BeginPress(const Touch& t);
    void UpdatePress(Press& p, const Touch& t);
    void EndPress(Press& p, bool overSameHandler);
    void ReleaseWithoutClick(Press& p);
    void DragScroll(Press& p, Vec2 position);
    void AddTarget(Node* n, const UiRect& screen, const HandlerCtx& ctx);
    void MeasureContent(ScrollRect* scroll, Node* content, const UiRect& local);
    Press* FindPress(int64_t id);
    std::optional<UiRect> CachedRectOf(const Node* node);

    std::vector<Canvas*> canvases_;  // enabled, in no particular order
    std::vector<TextMesh*> textMeshes_;
    std::vector<ScrollRect*> scrollRects_;
    float lastRealDelta_ = 0.0f;
    std::vector<NodeEntry> nodes_;
    std::vector<Target> targets_;  // draw order: hit-tested back to front
    bool stale_ = true;
    UiDrawList drawList_;
    std::vector<UiWorldText> worldTexts_;
    Vec2 guiScale_{1, 1};

    std::vector<Press> presses_;
    Ref<Node> selected_;
    Ref<InputField> focused_;
    float caretClock_ = 0.0f;  // real seconds since the caret last started a blink
    bool scriptTouchDown_ = false;
    Vec2 scriptTouchAt_{0, 0};
    Vec2 scriptTouchDownAt_{0, 0};
};

}  // namespace platform
