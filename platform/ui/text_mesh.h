// TextMesh: text standing in the 3D world (the lap sign), drawn by the renderer in the XY plane
// of its node, `size` metres per line, placed about the node as `anchor` says.
#pragma once

#include <string>

#include "platform/math/math.h"
#include "platform/ui/ui_component.h"
#include "platform/ui/ui_draw_list.h"

namespace platform {

class TextMesh : public UiComponent {
public:
    TextMesh() : UiComponent(Kind::TextMesh) {}

    std::string text;
    Color color{1, 1, 1, 1};
    float size = 1.0f;
    std::string anchor = "MiddleCenter";

    void SetText(std::string t) { text = std::move(t); }
    void SetColor(Color c) { color = c; }
    TextAlignment anchorValue() const {
        return anchor_.Get(anchor, TextAlignment::MiddleCenter, &ParseTextAlignment, "anchor", this);
    }

    void OnEnable() override;
    void OnDisable() override;

private:
    detail::NamedValue<TextAlignment> anchor_;
};

}  // namespace platform
