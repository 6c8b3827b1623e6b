// UiText: a text label drawn inside its element's rectangle. fontSize is the line height in
// reference pixels; alignment names one of the nine TextAlignment places ("MiddleCenter").
// Labels do not catch touches unless raycastTarget is set (a label on a button lets the button
// have the tap).
#pragma once

#include <string>

#include "platform/math/math.h"
#include "platform/ui/ui_component.h"
#include "platform/ui/ui_draw_list.h"

namespace platform {

class UiText : public UiComponent {
public:
    UiText() : UiComponent(Kind::Text) {}

    std::string text;
    Color color{1, 1, 1, 1};
    float fontSize = 24.0f;
    std::string alignment = "UpperLeft";
    bool wrap = true;
    bool raycastTarget = false;

    void SetText(std::string t) { text = std::move(t); }
    void SetColor(Color c) { color = c; }
    void SetFontSize(float size) { fontSize = size; }
    void SetAlignment(TextAlignment a) { alignment = TextAlignmentName(a); }
    void SetRaycastTarget(bool on) { raycastTarget = on; }
    TextAlignment alignmentValue() const {
        return alignment_.Get(alignment, TextAlignment::UpperLeft, &ParseTextAlignment, "alignment", this);
    }

private:
    detail::NamedValue<TextAlignment> alignment_;
};

}  // namespace platform
