// BreakGlass: a flat pane (the unit square of its local x and y, facing -z) that shatters into
// triangular splinters with their own physics when the behaviour is enabled. The content keeps
// the behaviour disabled until the moment of breaking. By default the splinters are built hidden
// when the pane is created, so the break itself only reveals and pushes them.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/math/math.h"

namespace VelmorGameSet {

class BreakGlass : public platform::Behaviour {
public:
    int layer = 0;  // a layer number 0..31, not a mask
    int partsX = 5;
    int partsY = 5;
    bool preCalculate = true;
    bool addTorques = true;
    bool hideSplintersInHierarchy = true;
    bool useCollision = true;
    float health = 0.0f;
    float destroyPhysicsTime = 5.0f;
    bool destroyColliderWithPhysics = true;
    float destroySplintersTime = 0.0f;
    std::string breakingSound;

    bool isBroken = false;
    std::vector<platform::Ref<platform::Node>> splinters;
    std::vector<platform::Vec3> vertices;
    std::vector<platform::Vec3> normals;
    bool allreadyCalculated = false;
    platform::Ref<platform::Node> splinterParent;
    std::vector<int> tris;

    // What a pane needs of its settings; empty when they are fine, else what is wrong.
    static std::string CheckLayer(int layer);
    static std::string CheckParts(int parts);

    void bakeVertices(bool trianglesToo);
    void bakeSplinters();
    void generateSingleSplinter(const int tri[3], platform::Node* parent);
    std::vector<platform::Node*> breakWindow();
    // The action lists' form of breakWindow.
    void BreakWindow() { breakWindow(); }

    void OnCreate() override;
    void OnEnable() override;

private:
    static void AddRandomTorque(platform::Node* splinter);
    // The splinters' timers run from the moment they come loose.
    void ScheduleRemovals();
    bool valid_ = true;
};

}  // namespace VelmorGameSet
