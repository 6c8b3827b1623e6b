/*
 * Keeps type descriptions under both a name and a C++ type, finds globals by full or short name,
 * and runs action lists written as text. ActionList::Run takes each action from names to a call:
 * it finds the target node, then the component and its operation, converts the argument with ArgAs
 * and invokes. Lookups answer null when nothing matches, and Run logs that and goes on with the
 * next action. The registry and the record of running lists are single shared objects, so nested
 * runs see the same limits.
 */
#include "platform/core/registry.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace platform {

const char* FieldKindName(FieldKind k) {
    switch (k) {
        case FieldKind::None: return "nothing";
        case FieldKind::Bool: return "a boolean";
        case FieldKind::Int: return "a whole number";
        case FieldKind::Float: return "a number";
        case FieldKind::String: return "a string";
        case FieldKind::Vec2: return "an array of 2 numbers";
        case FieldKind::Vec3: return "an array of 3 numbers";
        case FieldKind::Vec4: return "an array of 4 numbers";
        case FieldKind::Quat: return "an array of 3 Euler angles";
        case FieldKind::NodeRef: return "a node path";
        case FieldKind::ComponentRef: return "a component reference \"path#Type\"";
        case FieldKind::List: return "an array";
        case FieldKind::Actions: return "an action list";
    }
    return "?";
}

// Only booleans and whole numbers count: a double such as 1.5 reads as false, and so does a
// string.
bool FieldValue::AsBool() const {
    if (auto* b = std::get_if<bool>(&v)) return *b;
    if (auto* i = std::get_if<int64_t>(&v)) return *i != 0;
    return false;
}
// llround takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3. A value with no number in
// it reads as 0.
int64_t FieldValue::AsInt() const {
    if (auto* i = std::get_if<int64_t>(&v)) return *i;
    if (auto* d = std::get_if<double>(&v)) return static_cast<int64_t>(std::llround(*d));
    if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    return 0;
}
// Unlike AsInt, this does not convert a boolean: true reads as 0.0 here and as 1 there.
double FieldValue::AsFloat() const {
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    return 0.0;
}
std::string FieldValue::AsString() const {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return {};
}

// Text for people, not for reading back: the stream's default precision keeps six digits
// (0.1234567 prints as 0.123457) and quotes inside strings are not escaped. Lists call ToString on
// each element, and a reference whose object is destroyed prints null.
std::string FieldValue::ToString() const {
    std::ostringstream o;
    struct V {
        std::ostringstream& o;
        void operator()(std::monostate) { o << "none"; }
        void operator()(bool b) { o << (b ? "true" : "false"); }
        void operator()(int64_t i) { o << i; }
        void operator()(double d) { o << d; }
        void operator()(const std::string& s) { o << '"' << s << '"'; }
        void operator()(Vec2 x) { o << "[" << x.x << ", " << x.y << "]"; }
        void operator()(Vec3 x) { o << "[" << x.x << ", " << x.y << ", " << x.z << "]"; }
        void operator()(Vec4 x) { o << "[" << x.x << ", " << x.y << ", " << x.z << ", " << x.w << "]"; }
        void operator()(const Ref<Node>& n) { o << (n ? "node " + n->name() : std::string("null")); }
        void operator()(const Ref<Component>& c) { o << (c ? "component on " + c->name() : std::string("null")); }
        void operator()(const FieldValue::List& l) {
            o << "[";
            for (size_t i = 0; i < l.size(); ++i) o << (i ? ", " : "") << l[i].ToString();
            o << "]";
        }
        void operator()(const ActionList& a) { o << "actions(" << a.actions.size() << ")"; }
    };
    std::visit(V{o}, v);
    return o.str();
}

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}
const OperationInfo* TypeInfo::FindOperation(std::string_view n) const {
    for (auto& o : operations)
        if (o.name == n) return &o;
    return nullptr;
}

Registry& Registry::Global() {
    static Registry r;
    return r;
}

// Returns the one TypeInfo of a C++ type, making it on first use. A known type keeps its first
// name, and a second name already in use is left with its holder. A new type, though, takes over a
// name that is in use.
TypeInfo& Registry::Slot(const std::string& name, std::type_index type) {
    auto it = byType_.find(type);
    if (it != byType_.end()) {
        // Registering under a second name makes it an alias.
        if (!byName_.count(name)) byName_[name] = it->second;
        return *it->second;
    }
    auto t = std::make_unique<TypeInfo>();
    t->name = name;
    t->type = type;
    TypeInfo* raw = t.get();
    // Each TypeInfo is held through its own pointer, so the raw pointers in both maps stay good
    // when types_ grows.
    types_.push_back(std::move(t));
    byName_[name] = raw;
    byType_[type] = raw;
    return *raw;
}

// The name must be registered first, otherwise nothing happens. An alias already in use is
// redirected.
void Registry::Alias(const std::string& alias, const std::string& name) {
    auto it = byName_.find(name);
    if (it != byName_.end()) byName_[alias] = it->second;
}

const TypeInfo* Registry::Find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}
const TypeInfo* Registry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}
// Aliases are listed beside the names they stand for, so one type can appear several times.
std::vector<std::string> Registry::TypeNames() const {
    std::vector<std::string> out;
    for (auto& [n, t] : byName_) out.push_back(n);
    std::sort(out.begin(), out.end());
    return out;
}

const GlobalInfo* Registry::FindGlobal(std::string_view name) const {
    auto it = globals_.find(std::string(name));
    if (it != globals_.end()) return &it->second;
    // A short name finds a qualified one ("selectedMap" -> "MyGlobalValues.selectedMap").
    for (auto& [n, g] : globals_) {
        size_t dot = n.rfind('.');
        // Only the part after the last dot is compared: "c" finds "a.b.c" but "b.c" does not. If
        // several globals share a short name, the first one met wins.
        if (dot != std::string::npos && std::string_view(n).substr(dot + 1) == name) return &g;
    }
    return nullptr;
}
std::vector<std::string> Registry::GlobalNames() const {
    std::vector<std::string> out;
    for (auto& [n, g] : globals_) out.push_back(n);
    std::sort(out.begin(), out.end());
    return out;
}

// Takes the first match in the node's component order and passes over destroyed components, which
// can still be in the list.
Component* FindComponentByTypeName(Node* node, std::string_view typeName) {
    if (!node) return nullptr;
    const TypeInfo* t = Registry::Global().Find(typeName);
    if (!t) return nullptr;
    for (auto& c : node->components())
        if (!c->destroyed() && t->isInstance(c.get())) return c.get();
    return nullptr;
}

namespace {
// Converts to the kind an operation declares. An argument that does not fit gives that kind's zero
// value instead of an error, so a string passed for Int becomes 0, and so does a boolean. Kinds
// without a case here give an empty FieldValue.
FieldValue ArgAs(const ActionArg& a, FieldKind kind, Node* context) {
    switch (kind) {
        case FieldKind::Bool:
            if (auto* b = std::get_if<bool>(&a)) return *b;
            if (auto* i = std::get_if<int64_t>(&a)) return *i != 0;
            return false;
        case FieldKind::Int:
            if (auto* i = std::get_if<int64_t>(&a)) return *i;
            if (auto* d = std::get_if<double>(&a)) return static_cast<int64_t>(std::llround(*d));
            return int64_t{0};
        case FieldKind::Float:
            if (auto* d = std::get_if<double>(&a)) return *d;
            if (auto* i = std::get_if<int64_t>(&a)) return static_cast<double>(*i);
            return 0.0;
        case FieldKind::String:
            if (auto* s = std::get_if<std::string>(&a)) return *s;
            return std::string();
        case FieldKind::NodeRef: {
            auto* s = std::get_if<std::string>(&a);
            if (!s || s->empty()) return Ref<Node>();
            // A leading slash searches through the current engine; any other path starts at the
            // context, which for an operation's argument is the action's target node.
            Node* n = (*s)[0] == '/' ? (Engine::current() ? Engine::Get().FindByPath(*s) : nullptr)
                                     : (context ? context->Find(*s) : nullptr);
            return Ref<Node>(n);
        }
        default: return FieldValue();
    }
}

// Action lists run action lists (a button's list clicks another button). Content that makes a
// list run itself, or fan out without end, is cut off instead of overflowing the stack or hanging:
// a list never runs inside itself, and one outermost run does a bounded number of actions.
struct ActionRuns {
    // Lists in progress, outermost first.
    std::vector<const ActionList*> running;
    // Shared by the outermost list and all lists nested in it.
    std::size_t actions = 0;
    bool warned = false;
};
ActionRuns& Runs() {
    static ActionRuns r;
    return r;
}
constexpr std::size_t kMaxActionsPerRun = 10000;
constexpr std::size_t kMaxActionNesting = 32;

void WarnOnce(ActionRuns& r, const std::string& what) {
    if (r.warned) return;
    r.warned = true;
    LogWarning("Action lists: " + what + "; the rest of this run is skipped");
}

}  // namespace

void ActionList::Run(Node* context) const {
    ActionRuns& runs = Runs();
    // Only the outermost run resets the counters. If nested runs did so too, lists that keep
    // starting others would get a fresh allowance each time and the limit would not hold.
    if (runs.running.empty()) {
        runs.actions = 0;
        runs.warned = false;
    }
    // Lists are told apart by address, so a copy with equal actions counts as another list; the
    // depth limit below stops chains of those.
    if (std::find(runs.running.begin(), runs.running.end(), this) != runs.running.end()) {
        WarnOnce(runs, "a list runs itself again through its own actions");
        return;
    }
    if (runs.running.size() >= kMaxActionNesting) {
        WarnOnce(runs, "lists run lists more than " + std::to_string(kMaxActionNesting) + " deep");
        return;
    }
    runs.running.push_back(this);
    // Pops on every way out, including the early return below. A list left behind would be refused
    // as running itself the next time, and the counters would no longer be reset.
    struct Leave {
        ActionRuns& runs;
        ~Leave() { runs.running.pop_back(); }
    } leave{runs};
    // An action may destroy the context node, so it is held weakly and read again for each action.
    // After that, empty and relative targets are reported as not found, while paths from the root
    // still work.
    Ref<Node> ctx(context);
    for (const Action& a : actions) {
        // Actions that fail count too. The 10001st is refused, and as the count stays above the
        // limit, the enclosing lists stop at their next action as well.
        if (++runs.actions > kMaxActionsPerRun) {
            WarnOnce(runs, "more than " + std::to_string(kMaxActionsPerRun) + " actions in one run");
            return;
        }
        Node* target = ctx.get();
        if (!a.target.empty()) {
            if (a.target[0] == '/') target = Engine::current() ? Engine::Get().FindByPath(a.target) : nullptr;
            else target = ctx ? ctx->Find(a.target) : nullptr;
        }
        if (!target) {
            LogWarning("Action '" + a.call + "': target '" + a.target + "' not found");
            continue;
        }
        // Without a component the call is meant for the node itself, and SetActive is the one call
        // known there.
        if (a.component.empty()) {
            if (a.call == "SetActive") target->SetActive(ArgAs(a.arg, FieldKind::Bool, nullptr).AsBool());
            else LogWarning("Action '" + a.call + "' on '" + target->name() + "': unknown node call");
            continue;
        }
        const TypeInfo* t = Registry::Global().Find(a.component);
        Component* c = FindComponentByTypeName(target, a.component);
        if (!t || !c) {
            LogWarning("Action '" + a.call + "': no " + a.component + " on '" + target->name() + "'");
            continue;
        }
        // Handled before the operation lookup, so it works on components whose type registers no
        // such operation.
        if (a.call == "enabled") {
            c->SetEnabled(ArgAs(a.arg, FieldKind::Bool, nullptr).AsBool());
            continue;
        }
        // Looked up on the type the action names, which need not be the found component's own
        // registered type.
        const OperationInfo* op = t->FindOperation(a.call);
        if (!op) {
            LogWarning("Action: " + a.component + " has no operation '" + a.call + "'");
            continue;
        }
        // The operation may run another list and so re-enter Run; c and target are not used after
        // it returns.
        op->invoke(c, ArgAs(a.arg, op->argKind, target));
    }
}

}  // namespace platform
