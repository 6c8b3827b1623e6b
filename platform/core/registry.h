// The type registry: every component type content can name, its content fields and the
// operations action lists may call, plus the game's shared global values. Types register once
// from an explicit Register...Types(Registry&) function per folder.
//
//   reg.Type<Fan>("VelmorGameSet.Fan").Field("speed", &Fan::speed).Op("Spin", &Fan::Spin);
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/node.h"
#include "platform/core/object.h"
#include "platform/math/math.h"

namespace platform {

enum class FieldKind { None, Bool, Int, Float, String, Vec2, Vec3, Vec4, Quat, NodeRef, ComponentRef, List, Actions };
const char* FieldKindName(FieldKind k);

// The argument of one action: none, bool, whole number, number or text.
using ActionArg = std::variant<std::monostate, bool, int64_t, double, std::string>;

struct Action {
    std::string target;     // "/Root/Child" from a scene root, "Child/Sub" or "../X" from the owner; empty: the owner
    std::string component;  // registered type name; empty for node calls
    std::string call;       // operation name, or the built-ins SetActive (node) and enabled (component)
    ActionArg arg;
};

// What buttons, pointer triggers and relays run. Targets resolve when the list runs.
class ActionList {
public:
    std::vector<Action> actions;
    bool empty() const { return actions.empty(); }
    // Runs every action in order; a target or operation that cannot be found logs a warning.
    void Run(Node* context) const;
};

struct FieldValue {
    using List = std::vector<FieldValue>;
    std::variant<std::monostate, bool, int64_t, double, std::string, Vec2, Vec3, Vec4, Ref<Node>, Ref<Component>,
                 List, ActionList>
        v;

    FieldValue() = default;
    template <typename X>
    FieldValue(X x) : v(std::move(x)) {}  // NOLINT

    bool isNone() const { return std::holds_alternative<std::monostate>(v); }
    // Loose readers: numbers convert between whole and fractional; wrong kinds read the default.
    bool AsBool() const;
    int64_t AsInt() const;
    double AsFloat() const;
    std::string AsString() const;
    // Text for messages and the scenario runner.
    std::string ToString() const;
};

struct FieldInfo {
    std::string name;
    FieldKind kind = FieldKind::None;
    FieldKind elementKind = FieldKind::None;            // for lists
    std::function<bool(const Component*)> acceptsComponent;  // for component references
    std::string componentTypeName;                      // what a component reference wants (for messages)
    std::function<void(Component*, const FieldValue&)> set;
    std::function<FieldValue(const Component*)> get;
    // Optional load-time check of a value: empty when fine, else what was expected.
    std::function<std::string(const FieldValue&)> check;
};

struct OperationInfo {
    std::string name;
    FieldKind argKind = FieldKind::None;  // None, Bool, Int, Float, String or NodeRef
    std::function<void(Component*, const FieldValue&)> invoke;
};

// What building one component from content generates, so a load can refuse a file that would
// exhaust memory before it builds anything. A type that generates geometry or bodies says so
// with TypeBuilder::Cost.
struct ContentCost {
    uint64_t vertices = 0;  // of generated meshes
    uint64_t bodies = 0;    // physics bodies
    std::string field;      // the field a message blames (empty: the component)
    std::string problem;    // set when this component alone is beyond what is allowed
};

struct TypeInfo {
    std::string name;
    std::type_index type = std::type_index(typeid(void));
    std::function<std::unique_ptr<Component>()> create;  // empty for abstract types
    std::function<bool(const Component*)> isInstance;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    // Called by the content loader on a component holding the content's values; may be empty.
    std::function<ContentCost(const Component&)> cost;

    const FieldInfo* FindField(std::string_view n) const;
    const OperationInfo* FindOperation(std::string_view n) const;
};

struct GlobalInfo {
    std::string name;
    FieldKind kind;
    std::function<void(const FieldValue&)> set;
    std::function<FieldValue()> get;
};

namespace detail {
template <typename T>
struct IsRef : std::false_type {};
template <typename T>
struct IsRef<Ref<T>> : std::true_type {
    using type = T;
};
template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using type = T;
};

template <typename M>
struct ElemOf {
    using type = M;
};
template <typename T, typename A>
struct ElemOf<std::vector<T, A>> {
    using type = T;
};

template <typename M>
constexpr FieldKind KindOf() {
    if constexpr (std::is_same_v<M, bool>) return FieldKind::Bool;
    else if constexpr (std::is_integral_v<M> || std::is_enum_v<M>) return FieldKind::Int;
    else if constexpr (std::is_floating_point_v<M>) return FieldKind::Float;
    else if constexpr (std::is_same_v<M, std::string>) return FieldKind::String;
    else if constexpr (std::is_same_v<M, Vec2>) return FieldKind::Vec2;
    else if constexpr (std::is_same_v<M, Vec3>) return FieldKind::Vec3;
    else if constexpr (std::is_same_v<M, Vec4>) return FieldKind::Vec4;
    else if constexpr (std::is_same_v<M, Quat>) return FieldKind::Quat;
    else if constexpr (std::is_same_v<M, Ref<Node>>) return FieldKind::NodeRef;
    else if constexpr (IsRef<M>::value) return FieldKind::ComponentRef;
    else if constexpr (std::is_same_v<M, ActionList>) return FieldKind::Actions;
    else if constexpr (IsVector<M>::value) return FieldKind::List;
    else return FieldKind::None;
}

template <typename M>
M Convert(const FieldValue& fv) {
    if constexpr (std::is_same_v<M, bool>) return fv.AsBool();
    else if constexpr (std::is_enum_v<M>) return static_cast<M>(fv.AsInt());
    else if constexpr (std::is_integral_v<M>) return static_cast<M>(fv.AsInt());
    else if constexpr (std::is_floating_point_v<M>) return static_cast<M>(fv.AsFloat());
    else if constexpr (std::is_same_v<M, std::string>) return fv.AsString();
    else if constexpr (std::is_same_v<M, Vec2> || std::is_same_v<M, Vec3> || std::is_same_v<M, Vec4>) {
        auto* p = std::get_if<M>(&fv.v);
        return p ? *p : M(0);
    } else if constexpr (std::is_same_v<M, Quat>) {
        auto* p = std::get_if<Vec3>(&fv.v);
        return p ? math::FromEuler(*p) : math::Identity();
    } else if constexpr (std::is_same_v<M, Ref<Node>>) {
        auto* p = std::get_if<Ref<Node>>(&fv.v);
        return p ? *p : Ref<Node>();
    } else if constexpr (IsRef<M>::value) {
        using C = typename IsRef<M>::type;
        auto* p = std::get_if<Ref<Component>>(&fv.v);
        return p ? M(dynamic_cast<C*>(p->get())) : M();
    } else if constexpr (std::is_same_v<M, ActionList>) {
        auto* p = std::get_if<ActionList>(&fv.v);
        return p ? *p : ActionList{};
    } else if constexpr (IsVector<M>::value) {
        M out;
        if (auto* l = std::get_if<FieldValue::List>(&fv.v))
            for (auto& e : *l) out.push_back(Convert<typename IsVector<M>::type>(e));
        return out;
    } else {
        static_assert(sizeof(M) == 0, "field type not supported by the registry");
    }
}

template <typename M>
FieldValue ToValue(const M& m) {
    if constexpr (std::is_same_v<M, bool>) return FieldValue(m);
    else if constexpr (std::is_enum_v<M> || std::is_integral_v<M>) return FieldValue(static_cast<int64_t>(m));
    else if constexpr (std::is_floating_point_v<M>) return FieldValue(static_cast<double>(m));
    else if constexpr (std::is_same_v<M, Quat>) return FieldValue(math::ToEuler(m));
    else if constexpr (std::is_same_v<M, Ref<Node>>) return FieldValue(m);
    else if constexpr (IsRef<M>::value) return FieldValue(Ref<Component>(m.get()));
    else if constexpr (IsVector<M>::value) {
        FieldValue::List l;
        for (auto& e : m) l.push_back(ToValue(e));
        return FieldValue(std::move(l));
    } else return FieldValue(m);
}

template <typename M>
void DescribeField(FieldInfo& f) {
    f.kind = KindOf<M>();
    static_assert(KindOf<M>() != FieldKind::None, "field type not supported by the registry");
    using E = typename ElemOf<M>::type;
    if constexpr (IsVector<M>::value) f.elementKind = KindOf<E>();
    if constexpr (IsRef<E>::value && !std::is_same_v<E, Ref<Node>>) {
        using C = typename IsRef<E>::type;
        f.acceptsComponent = [](const Component* c) { return dynamic_cast<const C*>(c) != nullptr; };
        f.componentTypeName = typeid(C).name();
    }
}

template <typename A>
constexpr FieldKind ArgKindOf() {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, Node*>) return FieldKind::NodeRef;
    else return KindOf<D>();
}
}  // namespace detail

class Registry;

template <typename T>
class TypeBuilder {
public:
    TypeBuilder(Registry& r, TypeInfo& t) : reg_(r), info_(t) {}

    template <typename M, typename C>
    TypeBuilder& Field(std::string name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = std::move(name);
        detail::DescribeField<M>(f);
        f.set = [member](Component* c, const FieldValue& v) { static_cast<T*>(c)->*member = detail::Convert<M>(v); };
        f.get = [member](const Component* c) { return detail::ToValue<M>(static_cast<const T*>(c)->*member); };
        Replace(info_.fields, std::move(f));
        return *this;
    }

    // A field of a nested record, written "record.field" in content (playerInfo.playerName).
    template <typename S, typename M, typename C>
    TypeBuilder& Field(std::string name, S C::*record, M S::*member) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = std::move(name);
        detail::DescribeField<M>(f);
        f.set = [record, member](Component* c, const FieldValue& v) {
            (static_cast<T*>(c)->*record).*member = detail::Convert<M>(v);
        };
        f.get = [record, member](const Component* c) {
            return detail::ToValue<M>((static_cast<const T*>(c)->*record).*member);
        };
        Replace(info_.fields, std::move(f));
        return *this;
    }

    template <typename C>
    TypeBuilder& Op(std::string name, void (C::*fn)()) {
        static_assert(std::is_base_of_v<C, T>);
        OperationInfo o{std::move(name), FieldKind::None, [fn](Component* c, const FieldValue&) { (static_cast<T*>(c)->*fn)(); }};
        Replace(info_.operations, std::move(o));
        return *this;
    }

    template <typename C, typename A>
    TypeBuilder& Op(std::string name, void (C::*fn)(A)) {
        static_assert(std::is_base_of_v<C, T>);
        using D = std::decay_t<A>;
        OperationInfo o;
        o.name = std::move(name);
        o.argKind = detail::ArgKindOf<A>();
        o.invoke = [fn](Component* c, const FieldValue& v) {
            if constexpr (std::is_same_v<D, Node*>) {
                auto* r = std::get_if<Ref<Node>>(&v.v);
                (static_cast<T*>(c)->*fn)(r ? r->get() : nullptr);
            } else {
                (static_cast<T*>(c)->*fn)(detail::Convert<D>(v));
            }
        };
        Replace(info_.operations, std::move(o));
        return *this;
    }

    // A load-time check for the field registered last: returns empty when the value is fine, else
    // what was expected ("a whole number of at least 1"); the content load fails with it.
    TypeBuilder& Check(std::function<std::string(const FieldValue&)> fn) {
        if (!info_.fields.empty()) info_.fields.back().check = std::move(fn);
        return *this;
    }

    // What building this component from content costs; the loader checks it against its limits.
    TypeBuilder& Cost(std::function<ContentCost(const T&)> fn) {
        info_.cost = [fn = std::move(fn)](const Component& c) { return fn(static_cast<const T&>(c)); };
        return *this;
    }

    // Takes the fields and operations of an already registered base type.
    template <typename B>
    TypeBuilder& Base();

    const TypeInfo& info() const { return info_; }

private:
    template <typename X>
    static void Replace(std::vector<X>& list, X item) {
        for (auto& e : list)
            if (e.name == item.name) {
                e = std::move(item);
                return;
            }
        list.push_back(std::move(item));
    }
    Registry& reg_;
    TypeInfo& info_;
};

class Registry {
public:
    static Registry& Global();

    // Registers (or extends) a component type under the name content uses.
    template <typename T>
    TypeBuilder<T> Type(const std::string& name) {
        static_assert(std::is_base_of_v<Component, T>);
        TypeInfo& t = Slot(name, std::type_index(typeid(T)));
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            t.create = [] { return std::unique_ptr<Component>(new T()); };
        t.isInstance = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
        return TypeBuilder<T>(*this, t);
    }
    // Another name for a registered type (content written with a short or a qualified name).
    void Alias(const std::string& alias, const std::string& name);

    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index type) const;
    template <typename T>
    const TypeInfo* Find() const {
        return Find(std::type_index(typeid(T)));
    }
    // The registered type of this component's dynamic type (most derived).
    const TypeInfo* FindFor(const Component& c) const { return Find(std::type_index(typeid(c))); }
    std::vector<std::string> TypeNames() const;

    // Shared global values, by name ("selectedMap" or "MyGlobalValues.selectedMap").
    template <typename V>
    void AddGlobal(const std::string& name, V* variable) {
        GlobalInfo g;
        g.name = name;
        g.kind = detail::KindOf<V>();
        g.set = [variable](const FieldValue& v) { *variable = detail::Convert<V>(v); };
        g.get = [variable]() { return detail::ToValue<V>(*variable); };
        globals_[name] = std::move(g);
    }
    const GlobalInfo* FindGlobal(std::string_view name) const;
    std::vector<std::string> GlobalNames() const;

private:
    TypeInfo& Slot(const std::string& name, std::type_index type);
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::string, TypeInfo*> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
    std::unordered_map<std::string, GlobalInfo> globals_;
};

template <typename T>
template <typename B>
TypeBuilder<T>& TypeBuilder<T>::Base() {
    static_assert(std::is_base_of_v<B, T>);
    if (const TypeInfo* b = reg_.template Find<B>()) {
        for (auto& f : b->fields) Replace(info_.fields, f);
        for (auto& o : b->operations) Replace(info_.operations, o);
    }
    return *this;
}

// Finds the first component on `node` that is an instance of the registered type `typeName`.
Component* FindComponentByTypeName(Node* node, std::string_view typeName);

}  // namespace platform
