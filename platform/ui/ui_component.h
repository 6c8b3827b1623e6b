// UiComponent: the base of the UI's components, so that a layout pass can tell them apart with
// one cast per component instead of one per type.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/registry.h"

namespace platform {

class UiComponent : public Component {
public:
    enum class Kind {
        Canvas,
        Rect,
        Text,
        Image,
        Button,
        PointerTrigger,
        Slider,
        InputField,
        LayoutGroup,
        TextMesh,
        ScrollRect
    };
    explicit UiComponent(Kind kind) : kind_(kind) {}
    Kind uiKind() const { return kind_; }

private:
    Kind kind_;
};

namespace detail {

// Runs `actions` with `value` handed to every action that names no argument of its own: a slider
// calling SetSound, or an input field calling SetName, pass what the player chose.
void RunWithValue(const ActionList& actions, Node* context, const ActionArg& value);

// A content field that names an enum value ("MiddleCenter"). Parsed again only when the text
// changes, so a bad name is logged once rather than every frame, and the fallback is used.
template <typename E>
class NamedValue {
public:
    using Parser = bool (*)(std::string_view, E&);
    E Get(const std::string& name, E fallback, Parser parse, const char* field,
          const Component* owner) const {
        if (valid_ && name == last_) return value_;
        last_ = name;
        valid_ = true;
        if (!parse(name, value_)) {
            value_ = fallback;
            LogWarning(std::string("UI: unknown ") + field + " '" + name + "' on '" +
                       (owner && owner->node() ? owner->node()->name() : std::string("?")) + "'");
        }
        return value_;
    }

private:
    mutable std::string last_;
    mutable E value_{};
    mutable bool valid_ = false;
};

}  // namespace detail
}  // namespace platform
