// EventSystem: the UI's current selection for game code: the element pressed last (a button, a
// hold button, a slider or an input field), or null when the last press hit nothing that
// handles touches. Set when the finger goes down, before any behaviour's update that frame.
#pragma once

#include "platform/core/node.h"
#include "platform/math/math.h"

namespace platform {

class EventSystem {
public:
    static Node* currentSelected();
    static void SetSelected(Node* node);
    // Whether a touch at this screen point would land on a UI element.
    static bool IsPointerOverUi(Vec2 screenPoint);
};

}  // namespace platform
