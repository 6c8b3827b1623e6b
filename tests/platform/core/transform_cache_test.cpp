// Cached world transforms: every way a node's pose can change (its own write, a parent's write,
// re-parenting, detaching) shows at once in the node and everything below it, exactly as a fresh
// walk up the parents computes it; listeners hear of each change once until the pose is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/node.h"

using namespace platform;

namespace {

// The pose as a walk up the parents computes it, with nothing cached.
Mat4 Walk(const Node* n) {
    const Mat4 local = math::TRS(n->localPosition(), n->localRotation(), n->localScale());
    return n->parent() ? Walk(n->parent()) * local : local;
}

void ExpectFresh(const Node* n) {
    const Mat4 m = Walk(n);
    EXPECT_EQ(n->localToWorld(), m) << n->name();
    const Vec3 p =
        n->parent() ? Vec3(Walk(n->parent()) * Vec4(n->localPosition(), 1.0f)) : n->localPosition();
    EXPECT_EQ(n->position(), p) << n->name();
    EXPECT_EQ(n->worldToLocal(), glm::inverse(m)) << n->name();
    for (auto& c : n->children()) ExpectFresh(c.get());
}

struct Tree {
    std::unique_ptr<Node> root = Node::Create("Root");
    Node* arm = root->CreateChild("Arm");
    Node* hand = arm->CreateChild("Hand");
    Node* other = root->CreateChild("Other");
    Tree() {
        root->SetLocalPosition(Vec3(1, 2, 3));
        arm->SetLocalPosition(Vec3(0, 0, 5));
        arm->SetLocalEulerAngles(Vec3(0, 90, 0));
        hand->SetLocalPosition(Vec3(0, 1, 2));
        other->SetLocalScale(Vec3(2, 2, 2));
        ExpectFresh(root.get());  // every cache filled before the change under test
    }
};

struct Change {
    const char* name;
    std::function<void(Tree&)> apply;
};

class CachedTransforms : public ::testing::TestWithParam<Change> {};

TEST_P(CachedTransforms, FollowEveryChange) {
    Tree t;
    const uint64_t before = t.hand->transformVersion();
    GetParam().apply(t);
    ExpectFresh(t.root.get());
    EXPECT_GT(t.hand->transformVersion(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CachedTransforms,
    ::testing::Values(Change{"OwnPosition", [](Tree& t) { t.hand->SetLocalPosition(Vec3(4, 0, 0)); }},
                      Change{"ParentRotation", [](Tree& t) { t.arm->SetLocalEulerAngles(Vec3(10, 20, 30)); }},
                      Change{"RootScale", [](Tree& t) { t.root->SetLocalScale(Vec3(1, 3, 1)); }},
                      Change{"WorldPositionUnderParent", [](Tree& t) { t.hand->SetPosition(Vec3(9, 9, 9)); }},
                      Change{"ReparentKeepingPose", [](Tree& t) { t.arm->SetParent(t.other, true); }},
                      Change{"ReparentKeepingLocal", [](Tree& t) { t.arm->SetParent(t.other, false); }},
                      Change{"Translate", [](Tree& t) { t.arm->Translate(Vec3(1, 0, 0)); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CachedTransforms, DetachedNodeForgetsItsOldParent) {
    Tree t;
    Node* hand = t.hand;
    // A root of its own is placed by its local pose alone once it leaves the tree.
    auto detached = Node::Create("Holder");
    detached->AddChild(Node::Create("Held"));
    Node* held = detached->GetChild(0);
    held->SetLocalPosition(Vec3(1, 0, 0));
    EXPECT_EQ(held->position(), Vec3(1, 0, 0));
    hand->AddChild(std::move(detached));
    ExpectFresh(t.root.get());
    EXPECT_NE(held->position(), Vec3(1, 0, 0));
}

// Positions read first leave the matrices to be made later, from the leaves up or the root down:
// either way they are what the walk up the parents gives.
TEST(CachedTransforms, MatricesAskedAfterPositionsMatchTheWalk) {
    for (bool leafFirst : {true, false}) {
        Tree t;
        t.root->SetLocalEulerAngles(Vec3(0, 30, 0));
        t.arm->SetLocalScale(Vec3(1, 2, 1));
        t.hand->SetLocalPosition(Vec3(3, 1, -2));
        const Vec3 handAt = t.hand->position();
        t.other->position();
        std::vector<Node*> order = {t.hand, t.arm, t.other, t.root.get()};
        if (!leafFirst) std::reverse(order.begin(), order.end());
        for (Node* n : order)
            EXPECT_EQ(n->localToWorld(), Walk(n)) << n->name() << (leafFirst ? " leaf first" : "");
        EXPECT_EQ(t.hand->position(), handAt);
        ExpectFresh(t.root.get());
    }
}

struct Counter : TransformListener {
    std::vector<Node*> heard;
    void OnTransformChanged(Node& n) override { heard.push_back(&n); }
};

TEST(TransformListeners, HearParentChangesOnceUntilRead) {
    Tree t;
    Counter c;
    t.hand->AddTransformListener(&c);
    t.hand->position();
    t.root->SetLocalPosition(Vec3(0));
    t.arm->SetLocalPosition(Vec3(0));  // still unread: no second word
    ASSERT_EQ(c.heard.size(), 1u);
    EXPECT_EQ(c.heard[0], t.hand);
    t.hand->transformVersion();  // read: the next change is heard again
    t.hand->SetLocalPosition(Vec3(1, 1, 1));
    EXPECT_EQ(c.heard.size(), 2u);
    t.other->SetLocalPosition(Vec3(5, 0, 0));  // a sibling branch: nothing
    EXPECT_EQ(c.heard.size(), 2u);
    t.hand->position();
    t.hand->RemoveTransformListener(&c);
    t.root->SetLocalPosition(Vec3(2));
    EXPECT_EQ(c.heard.size(), 2u);
}

}  // namespace
