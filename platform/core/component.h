// Component: attached to one node. Behaviour: a component that runs game code, with
// routines and timed calls. Lifecycle callbacks are virtual and empty by default.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace platform {

class Node;
class Collider;  // platform/physics
struct Contact;  // platform/physics

class Component : public Object {
public:
    ~Component() override;

    Node* node() const { return node_; }
    const std::string& name() const;

    // The content's "enabled" flag. Disabling calls OnDisable; enabling calls OnEnable when the
    // node is active in the hierarchy.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Enabled, on a node active in the hierarchy, and created: the engine runs its callbacks.
    bool isActiveAndEnabled() const { return enabledCalled_; }
    bool started() const { return started_; }

    // The registered type name (as content writes it), or empty for unregistered types.
    const std::string& typeName() const;

    // Lifecycle (see the engine's rules).
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    // The empty defaults of the per-frame callbacks mark the component, so the engine stops
    // calling what a type does not override. An override must not call these defaults: the
    // first call would stop the callback for good.
    virtual void OnUpdate() { skips_ |= kSkipUpdate; }
    virtual void OnLateUpdate() { skips_ |= kSkipLateUpdate; }
    virtual void OnPhysicsStep() { skips_ |= kSkipPhysicsStep; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerExit(Collider& other) {}
    virtual void OnContactBegin(const Contact& contact) {}
    virtual void OnContactEnd(const Contact& contact) {}
    virtual void OnImmediateGui() { skips_ |= kSkipImmediateGui; }

private:
    friend class Node;
    friend class Engine;
    Node* node_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;        // OnCreate ran
    bool enabledCalled_ = false;  // between OnEnable and OnDisable
    bool started_ = false;        // OnStart ran
    bool pendingStart_ = false;   // queued for OnStart
    bool registered_ = false;     // in the engine's component list
    enum : uint8_t { kSkipUpdate = 1, kSkipLateUpdate = 2, kSkipPhysicsStep = 4, kSkipImmediateGui = 8 };
    uint8_t skips_ = 0;  // per-frame callbacks found empty
};

using RoutineId = uint64_t;

class Behaviour : public Component {
public:
    ~Behaviour() override;

    // Takes over a routine that already ran up to its first wait; the engine resumes it.
    // It ends when it returns, when stopped, or when this node is destroyed or deactivated.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();
    bool IsRoutineRunning(RoutineId id) const;

    // Calls `fn` after `delay` seconds of game time; repeating every `period` seconds.
    void Invoke(std::function<void()> fn, float delay, std::string name = {});
    void InvokeRepeating(std::function<void()> fn, float delay, float period, std::string name = {});
    void CancelInvoke();                         // every pending call of this behaviour
    void CancelInvoke(const std::string& name);  // those started with this name
    bool IsInvoking(const std::string& name = {}) const;

private:
    friend class Engine;
    int routineCount_ = 0;  // live routines and pending calls owned by this behaviour
};

}  // namespace platform
