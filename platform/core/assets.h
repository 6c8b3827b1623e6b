// Shared, named assets (meshes, materials, clips, textures): one store for every kind,
// keyed by type and name. Holders keep shared_ptrs; a forced collection can trim unused ones.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/mesh_data.h"

namespace platform {

class Assets {
public:
    template <typename T>
    static void Add(const std::string& name, std::shared_ptr<T> asset) {
        Store()[Key{std::type_index(typeid(T)), name}] = std::shared_ptr<void>(std::move(asset));
    }
    template <typename T>
    static std::shared_ptr<T> Find(std::string_view name) {
        auto& s = Store();
        auto it = s.find(Key{std::type_index(typeid(T)), std::string(name)});
        return it == s.end() ? nullptr : std::static_pointer_cast<T>(it->second);
    }
    template <typename T>
    static bool Has(std::string_view name) {
        return Find<T>(name) != nullptr;
    }
    // Drops every asset nothing else holds (a forced collection calls it).
    static size_t TrimUnused();
    static void Clear();

private:
    struct Key {
        std::type_index type;
        std::string name;
        bool operator==(const Key& o) const { return type == o.type && name == o.name; }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const { return k.type.hash_code() ^ std::hash<std::string>()(k.name); }
    };
    static std::unordered_map<Key, std::shared_ptr<void>, KeyHash>& Store();
};

}  // namespace platform
