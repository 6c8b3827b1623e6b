/*
 * Builds node trees in two passes. Build creates nodes and components depth-first and sets plain
 * fields at once, while a field that holds references is queued in pending_. ResolveReferences
 * then finds each target by path, patches a copy of the value and sets the field. The queue points
 * at live components and into the specs, so both must stay alive and unmoved between the two
 * calls.
 */
#include "platform/content/tree_builder.h"

#include <cxxabi.h>

#include <cstdlib>

#include "platform/content/json_reader.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace platform::content {
namespace {

// The content name of the component type a field wants, for messages.
std::string WantedTypeName(const FieldInfo& f) {
    // Field types are known only by their compiler type name, so the registry is searched for a
    // type with the same one. A name is returned only when it is the type's own.
    if (f.componentTypeName.empty()) return "component";
    const Registry& reg = Registry::Global();
    for (const std::string& n : reg.TypeNames()) {
        const TypeInfo* t = reg.Find(n);
        if (t && t->name == n && f.componentTypeName == t->type.name()) return n;
    }
    // The demangler allocates its result with malloc, hence free. On failure it returns null, the
    // raw name is used, and freeing null does nothing.
    int status = 0;
    char* plain = abi::__cxa_demangle(f.componentTypeName.c_str(), nullptr, nullptr, &status);
    std::string out = status == 0 && plain ? plain : f.componentTypeName;
    std::free(plain);
    return out;
}

}  // namespace

// Climbs to the top, putting each name in front: C under B under A gives "/A/B/C". A null node
// gives an empty string.
std::string NodePath(const Node* node) {
    std::string path;
    for (const Node* n = node; n; n = n->parent()) path = "/" + n->name() + path;
    return path;
}

std::unique_ptr<Node> TreeBuilder::Build(const NodeSpec& spec) {
    auto node = Node::Create(spec.name);
    Fill(node.get(), spec);
    return node;
}

void TreeBuilder::Fill(Node* node, const NodeSpec& spec) {
    node->SetTag(spec.tag);
    node->SetLayer(spec.layer);
    node->SetLocalPosition(spec.position);
    node->SetLocalRotation(spec.rotation);
    node->SetLocalScale(spec.scale);
    if (!spec.active) node->SetActive(false);
    for (const ComponentSpec& cs : spec.components) {
        Component* c = node->AttachComponent(cs.type->create());
        // When attaching yields no component, its fields are skipped too, so nothing queued refers
        // to it.
        if (!c) continue;
        if (!cs.enabled) c->SetEnabled(false);
        for (const FieldSpec& fs : cs.fields) {
            if (fs.fieldIndex >= cs.type->fields.size()) continue;
            // A field with references is held back whole, plain list elements included, and is set
            // once when they resolve.
            if (fs.refs.empty())
                cs.type->fields[fs.fieldIndex].set(c, fs.value);
            else
                pending_.push_back(Pending{c, cs.type, &fs});
        }
    }
    // The child is attached before it is filled, so its parent is already there while its
    // components are added.
    for (const NodeSpec& child : spec.children) Fill(node->AddChild(Node::Create(child.name)), child);
}

// Follows one segment at a time: "A/../B" enters A, returns to the start and enters B. An empty
// path gives `from` itself, and null means some step led nowhere.
Node* TreeBuilder::Walk(Node* from, std::string_view path) const {
    Node* cur = from;
    while (!path.empty() && cur) {
        std::size_t slash = path.find('/');
        std::string_view seg = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Skipping empty segments makes "A//B" and "A/" work like "A/B" and "A".
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") {
            // The top of a tree still being built climbs to where it will be placed.
            cur = cur->parent() ? cur->parent() : (cur->inScene() ? nullptr : outside_);
            continue;
        }
        Node* next = nullptr;
        // The first live child with the name wins; destroyed ones are passed over, so a
        // replacement of the same name can be found.
        for (auto& c : cur->children())
            if (!c->destroyed() && c->name() == seg) {
                next = c.get();
                break;
            }
        cur = next;
    }
    return cur;
}

Node* TreeBuilder::FindNode(const RefSpec& ref, Node* owner, const std::vector<Node*>& roots) const {
    std::string_view path = ref.path;
    if (path.empty()) return owner;
    if (path.front() != '/') return Walk(owner, path);
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (path.empty()) return nullptr;
    std::size_t slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (Node* r : roots) {
        if (!r || r->name() != rootName) continue;
        // Roots can share a name, so one lacking the rest of the path does not end the search.
        if (Node* n = Walk(r, rest)) return n;
    }
    Engine* engine = Engine::current();
    return engine ? engine->FindByPath(ref.path) : nullptr;
}

// Stops at the first reference without a match. Fields handled before it are already set, and the
// queue is cleared only on success.
bool TreeBuilder::ResolveReferences(const std::vector<Node*>& roots, std::string& error) {
    for (const Pending& p : pending_) {
        const FieldInfo& field = p.type->fields[p.field->fieldIndex];
        // Works on a copy, leaving the spec unchanged so it can be built again.
        FieldValue value = p.field->value;
        Node* owner = p.component->node();
        for (const RefSpec& ref : p.field->refs) {
            Node* target = FindNode(ref, owner, roots);
            if (!target) {
                error = ref.where + ": no node at " + Quote(ref.path, 96) +
                        (ref.path.front() == '/' ? std::string() : " from " + Quote(NodePath(owner), 96));
                return false;
            }
            FieldValue resolved;
            if (ref.kind == FieldKind::NodeRef) {
                resolved = FieldValue(Ref<Node>(target));
            } else {
                Component* found = nullptr;
                // Tells "wrong kind of component" apart from "no such component" in the message
                // below.
                bool typeFound = false;
                for (auto& c : target->components()) {
                    if (c->destroyed() || (ref.componentType && !ref.componentType->isInstance(c.get())))
                        continue;
                    typeFound = true;
                    if (!field.acceptsComponent || field.acceptsComponent(c.get())) {
                        found = c.get();
                        break;
                    }
                }
                if (!found) {
                    std::string wanted = WantedTypeName(field);
                    if (ref.componentType && typeFound)
                        error = ref.where + ": the " + ref.componentType->name + " on " +
                                Quote(NodePath(target), 96) + " is not a " + wanted;
                    else
                        error = ref.where + ": no " + (ref.componentType ? ref.componentType->name : wanted) +
                                " on " + Quote(NodePath(target), 96);
                    return false;
                }
                resolved = FieldValue(Ref<Component>(found));
            }
            // Index -1 replaces the whole value; index 2 in a list of three replaces its last
            // element, and an index past the end changes nothing.
            if (ref.listIndex < 0) {
                value = std::move(resolved);
            } else if (auto* list = std::get_if<FieldValue::List>(&value.v);
                       list && static_cast<std::size_t>(ref.listIndex) < list->size()) {
                (*list)[static_cast<std::size_t>(ref.listIndex)] = std::move(resolved);
            }
        }
        field.set(p.component, value);
    }
    pending_.clear();
    return true;
}

}  // namespace platform::content
