// A multicast list of handlers for one advert event. Add returns a token that removes the
// handler again. Raising calls handlers in the order they were added and is safe when a handler
// adds or removes handlers (or clears the list) during the call: added ones wait for the next
// raise, removed ones are not called.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace platform {

using AdHandlerToken = uint64_t;  // 0 is never a valid token

template <typename... Args>
class AdHandlerList {
public:
    using Handler = std::function<void(Args...)>;

    // An empty handler is refused (token 0): it could only fail when raised.
    AdHandlerToken Add(Handler handler) {
        if (!handler) return 0;
        entries_.push_back({++lastToken_, std::move(handler), true});
        return lastToken_;
    }
    // False when the token is unknown or already removed.
    bool Remove(AdHandlerToken token) {
        for (auto& e : entries_) {
            if (e.token == token && e.live) {
                e.live = false;
                if (raising_ == 0) Compact();
                return true;
            }
        }
        return false;
    }
    void Clear() {
        for (auto& e : entries_) e.live = false;
        if (raising_ == 0) Compact();
    }
    size_t Count() const {
        return static_cast<size_t>(
            std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.live; }));
    }
    bool Empty() const { return Count() == 0; }

    void Raise(const Args&... args) {
        if (entries_.empty()) return;
        ++raising_;
        const AdHandlerToken last = lastToken_;
        // Nothing is erased while raising, so indexes stay valid; additions go to the end.
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (!entries_[i].live || entries_[i].token > last) continue;
            Handler h = entries_[i].handler;  // survives the handler removing itself
            h(args...);
        }
        if (--raising_ == 0) Compact();
    }

private:
    struct Entry {
        AdHandlerToken token;
        Handler handler;
        bool live;
    };
    void Compact() {
        std::erase_if(entries_, [](const Entry& e) { return !e.live; });
    }

    std::vector<Entry> entries_;
    AdHandlerToken lastToken_ = 0;
    int raising_ = 0;
};

}  // namespace platform
