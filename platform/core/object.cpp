/*
 * Gives each Object a slot in one shared table, and with it the index and generation that a Ref
 * compares. The generation moves on once per object, in MarkDestroyed or else in the destructor,
 * while the index is freed for reuse only by the destructor.
 */
#include "platform/core/object.h"

#include <vector>

namespace platform {
namespace {
using Slot = HandleSlot;
struct Table {
    std::vector<Slot> slots{Slot{}};  // slot 0 stays unused
    std::vector<uint32_t> freeList;
    size_t live = 0;
};
Table& table() {
    static Table t;
    return t;
}
}  // namespace

Object::Object() {
    Table& t = table();
    if (!t.freeList.empty()) {
        index_ = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index_ = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back(Slot{});
        // push_back may move the storage, so the pointer that Resolve reads is taken again.
        slots_ = t.slots.data();
        slotCount_ = t.slots.size();
    }
    t.slots[index_].object = this;
    generation_ = t.slots[index_].generation;
    ++t.live;
}

Object::~Object() {
    Table& t = table();
    Slot& s = t.slots[index_];
    if (s.object == this) {
        s.object = nullptr;
        // Wrapping past 4294967295 gives 0, which Ref keeps for null, so it becomes 1.
        if (++s.generation == 0) s.generation = 1;
    }
    t.freeList.push_back(index_);
    --t.live;
}

void Object::MarkDestroyed() {
    if (destroyed_) return;
    destroyed_ = true;
    Slot& s = table().slots[index_];
    s.object = nullptr;  // handles read null from now on; the slot is recycled when memory goes
    if (++s.generation == 0) s.generation = 1;
}

size_t Object::LiveObjectCount() {
    return table().live;
}

}  // namespace platform
