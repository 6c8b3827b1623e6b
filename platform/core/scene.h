// Scenes: named trees of nodes loaded from content, replacing or additive, and the
// persistent scene that holds nodes kept across loads.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/node.h"

namespace platform {

class Scene {
public:
    explicit Scene(std::string name, bool persistent = false) : name_(std::move(name)), persistent_(persistent) {}
    ~Scene();

    const std::string& name() const { return name_; }
    bool persistent() const { return persistent_; }
    int rootCount() const { return static_cast<int>(roots_.size()); }
    Node* GetRoot(int i) const { return roots_[i].get(); }
    const std::vector<std::unique_ptr<Node>>& roots() const { return roots_; }

    // Adds a detached tree as a root; it enters the scene (OnCreate/OnEnable) at once.
    Node* AddRoot(std::unique_ptr<Node> node);
    // A root by name, or a path below it ("Root/Child").
    Node* Find(std::string_view path) const;

private:
    friend class Engine;
    friend class Node;
    std::string name_;
    bool persistent_;
    std::vector<std::unique_ptr<Node>> roots_;
};

enum class LoadMode { Replace, Additive };

// An asynchronous scene load. progress runs 0..1 and stops at 0.9 while activation is held.
class AsyncLoad {
public:
    AsyncLoad(std::string scene, LoadMode mode) : sceneName(std::move(scene)), mode(mode) {}

    const std::string sceneName;
    const LoadMode mode;
    float progress = 0.0f;
    bool isDone = false;
    bool failed = false;        // the scene could not be built (logged); isDone is set too
    bool allowActivation = true;

private:
    friend class Engine;
    std::vector<std::unique_ptr<Node>> built_;
    bool isBuilt_ = false;
};

}  // namespace platform
