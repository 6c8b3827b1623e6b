// Event<Args...>: a static multicast event. Listeners add a handler under an owner when
// enabled and remove it when disabled. Raising calls listeners in subscription order and is
// safe when a listener adds or removes listeners during the call (added ones wait for the next
// raise; removed ones are not called).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    void Add(const void* owner, Handler handler) {
        listeners_.push_back({owner, std::move(handler), ++nextId_, true});
    }
    // Removes every handler of this owner.
    void Remove(const void* owner) {
        for (auto& l : listeners_)
            if (l.owner == owner) l.live = false;
        if (raising_ == 0) Compact();
    }
    bool HasListeners() const {
        for (auto& l : listeners_)
            if (l.live) return true;
        return false;
    }
    size_t ListenerCount() const {
        size_t n = 0;
        for (auto& l : listeners_) n += l.live ? 1 : 0;
        return n;
    }
    void Raise(Args... args) {
        if (listeners_.empty()) return;
        ++raising_;
        const uint64_t lastId = nextId_;
        // Indexes stay valid: nothing is erased while raising; additions go to the end.
        for (size_t i = 0; i < listeners_.size(); ++i) {
            if (!listeners_[i].live || listeners_[i].id > lastId) continue;
            Handler h = listeners_[i].handler;  // a copy survives the listener removing itself
            h(args...);
        }
        if (--raising_ == 0) Compact();
    }
    void Clear() {
        for (auto& l : listeners_) l.live = false;
        if (raising_ == 0) Compact();
    }

private:
    struct Listener {
        const void* owner;
        Handler handler;
        uint64_t id;
        bool live;
    };
    void Compact() {
        std::erase_if(listeners_, [](const Listener& l) { return !l.live; });
    }
    std::vector<Listener> listeners_;
    uint64_t nextId_ = 0;
    int raising_ = 0;
};

}  // namespace platform
