/*
 * Maintains a tree of nodes in which each parent owns its children, along with their active flags,
 * transforms and components. Tree edits move ownership first, then refresh stamps, scene
 * membership and active flags, and only then let the engine activate or deactivate the subtree.
 * Transform setters store local values and mark the subtree stale; world values are rebuilt when
 * asked for, parents first. Destroyed children can stay in the list for a while, so lookups skip
 * them.
 */
#include "platform/core/node.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace platform {
namespace {
// One counter for all nodes, so a larger stamp means a later change and versions of different
// nodes can be compared.
uint64_t g_transformStamp = 1;
// Counted apart from transforms: it moves when a child list or a child's components change.
uint64_t g_partsStamp = 0;
}  // namespace

Node::Node(std::string name) : name_(std::move(name)), childPartsVersion_(++g_partsStamp) {}
Node::~Node() = default;

std::unique_ptr<Node> Node::Create(std::string name) {
    return std::make_unique<Node>(std::move(name));
}

void Node::SetActive(bool active) {
    if (activeSelf_ == active || destroyed()) return;
    activeSelf_ = active;
    // A node without a parent counts as having an active one.
    const bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
    // Outside a running scene there are no callbacks to run, so only the flags change.
    if (!inScene_ || !Engine::current()) {
        RecomputeActive(parentActive);
        return;
    }
    Engine& e = Engine::Get();
    if (active) {
        // The wish is kept in activeSelf_ and takes effect once the parent becomes active.
        if (!parentActive) return;
        RecomputeActive(true);
        e.ActivateTree(this);
    } else if (activeInHierarchy_) {
        // The hierarchy flags are still true at this call, unlike on activation, where they are
        // updated first. SetParent restores them to give DeactivateTree the same starting point.
        e.DeactivateTree(this);
    }
}

// An active child below an inactive parent ends up inactive, while its own activeSelf_ stays as it
// was.
void Node::RecomputeActive(bool parentActive) {
    activeInHierarchy_ = parentActive && activeSelf_;
    for (auto& c : children_) c->RecomputeActive(activeInHierarchy_);
}

void Node::SetSceneRecursive(Scene* s, bool in) {
    scene_ = s;
    inScene_ = in;
    for (auto& c : children_) c->SetSceneRecursive(s, in);
}

Node* Node::root() {
    Node* n = this;
    while (n->parent_) n = n->parent_;
    return n;
}

Node* Node::GetChild(int index) const {
    if (index < 0) return nullptr;
    // With no destroyed children, list position and index agree and the node is fetched directly.
    if (destroyedChildren_ == 0)
        return static_cast<size_t>(index) < children_.size() ? children_[static_cast<size_t>(index)].get()
                                                             : nullptr;
    // Otherwise only live children count: in A, destroyed B, C, index 1 is C.
    int i = 0;
    for (auto& c : children_) {
        if (c->destroyed()) continue;
        if (i++ == index) return c.get();
    }
    return nullptr;
}

// Gives the number of live siblings ahead of this one, or 0 for a node that is in no list.
int Node::siblingIndex() const {
    const std::vector<std::unique_ptr<Node>>* list = nullptr;
    if (parent_)
        list = &parent_->children_;
    else if (scene_)
        list = &scene_->roots_;
    if (!list) return 0;
    int i = 0;
    for (auto& c : *list) {
        if (c.get() == this) return i;
        if (!c->destroyed()) ++i;
    }
    return 0;
}

// Walks a path relative to this node. For "../Arm/Hand" it goes to the parent, then its child Arm,
// then Hand. An empty path gives this node; a missing name, or ".." above a root, gives null.
Node* Node::Find(std::string_view path) {
    Node* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view seg = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty segments are skipped, so a leading or doubled slash changes nothing.
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") {
            cur = cur->parent_;
            continue;
        }
        // The first live child with the name is taken; a later namesake is not tried if the rest
        // of the path fails.
        Node* next = nullptr;
        for (auto& c : cur->children_)
            if (!c->destroyed() && c->name_ == seg) {
                next = c.get();
                break;
            }
        cur = next;
    }
    return cur;
}

// Depth first: a match deep below the first child wins over the second child itself. This node is
// not tested.
Node* Node::FindDeep(std::string_view n) {
    for (auto& c : children_) {
        if (c->destroyed()) continue;
        if (c->name_ == n) return c.get();
        if (Node* d = c->FindDeep(n)) return d;
    }
    return nullptr;
}

// A node counts as its own child here, and SetParent relies on that to refuse making a node its
// own parent.
bool Node::IsChildOf(const Node* ancestor) const {
    for (const Node* n = this; n; n = n->parent_)
        if (n == ancestor) return true;
    return false;
}

Node* Node::AddChild(std::unique_ptr<Node> child, bool keepWorldPose) {
    if (!child) return nullptr;
    Node* raw = child.get();
    Vec3 wp{};
    Quat wr{};
    // Read before parent_ changes, since the world pose depends on the old parent. Scale is not
    // kept here, unlike in SetParent.
    if (keepWorldPose) {
        wp = raw->position();
        wr = raw->rotation();
    }
    raw->parent_ = this;
    children_.push_back(std::move(child));
    TouchChildParts();
    if (keepWorldPose) raw->SetPositionAndRotation(wp, wr);
    // Needed even without a kept pose: the same local values now give another world pose, and the
    // new parent must see a changed child.
    raw->TouchTransform();
    // Flags and scene are set before ActivateTree, so code it runs finds the node in its final
    // place.
    raw->RecomputeActive(activeInHierarchy_);
    if (inScene_ && Engine::current()) {
        raw->SetSceneRecursive(scene_, true);
        Engine::Get().ActivateTree(raw);
    } else {
        raw->SetSceneRecursive(scene_, false);
    }
    return raw;
}

Node* Node::CreateChild(std::string n) {
    return AddChild(Node::Create(std::move(n)));
}

// Hands ownership to the caller, or returns null if no parent or scene list holds this node. The
// scene fields and active flags keep their old values, so the caller must update them.
std::unique_ptr<Node> Node::DetachFromParent() {
    std::vector<std::unique_ptr<Node>>* list = nullptr;
    if (parent_)
        list = &parent_->children_;
    else if (scene_)
        list = &scene_->roots_;
    if (!list) return nullptr;
    auto it = std::find_if(list->begin(), list->end(), [this](auto& p) { return p.get() == this; });
    if (it == list->end()) return nullptr;
    std::unique_ptr<Node> self = std::move(*it);
    list->erase(it);
    if (parent_) {
        parent_->TouchChildren();
        parent_->TouchChildParts();
        // The destroyed child no longer sits in that list, so the count GetChild and childCount
        // use must drop with it.
        if (destroyed()) --parent_->destroyedChildren_;
    }
    parent_ = nullptr;
    // Local values have not changed, but world values no longer include the old parent.
    InvalidateWorld();
    return self;
}

void Node::SetParent(Node* newParent, bool keepWorldPose) {
    if (newParent == parent_ || destroyed()) return;
    // Moving a node below itself would make a loop that owns itself and that parent walks never
    // leave.
    if (newParent && newParent->IsChildOf(this)) {
        LogError("SetParent: '" + newParent->name_ + "' is below '" + name_ + "'");
        return;
    }
    // World values and the old active state must be read before the node is detached.
    const Vec3 wp = position();
    const Quat wr = rotation();
    const Vec3 ws = lossyScale();
    const bool wasActive = activeInHierarchy_;
    // Without a new parent the node becomes a root of the scene it is already in.
    Scene* targetScene = newParent ? newParent->scene_ : scene_;
    const bool targetInScene = newParent ? newParent->inScene_ : inScene_;
    std::unique_ptr<Node> self = DetachFromParent();
    if (!self) return;  // a detached root is owned by its creator
    if (newParent) {
        parent_ = newParent;
        newParent->children_.push_back(std::move(self));
        newParent->TouchChildParts();
    } else if (targetScene) {
        targetScene->roots_.push_back(std::move(self));
    }
    if (keepWorldPose) {
        SetPositionAndRotation(wp, wr);
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1);
        // Divides by the size of the parent's scale, at least 1e-6 to avoid dividing by zero, then
        // restores the sign. World scale 6 under a parent at -2 gives 6 / 2 * -1 = -3.
        localScale_ = ws / glm::max(glm::abs(ps), Vec3(1e-6f)) * glm::sign(ps + Vec3(1e-12f));
    }
    // The scale was written after SetPositionAndRotation, so the change has to be stamped again.
    TouchTransform();
    SetSceneRecursive(targetScene, targetInScene);
    RecomputeActive(parent_ ? parent_->activeInHierarchy_ : true);
    if (targetInScene && Engine::current()) {
        // Moving between an active and an inactive parent runs the usual callbacks.
        if (!wasActive && activeInHierarchy_) {
            Engine::Get().ActivateTree(this);
        } else if (wasActive && !activeInHierarchy_) {
            // The flags were already cleared above; they are set back so that DeactivateTree
            // starts from an active tree.
            activeInHierarchy_ = true;
            RecomputeActive(true);
            Engine::Get().DeactivateTree(this);
        }
    }
}

void Node::SetSiblingIndex(int index) {
    std::vector<std::unique_ptr<Node>>* list =
        parent_ ? &parent_->children_ : (scene_ ? &scene_->roots_ : nullptr);
    if (!list) return;
    auto it = std::find_if(list->begin(), list->end(), [this](auto& p) { return p.get() == this; });
    if (it == list->end()) return;
    std::unique_ptr<Node> self = std::move(*it);
    list->erase(it);
    // Clamped to the list without this node, so a large index means last. In A, B, C, moving A to
    // 1 gives B, A, C.
    index = std::clamp(index, 0, static_cast<int>(list->size()));
    list->insert(list->begin() + index, std::move(self));
    if (parent_) {
        parent_->TouchChildren();
        parent_->TouchChildParts();
    }
}

// --- transform ---

void Node::TouchTransform() {
    localVersion_ = ++g_transformStamp;
    // Lets a watcher of the parent notice that a direct child moved without checking each child.
    if (parent_) parent_->childrenVersion_ = localVersion_;
    InvalidateWorld();
}

void Node::TouchChildren() {
    childrenVersion_ = ++g_transformStamp;
}

void Node::TouchChildParts() {
    childPartsVersion_ = ++g_partsStamp;
}

void Node::InvalidateWorld() {
    // Everything below a stale node is already stale, so the walk can stop. Repeated moves between
    // two reads therefore cost one walk and one listener call.
    if (worldStale_) return;
    worldStale_ = true;
    // A listener may read transforms of other nodes; this node stays stale until asked again.
    for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i]->OnTransformChanged(*this);
    for (auto& c : children_) c->InvalidateWorld();
}

void Node::RecomputeWorld() const {
    if (parent_) {
        // Bringing the parent up to date first keeps the rule InvalidateWorld needs: no fresh node
        // below a stale one.
        parent_->UpdateWorld();
        worldPosition_ = detail::MulPoint(parent_->WorldMatrix(), localPosition_);
        worldRotation_ = parent_->worldRotation_ * localRotation_;
        // Multiplied per axis, so under a rotated parent with uneven scale this is only an
        // approximation; the matrix holds the exact result.
        worldScale_ = parent_->worldScale_ * localScale_;
        // The later of the two changes: local stamp 5 below a parent at 9 gives 9, so moving an
        // ancestor also changes this version.
        worldVersion_ = std::max(localVersion_, parent_->worldVersion_);
    } else {
        worldPosition_ = localPosition_;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
        worldVersion_ = localVersion_;
    }
    // The matrix and both inverses are only marked here and built when first needed.
    matrixStale_ = true;
    inverseStale_ = true;
    rotationInverseStale_ = true;
    worldStale_ = false;
}

// Flattened: glm's own product and rotation matrix, inline, for the same bits without the calls.
[[gnu::flatten]] void Node::MakeWorldMatrix() const {
    // A fresh node's parents are fresh too (a stale node's children are always stale).
    const Mat4 local = math::TRS(localPosition_, localRotation_, localScale_);
    world_ = parent_ ? parent_->WorldMatrix() * local : local;
    matrixStale_ = false;
}

void Node::AddTransformListener(TransformListener* l) {
    // Null and repeated listeners are ignored. Only the pointer is kept, so a listener must be
    // removed before it is destroyed.
    if (l && std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}

void Node::RemoveTransformListener(TransformListener* l) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

void Node::SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    TouchTransform();
}
void Node::SetLocalScale(Vec3 s) {
    localScale_ = s;
    TouchTransform();
}

void Node::MakeWorldInverse() const {
    worldInverse_ = glm::inverse(WorldMatrix());
    inverseStale_ = false;
}

void Node::MakeInverseWorldRotation() const {
    // Uses worldRotation_ as stored, so the world values must be up to date before this runs.
    worldRotationInverse_ = glm::inverse(worldRotation_);
    rotationInverseStale_ = false;
}

Vec3 Node::lossyScale() const {
    UpdateWorld();
    return worldScale_;
}

void Node::SetPosition(Vec3 p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    TouchTransform();
}

void Node::SetRotation(Quat q) {
    q = glm::normalize(q);
    // Takes the parent's turn out of the wanted one: 90 degrees under a parent at 30, on the same
    // axis, leaves 60. Normalizing stops rounding errors from building up.
    localRotation_ = parent_ ? glm::normalize(parent_->InverseWorldRotation() * q) : q;
    TouchTransform();
}

void Node::SetPositionAndRotation(Vec3 p, Quat q) {
    // SetPosition then SetRotation, written as one change.
    q = glm::normalize(q);
    if (parent_) {
        localPosition_ = parent_->InverseTransformPoint(p);
        localRotation_ = glm::normalize(parent_->InverseWorldRotation() * q);
    } else {
        localPosition_ = p;
        localRotation_ = q;
    }
    TouchTransform();
}

void Node::Translate(Vec3 delta, bool worldSpace) {
    // A local delta is turned by the node's rotation but not scaled, so its length stays in world
    // units.
    SetPosition(position() + (worldSpace ? delta : rotation() * delta));
}

void Node::Rotate(Vec3 euler, bool worldSpace) {
    Quat r = math::FromEuler(euler);
    // Multiplying on the left turns about the world axes, on the right about the node's own.
    if (worldSpace)
        SetRotation(r * rotation());
    else
        SetLocalRotation(localRotation_ * r);
}

void Node::RotateAround(Vec3 point, Vec3 axis, float degrees) {
    // A non-finite angle would spoil the transform for good, and a near-zero axis has no
    // direction, so both leave the node as it is.
    if (!std::isfinite(degrees) || glm::length(axis) < 1e-6f) return;
    const Quat q = math::AngleAxis(degrees, axis);
    // Turns the offset from the point: position (1,0,0) about the origin, 180 degrees around y,
    // lands at (-1,0,0).
    SetPositionAndRotation(point + q * (position() - point), glm::normalize(q * rotation()));
}

void Node::LookAt(Vec3 target, Vec3 upDir) {
    Vec3 d = target - position();
    // A target at the node's own position gives no direction, so the rotation is kept.
    if (glm::length(d) > 1e-6f) SetRotation(math::LookRotation(d, upDir));
}

// --- components ---

Component* Node::AttachComponent(std::unique_ptr<Component> c) {
    // On a destroyed node the component is freed here, as this call already owns it.
    if (!c || destroyed()) return nullptr;
    Component* raw = c.get();
    raw->node_ = this;
    components_.push_back(std::move(c));
    if (parent_) parent_->TouchChildParts();
    // On a node that is not active in a running scene, the component is only stored.
    if (inScene_ && activeInHierarchy_ && Engine::current()) {
        Engine& e = Engine::Get();
        e.CreateComponent(raw);
        // Creating the component can run code that destroys or disables it, deactivates the node
        // or has it enabled already, so each is checked again.
        if (!raw->destroyed() && raw->enabled_ && activeInHierarchy_ && !raw->enabledCalled_)
            e.EnableComponent(raw);
    }
    return raw;
}

Component* Node::AddComponentByName(std::string_view typeName) {
    const TypeInfo* t = Registry::Global().Find(typeName);
    // A registered type without a create function is treated like an unknown name.
    if (!t || !t->create) {
        LogError("AddComponent: unknown component type '" + std::string(typeName) + "'");
        return nullptr;
    }
    return AttachComponent(t->create());
}

}  // namespace platform

namespace platform {
int Node::childCount() const {
    // Destroyed children still in the list are left out, matching the indexes GetChild accepts.
    return static_cast<int>(children_.size()) - destroyedChildren_;
}
}  // namespace platform
