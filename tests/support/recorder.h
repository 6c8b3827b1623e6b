// Test helpers: a behaviour that records its lifecycle callbacks into a shared journal.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace testsupport {

// Records the order in which the engine calls a behaviour. Each callback of a Recorder adds
// "id:What" to a Journal, which several recorders can share, and a test compares the joined text,
// for example "a:Create a:Enable".
struct Journal {
    std::vector<std::string> lines;
    void Add(const std::string& s) { lines.push_back(s); }
    std::string Joined() const {
        std::string out;
        for (auto& l : lines) out += (out.empty() ? "" : " ") + l;
        return out;
    }
    void Clear() { lines.clear(); }
};

class Recorder : public platform::Behaviour {
public:
    Recorder() = default;
    Recorder(Journal* j, std::string tag) : journal(j), id(std::move(tag)) {}
    // Not owned: the journal must outlive the recorder, whose last entry comes from OnDestroy.
    // Without one, nothing is recorded but the hooks still run.
    Journal* journal = nullptr;
    std::string id;
    bool recordFrames = true;  // OnUpdate / OnLateUpdate / OnPhysicsStep
    // Each hook runs after its own entry is written, so entries it causes come later.
    std::function<void(Recorder&)> onCreate, onEnable, onStart, onUpdate, onDisable, onDestroy;

    void Rec(const char* what) {
        if (journal) journal->Add(id + ":" + what);
    }
    void OnCreate() override {
        Rec("Create");
        if (onCreate) onCreate(*this);
    }
    void OnEnable() override {
        Rec("Enable");
        if (onEnable) onEnable(*this);
    }
    void OnStart() override {
        Rec("Start");
        if (onStart) onStart(*this);
    }
    void OnUpdate() override {
        // The flag silences only the entry; the hook runs regardless.
        if (recordFrames) Rec("Update");
        if (onUpdate) onUpdate(*this);
    }
    void OnLateUpdate() override {
        if (recordFrames) Rec("Late");
    }
    void OnPhysicsStep() override {
        if (recordFrames) Rec("Physics");
    }
    void OnDisable() override {
        Rec("Disable");
        if (onDisable) onDisable(*this);
    }
    void OnDestroy() override {
        Rec("Destroy");
        if (onDestroy) onDestroy(*this);
    }
};

}  // namespace testsupport
