// Engine: owns the scenes and steps the world one frame at a time. The window app feeds it
// wall-clock time; tests and the headless runner feed fixed steps.
//
// A frame: input; clocks; pending OnStart; physics steps (OnPhysicsStep on every behaviour,
// then the systems' physics step, which delivers contacts); OnUpdate; routines due; systems
// after routines (tweens); OnLateUpdate; scene activations and deferred destruction; render
// and OnImmediateGui (window only).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"

namespace platform {

// A part of the engine layer hooked into the frame (physics, input, tweens, audio, render).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual int order() const { return 0; }  // lower runs first in each phase
    virtual void OnFrameBegin(float realDelta) {}
    virtual void OnPhysicsStep(float step) {}
    virtual void OnAfterRoutines() {}
    virtual void OnAfterLateUpdate() {}
    virtual void OnRender() {}
    virtual void OnSceneLoaded(Scene& scene) {}
    virtual void OnTrimCaches() {}
};

namespace detail {
// A small number per system type, handed out on first use: an engine files its systems by it
// too, so finding one (many times a frame) is an index instead of hashing the type's name.
size_t NewSystemSlot();
template <typename T>
size_t SystemSlot() {
    static const size_t slot = NewSystemSlot();
    return slot;
}
}  // namespace detail

// Builds the detached root nodes of a scene by name; false with a message when it cannot.
using SceneBuilderFn = std::function<bool(const std::string& name, std::vector<std::unique_ptr<Node>>& roots,
                                          std::string& error)>;

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* current() { return current_; }
    static Engine& Get();

    // Steps one frame of `realSeconds` of wall-clock time.
    void Frame(float realSeconds = 1.0f / 60.0f);
    // Steps `frames` fixed frames.
    void Run(int frames, float realSeconds = 1.0f / 60.0f);
    // Steps fixed frames until `seconds` of real time have passed.
    void RunFor(double seconds, float realSeconds = 1.0f / 60.0f);
    // Runs OnApplicationQuit on every live behaviour (once).
    void NotifyQuit();

    // Whether OnImmediateGui and rendering run (the window app turns it on).
    void SetRendering(bool on) { rendering_ = on; }
    bool rendering() const { return rendering_; }

    // --- objects ---
    // A new node entering the active scene (or under `parent`).
    Node* CreateNode(std::string name, Node* parent = nullptr);
    // Starts destruction now: OnDisable, OnDestroy, handles read null; memory goes at frame end.
    static void Destroy(Node* node);
    static void Destroy(Component* component);
    // Destroys after `delay` seconds of game time.
    void DestroyLater(Node* node, float delay);

    // --- scenes ---
    void SetSceneBuilder(SceneBuilderFn fn) { sceneBuilder_ = std::move(fn); }
    std::shared_ptr<AsyncLoad> LoadSceneAsync(const std::string& name, LoadMode mode = LoadMode::Replace);
    // Builds and activates at once (tools and tests). False when the scene cannot be built.
    bool LoadScene(const std::string& name, LoadMode mode = LoadMode::Replace);
    // Creates an empty scene (tests and tools) and makes it active when replacing.
    Scene* CreateScene(const std::string& name, LoadMode mode = LoadMode::Replace);
    void UnloadScene(Scene* scene);
    Scene* activeScene() const { return activeScene_; }
    const std::string& activeSceneName() const;
    Scene* persistentScene() const { return persistent_.get(); }
    std::vector<Scene*> loadedScenes() const;  // persistent scene last
    Scene* FindScene(std::string_view name) const;
    void KeepAcrossLoads(Node* node);

    // --- finding (loaded scenes, persistent included) ---
    // "/Root/Child/..." from a scene root, inactive nodes included.
    Node* FindByPath(std::string_view path) const;
    // The first active node with this name (depth-first, scenes in load order).
    Node* FindNode(std::string_view name, bool includeInactive = false) const;
    std::vector<Node*> FindAllWithTag(std::string_view tag) const;  // active nodes
    Node* FindWithTag(std::string_view tag) const;
    template <typename T>
    std::vector<T*> FindComponents() const {
        std::vector<T*> out;
        for (const TypedComponent& e : ComponentsOfType<T>())
            if (!e.component->destroyed() && e.component->isActiveAndEnabled())
                out.push_back(static_cast<T*>(e.cast));
        return out;
    }
    template <typename T>
    T* FindComponent() const {
        for (const TypedComponent& e : ComponentsOfType<T>())
            if (!e.component->destroyed() && e.component->isActiveAndEnabled())
                return static_cast<T*>(e.cast);
        return nullptr;
    }

    // --- systems ---
    template <typename T>
    T& System() {
        if (T* known = SlottedSystem<T>()) return *known;
        auto it = systems_.find(std::type_index(typeid(T)));
        if (it != systems_.end()) {
            FileSystem(detail::SystemSlot<T>(), it->second.get());
            return *static_cast<T*>(it->second.get());
        }
        auto sys = std::make_unique<T>();
        T& ref = *sys;
        AddSystem(std::type_index(typeid(T)), std::move(sys));
        FileSystem(detail::SystemSlot<T>(), &ref);
        return ref;
    }
    template <typename T>
    T* FindSystem() const {
        if (T* known = SlottedSystem<T>()) return known;
        auto it = systems_.find(std::type_index(typeid(T)));
        if (it == systems_.end()) return nullptr;
        FileSystem(detail::SystemSlot<T>(), it->second.get());
        return static_cast<T*>(it->second.get());
    }
    // Called after each scene enters (after its OnCreate/OnEnable calls).
    void AddSceneLoadedListener(std::function<void(Scene&)> fn) {
        sceneLoadedListeners_.push_back(std::move(fn));
    }

    // --- clocks (see Time) ---
    double time() const { return time_; }
    double unscaledTime() const { return unscaledTime_; }
    float deltaTime() const { return inPhysicsStep_ ? Time::fixedDeltaTime() : deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    uint64_t frameCount() const { return frameCount_; }
    bool inPhysicsStep() const { return inPhysicsStep_; }
    int physicsStepsLastFrame() const { return physicsStepsLastFrame_; }

    size_t componentCount() const { return components_.size(); }
    size_t routineCount() const;

private:
    friend class Node;
    friend class Component;
    friend class Behaviour;
    friend class Scene;

    struct RoutineEntry {
        Behaviour* owner;
        Routine::Handle handle;
        RoutineId id;
        std::string invokeName;  // set for Invoke/InvokeRepeating
        bool isInvoke = false;
        bool live = true;
        bool running = false;
    };

    // The created components of one type, in creation order, kept up to date as components come
    // and go: finding by type costs a cast per new component, not one per component per call.
    struct TypedComponent {
        Component* component;
        void* cast;  // the T* of the component
    };
    struct TypeIndexEntry {
        uint64_t removals = ~0ull;  // removals_ when the list was last valid
        size_t scanned = 0;         // components_ looked at so far
        std::vector<TypedComponent> items;
    };
    template <typename T>
    const std::vector<TypedComponent>& ComponentsOfType() const {
        TypeIndexEntry& e = byType_[std::type_index(typeid(T))];
        if (e.removals != removals_) {
            e.removals = removals_;
            e.scanned = 0;
            e.items.clear();
        }
        for (; e.scanned < components_.size(); ++e.scanned) {
            Component* c = components_[e.scanned];
            if (T* t = dynamic_cast<T*>(c)) e.items.push_back({c, t});
        }
        return e.items;
    }
    // Runs `call` on the components of a per-frame list that are live and started, and drops
    // those whose callback turned out empty at the next collection.
    template <typename Call>
    void RunPhase(std::vector<Component*>& list, uint8_t skip, Call call);

    void AddSystem(std::type_index t, std::unique_ptr<EngineSystem> sys);
    // This engine's systems by slot (see detail::SystemSlot), filled as they are first found;
    // the map by type stays the owner and the answer whenever a slot is empty.
    template <typename T>
    T* SlottedSystem() const {
        const size_t slot = detail::SystemSlot<T>();
        return slot < bySlot_.size() ? static_cast<T*>(bySlot_[slot]) : nullptr;
    }
    void FileSystem(size_t slot, EngineSystem* sys) const;
    void EnterTree(Node* node);
    void ActivateTree(Node* node);
    void DeactivateTree(Node* node);
    void CreateComponent(Component* c);
    void EnableComponent(Component* c);
    void DisableComponent(Component* c);
    void DestroyNodeInternal(Node* node);
    void DestroyComponentInternal(Component* c, bool detach);
    void EnterRoots(Scene* scene, std::vector<std::unique_ptr<Node>> roots);
    void ActivateLoad(AsyncLoad& load);
    void ProcessLoads();
    void CollectGarbage();
    void PrunePhaseLists();
    void RunPendingStarts();
    void RunRoutines();
    bool StepRoutine(Routine::Handle h);
    bool RoutineReady(const RoutineWait& w) const;
    RoutineId AddRoutine(Behaviour* owner, Routine::Handle h, bool isInvoke, std::string name);
    void StopRoutinesOf(Behaviour* owner, bool invokesOnly, const std::string* name);
    void KillEntry(RoutineEntry& e);
    void StopEntry(RoutineEntry& e);  // ends it now, or when it yields if it is running
    void DestroyAllScenes();

    static Engine* current_;

    std::unique_ptr<Scene> persistent_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* activeScene_ = nullptr;
    SceneBuilderFn sceneBuilder_;
    std::vector<std::shared_ptr<AsyncLoad>> loads_;
    std::vector<std::function<void(Scene&)>> sceneLoadedListeners_;

    std::vector<Component*> components_;  // created components, creation order
    // The same, less those whose callback is known to be empty (Component::skips_).
    std::vector<Component*> updaters_, lateUpdaters_, physicsSteppers_, guiDrawers_;
    bool phaseListsDirty_ = false;
    uint64_t removals_ = 0;  // collections that took components out of components_
    mutable std::unordered_map<std::type_index, TypeIndexEntry> byType_;
    std::vector<Component*> pendingStarts_;
    std::vector<Node*> pendingNodeRemovals_;  // tops of destroyed subtrees
    std::vector<Component*> pendingComponentRemovals_;
    std::vector<std::unique_ptr<Node>> deadNodes_;
    std::vector<std::unique_ptr<Component>> deadComponents_;
    std::vector<std::unique_ptr<Scene>> deadScenes_;
    bool componentsDirty_ = false;

    std::vector<RoutineEntry> routines_;
    RoutineId nextRoutineId_ = 1;
    bool routinesDirty_ = false;

    std::unordered_map<std::type_index, std::unique_ptr<EngineSystem>> systems_;
    std::vector<EngineSystem*> systemOrder_;
    mutable std::vector<EngineSystem*> bySlot_;

    double time_ = 0, unscaledTime_ = 0, physicsAccumulator_ = 0;
    float deltaTime_ = 0, unscaledDeltaTime_ = 0, timeScale_ = 1;
    uint64_t frameCount_ = 0;
    bool inPhysicsStep_ = false;
    int physicsStepsLastFrame_ = 0;
    bool rendering_ = false;
    bool quitNotified_ = false;
    bool shuttingDown_ = false;
};

}  // namespace platform
