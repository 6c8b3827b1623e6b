/*
 * Owns the process-wide store behind the header's typed templates and releases its entries.
 */
#include "platform/core/assets.h"

namespace platform {

std::unordered_map<Assets::Key, std::shared_ptr<void>, Assets::KeyHash>& Assets::Store() {
    static std::unordered_map<Key, std::shared_ptr<void>, KeyHash> store;
    return store;
}

size_t Assets::TrimUnused() {
    size_t n = 0;
    auto& s = Store();
    for (auto it = s.begin(); it != s.end();) {
        // A count of 1 means only the store still holds it; erase returns the next valid iterator.
        if (it->second.use_count() == 1) {
            it = s.erase(it);
            ++n;
        } else {
            ++it;
        }
    }
    return n;
}

void Assets::Clear() { Store().clear(); }

}  // namespace platform
