// A small physics world to build fixtures in: an engine, its physics world, helpers that place
// boxes and bodies, and a behaviour that writes every contact and trigger callback into a journal.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sphere_collider.h"
#include "support/recorder.h"

namespace physicstest {

using namespace platform;
using testsupport::Journal;

// Records "id:TE(other)", "id:TX(other)", "id:CB(other)", "id:CE(other)".
class ContactLog : public Behaviour {
public:
    ContactLog(Journal* j, std::string tag) : journal(j), id(std::move(tag)) {}
    Journal* journal;
    std::string id;
    Contact lastBegin;
    int begins = 0, ends = 0, enters = 0, exits = 0;
    std::function<void(Collider&)> onEnter;
    std::function<void(const Contact&)> onBegin;

    void OnTriggerEnter(Collider& other) override {
        ++enters;
        journal->Add(id + ":TE(" + other.node()->name() + ")");
        if (onEnter) onEnter(other);
    }
    void OnTriggerExit(Collider& other) override {
        ++exits;
        journal->Add(id + ":TX(" + other.node()->name() + ")");
    }
    void OnContactBegin(const Contact& c) override {
        ++begins;
        lastBegin = c;
        journal->Add(id + ":CB(" + c.otherCollider->node()->name() + ")");
        if (onBegin) onBegin(c);
    }
    void OnContactEnd(const Contact& c) override {
        ++ends;
        journal->Add(id + ":CE(" + c.otherCollider->node()->name() + ")");
    }
};

struct Fixture {
    Journal journal;  // outlives the engine, whose teardown may still report
    Engine engine;
    PhysicsWorld& world = engine.System<PhysicsWorld>();

    Node* Make(const std::string& name, Vec3 pos = Vec3(0), Node* parent = nullptr) {
        Node* n = engine.CreateNode(name, parent);
        n->SetPosition(pos);
        return n;
    }
    // A node with a box collider.
    Node* Box(const std::string& name, Vec3 pos, Vec3 size = Vec3(1), Node* parent = nullptr) {
        Node* n = Make(name, pos, parent);
        n->AddComponent<BoxCollider>(size);
        return n;
    }
    // A node with a rigid body and a box collider.
    Node* BodyBox(const std::string& name, Vec3 pos, Vec3 size = Vec3(1), bool kinematic = false) {
        auto node = Node::Create(name);
        node->SetPosition(pos);
        auto* rb = node->AddComponent<RigidBody>();
        rb->isKinematic = kinematic;
        node->AddComponent<BoxCollider>(size);
        return engine.activeScene()->AddRoot(std::move(node));
    }
    // A static slab whose top face is y = 0.
    Node* Ground(const std::string& name = "Ground") {
        return Box(name, Vec3(0, -0.5f, 0), Vec3(100, 1, 100));
    }
    ContactLog* Log(Node* n, const std::string& id) { return n->AddComponent<ContactLog>(&journal, id); }

    // Each frame is exactly one physics step.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(Time::kPhysicsStep);
    }
};

}  // namespace physicstest
