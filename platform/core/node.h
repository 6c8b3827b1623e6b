// Node: a scene object and its transform in one. Owns its children and components.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/math/math.h"

namespace platform {

class Scene;
class Node;

namespace detail {
// dynamic_cast<T*> of a component, remembered for each most-derived type (and place of the
// Component part within it): the same few kinds of components are asked for every frame, and a
// cast that fails walks the whole class tree each time. Scenes live on the main thread.
template <typename T>
T* CastComponent(Component* c) {
    struct Seen {
        const std::type_info* type;
        std::ptrdiff_t at;      // of the Component part in the whole object
        std::ptrdiff_t offset;  // from the Component part to the T part
        bool is;
    };
    static std::vector<Seen>& seen = *new std::vector<Seen>();  // kept to the end, past static teardown
    const std::type_info* type = &typeid(*c);
    char* self = reinterpret_cast<char*>(c);
    const std::ptrdiff_t at = self - static_cast<char*>(dynamic_cast<void*>(c));
    for (const Seen& s : seen)
        if (s.type == type && s.at == at) return s.is ? reinterpret_cast<T*>(self + s.offset) : nullptr;
    T* t = dynamic_cast<T*>(c);
    seen.push_back({type, at, t ? reinterpret_cast<char*>(t) - self : 0, t != nullptr});
    return t;
}

// Vec3(m * Vec4(p, 1)) with glm's own sums in glm's order, the same bits: m[3] * 1 is m[3]
// exactly, and the fourth row nobody reads is not worked out. Inline: points are taken in and out
// of nodes' spaces a few hundred thousand times a race.
inline Vec3 MulPoint(const Mat4& m, Vec3 p) {
    return (Vec3(m[0]) * p.x + Vec3(m[1]) * p.y) + (Vec3(m[2]) * p.z + Vec3(m[3]));
}
}  // namespace detail

// Told when a node's world transform may have changed: the node itself or one of its parents was
// written, re-parented or detached. Told once until the node's world transform is next read, so a
// listener reads it (transformVersion() will do) when it catches up.
class TransformListener {
public:
    virtual void OnTransformChanged(Node& node) = 0;

protected:
    ~TransformListener() = default;
};

class Node : public Object {
public:
    explicit Node(std::string name = "Node");
    ~Node() override;

    // A detached node; it enters a scene through Scene::AddRoot or Node::AddChild.
    static std::unique_ptr<Node> Create(std::string name = "Node");

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void SetLayer(int l) { layer_ = l < 0 ? 0 : (l > 31 ? 31 : l); }

    // Active flag of this node, and whether it and all its parents are active.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // True while the node is part of a loaded scene (not detached, not destroyed).
    bool inScene() const { return inScene_; }
    Scene* scene() const { return scene_; }

    // --- hierarchy ---
    Node* parent() const { return parent_; }
    Node* root();
    int childCount() const;  // destroyed children no longer count
    Node* GetChild(int index) const;
    int siblingIndex() const;
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    // A child by name, or a slash path ("a/b/c"; ".." goes up). Inactive nodes included.
    Node* Find(std::string_view path);
    // Depth-first search of the whole subtree by name.
    Node* FindDeep(std::string_view name);
    bool IsChildOf(const Node* ancestor) const;

    // Adds a detached tree as the last child; it enters the scene if this node is in one.
    Node* AddChild(std::unique_ptr<Node> child, bool keepWorldPose = false);
    // Creates a new child node (entering the scene at once when this node is in one).
    Node* CreateChild(std::string name);
    // Moves this node under another parent (null: to the root of its scene).
    void SetParent(Node* newParent, bool keepWorldPose = true);
    void SetSiblingIndex(int index);

    // --- transform ---
    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    Vec3 localEulerAngles() const { return math::ToEuler(localRotation_); }
    void SetLocalPosition(Vec3 p);
    void SetLocalRotation(Quat q) {
        localRotation_ = glm::normalize(q);
        TouchTransform();
    }
    void SetLocalEulerAngles(Vec3 e) { SetLocalRotation(math::FromEuler(e)); }
    void SetLocalScale(Vec3 s);

    Vec3 position() const {
        UpdateWorld();
        return worldPosition_;
    }
    Quat rotation() const {
        UpdateWorld();
        return worldRotation_;
    }
    Vec3 eulerAngles() const { return math::ToEuler(rotation()); }
    Vec3 lossyScale() const;
    void SetPosition(Vec3 p);
    void SetRotation(Quat q);
    void SetEulerAngles(Vec3 e) { SetRotation(math::FromEuler(e)); }
    void SetPositionAndRotation(Vec3 p, Quat q);

    Vec3 forward() const { return rotation() * math::kForward; }
    Vec3 right() const { return rotation() * math::kRight; }
    Vec3 up() const { return rotation() * math::kUp; }
    void SetForward(Vec3 f) { SetRotation(math::LookRotation(f)); }

    Mat4 localToWorld() const {
        UpdateWorld();
        return WorldMatrix();
    }
    Mat4 worldToLocal() const { return WorldInverse(); }
    Vec3 TransformPoint(Vec3 p) const {
        UpdateWorld();
        return detail::MulPoint(WorldMatrix(), p);
    }
    Vec3 InverseTransformPoint(Vec3 p) const { return detail::MulPoint(WorldInverse(), p); }
    Vec3 TransformDirection(Vec3 d) const { return rotation() * d; }
    Vec3 InverseTransformDirection(Vec3 d) const { return InverseWorldRotation() * d; }
    void Translate(Vec3 delta, bool worldSpace = false);
    void Rotate(Vec3 eulerDegrees, bool worldSpace = false);
    void LookAt(Vec3 target, Vec3 up = math::kUp);
    // Turns the node by `degrees` about the world axis `axis` through the world point `point`:
    // its position swings round the point and its rotation turns with it.
    void RotateAround(Vec3 point, Vec3 axis, float degrees);
    // Bumped whenever this node's or an ancestor's transform is written.
    uint64_t transformVersion() const {
        UpdateWorld();
        return worldVersion_;
    }
    // Bumped whenever this node's own local transform is written (or it changes parent).
    uint64_t localTransformVersion() const { return localVersion_; }
    // Bumped whenever a child is added, removed, reordered or destroyed, or a child's own local
    // transform is written: with transformVersion() it tells whether any child's pose may differ.
    uint64_t childrenVersion() const { return childrenVersion_; }
    // Bumped whenever a child is added, removed, reordered or destroyed, or a child gains or loses
    // a component; no transform write moves it. Never the same number on two nodes.
    uint64_t childPartsVersion() const { return childPartsVersion_; }

    // Listeners hear of changes to this node's world transform (see TransformListener).
    void AddTransformListener(TransformListener* l);
    void RemoveTransformListener(TransformListener* l);

    // --- components ---
    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        AttachComponent(std::move(c));
        return raw;
    }
    Component* AttachComponent(std::unique_ptr<Component> c);
    // Adds a component by its registered type name; null (and a log line) when unknown.
    Component* AddComponentByName(std::string_view typeName);

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <typename T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (!c->destroyed())
                if (auto* t = detail::CastComponent<T>(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->destroyed())
                if (auto* t = detail::CastComponent<T>(c.get())) out.push_back(t);
        return out;
    }
    // This node first, then children depth-first. Inactive nodes only with includeInactive.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_ && inScene_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& ch : children_) {
            if (ch->destroyed() || (!includeInactive && !ch->activeSelf_)) continue;
            if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    // This node first, then each parent up to the root.
    template <typename T>
    T* GetComponentInParent() const {
        for (const Node* n = this; n; n = n->parent_)
            if (auto* t = n->GetComponent<T>()) return t;
        return nullptr;
    }

private:
    friend class Engine;
    friend class Scene;
    friend class Component;

    template <typename T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeSelf_) return;
        for (auto& c : components_)
            if (!c->destroyed())
                if (auto* t = detail::CastComponent<T>(c.get())) out.push_back(t);
        for (auto& ch : children_)
            if (!ch->destroyed()) ch->CollectInChildren<T>(out, includeInactive);
    }
    void TouchTransform();
    void TouchChildren();
    void TouchChildParts();
    // Marks the cached world transform of this node and everything below it stale.
    void InvalidateWorld();
    // Brings the cached world transform up to date (parents first).
    // Inline for the common case of a fresh transform; RecomputeWorld does the work.
    void UpdateWorld() const {
        if (worldStale_) RecomputeWorld();
    }
    void RecomputeWorld() const;
    // The world matrix of a fresh node, made when first asked: most readers want only the
    // position and rotation, and the matrix costs as much again.
    // Inline for the common case of a kept one, as UpdateWorld.
    const Mat4& WorldMatrix() const {
        if (matrixStale_) MakeWorldMatrix();
        return world_;
    }
    const Mat4& WorldInverse() const {
        UpdateWorld();
        if (inverseStale_) MakeWorldInverse();
        return worldInverse_;
    }
    // glm::inverse of the world rotation, kept with it: the children of one parent are set in
    // world space several times a frame (cars under their group, markers under the map).
    const Quat& InverseWorldRotation() const {
        UpdateWorld();
        if (rotationInverseStale_) MakeInverseWorldRotation();
        return worldRotationInverse_;
    }
    void MakeWorldMatrix() const;
    void MakeWorldInverse() const;
    void MakeInverseWorldRotation() const;
    std::unique_ptr<Node> DetachFromParent();
    void SetSceneRecursive(Scene* s, bool inScene);
    void RecomputeActive(bool parentActive);

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool inScene_ = false;
    Scene* scene_ = nullptr;
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    // Children destroyed but not yet taken out of children_: while there are none, a child is
    // found by its index at once.
    int destroyedChildren_ = 0;
    std::vector<std::unique_ptr<Component>> components_;

    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    uint64_t localVersion_ = 1;
    uint64_t childrenVersion_ = 1;
    uint64_t childPartsVersion_;

    // World transform, kept until this node or a parent changes. A stale node's children are
    // always stale too, so marking stops at the first node that already is.
    mutable Mat4 world_{1.0f};
    mutable Mat4 worldInverse_{1.0f};
    mutable Quat worldRotation_{1, 0, 0, 0};
    mutable Quat worldRotationInverse_{1, 0, 0, 0};
    mutable Vec3 worldPosition_{0, 0, 0};
    mutable Vec3 worldScale_{1, 1, 1};
    mutable uint64_t worldVersion_ = 1;
    mutable bool worldStale_ = true;
    mutable bool matrixStale_ = true;
    mutable bool inverseStale_ = true;
    mutable bool rotationInverseStale_ = true;
    std::vector<TransformListener*> listeners_;
};

}  // namespace platform
