// Builds detached node trees from checked specs, then resolves their references once every
// tree is in place, so references may point forward. Nothing enters a scene here: the
// lifecycle starts when the caller hands the trees to the engine, with references already set.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/content/node_spec.h"
#include "platform/core/node.h"

namespace platform::content {

class TreeBuilder {
public:
    // `outside`: the node the built tree will go under (run-time instantiation), so "../X" can
    // climb out of it; null for scene roots.
    explicit TreeBuilder(Node* outside = nullptr) : outside_(outside) {}

    std::unique_ptr<Node> Build(const NodeSpec& spec);

    // Sets every reference field of the built trees. Absolute paths look in `roots` first, then
    // in the engine's loaded scenes; relative paths start at the node owning the field.
    bool ResolveReferences(const std::vector<Node*>& roots, std::string& error);

private:
    struct Pending {
        Component* component;
        const TypeInfo* type;
        const FieldSpec* field;
    };
    void Fill(Node* node, const NodeSpec& spec);
    Node* Walk(Node* from, std::string_view path) const;
    Node* FindNode(const RefSpec& ref, Node* owner, const std::vector<Node*>& roots) const;

    Node* outside_;
    std::vector<Pending> pending_;
};

// "/Root/Child" for messages.
std::string NodePath(const Node* node);

}  // namespace platform::content
