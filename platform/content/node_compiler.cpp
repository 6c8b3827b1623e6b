/*
 * Turns parsed scene and template JSON into NodeSpec trees, checking keys, value types, ranges and
 * size limits on the way. CompileScene and CompileTemplate start the walk; CompileNode recurses
 * through children and hands each component to CompileComponent, which reads fields through
 * ReadValue according to their kind. Node and component references are not resolved here but
 * recorded as RefSpecs with the place they came from. A step that returns false has left the whole
 * message in error_, and its callers pass the false straight up, so the first problem ends the
 * compile. The node, vertex and body totals are members shared by the whole walk, templates
 * included.
 */
#include "platform/content/node_compiler.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/content/content.h"
#include "platform/content/content_limits.h"
#include "platform/content/content_system.h"

namespace platform::content {
namespace {

constexpr const char* kNodeKeys =
    "name, tag, layer, active, position, rotation, scale, components, children, template";

// Cuts the list off after max names and shows that it did: with the default of 12, a type with 14
// names lists the first 12 and then ", ...".
std::string JoinNames(const std::vector<std::string>& names, std::size_t max = 12) {
    std::string out;
    for (std::size_t i = 0; i < names.size() && i < max; ++i) out += (i ? ", " : "") + names[i];
    if (names.size() > max) out += ", ...";
    return out;
}

// Gives an empty string when no candidate is close enough; CompileComponent and ReadActions test
// for that and list the valid names instead.
std::string DidYouMean(std::string_view name, const std::vector<std::string>& candidates) {
    std::string best = ClosestName(name, candidates);
    return best.empty() ? std::string() : "; did you mean " + Quote(best) + "?";
}

// "an array of <these>" for list fields.
const char* ElementsName(FieldKind k) {
    switch (k) {
        case FieldKind::Bool:
            return "booleans";
        case FieldKind::Int:
            return "whole numbers";
        case FieldKind::Float:
            return "numbers";
        case FieldKind::String:
            return "strings";
        case FieldKind::Vec2:
            return "arrays of 2 numbers";
        case FieldKind::Vec3:
            return "arrays of 3 numbers";
        case FieldKind::Vec4:
            return "arrays of 4 numbers";
        case FieldKind::Quat:
            return "arrays of 3 Euler angles";
        case FieldKind::NodeRef:
            return "node paths";
        case FieldKind::ComponentRef:
            return "component references \"path#Type\"";
        case FieldKind::Actions:
            return "action lists";
        // None and List end up here, but ReadValue refuses both as element kinds before it asks
        // for a name.
        default:
            return "values";
    }
}

// "enabled" is added by hand because CompileComponent handles that key itself and does not look it
// up among the type's fields.
std::vector<std::string> FieldNames(const TypeInfo& t) {
    std::vector<std::string> out{"enabled"};
    for (auto& f : t.fields) out.push_back(f.name);
    return out;
}

// As with fields, "enabled" is put in by hand: ReadActions accepts it as a call on a component
// without asking the type for an operation.
std::vector<std::string> OperationNames(const TypeInfo& t) {
    std::vector<std::string> out{"enabled"};
    for (auto& o : t.operations) out.push_back(o.name);
    return out;
}

// Template references inside a copied template say where the copy was made.
void NoteUsage(NodeSpec& spec, const std::string& usage) {
    // Must run on the caller's own copy, since it edits every reference in the tree. With nested
    // templates the notes add up, the innermost use first, so a message can be followed back
    // through each file that pulled the reference in.
    for (auto& c : spec.components)
        for (auto& f : c.fields)
            for (auto& r : f.refs) r.where += " (in the template used by " + usage + ")";
    for (auto& ch : spec.children) NoteUsage(ch, usage);
}

}  // namespace

// Edit distance (insert, delete, replace, each costing 1) that ignores ASCII case. Returns an
// empty string when nothing is near enough, and the earlier candidate when two are equally near.
std::string ClosestName(std::string_view name, const std::vector<std::string>& candidates) {
    // Long or hostile text is not worth comparing.
    if (name.empty() || name.size() > 64) return {};
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::string best;
    // One more than the largest distance accepted, because the test below is a strict less-than.
    // "sped" has 4 letters, so the start value is 2 and only 1 edit is allowed, enough for
    // "speed"; a 9-letter name starts at 4 and allows 3.
    std::size_t bestDistance = std::max<std::size_t>(1, name.size() / 3) + 1;
    // Only two rows of the distance table are kept: prev for the first i-1 letters of the name,
    // cur for the first i. Both are resized for each candidate, and prev is refilled before use.
    std::vector<std::size_t> prev, cur;
    for (const std::string& c : candidates) {
        if (c.size() > 64) continue;
        prev.resize(c.size() + 1);
        cur.resize(c.size() + 1);
        // Turning an empty name into the first j letters of the candidate takes j insertions.
        for (std::size_t j = 0; j <= c.size(); ++j) prev[j] = j;
        for (std::size_t i = 1; i <= name.size(); ++i) {
            cur[0] = i;
            for (std::size_t j = 1; j <= c.size(); ++j) {
                std::size_t sub = prev[j - 1] + (lower(name[i - 1]) == lower(c[j - 1]) ? 0 : 1);
                cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, sub});
            }
            std::swap(prev, cur);
        }
        // The swap after the last row leaves the finished row in prev, not cur, so its last cell
        // is the distance between the two full strings.
        if (prev[c.size()] < bestDistance) {
            bestDistance = prev[c.size()];
            best = c;
        }
    }
    return best;
}

SpecCompiler::SpecCompiler(ContentSystem* library, std::string fileLabel)
    : library_(library), file_(std::move(fileLabel)) {}

bool SpecCompiler::Fail(const Loc& loc, const std::string& what) {
    const std::string at = loc.str();
    error_ = file_ + ": " + (at.empty() ? std::string() : at + ": ") + what;
    return false;
}

bool SpecCompiler::Expected(const Loc& loc, const std::string& expected, const JsonValue& found) {
    return Fail(loc, "expected " + expected + ", found " + Describe(found));
}

// Adds to a total that neither CompileScene nor CompileTemplate resets, so a compiler used for two
// documents counts them against one limit.
bool SpecCompiler::CountNodes(std::size_t n, const Loc& loc) {
    nodes_ += n;
    if (nodes_ > kMaxNodes)
        return Fail(loc, "more than " + std::to_string(kMaxNodes) + " nodes (templates included)");
    return true;
}

// The sums saturate: a huge cost stays at the top of the range and fails the limit, where a plain
// addition could wrap round to a small number and pass.
bool SpecCompiler::CountCost(uint64_t vertices, uint64_t bodies, const Loc& loc) {
    vertices_ = SaturatingAdd(vertices_, vertices);
    bodies_ = SaturatingAdd(bodies_, bodies);
    if (bodies_ > kMaxBodies)
        return Fail(loc, "more than " + std::to_string(kMaxBodies) +
                             " physics bodies in one load (templates included)");
    if (vertices_ > kMaxVertices)
        return Fail(loc, "the meshes of one load would have more than " + std::to_string(kMaxVertices) +
                             " vertices (templates included)");
    return true;
}

// Asks the type what this component will generate, on a scratch instance holding its values, so
// nothing is built for a load that is refused.
bool SpecCompiler::CheckCost(const JsonValue& j, const Loc& loc, ComponentSpec& spec) {
    const TypeInfo& type = *spec.type;
    // A component merged from a template is counted again with its new values.
    vertices_ -= std::min(vertices_, spec.vertices);
    // Taking the smaller of the two keeps the unsigned totals from wrapping below zero. If a
    // template's mesh of 100 vertices becomes 400 through an override, a total of 100 drops to 0
    // here and then rises to 400, not 500.
    bodies_ -= std::min(bodies_, spec.bodies);
    spec.vertices = spec.bodies = 0;
    std::unique_ptr<Component> scratch = type.create();
    // With no instance there is nothing to ask, so the component stays at the zero cost set above.
    if (!scratch) return true;
    // Fields holding references are skipped, as their targets are not known yet; the scratch
    // instance keeps its defaults for those.
    for (const FieldSpec& f : spec.fields)
        if (f.refs.empty() && f.fieldIndex < type.fields.size())
            type.fields[f.fieldIndex].set(scratch.get(), f.value);
    const ContentCost cost = type.cost(*scratch);
    // Points the message at the field the type blames, but only if this JSON sets it. When the
    // value came from a template there is no such key here, and the component's own location is
    // used.
    Loc at = loc;
    for (const JsonMember& m : j.members())
        if (!cost.field.empty() && m.key == cost.field) at = loc.Key(m.key);
    if (!cost.problem.empty()) return Fail(at, cost.problem);
    spec.vertices = cost.vertices;
    spec.bodies = cost.bodies;
    return CountCost(cost.vertices, cost.bodies, at);
}

// ---------------------------------------------------------------- documents

bool SpecCompiler::CompileScene(const JsonValue& doc, std::string_view expectedName,
                                std::vector<NodeSpec>& roots) {
    // Keys are collected first and checked afterwards, so name and nodes may come in either order,
    // while an unknown key fails before a missing one is noticed. An empty expectedName turns off
    // the comparison with the file name.
    const Loc top;
    if (!doc.isObject()) return Expected(top, "a scene object { \"name\": ..., \"nodes\": [...] }", doc);
    const JsonValue* name = nullptr;
    const JsonValue* nodes = nullptr;
    for (const JsonMember& m : doc.members()) {
        if (m.key == "name")
            name = &m.value;
        else if (m.key == "nodes")
            nodes = &m.value;
        else
            return Fail(top.Key(m.key), "unknown key (a scene has name and nodes)");
    }
    const Loc nameLoc = top.Key("name");
    if (!name) return Fail(top, "expected \"name\": the scene's name");
    if (!name->isString()) return Expected(nameLoc, "a string", *name);
    if (!IsPlainSceneName(name->asString()))
        return Expected(nameLoc, "a plain scene name (letters, digits, space, '_' or '-')", *name);
    if (!expectedName.empty() && name->asString() != expectedName)
        return Expected(nameLoc, Quote(expectedName) + " to match the file name", *name);
    const Loc nodesLoc = top.Key("nodes");
    if (!nodes) return Fail(top, "expected \"nodes\": an array of nodes");
    if (!nodes->isArray()) return Expected(nodesLoc, "an array of nodes", *nodes);
    // Up to here a failure leaves the caller's roots as they were; from here on a failure can
    // leave them partly filled. Sizing the vector first lets each node compile straight into its
    // slot.
    roots.clear();
    roots.resize(nodes->size());
    for (std::size_t i = 0; i < nodes->size(); ++i)
        if (!CompileNode((*nodes)[i], nodesLoc.Index(i), 1, roots[i])) return false;
    return true;
}

// Compiles at level 1 as if the template stood alone; how deep it may sit in another tree is
// checked by ApplyTemplate at each use. defaultName serves when the file has no "name".
bool SpecCompiler::CompileTemplate(const JsonValue& doc, const std::string& defaultName, NodeSpec& root) {
    const Loc top;
    root = NodeSpec();
    root.name = defaultName;
    if (!doc.isObject()) return Expected(top, "a template: one node object", doc);
    if (!CompileNode(doc, top, 1, root)) return false;
    // A template built on another keeps its own name unless it sets one.
    if (!doc.Find("name")) root.name = defaultName;
    return true;
}

// ---------------------------------------------------------------- nodes

bool SpecCompiler::ApplyTemplate(const JsonValue& nameValue, const Loc& loc, int level, NodeSpec& out) {
    // Replaces all of out with a copy of the template, so it has to run before any key of the node
    // is applied. The limits are checked before the copy, which spares copying a tree that would
    // be refused.
    if (!nameValue.isString()) return Expected(loc, "a template name", nameValue);
    const std::string name(nameValue.asString());
    if (!library_) return Fail(loc, "no content folder to find template " + Quote(name) + " in");
    const std::string usage = file_ + ": " + loc.str();
    std::string error;
    std::shared_ptr<const NodeSpec> spec = library_->Template(name, error, usage);
    if (!spec) {
        // Taken over as it stands: going through Fail would put this file's name and location in
        // front of the library's message.
        error_ = error;
        return false;
    }
    // The template's root takes the place of the node at this level, hence the minus 1: a template
    // of depth 3 used at level 5 fills levels 5, 6 and 7.
    if (level + spec->depth - 1 > kMaxNodeDepth)
        return Fail(loc, "template " + Quote(name) + " makes nodes nested deeper than " +
                             std::to_string(kMaxNodeDepth) + " levels");
    // nodeCount includes the template's root, which is why CompileNode counts 1 only for a node
    // without a template.
    if (!CountNodes(spec->nodeCount, loc)) return false;
    if (!CountCost(spec->vertices, spec->bodies, loc)) return false;
    // The library's spec is shared and const. This node needs its own copy, because overrides,
    // added children and the usage notes all change it.
    out = *spec;
    NoteUsage(out, usage);
    return true;
}

// Fills out from the template, if there is one, and then from the node's own keys, so a key that
// is absent keeps the template's value. The level starts at 1 for a root and grows by one per
// generation.
bool SpecCompiler::CompileNode(const JsonValue& j, const Loc& loc, int level, NodeSpec& out) {
    if (!j.isObject()) return Expected(loc, "a node object", j);
    if (level > kMaxNodeDepth)
        return Fail(loc, "nodes nested deeper than " + std::to_string(kMaxNodeDepth) + " levels");

    std::size_t fromTemplate = 0;  // components that came from the template; overrides merge into them
    // Looked up ahead of the loop so that the template goes in first wherever the key stands in
    // the file; applied later, it would wipe out keys already read.
    if (const JsonValue* tmpl = j.Find("template")) {
        if (!ApplyTemplate(*tmpl, loc.Key("template"), level, out)) return false;
        fromTemplate = out.components.size();
    } else if (!CountNodes(1, loc)) {
        return false;
    }

    const JsonValue* components = nullptr;
    const JsonValue* children = nullptr;
    for (const JsonMember& m : j.members()) {
        const std::string_view key = m.key;
        const JsonValue& value = m.value;
        const Loc at = loc.Key(key);
        if (key == "template") continue;
        if (key == "name") {
            if (!value.isString()) return Expected(at, "a node name", value);
            std::string_view n = value.asString();
            if (n.empty() || n.find('/') != std::string_view::npos)
                return Expected(at, "a node name that is not empty and has no '/'", value);
            out.name = n;
        } else if (key == "tag") {
            if (!value.isString()) return Expected(at, "a tag string", value);
            out.tag = value.asString();
        } else if (key == "layer") {
            int64_t layer = 0;
            if (!ReadInt(value, at, layer)) return false;
            // ReadInt has only made sure the value fits 32 bits, so 32 or -1 gets this far and is
            // refused here.
            if (layer < 0 || layer > 31) return Expected(at, "a layer from 0 to 31", value);
            out.layer = static_cast<int>(layer);
        } else if (key == "active") {
            if (!value.isBool()) return Expected(at, "a boolean", value);
            out.active = value.asBool();
        } else if (key == "position" || key == "scale") {
            float v[3];
            if (!ReadVector(value, at, 3, FieldKind::Vec3, v)) return false;
            (key == "position" ? out.position : out.scale) = Vec3(v[0], v[1], v[2]);
        } else if (key == "rotation") {
            float v[3];
            // The kind passed here only chooses the wording of the error. The three numbers are
            // Euler angles, turned into a rotation on the next line.
            if (!ReadVector(value, at, 3, FieldKind::Quat, v)) return false;
            out.rotation = math::FromEuler(Vec3(v[0], v[1], v[2]));
        } else if (key == "components") {
            if (!value.isArray()) return Expected(at, "an array of components", value);
            components = &value;
        } else if (key == "children") {
            if (!value.isArray()) return Expected(at, "an array of nodes", value);
            children = &value;
        } else {
            return Fail(at, std::string("unknown key (a node has ") + kNodeKeys + ")");
        }
    }

    // Components and children wait until every other key has been read, components first, whatever
    // the order in the file. A bad layer is therefore reported ahead of a bad component written
    // above it.
    if (components) {
        const Loc at = loc.Key("components");
        for (std::size_t i = 0; i < components->size(); ++i)
            if (!CompileComponent((*components)[i], at.Index(i), out, fromTemplate)) return false;
    }
    if (children) {
        const Loc at = loc.Key("children");
        // Children listed here are added after the template's and never merged with them, even
        // when names match. The resize comes before the loop, so the slot handed to each recursive
        // call does not move.
        const std::size_t first = out.children.size();
        out.children.resize(first + children->size());
        for (std::size_t i = 0; i < children->size(); ++i)
            if (!CompileNode((*children)[i], at.Index(i), level + 1, out.children[first + i])) return false;
    }
    // Computed afresh from the finished tree, since overrides and added children make the numbers
    // copied from a template stale. A node with two leaf children gets nodeCount 3 and depth 2.
    // ApplyTemplate relies on these sums when this node is the root of a template.
    out.nodeCount = 1;
    out.depth = 1;
    out.vertices = out.bodies = 0;
    for (const ComponentSpec& c : out.components) {
        out.vertices = SaturatingAdd(out.vertices, c.vertices);
        out.bodies = SaturatingAdd(out.bodies, c.bodies);
    }
    for (auto& ch : out.children) {
        out.nodeCount += ch.nodeCount;
        out.depth = std::max(out.depth, ch.depth + 1);
        out.vertices = SaturatingAdd(out.vertices, ch.vertices);
        out.bodies = SaturatingAdd(out.bodies, ch.bodies);
    }
    return true;
}

// ---------------------------------------------------------------- components

bool SpecCompiler::ReadType(const JsonValue& j, const Loc& loc, const TypeInfo*& out) {
    // Lets abstract types through: CompileComponent turns them down itself, while an action list
    // may name one as its component.
    if (!j.isString()) return Expected(loc, "a component type name", j);
    out = Registry::Global().Find(j.asString());
    if (!out)
        return Fail(loc, "unknown component type " + Quote(j.asString()) +
                             DidYouMean(j.asString(), Registry::Global().TypeNames()));
    return true;
}

// Either changes a component that came from the template or appends a new one; fromTemplate is how
// many at the front of node.components came from the template. Fields the JSON leaves out keep
// what the template set.
bool SpecCompiler::CompileComponent(const JsonValue& j, const Loc& loc, NodeSpec& node,
                                    std::size_t fromTemplate) {
    if (!j.isObject()) return Expected(loc, "a component object { \"type\": ... }", j);
    const JsonValue* typeValue = j.Find("type");
    if (!typeValue) return Fail(loc, "expected \"type\": the component's type name");
    const TypeInfo* type = nullptr;
    if (!ReadType(*typeValue, loc.Key("type"), type)) return false;
    const std::string typeName(typeValue->asString());
    if (!type->create)
        return Fail(loc.Key("type"), Quote(typeName) + " cannot be created (an abstract type)");

    ComponentSpec* target = nullptr;
    // Looks only at the template's components, so a node without a template that lists one type
    // twice gets two components. With a template the first of that type is the target, and a
    // second entry of the same type changes that same component again.
    for (std::size_t i = 0; i < fromTemplate && i < node.components.size(); ++i)
        if (node.components[i].type == type) {
            target = &node.components[i];
            break;
        }
    if (!target) {
        node.components.emplace_back();
        target = &node.components.back();
        target->type = type;
    }

    for (const JsonMember& m : j.members()) {
        const Loc at = loc.Key(m.key);
        if (m.key == "type") continue;
        if (m.key == "enabled") {
            if (!m.value.isBool()) return Expected(at, "a boolean", m.value);
            target->enabled = m.value.asBool();
            continue;
        }
        const FieldInfo* field = type->FindField(m.key);
        if (!field) {
            std::string hint = DidYouMean(m.key, FieldNames(*type));
            if (hint.empty()) hint = " (fields: " + JoinNames(FieldNames(*type)) + ")";
            return Fail(at, "unknown field of " + typeName + hint);
        }
        FieldSpec fs;
        // The index is the distance from the start of type->fields, so FindField has to return a
        // pointer into that vector.
        fs.fieldIndex = static_cast<std::size_t>(field - type->fields.data());
        if (!ReadValue(field->kind, field, m.value, at, fs.value, fs.refs, -1)) return false;
        // The check sees the value after conversion. Its text is used as the "expected ..." part
        // of the message, and an empty text means the value is accepted.
        if (field->check) {
            const std::string why = field->check(fs.value);
            if (!why.empty()) return Expected(at, why, m.value);
        }
        // Keeps one FieldSpec per field. Replacing it whole also drops the references of the old
        // value, so a null or empty reference here clears one set by the template.
        auto same = std::find_if(target->fields.begin(), target->fields.end(),
                                 [&](const FieldSpec& f) { return f.fieldIndex == fs.fieldIndex; });
        if (same != target->fields.end())
            *same = std::move(fs);
        else
            target->fields.push_back(std::move(fs));
    }
    // Runs after all the fields are in, so the cost is worked out from the final mix of template
    // values and overrides.
    if (type->cost) return CheckCost(j, loc, *target);
    return true;
}

// ---------------------------------------------------------------- values

bool SpecCompiler::ReadInt(const JsonValue& j, const Loc& loc, int64_t& out) {
    // The result is an int64_t, but only the 32-bit range is accepted.
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    const std::string range = "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
    switch (j.kind()) {
        case JsonValue::Kind::Integer:
            if (j.asInteger() < lo || j.asInteger() > hi) return Expected(loc, range, j);
            out = j.asInteger();
            return true;
        case JsonValue::Kind::Unsigned:
            // Refused whatever its value, with the range message: a number has to arrive as
            // Integer or Float to be accepted.
            return Expected(loc, range, j);
        case JsonValue::Kind::Float: {
            const double d = j.asDouble();
            // A number written as 3.0 or 1e3 is accepted as whole, while 2.5 is not. The range
            // test must come before the cast, because converting a double that int64_t cannot hold
            // is undefined.
            if (d != std::floor(d)) return Expected(loc, "a whole number", j);
            if (d < static_cast<double>(lo) || d > static_cast<double>(hi)) return Expected(loc, range, j);
            out = static_cast<int64_t>(d);
            return true;
        }
        default:
            return Expected(loc, "a whole number", j);
    }
}

bool SpecCompiler::ReadFloat(const JsonValue& j, const Loc& loc, const std::string& expected, double& out) {
    if (!j.isNumber()) return Expected(loc, expected, j);
    out = j.asDouble();
    // Members are floats: a larger value would not convert.
    if (std::fabs(out) > FLT_MAX) return Expected(loc, "a number between -3.4e38 and 3.4e38", j);
    return true;
}

// Needs exactly n elements and room for n floats in out. A wrong length is reported at the array,
// a bad element at its own index, as in "position[1]". On failure the elements before the bad one
// have already been written.
bool SpecCompiler::ReadVector(const JsonValue& j, const Loc& loc, int n, FieldKind kind, float* out) {
    if (!j.isArray() || j.size() != static_cast<std::size_t>(n)) return Expected(loc, FieldKindName(kind), j);
    for (int i = 0; i < n; ++i) {
        double d = 0;
        if (!ReadFloat(j[static_cast<std::size_t>(i)], loc.Index(static_cast<std::size_t>(i)), "a number", d))
            return false;
        out[i] = static_cast<float>(d);
    }
    return true;
}

// Leaves an empty reference of the right kind in out and puts the real target in refs. Null and ""
// add nothing to refs, which is how a reference is left unset.
bool SpecCompiler::ReadReference(FieldKind kind, const JsonValue& j, const Loc& loc, FieldValue& out,
                                 std::vector<RefSpec>& refs, int listIndex) {
    if (kind == FieldKind::NodeRef)
        out = FieldValue(Ref<Node>());
    else
        out = FieldValue(Ref<Component>());
    if (j.isNull()) return true;
    if (!j.isString()) return Expected(loc, FieldKindName(kind), j);
    const std::string_view text = j.asString();
    if (text.empty()) return true;  // unset
    RefSpec r;
    r.kind = kind;
    // Tells which element of a list the reference belongs to; -1 marks a plain field.
    r.listIndex = listIndex;
    r.where = file_ + ": " + loc.str();
    const std::size_t hash = text.find('#');
    if (kind == FieldKind::NodeRef) {
        if (hash != std::string_view::npos) return Expected(loc, "a node path (without \"#Type\")", j);
        r.path = text;
    } else {
        // Splits at the first '#': "Door/Hinge#Light" gives the path "Door/Hinge" and the type
        // "Light". Without a '#', substr runs to the end and the whole text is the path.
        r.path = text.substr(0, hash);
        if (hash != std::string_view::npos) {
            const std::string_view typeName = text.substr(hash + 1);
            r.componentType = Registry::Global().Find(typeName);
            if (!r.componentType)
                return Fail(loc, "unknown component type " + Quote(typeName) + " in " + Quote(text) +
                                     DidYouMean(typeName, Registry::Global().TypeNames()));
        }
    }
    refs.push_back(std::move(r));
    return true;
}

// Turns one JSON value into a FieldValue of the given kind. For a list it calls itself once per
// element with the same field, which is consulted only to learn the element kind; listIndex
// matters only to references.
bool SpecCompiler::ReadValue(FieldKind kind, const FieldInfo* field, const JsonValue& j, const Loc& loc,
                             FieldValue& out, std::vector<RefSpec>& refs, int listIndex) {
    switch (kind) {
        case FieldKind::Bool:
            if (!j.isBool()) return Expected(loc, FieldKindName(kind), j);
            out = FieldValue(j.asBool());
            return true;
        case FieldKind::Int: {
            int64_t v = 0;
            if (!ReadInt(j, loc, v)) return false;
            out = FieldValue(v);
            return true;
        }
        case FieldKind::Float: {
            double d = 0;
            if (!ReadFloat(j, loc, FieldKindName(kind), d)) return false;
            out = FieldValue(d);
            return true;
        }
        case FieldKind::String:
            if (!j.isString()) return Expected(loc, FieldKindName(kind), j);
            out = FieldValue(std::string(j.asString()));
            return true;
        case FieldKind::Vec2: {
            float v[2];
            if (!ReadVector(j, loc, 2, kind, v)) return false;
            out = FieldValue(Vec2(v[0], v[1]));
            return true;
        }
        case FieldKind::Vec3:
        case FieldKind::Quat: {  // Euler degrees; the registry turns them into a rotation
            float v[3];
            if (!ReadVector(j, loc, 3, kind, v)) return false;
            out = FieldValue(Vec3(v[0], v[1], v[2]));
            return true;
        }
        case FieldKind::Vec4: {
            float v[4];
            if (!ReadVector(j, loc, 4, kind, v)) return false;
            out = FieldValue(Vec4(v[0], v[1], v[2], v[3]));
            return true;
        }
        case FieldKind::NodeRef:
        case FieldKind::ComponentRef:
            return ReadReference(kind, j, loc, out, refs, listIndex);
        case FieldKind::List: {
            // Lists of lists are refused, so the recursion below goes one step deep and a single
            // listIndex is enough to place a reference.
            const FieldKind element = field ? field->elementKind : FieldKind::None;
            if (element == FieldKind::None || element == FieldKind::List)
                return Fail(loc, "this list field cannot be set from content");
            if (!j.isArray()) return Expected(loc, std::string("an array of ") + ElementsName(element), j);
            FieldValue::List list(j.size());
            // All elements share one refs vector, each reference carrying its index. One set
            // reference in the list is enough for CheckCost to skip the whole field.
            for (std::size_t i = 0; i < j.size(); ++i)
                if (!ReadValue(element, field, j[i], loc.Index(i), list[i], refs, static_cast<int>(i)))
                    return false;
            out = FieldValue(std::move(list));
            return true;
        }
        case FieldKind::Actions: {
            ActionList actions;
            if (!ReadActions(j, loc, actions)) return false;
            out = FieldValue(std::move(actions));
            return true;
        }
        case FieldKind::None:
            break;
    }
    return Fail(loc, "this field cannot be set from content");
}

// ---------------------------------------------------------------- action lists

bool SpecCompiler::ReadActionArg(FieldKind kind, const JsonValue* arg, const Loc& itemLoc,
                                 const std::string& what, ActionArg& out) {
    // Checks the argument against the kind the operation takes; arg is null when the action has no
    // "arg" key. For an operation without an argument, a missing key and an explicit null both
    // count as none.
    const Loc at = itemLoc.Key("arg");
    if (kind == FieldKind::None) {
        if (arg && !arg->isNull()) return Fail(at, what + " takes no argument, found " + Describe(*arg));
        out = std::monostate{};
        return true;
    }
    const std::string expected = std::string(FieldKindName(kind)) + " for " + what;
    // Reported at the action itself, because there is no "arg" key in the file to point to.
    if (!arg) return Fail(itemLoc, "expected \"arg\": " + expected);
    switch (kind) {
        case FieldKind::Bool:
            if (!arg->isBool()) return Expected(at, expected, *arg);
            out = arg->asBool();
            return true;
        case FieldKind::Int: {
            int64_t v = 0;
            if (!ReadInt(*arg, at, v)) return false;
            out = v;
            return true;
        }
        case FieldKind::Float: {
            double d = 0;
            if (!ReadFloat(*arg, at, expected, d)) return false;
            out = d;
            return true;
        }
        case FieldKind::String:
            if (!arg->isString()) return Expected(at, expected, *arg);
            out = std::string(arg->asString());
            return true;
        case FieldKind::NodeRef:
            // Resolved from the target when the list runs.
            if (arg->isNull()) {
                out = std::string();
                return true;
            }
            if (!arg->isString()) return Expected(at, expected, *arg);
            out = std::string(arg->asString());
            return true;
        // Vectors, rotations, lists and component references have no form in an action argument,
        // so an operation taking one is refused whatever value was given.
        default:
            return Fail(at, what + " takes " + FieldKindName(kind) + ", which action lists cannot pass");
    }
}

// Checks everything that can be known without a scene: the component type, the operation and the
// argument's kind. The target path is stored unchecked, and stays empty when the key is left out.
bool SpecCompiler::ReadActions(const JsonValue& j, const Loc& loc, ActionList& out) {
    if (!j.isArray())
        return Expected(loc, "an action list (an array of { \"target\", \"component\", \"call\", \"arg\" })",
                        j);
    out.actions.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
        const JsonValue& item = j[i];
        const Loc itemLoc = loc.Index(i);
        if (!item.isObject())
            return Expected(itemLoc, "an action { \"target\", \"component\", \"call\", \"arg\" }", item);
        Action a;
        const JsonValue* call = nullptr;
        const JsonValue* arg = nullptr;
        const JsonValue* component = nullptr;
        // Only collects the keys. Which kind of argument is right depends on both component and
        // call, and the keys may come in any order, so those checks wait until the loop is done.
        for (const JsonMember& m : item.members()) {
            const Loc at = itemLoc.Key(m.key);
            if (m.key == "target") {
                if (!m.value.isString()) return Expected(at, "a node path", m.value);
                a.target = m.value.asString();
            } else if (m.key == "component") {
                if (!m.value.isString()) return Expected(at, "a component type name", m.value);
                component = &m.value;
            } else if (m.key == "call") {
                if (!m.value.isString()) return Expected(at, "an operation name", m.value);
                call = &m.value;
            } else if (m.key == "arg") {
                arg = &m.value;
            } else {
                return Fail(at, "unknown key (an action has target, component, call and arg)");
            }
        }
        if (!call) return Fail(itemLoc, "expected \"call\": the operation to run");
        a.call = call->asString();
        const Loc callLoc = itemLoc.Key("call");
        // An empty component name counts as none, so the call goes to the node itself, where
        // SetActive with a boolean is the only one accepted.
        if (!component || component->asString().empty()) {
            if (a.call != "SetActive")
                return Fail(callLoc,
                            "unknown node call " + Quote(a.call) +
                                " (nodes have SetActive; name a \"component\" to call its operations)");
            if (!ReadActionArg(FieldKind::Bool, arg, itemLoc, "SetActive", a.arg)) return false;
        } else {
            const TypeInfo* type = nullptr;
            if (!ReadType(*component, itemLoc.Key("component"), type)) return false;
            a.component = component->asString();
            // Tested before the operation lookup, so "enabled" takes a boolean on every component
            // type, even one that has an operation of the same name.
            if (a.call == "enabled") {
                if (!ReadActionArg(FieldKind::Bool, arg, itemLoc, "enabled", a.arg)) return false;
            } else {
                const OperationInfo* op = type->FindOperation(a.call);
                if (!op) {
                    std::string hint = DidYouMean(a.call, OperationNames(*type));
                    if (hint.empty()) hint = " (operations: " + JoinNames(OperationNames(*type)) + ")";
                    return Fail(callLoc, a.component + " has no operation " + Quote(a.call) + hint);
                }
                if (!ReadActionArg(op->argKind, arg, itemLoc, a.component + "." + a.call, a.arg))
                    return false;
            }
        }
        out.actions.push_back(std::move(a));
    }
    return true;
}

}  // namespace platform::content
