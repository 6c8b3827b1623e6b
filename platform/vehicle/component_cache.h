// CachedComponent<T>: what node->GetComponent<T>() returns, remembered from one frame to the next.
// A failed dynamic_cast across the component list costs hundreds of instructions and the car's
// sounds and the on-screen controls ask the same nodes every frame.
//
// Why the answer can be kept: a node's components are only ever appended, and destroyed ones only
// ever taken out, so the live component GetComponent finds stays the one it finds as long as it is
// not destroyed, and a node without one can only gain one by a change to its list, which alters
// the list's length or its last entry (compared by handle, so a new component at a freed one's
// address still counts as new).
#pragma once

#include <cstddef>

#include "platform/core/node.h"
#include "platform/core/object.h"

namespace platform {

template <typename T>
class CachedComponent {
public:
    T* Get(const Node* n) {
        if (!n) {
            *this = CachedComponent{};
            return nullptr;
        }
        const auto& list = n->components();
        const Ref<Component> last(list.empty() ? nullptr : list.back().get());
        if (Ref<const Node>(n) == node_ && list.size() == count_ && last == last_) {
            if (!hadOne_) return nullptr;  // none then, none since
            if (T* t = found_.get(); t && !t->destroyed()) return t;
        }
        T* t = n->GetComponent<T>();
        node_ = n;
        count_ = list.size();
        last_ = last;
        found_ = t;
        hadOne_ = t != nullptr;
        return t;
    }

private:
    Ref<const Node> node_;
    size_t count_ = 0;
    Ref<Component> last_;
    Ref<T> found_;
    bool hadOne_ = false;
};

}  // namespace platform
