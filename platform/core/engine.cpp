/*
 * Runs the engine's frame loop and carries nodes, components, routines and scenes from creation to
 * release. Frame advances the clocks, then runs starts, physics, updates, routines and loads in a
 * fixed order, and CollectGarbage ends the simulation part. Destruction has two stages: callbacks
 * and marking happen at once, while the memory waits in the dead lists, so raw pointers held by a
 * running loop stay valid. For the same reason most loops go by index, since callbacks may append
 * to the list being walked. The static Destroy calls and the clock helpers act on the current
 * engine, which the constructor and Frame set.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <atomic>
#include <cassert>

#include "platform/core/application.h"
#include "platform/core/log.h"

namespace platform {

Engine* Engine::current_ = nullptr;

// Delays and frame times arrive as floats; a wait due within this much counts as due.
constexpr double kClockSlack = 1e-5;

namespace detail {
double NowGameTime() {
    return Engine::current() ? Engine::current()->time() : 0.0;
}
double NowRealTime() {
    return Engine::current() ? Engine::current()->unscaledTime() : 0.0;
}
uint64_t NowFrame() {
    return Engine::current() ? Engine::current()->frameCount() : 0;
}
size_t NewSystemSlot() {
    // The counter is shared by every engine in the process, and relaxed order is enough because
    // only the uniqueness of the number matters.
    static std::atomic<size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace detail

bool WaitLoad::await_ready() const noexcept {
    // A null load, or one already done, does not suspend, so the coroutine goes straight on.
    return !load || load->isDone;
}
void WaitLoad::await_suspend(Routine::Handle h) const noexcept {
    // The lambda holds its own shared_ptr, so the load outlives its removal from the engine's
    // queue. ProcessLoads runs after RunRoutines, so a load finished in frame 10 wakes its waiter
    // in frame 11.
    std::shared_ptr<AsyncLoad> l = load;
    h.promise().wait = {RoutineWait::Kind::Until, 0, detail::NowFrame(), [l] { return l->isDone; }};
}

Engine::Engine() {
    if (current_) LogWarning("Engine: a second engine replaces the current one");
    current_ = this;
    // Kept outside scenes_, so a replacing load, which empties that list, does not touch it.
    persistent_ = std::make_unique<Scene>("DontDestroyOnLoad", true);
    // An unnamed scene exists from the start, so CreateNode has somewhere to put nodes before any
    // load.
    scenes_.push_back(std::make_unique<Scene>(""));
    activeScene_ = scenes_.back().get();
}

Engine::~Engine() {
    shuttingDown_ = true;
    DestroyAllScenes();
    CollectGarbage();
    // Stopped behaviours have already ended their routines; what is left is mainly ownerless, such
    // as a pending DestroyLater, and its coroutine frames are freed here.
    for (auto& e : routines_)
        if (e.handle) e.handle.destroy();
    routines_.clear();
    // Systems go last, in reverse order, after every component has left them.
    for (auto it = systemOrder_.rbegin(); it != systemOrder_.rend(); ++it) {
        for (auto s = systems_.begin(); s != systems_.end(); ++s)
            if (s->second.get() == *it) {
                // The slots hold raw pointers. They are emptied before the owner is erased, so a
                // lookup made from a system's destructor cannot return one that is gone.
                std::replace(bySlot_.begin(), bySlot_.end(), *it, static_cast<EngineSystem*>(nullptr));
                systems_.erase(s);
                break;
            }
    }
    bySlot_.clear();
    systems_.clear();
    // Cleared last, because the teardown above destroys nodes through current_. An engine that has
    // since been replaced leaves the newer one in place.
    if (current_ == this) current_ = nullptr;
}

Engine& Engine::Get() {
    assert(current_ && "no engine");
    return *current_;
}

void Engine::AddSystem(std::type_index t, std::unique_ptr<EngineSystem> sys) {
    EngineSystem* raw = sys.get();
    systems_[t] = std::move(sys);
    systemOrder_.push_back(raw);
    // A stable sort keeps systems of equal order() in the order they were added: with orders 0 and
    // 5 present, a new 0 lands between them.
    std::stable_sort(systemOrder_.begin(), systemOrder_.end(),
                     [](EngineSystem* a, EngineSystem* b) { return a->order() < b->order(); });
}

void Engine::FileSystem(size_t slot, EngineSystem* sys) const {
    // Slot numbers are global, so this engine may be missing some. Filing slot 4 into a list of
    // two grows it to five and leaves slots 2 and 3 null, which sends their lookups to the map.
    if (slot >= bySlot_.size()) bySlot_.resize(slot + 1, nullptr);
    bySlot_[slot] = sys;
}

// ---------------------------------------------------------------- frame

void Engine::Frame(float realSeconds) {
    current_ = this;
    if (realSeconds < 0) realSeconds = 0;
    // Counted before anything runs, so a wait recorded during the previous frame passes the
    // frameCount_ > w.frame test in this one.
    ++frameCount_;
    unscaledDeltaTime_ = realSeconds;
    unscaledTime_ += realSeconds;
    // The scale affects game time only: 0.02 real seconds at scale 0.5 add 0.01 to time_ and 0.02
    // to unscaledTime_. At scale 0 game time stands still and physics gains no time.
    deltaTime_ = realSeconds * timeScale_;
    time_ += deltaTime_;

    for (size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->OnFrameBegin(realSeconds);

    RunPendingStarts();

    physicsAccumulator_ += deltaTime_;
    physicsStepsLastFrame_ = 0;
    const double step = Time::kPhysicsStep;
    // The small slack keeps rounding from postponing a step that is due; the remainder below one
    // step carries over to the next frame.
    while (physicsAccumulator_ + 1e-9 >= step) {
        if (physicsStepsLastFrame_ == Time::kMaxPhysicsStepsPerFrame) {
            physicsAccumulator_ = 0;  // a long frame drops the backlog instead of spiralling
            break;
        }
        // While this is set, deltaTime() returns the fixed step, so code shared between OnUpdate
        // and OnPhysicsStep reads the right value in both.
        inPhysicsStep_ = true;
        RunPhase(physicsSteppers_, Component::kSkipPhysicsStep, [](Component* c) { c->OnPhysicsStep(); });
        for (size_t i = 0; i < systemOrder_.size(); ++i)
            systemOrder_[i]->OnPhysicsStep(static_cast<float>(step));
        inPhysicsStep_ = false;
        physicsAccumulator_ -= step;
        ++physicsStepsLastFrame_;
    }

    RunPhase(updaters_, Component::kSkipUpdate, [](Component* c) { c->OnUpdate(); });
    RunRoutines();
    for (size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->OnAfterRoutines();
    RunPhase(lateUpdaters_, Component::kSkipLateUpdate, [](Component* c) { c->OnLateUpdate(); });
    for (size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->OnAfterLateUpdate();

    // Loads go before the collection, so the nodes of a replaced scene are freed in the same frame
    // and rendering already sees the new scene.
    ProcessLoads();
    CollectGarbage();

    if (rendering_) {
        for (size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->OnRender();
        RunPhase(guiDrawers_, Component::kSkipImmediateGui, [](Component* c) { c->OnImmediateGui(); });
    }

    if (Application::quitRequested() && !quitNotified_) NotifyQuit();
}

template <typename Call>
void Engine::RunPhase(std::vector<Component*>& list, uint8_t skip, Call call) {
    // Components created during the phase wait for the next frame, as they always have.
    const size_t n = list.size();
    // Indexing survives a reallocation when a callback creates components. The list cannot shrink
    // here, because pruning happens only in CollectGarbage, outside the phases.
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (c->enabledCalled_ && c->started_ && !c->destroyed()) {
            call(c);
            // An empty default sets its bit when first called. The component stays listed until
            // the next prune, which this flag requests.
            if (c->skips_ & skip) phaseListsDirty_ = true;
        }
    }
}

void Engine::Run(int frames, float realSeconds) {
    for (int i = 0; i < frames; ++i) Frame(realSeconds);
}

void Engine::RunFor(double seconds, float realSeconds) {
    const double end = unscaledTime_ + seconds - 1e-9;
    while (unscaledTime_ < end) Frame(realSeconds);
}

void Engine::NotifyQuit() {
    if (quitNotified_) return;
    // Set before the callbacks, so a nested call or a later frame does not notify again.
    quitNotified_ = true;
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (!c->destroyed()) c->OnApplicationQuit();
    }
}

void Engine::RunPendingStarts() {
    if (pendingStarts_.empty()) return;
    std::vector<Component*> batch;
    // Swapping the queue out means components enabled by an OnStart go into the fresh queue and
    // start next frame.
    batch.swap(pendingStarts_);
    for (Component* c : batch) {
        if (c->destroyed()) continue;
        // Cleared even when the start is skipped; otherwise EnableComponent would take the
        // component for queued and never queue it again.
        c->pendingStart_ = false;
        if (c->started_) continue;
        // A component disabled before its first frame is queued again when next enabled.
        if (!c->enabledCalled_) continue;
        c->started_ = true;
        c->OnStart();
    }
}

// ---------------------------------------------------------------- lifecycle

void Engine::CreateComponent(Component* c) {
    if (c->created_) return;
    // Set before OnCreate, so a callback that leads back here does not run it twice.
    c->created_ = true;
    if (!c->registered_) {
        c->registered_ = true;
        components_.push_back(c);
        // Each component joins all four phase lists, whatever it overrides; the first call of each
        // callback shows whether it can be dropped.
        updaters_.push_back(c);
        lateUpdaters_.push_back(c);
        physicsSteppers_.push_back(c);
        guiDrawers_.push_back(c);
    }
    c->OnCreate();
}

void Engine::EnableComponent(Component* c) {
    if (c->enabledCalled_ || c->destroyed()) return;
    c->enabledCalled_ = true;
    // pendingStart_ prevents a double entry when a component is enabled, disabled and enabled
    // again before its first frame.
    if (!c->started_ && !c->pendingStart_) {
        c->pendingStart_ = true;
        pendingStarts_.push_back(c);
    }
    c->OnEnable();
}

void Engine::DisableComponent(Component* c) {
    if (!c->enabledCalled_) return;
    // Cleared first, so OnDisable sees the component as inactive and a nested disable returns at
    // once. EnableComponent mirrors this, which keeps the two callbacks paired.
    c->enabledCalled_ = false;
    c->OnDisable();
}

void Engine::ActivateTree(Node* n) {
    // The caller must have set the active flags already; this only runs the callbacks they call
    // for, parents before children.
    if (n->destroyed() || !n->activeInHierarchy_ || !n->inScene_) return;
    for (size_t i = 0; i < n->components_.size(); ++i) {
        Component* c = n->components_[i].get();
        if (c->destroyed()) continue;
        // Creation does not depend on enabled_: a disabled component gets OnCreate now and
        // OnEnable only once it is enabled.
        if (!c->created_) CreateComponent(c);
        // Any callback may destroy or deactivate this node, so its state is read again after each
        // one, and the rest of the subtree is left alone if it changed.
        if (n->destroyed() || !n->activeInHierarchy_) return;
        if (!c->destroyed() && c->enabled_ && !c->enabledCalled_) EnableComponent(c);
        if (n->destroyed() || !n->activeInHierarchy_) return;
    }
    for (size_t i = 0; i < n->children_.size(); ++i) {
        Node* ch = n->children_[i].get();
        if (!ch->destroyed() && ch->activeInHierarchy_) ActivateTree(ch);
        if (n->destroyed() || !n->activeInHierarchy_) return;
    }
}

void Engine::DeactivateTree(Node* n) {
    if (!n->activeInHierarchy_) return;
    // The flag drops before the callbacks, so OnDisable already sees the node as inactive.
    n->activeInHierarchy_ = false;
    for (size_t i = 0; i < n->components_.size(); ++i) {
        Component* c = n->components_[i].get();
        if (c->enabledCalled_) DisableComponent(c);
        // Checked apart from enabledCalled_, because a disabled component can still own live
        // routines.
        if (auto* b = dynamic_cast<Behaviour*>(c); b && b->routineCount_ > 0)
            StopRoutinesOf(b, false, nullptr);
    }
    for (size_t i = 0; i < n->children_.size(); ++i) {
        Node* ch = n->children_[i].get();
        if (ch->activeInHierarchy_) DeactivateTree(ch);
    }
}

void Engine::EnterRoots(Scene* scene, std::vector<std::unique_ptr<Node>> roots) {
    std::vector<Node*> entered;
    for (auto& r : roots) {
        if (!r) continue;
        Node* raw = r.get();
        raw->parent_ = nullptr;
        // Scene and active flags are set for the whole subtree before ActivateTree, which reads
        // them. The raw pointer is kept because the unique_ptr is moved into the scene.
        raw->SetSceneRecursive(scene, true);
        raw->RecomputeActive(true);
        scene->roots_.push_back(std::move(r));
        entered.push_back(raw);
    }
    // Every root is in place before the first OnCreate, so set-up code can find its neighbours.
    for (Node* r : entered) ActivateTree(r);
}

Node* Engine::CreateNode(std::string name, Node* parent) {
    if (parent) return parent->CreateChild(std::move(name));
    // Falls back from the active scene to the last loaded one, and then to a new unnamed scene
    // that becomes active.
    Scene* s = activeScene_ ? activeScene_ : scenes_.empty() ? nullptr : scenes_.back().get();
    if (!s) {
        scenes_.push_back(std::make_unique<Scene>(""));
        s = activeScene_ = scenes_.back().get();
    }
    return s->AddRoot(Node::Create(std::move(name)));
}

void Engine::Destroy(Node* node) {
    if (!node || node->destroyed()) return;
    if (!current_) return;
    current_->DestroyNodeInternal(node);
}

void Engine::Destroy(Component* c) {
    if (!c || c->destroyed() || !current_) return;
    current_->DestroyComponentInternal(c, true);
}

void Engine::DestroyNodeInternal(Node* node) {
    // Handles read null from this moment on, for the whole subtree.
    std::vector<Node*> order;
    // Three passes follow: mark the whole subtree, then disable and stop routines, then call
    // OnDestroy. No OnDestroy therefore runs while a sibling or child still awaits its OnDisable.
    std::vector<Node*> stack{node};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        // A descendant destroyed earlier has had its callbacks, so it is skipped together with its
        // subtree.
        if (n->destroyed() && n != node) continue;
        order.push_back(n);
        // Pushed in reverse so that they pop in order: children A and B give the node, A, A's
        // descendants, then B.
        for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back(it->get());
    }
    // Read before the second pass clears the flags; OnDisable is owed only to nodes that were
    // active in a scene.
    const bool wasActive = node->inScene_ && node->activeInHierarchy_;
    // Its parent's children are counted without it from now on.
    if (node->parent_) node->parent_->TouchChildren();
    for (Node* n : order) {
        if (n->parent_) {
            ++n->parent_->destroyedChildren_;
            n->parent_->TouchChildParts();
        }
        n->MarkDestroyed();
        for (auto& c : n->components_) c->MarkDestroyed();
    }
    for (Node* n : order) {
        const bool active = wasActive && n->activeInHierarchy_;
        n->activeInHierarchy_ = false;
        for (size_t i = 0; i < n->components_.size(); ++i) {
            Component* c = n->components_[i].get();
            if (active && c->enabledCalled_) DisableComponent(c);
            c->enabledCalled_ = false;
            if (auto* b = dynamic_cast<Behaviour*>(c); b && b->routineCount_ > 0)
                StopRoutinesOf(b, false, nullptr);
        }
    }
    for (Node* n : order)
        for (size_t i = 0; i < n->components_.size(); ++i) {
            Component* c = n->components_[i].get();
            if (c->created_) c->OnDestroy();
        }
    // Only the top is queued, since its descendants are owned through it and go when it goes.
    pendingNodeRemovals_.push_back(node);
    componentsDirty_ = true;
}

void Engine::DestroyComponentInternal(Component* c, bool detach) {
    // Marked before the callbacks, so a Destroy of the same component from OnDisable or OnDestroy
    // returns early.
    c->MarkDestroyed();
    if (c->node_ && c->node_->parent_) c->node_->parent_->TouchChildParts();
    if (c->enabledCalled_) DisableComponent(c);
    c->enabledCalled_ = false;
    if (auto* b = dynamic_cast<Behaviour*>(c); b && b->routineCount_ > 0) StopRoutinesOf(b, false, nullptr);
    if (c->created_) c->OnDestroy();
    if (detach) pendingComponentRemovals_.push_back(c);
    componentsDirty_ = true;
}

void Engine::DestroyLater(Node* node, float delay) {
    if (!node) return;
    // A handle instead of a raw pointer: if the node is destroyed sooner, it reads null and the
    // late Destroy does nothing.
    Ref<Node> ref(node);
    struct Later {
        // Both values are parameters, so they are copied into the coroutine frame and outlive this
        // call. The wait follows game time and stands still while the time scale is 0.
        static Routine Run(Ref<Node> r, double at) {
            while (Engine::current() && Engine::current()->time() < at) co_await NextFrame();
            Engine::Destroy(r.get());
        }
    };
    // Owned by no behaviour: it lives in the engine's own list.
    AddRoutine(nullptr, Later::Run(ref, time_ + delay).release(), true, {});
}

void Engine::PrunePhaseLists() {
    if (!phaseListsDirty_) return;
    phaseListsDirty_ = false;
    auto prune = [](std::vector<Component*>& list, uint8_t skip) {
        std::erase_if(list, [skip](Component* c) { return c->destroyed() || (c->skips_ & skip); });
    };
    prune(updaters_, Component::kSkipUpdate);
    prune(lateUpdaters_, Component::kSkipLateUpdate);
    prune(physicsSteppers_, Component::kSkipPhysicsStep);
    prune(guiDrawers_, Component::kSkipImmediateGui);
}

void Engine::CollectGarbage() {
    if (!componentsDirty_ && pendingNodeRemovals_.empty() && pendingComponentRemovals_.empty() &&
        deadScenes_.empty()) {
        PrunePhaseLists();
        return;
    }
    for (size_t i = 0; i < pendingNodeRemovals_.size(); ++i) {
        Node* n = pendingNodeRemovals_[i];
        // Detaching is needed only for the top of a dead subtree; below a destroyed parent the
        // node is freed with it.
        if (n->parent_ && n->parent_->destroyed()) continue;  // goes with its parent
        if (!n->parent_ && n->scene_) {
            bool sceneDead = false;
            for (auto& s : deadScenes_) sceneDead |= s.get() == n->scene_;
            // Roots of a dead scene were moved to deadNodes_ when the scene was dropped, so there
            // is nothing to detach.
            if (sceneDead) continue;
        }
        std::unique_ptr<Node> owned = n->DetachFromParent();
        if (owned) deadNodes_.push_back(std::move(owned));
    }
    pendingNodeRemovals_.clear();
    for (Component* c : pendingComponentRemovals_) {
        Node* n = c->node_;
        // A destroyed node takes its components with it, so only those on surviving nodes are
        // pulled out.
        if (!n || n->destroyed()) continue;
        auto it =
            std::find_if(n->components_.begin(), n->components_.end(), [c](auto& p) { return p.get() == c; });
        if (it != n->components_.end()) {
            deadComponents_.push_back(std::move(*it));
            n->components_.erase(it);
            if (n->parent_) n->parent_->TouchChildParts();
        }
    }
    pendingComponentRemovals_.clear();
    if (std::erase_if(components_, [](Component* c) { return c->destroyed(); }) > 0) {
        // Erasing shifts positions in components_, which the per-type lists use to remember how
        // far they scanned. A new count makes them rebuild on their next lookup.
        ++removals_;
        phaseListsDirty_ = true;
    }
    // The phase lists and the start queue drop their raw pointers before the objects are freed
    // below.
    PrunePhaseLists();
    std::erase_if(pendingStarts_, [](Component* c) { return c->destroyed(); });
    componentsDirty_ = false;
    // Components go first, then nodes, then scenes, so a scene object outlives the nodes that
    // point to it.
    deadComponents_.clear();
    deadNodes_.clear();
    deadScenes_.clear();
}

// ---------------------------------------------------------------- routines

RoutineId Engine::AddRoutine(Behaviour* owner, Routine::Handle h, bool isInvoke, std::string name) {
    if (!h) return 0;
    // A routine that finished without waiting has nothing to resume, so its frame is freed here.
    // Ids start at 1, which leaves 0 to mean that nothing is running.
    if (h.done()) {
        h.destroy();
        return 0;
    }
    RoutineEntry e{owner, h, nextRoutineId_++, std::move(name), isInvoke, true, false};
    if (owner) ++owner->routineCount_;
    routines_.push_back(std::move(e));
    return routines_.back().id;
}

bool Engine::RoutineReady(const RoutineWait& w) const {
    switch (w.kind) {
        case RoutineWait::Kind::None:
            return true;
        case RoutineWait::Kind::NextFrame:
            // The frame test holds in the timed cases too, so even a zero delay waits for a later
            // frame.
            return frameCount_ > w.frame;
        case RoutineWait::Kind::GameTime:
            // For a wait until 2.0 set in frame 10, frame 11 at time 1.98 is too early, while
            // frame 12 at 1.999995 is within the slack and resumes.
            return frameCount_ > w.frame && time_ + kClockSlack >= w.until;
        case RoutineWait::Kind::RealTime:
            return frameCount_ > w.frame && unscaledTime_ + kClockSlack >= w.until;
        case RoutineWait::Kind::Until:
            // An empty predicate is never ready, and a set one is not called in the frame that
            // began the wait.
            return frameCount_ > w.frame && w.predicate && w.predicate();
    }
    return true;
}

// Resumes the routine if its wait is over; true once it has finished.
bool Engine::StepRoutine(Routine::Handle h) {
    auto& p = h.promise();
    if (p.child) {
        // The innermost routine is stepped first by recursion. When a child finishes, its parent
        // drops its own old wait and can go on in the same call.
        if (!p.child.done()) StepRoutine(p.child);
        if (!p.child.done()) return false;
        p.child = {};
        p.wait = {};
    }
    if (!RoutineReady(p.wait)) return false;
    // Cleared before resuming, because the coroutine stores its next wait while it runs; clearing
    // afterwards would erase it.
    p.wait = {};
    h.resume();
    return h.done();
}

void Engine::RunRoutines() {
    // Routines started during this pass lie beyond n and get their first step next frame.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        if (!routines_[i].live) continue;
        Behaviour* owner = routines_[i].owner;
        if (owner && owner->destroyed()) {
            KillEntry(routines_[i]);
            continue;
        }
        // While this is set, a stop request leaves the coroutine frame alone, since destroying a
        // coroutine that is not suspended is undefined.
        routines_[i].running = true;
        const bool done = StepRoutine(routines_[i].handle);
        RoutineEntry& e = routines_[i];  // the list may have grown while it ran
        e.running = false;
        if (done || !e.live) {
            // StopEntry has already counted a stopped entry down and cleared its owner, so this
            // second pass frees the frame without lowering the count again.
            e.live = true;  // let KillEntry do the bookkeeping once
            KillEntry(e);
        }
    }
    if (routinesDirty_) {
        // Dead entries are erased only after the loop; removing one midway would shift the indices
        // still being walked.
        std::erase_if(routines_, [](const RoutineEntry& e) { return !e.live; });
        routinesDirty_ = false;
    }
}

void Engine::KillEntry(RoutineEntry& e) {
    if (!e.live) return;
    e.live = false;
    routinesDirty_ = true;
    if (e.owner) --e.owner->routineCount_;
    if (!e.running && e.handle) {
        e.handle.destroy();
        e.handle = {};
    }
}

void Engine::StopRoutinesOf(Behaviour* owner, bool invokesOnly, const std::string* name) {
    for (size_t i = 0; i < routines_.size(); ++i) {
        RoutineEntry& e = routines_[i];
        // A null name matches every entry of the owner, and invokesOnly spares its ordinary
        // routines. Teardown passes false and null to end them all.
        if (!e.live || e.owner != owner) continue;
        if (invokesOnly && !e.isInvoke) continue;
        if (name && e.invokeName != *name) continue;
        StopEntry(e);
    }
}

void Engine::StopEntry(RoutineEntry& e) {
    if (!e.live) return;
    if (!e.running) {
        KillEntry(e);
        return;
    }
    // It is on the stack right now: its frame goes when it yields.
    e.live = false;
    routinesDirty_ = true;
    if (e.owner) --e.owner->routineCount_;
    e.owner = nullptr;
}

size_t Engine::routineCount() const {
    size_t n = 0;
    // Dead entries can linger until the next sweep, so the size of the list would count too many.
    for (auto& e : routines_) n += e.live ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------- scenes

std::shared_ptr<AsyncLoad> Engine::LoadSceneAsync(const std::string& name, LoadMode mode) {
    auto load = std::make_shared<AsyncLoad>(name, mode);
    // Only queues the request; the scene is built on a later pass of ProcessLoads, in the order
    // the loads were asked for.
    loads_.push_back(load);
    return load;
}

bool Engine::LoadScene(const std::string& name, LoadMode mode) {
    AsyncLoad load(name, mode);
    std::string error;
    // Building comes before any teardown, so a failure leaves the loaded scenes as they were.
    if (!sceneBuilder_ || !sceneBuilder_(name, load.built_, error)) {
        LogError("LoadScene '" + name + "': " + (sceneBuilder_ ? error : std::string("no scene source")));
        return false;
    }
    load.isBuilt_ = true;
    ActivateLoad(load);
    return true;
}

Scene* Engine::CreateScene(const std::string& name, LoadMode mode) {
    AsyncLoad load(name, mode);
    load.isBuilt_ = true;
    ActivateLoad(load);
    // A replacing load makes the new scene active; an additive one leaves it at the end of
    // scenes_.
    return mode == LoadMode::Replace ? activeScene_ : scenes_.back().get();
}

void Engine::ProcessLoads() {
    while (!loads_.empty()) {
        std::shared_ptr<AsyncLoad> load = loads_.front();
        // A load held back by allowActivation comes through here every frame, but is built only
        // once and stays at progress 0.9.
        if (!load->isBuilt_) {
            std::string error;
            if (!sceneBuilder_ || !sceneBuilder_(load->sceneName, load->built_, error)) {
                LogError("LoadScene '" + load->sceneName +
                         "': " + (sceneBuilder_ ? error : "no scene source"));
                load->failed = true;
                // A failed load also counts as done, so waiting routines wake up; they have to
                // check failed to tell the two apart.
                load->isDone = true;
                load->progress = 1.0f;
                loads_.erase(loads_.begin());
                continue;
            }
            load->isBuilt_ = true;
            load->progress = 0.9f;
        }
        if (!load->allowActivation) break;  // later loads wait behind a held one
        // Removed before activation, whose callbacks may queue further loads. The local shared_ptr
        // keeps this one alive, and the loop goes on to the new ones in the same frame.
        loads_.erase(loads_.begin());
        ActivateLoad(*load);
        load->progress = 1.0f;
        load->isDone = true;
    }
}

void Engine::ActivateLoad(AsyncLoad& load) {
    if (load.mode == LoadMode::Replace) {
        // Every root gets its callbacks while all the scenes are still in place; only then does
        // ownership move to the dead lists. That also allows a scene change from inside a
        // component's callback.
        for (auto& s : scenes_)
            for (size_t i = 0; i < s->roots_.size(); ++i) Destroy(s->roots_[i].get());
        for (auto& s : scenes_) {
            for (auto& r : s->roots_) deadNodes_.push_back(std::move(r));
            s->roots_.clear();
            deadScenes_.push_back(std::move(s));
        }
        scenes_.clear();
        activeScene_ = nullptr;
        componentsDirty_ = true;
    }
    scenes_.push_back(std::make_unique<Scene>(load.sceneName));
    Scene* scene = scenes_.back().get();
    // Set before the roots enter, so a CreateNode call from OnCreate lands in the new scene.
    if (load.mode == LoadMode::Replace || !activeScene_) activeScene_ = scene;
    EnterRoots(scene, std::move(load.built_));
    load.built_.clear();
    for (size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->OnSceneLoaded(*scene);
    for (size_t i = 0; i < sceneLoadedListeners_.size(); ++i) sceneLoadedListeners_[i](*scene);
}

void Engine::UnloadScene(Scene* scene) {
    if (!scene || scene->persistent_) return;
    for (size_t i = 0; i < scene->roots_.size(); ++i) Destroy(scene->roots_[i].get());
    for (auto it = scenes_.begin(); it != scenes_.end(); ++it) {
        if (it->get() != scene) continue;
        for (auto& r : scene->roots_) deadNodes_.push_back(std::move(r));
        scene->roots_.clear();
        deadScenes_.push_back(std::move(*it));
        scenes_.erase(it);
        break;
    }
    // The oldest remaining scene takes over, or none; CreateNode then makes a new one when needed.
    if (activeScene_ == scene) activeScene_ = scenes_.empty() ? nullptr : scenes_.front().get();
    componentsDirty_ = true;
}

void Engine::DestroyAllScenes() {
    for (auto& s : scenes_)
        for (size_t i = 0; i < s->roots_.size(); ++i) Destroy(s->roots_[i].get());
    for (size_t i = 0; i < persistent_->roots_.size(); ++i) Destroy(persistent_->roots_[i].get());
    for (auto& s : scenes_) {
        for (auto& r : s->roots_) deadNodes_.push_back(std::move(r));
        s->roots_.clear();
        deadScenes_.push_back(std::move(s));
    }
    scenes_.clear();
    for (auto& r : persistent_->roots_) deadNodes_.push_back(std::move(r));
    persistent_->roots_.clear();
    // All the roots already sit in deadNodes_, so no queued node still needs detaching.
    pendingNodeRemovals_.clear();
    activeScene_ = nullptr;
    componentsDirty_ = true;
}

const std::string& Engine::activeSceneName() const {
    // A static string gives the returned reference something lasting to point to when no scene is
    // active.
    static const std::string empty;
    return activeScene_ ? activeScene_->name() : empty;
}

std::vector<Scene*> Engine::loadedScenes() const {
    std::vector<Scene*> out;
    for (auto& s : scenes_) out.push_back(s.get());
    out.push_back(persistent_.get());
    return out;
}

Scene* Engine::FindScene(std::string_view name) const {
    for (auto& s : scenes_)
        if (s->name() == name) return s.get();
    if (persistent_->name() == name) return persistent_.get();
    return nullptr;
}

void Engine::KeepAcrossLoads(Node* node) {
    if (!node || node->destroyed()) return;
    Node* root = node->root();
    if (root != node) LogWarning("KeepAcrossLoads: '" + node->name() + "' is not a root; keeping its root");
    if (root->scene_ == persistent_.get()) return;
    std::unique_ptr<Node> owned = root->DetachFromParent();
    if (!owned) return;
    persistent_->roots_.push_back(std::move(owned));
    // The subtree passes to the persistent scene with its inScene_ state unchanged, and no
    // lifecycle callback is called from here.
    root->SetSceneRecursive(persistent_.get(), root->inScene_);
}

// ---------------------------------------------------------------- finding

Node* Engine::FindByPath(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (path.empty()) return nullptr;
    size_t slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    // "/A/B/C" gives root name "A" and rest "B/C"; "A" or "A/" leaves the rest empty and returns
    // the root itself.
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (Scene* s : loadedScenes())
        for (auto& r : s->roots_) {
            if (r->destroyed() || r->name() != rootName) continue;
            if (rest.empty()) return r.get();
            // Roots may share a name, so a miss under one moves on to the next.
            if (Node* n = r->Find(rest)) return n;
        }
    return nullptr;
}

namespace {
Node* FindInTree(Node* n, std::string_view name, bool includeInactive) {
    // Rejecting a node also rejects everything below it, so an active search never enters an
    // inactive branch.
    if (n->destroyed() || (!includeInactive && !n->activeInHierarchy())) return nullptr;
    if (n->name() == name) return n;
    for (auto& c : n->children())
        if (Node* f = FindInTree(c.get(), name, includeInactive)) return f;
    return nullptr;
}
void CollectTag(Node* n, std::string_view tag, std::vector<Node*>& out) {
    // Prunes inactive and destroyed branches, then adds a parent ahead of its children.
    if (n->destroyed() || !n->activeInHierarchy()) return;
    if (n->tag() == tag) out.push_back(n);
    for (auto& c : n->children()) CollectTag(c.get(), tag, out);
}
}  // namespace

Node* Engine::FindNode(std::string_view name, bool includeInactive) const {
    for (Scene* s : loadedScenes())
        for (auto& r : s->roots_)
            if (Node* f = FindInTree(r.get(), name, includeInactive)) return f;
    return nullptr;
}

std::vector<Node*> Engine::FindAllWithTag(std::string_view tag) const {
    std::vector<Node*> out;
    for (Scene* s : loadedScenes())
        for (auto& r : s->roots_) CollectTag(r.get(), tag, out);
    return out;
}

Node* Engine::FindWithTag(std::string_view tag) const {
    // Collects all matches and takes the first, so it costs a full walk even when the first node
    // matches.
    auto all = FindAllWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

}  // namespace platform
