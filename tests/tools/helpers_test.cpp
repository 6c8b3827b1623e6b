// The small scene helpers: looking at a moving parent, a root node that has none, the element's
// remembered position, and the test-scene buttons.
#include <string>

#include "platform/core/registry.h"
#include "platform/math/math.h"
#include "tools/ButtonScript.h"
#include "tools/LookAtParent.h"
#include "tools/anchorpositionFollow.h"
#include "tools_fixture.h"

namespace toolstest {
namespace {

using namespace platform;

// Moves its node every frame, before any late callback.
struct Mover : Behaviour {
    Vec3 step{1, 0, 0};
    void OnUpdate() override { node()->SetPosition(node()->position() + step); }
};

class Helpers : public ToolsTest {};

// The parent moves in its update and the looker has to be right once the whole frame is over, so
// the check follows every single frame.
TEST_F(Helpers, LookAtParentFacesItsParentAfterItMovedThisFrame) {
    Node* parent = engine->CreateNode("Parent");
    parent->AddComponent<Mover>();
    Node* child = parent->CreateChild("Looker");
    child->SetPosition(Vec3(0, 0, -10));
    child->AddComponent<VelmorGameSet::LookAtParent>();
    for (int i = 0; i < 5; ++i) {
        Frames(1);
        const Vec3 toParent = glm::normalize(parent->position() - child->position());
        // The dot product of two unit vectors reaches 1 only when they point the same way.
        EXPECT_NEAR(glm::dot(child->forward(), toParent), 1.0f, 1e-4f) << "frame " << i;
    }
}

// Three frames run but one warning is expected, so a misplaced component does not flood the log.
// The 30 degree turn shows that the node's rotation is left as it was.
TEST_F(Helpers, LookAtParentOnARootNodeWarnsOnceAndLeavesItAlone) {
    Node* root = engine->CreateNode("Lonely");
    root->SetEulerAngles(Vec3(0, 30, 0));
    root->AddComponent<VelmorGameSet::LookAtParent>();
    Frames(3);
    EXPECT_EQ(log->Count("LookAtParent on Lonely"), 1u);
    EXPECT_NEAR(root->eulerAngles().y, 30.0f, 1e-3f);
}

// The position is taken when the component is enabled, first by adding it and again after
// switching it off and on; moving the node in between changes nothing.
TEST_F(Helpers, AnchorFollowRemembersWhereItWasWhenEnabled) {
    Node* n = engine->CreateNode("Anchor");
    n->SetPosition(Vec3(3, 4, 0));
    auto* follow = n->AddComponent<VelmorGameSet::anchorpositionFollow>();
    EXPECT_EQ(follow->temp, Vec2(3, 4));
    EXPECT_EQ(follow->xDeviation.size(), 7u);
    n->SetPosition(Vec3(7, 1, 0));
    Frames(2);
    EXPECT_EQ(follow->temp, Vec2(3, 4));  // nothing follows every frame
    follow->SetEnabled(false);
    follow->SetEnabled(true);
    EXPECT_EQ(follow->temp, Vec2(7, 1));
}

TEST_F(Helpers, StageButtonsLoadTheirTestScenes) {
    std::string built;
    // Replaces the fixture's builder with one that also notes the requested name, so no scene
    // files are needed.
    engine->SetSceneBuilder(
        [&built](const std::string& name, std::vector<std::unique_ptr<Node>>& roots, std::string&) {
            built = name;
            roots.push_back(Node::Create(name + "Root"));
            return true;
        });
    const TypeInfo* type = Registry::Global().Find("ButtonScript");
    ASSERT_NE(type, nullptr);
    for (int stage = 1; stage <= 6; ++stage) {
        SCOPED_TRACE(stage);
        // A new holder for each stage, because loading a scene replaces the one the last holder
        // stood in.
        Node* holder = engine->CreateNode("Buttons");
        auto* b = holder->AddComponent<VelmorGameSet::ButtonScript>();
        const OperationInfo* op = type->FindOperation("LoadStage" + std::to_string(stage));
        ASSERT_NE(op, nullptr);
        // The operations are called by name through the registry, with an empty value as they need
        // no argument.
        op->invoke(b, FieldValue());
        // Gives the requested load a few frames to take effect before the active scene is checked.
        Frames(3);
        EXPECT_EQ(built, "Testscene" + std::to_string(stage));
        EXPECT_EQ(engine->activeSceneName(), "Testscene" + std::to_string(stage));
    }
}

}  // namespace
}  // namespace toolstest
