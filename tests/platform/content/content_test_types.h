// Small component types the content tests and the loader fuzz target build from JSON: one
// field of every kind, references, lists, action lists and operations of every argument kind.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/node.h"
#include "platform/core/registry.h"

namespace contenttest {

using platform::ActionList;
using platform::Node;
using platform::Quat;
using platform::Ref;
using platform::Vec2;
using platform::Vec3;
using platform::Vec4;

// Takes values two ways: content sets the registered fields, and action lists call the setter
// operations, which write to several of the same members. The members creates, targetAtCreate,
// pings and followed are not registered as fields, so a test can read them as a record of what
// ran.
class Probe : public platform::Behaviour {
public:
    bool flag = false;
    int count = 0;
    float speed = 0;
    std::string label;
    Vec2 size{0, 0};
    Vec3 offset{0, 0, 0};
    Vec4 tint{0, 0, 0, 0};
    Quat turn{1, 0, 0, 0};
    Ref<Node> target;
    std::vector<float> weights;
    std::vector<std::string> names;
    std::vector<Ref<Node>> waypoints;
    ActionList onPress;

    // What the lifecycle saw, so tests can tell references were set before it ran.
    int creates = 0;
    std::string targetAtCreate;
    int pings = 0;
    Node* followed = nullptr;

    void OnCreate() override {
        ++creates;
        // Copies the name as text, so what was seen at creation stays readable after target
        // changes or its node is destroyed. An unset reference is recorded as "null".
        targetAtCreate = target ? target->name() : "null";
    }
    void Ping() { ++pings; }
    void SetCount(int c) { count = c; }
    void SetSpeed(float s) { speed = s; }
    void SetLabel(std::string l) { label = std::move(l); }
    void SetFlag(bool f) { flag = f; }
    void Follow(Node* n) { followed = n; }
    void Nudge(Vec3 v) { offset += v; }  // an argument kind action lists cannot pass
};

class Mover : public platform::Behaviour {
public:
    float speed = 1;
    Ref<Probe> probe;
    std::vector<Ref<Probe>> probes;
    std::string probeAtCreate;
    // A component reference has no name of its own, so the name recorded is that of the node
    // holding the probe.
    void OnCreate() override { probeAtCreate = probe ? probe->node()->name() : "null"; }
};

class FastMover : public Mover {
public:
    float boost = 2;
};

class Garage : public platform::Component {
public:
    Ref<FastMover> fast;
    std::vector<std::vector<int>> grid;  // not settable from content
};

// Abstract because of Area, so no plain Shape can be constructed, yet it is registered by name
// like the others.
class Shape : public platform::Component {
public:
    virtual float Area() const = 0;
};

inline void RegisterContentTestTypes() {
    // The function is inline, so this flag is one object shared by each source file that includes
    // the header. Repeated calls in a process therefore register the types once.
    static bool done = false;
    if (done) return;
    done = true;
    platform::Registry& reg = platform::Registry::Global();
    reg.Type<Probe>("Test.Probe")
        .Field("flag", &Probe::flag)
        .Field("count", &Probe::count)
        .Field("speed", &Probe::speed)
        .Field("label", &Probe::label)
        .Field("size", &Probe::size)
        .Field("offset", &Probe::offset)
        .Field("tint", &Probe::tint)
        .Field("turn", &Probe::turn)
        .Field("target", &Probe::target)
        .Field("weights", &Probe::weights)
        .Field("names", &Probe::names)
        .Field("waypoints", &Probe::waypoints)
        .Field("onPress", &Probe::onPress)
        .Op("Ping", &Probe::Ping)
        .Op("SetCount", &Probe::SetCount)
        .Op("SetSpeed", &Probe::SetSpeed)
        .Op("SetLabel", &Probe::SetLabel)
        .Op("SetFlag", &Probe::SetFlag)
        .Op("Follow", &Probe::Follow)
        .Op("Nudge", &Probe::Nudge);
    // Gives the type a second, shorter name, so both "Probe" and "Test.Probe" lead to it.
    reg.Alias("Probe", "Test.Probe");
    reg.Type<Mover>("Test.Mover")
        .Field("speed", &Mover::speed)
        .Field("probe", &Mover::probe)
        .Field("probes", &Mover::probes);
    // Lists only boost itself; speed, probe and probes come through Base from Mover's
    // registration.
    reg.Type<FastMover>("Test.FastMover").Base<Mover>().Field("boost", &FastMover::boost);
    reg.Type<Garage>("Test.Garage").Field("fast", &Garage::fast).Field("grid", &Garage::grid);
    reg.Type<Shape>("Test.Shape");
}

}  // namespace contenttest
