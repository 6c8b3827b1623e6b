/*
 * Adds root trees to a scene and finds nodes by path, handing entry to the engine when one is
 * current.
 */
#include "platform/core/scene.h"

#include "platform/core/engine.h"

namespace platform {

Scene::~Scene() = default;

Node* Scene::AddRoot(std::unique_ptr<Node> node) {
    if (!node) return nullptr;
    // Taken before the moves below empty node, so the address can still be returned.
    Node* raw = node.get();
    if (Engine::current()) {
        std::vector<std::unique_ptr<Node>> one;
        one.push_back(std::move(node));
        Engine::Get().EnterRoots(this, std::move(one));
    } else {
        raw->SetSceneRecursive(this, false);
        roots_.push_back(std::move(node));
    }
    return raw;
}

Node* Scene::Find(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    size_t slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (auto& r : roots_) {
        if (r->destroyed() || r->name() != rootName) continue;
        if (rest.empty()) return r.get();
        // Roots may share a name, so a miss below one moves on to the next.
        if (Node* n = r->Find(rest)) return n;
    }
    return nullptr;
}

}  // namespace platform
