// A checked, ready-to-build description of a node tree: what a scene node or a template
// compiles to. Every type, field and value is already validated; only references wait for
// the built tree. Compiled templates are cached in this form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/registry.h"
#include "platform/math/math.h"

namespace platform::content {

// A node or component reference waiting for the built tree.
struct RefSpec {
    FieldKind kind = FieldKind::NodeRef;      // NodeRef or ComponentRef
    std::string path;                         // "/Root/A", "A/B", "../X"; empty: the owner node
    const TypeInfo* componentType = nullptr;  // "path#Type"; null: any component the field accepts
    int listIndex = -1;                       // element of a list field; -1: the field itself
    std::string where;                        // "<file>: <location>" for messages
};

struct FieldSpec {
    std::size_t fieldIndex = 0;  // into TypeInfo::fields (indices stay valid when a type grows)
    FieldValue value;            // references read null here until they resolve
    std::vector<RefSpec> refs;
};

struct ComponentSpec {
    const TypeInfo* type = nullptr;
    bool enabled = true;
    std::vector<FieldSpec> fields;
    uint64_t vertices = 0;  // what building it generates (TypeInfo::cost)
    uint64_t bodies = 0;
};

struct NodeSpec {
    std::string name = "Node";
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1, 1, 1};
    std::vector<ComponentSpec> components;
    std::vector<NodeSpec> children;
    std::size_t nodeCount = 1;  // nodes in this subtree
    int depth = 1;              // levels in this subtree
    uint64_t vertices = 0;      // generated mesh vertices in this subtree
    uint64_t bodies = 0;        // physics bodies in this subtree
};

}  // namespace platform::content
