/*
 * Fills the value into a copy of the list, so the original's empty arguments stay empty for the
 * next call.
 */
#include "platform/ui/ui_component.h"

#include <variant>

namespace platform::detail {

void RunWithValue(const ActionList& actions, Node* context, const ActionArg& value) {
    if (actions.empty()) return;
    ActionList filled = actions;
    for (Action& a : filled.actions)
        if (std::holds_alternative<std::monostate>(a.arg)) a.arg = value;
    filled.Run(context);
}

}  // namespace platform::detail
