// Cached world transforms: every way a node's pose can change (its own write, a parent's write,
// re-parenting, detaching) shows at once in the node and everything below it, exactly as a fresh
// walk up the parents computes it; listeners hear of each change once until the pose is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/engine.h"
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

std::array<uint32_t, 3> Bits(Vec3 v) {
    return {std::bit_cast<uint32_t>(v.x), std::bit_cast<uint32_t>(v.y), std::bit_cast<uint32_t>(v.z)};
}

// A point taken through a kept matrix is glm's product to the bit: the order of the sums decides
// roundings and the sign of a zero, and infinities and NaNs pass the same way.
TEST(CachedTransforms, PointsThroughAMatrixAreGlmsToTheBit) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    Mat4 negZeros(1.0f);
    negZeros[1][0] = negZeros[2][0] = negZeros[3][1] = -0.0f;
    negZeros[0][2] = -0.0f;
    Mat4 cancels = math::TRS(Vec3(-1e8f, 3, 0), math::FromEuler(Vec3(0, 90, 0)), Vec3(1e8f, 1, 1));
    cancels[3][3] = 2.0f;  // a fourth row is never read
    const Mat4 matrices[] = {
        Mat4(1.0f),
        negZeros,
        cancels,
        math::TRS(Vec3(7, -2, 11), math::FromEuler(Vec3(12, 250, -8)), Vec3(2, 0.5f, -3)),
        glm::inverse(math::TRS(Vec3(0.1f, 1e-7f, -4), math::FromEuler(Vec3(33, -70, 5)), Vec3(1, 2, 1))),
    };
    const Vec3 points[] = {
        Vec3(0.0f),
        Vec3(-0.0f),
        Vec3(-0.0f, 0.0f, -0.0f),
        Vec3(1, -1e8f, 1),
        Vec3(1e-30f, 3.5f, -2),
        Vec3(inf, 1, 2),
        Vec3(nan, 0, 0),
        Vec3(-inf, inf, 0),
        Vec3(123.456f, -7e5f, 0.1f),
    };
    for (size_t m = 0; m < std::size(matrices); ++m)
        for (const Vec3& p : points) {
            SCOPED_TRACE(::testing::Message()
                         << "matrix " << m << " point " << p.x << "," << p.y << "," << p.z);
            EXPECT_EQ(Bits(detail::MulPoint(matrices[m], p)), Bits(Vec3(matrices[m] * Vec4(p, 1.0f))));
        }
    // Through a node, both ways, with signed zeros in its pose and in the point.
    Tree t;
    t.arm->SetLocalPosition(Vec3(-0.0f, 0.0f, -0.0f));
    t.hand->SetLocalScale(Vec3(-1, 1, 2));
    for (const Vec3& p : points) {
        EXPECT_EQ(Bits(t.hand->TransformPoint(p)), Bits(Vec3(Walk(t.hand) * Vec4(p, 1.0f))));
        EXPECT_EQ(Bits(t.hand->InverseTransformPoint(p)),
                  Bits(Vec3(glm::inverse(Walk(t.hand)) * Vec4(p, 1.0f))));
        EXPECT_EQ(Bits(t.hand->position()), Bits(Vec3(Walk(t.arm) * Vec4(t.hand->localPosition(), 1.0f))));
    }
}

// The world rotation as a walk up the parents multiplies it, with nothing cached.
Quat WalkRotation(const Node* n) {
    return n->parent() ? WalkRotation(n->parent()) * n->localRotation() : n->localRotation();
}

// World-space writes and inverse reads under a parent take the parent's inverse pose as plain maths
// gives it, also when the parent (or one above it) changed since the last write.
TEST(CachedTransforms, WorldWritesUnderAParentMatchPlainMaths) {
    const struct Case {
        const char* what;
        std::function<void(Tree&)> between;
    } cases[] = {
        {"nothing", [](Tree&) {}},
        {"parent turned", [](Tree& t) { t.arm->SetLocalEulerAngles(Vec3(10, -70, 5)); }},
        {"root turned", [](Tree& t) { t.root->SetLocalRotation(math::FromEuler(Vec3(0, 33, 0))); }},
        {"parent scaled and moved",
         [](Tree& t) {
             t.arm->SetLocalScale(Vec3(2, 1, 0.5f));
             t.arm->SetLocalPosition(Vec3(-3, 4, 1));
         }},
        {"hand moved to another parent", [](Tree& t) { t.hand->SetParent(t.other, false); }},
        {"parent's world rotation set",
         [](Tree& t) { t.arm->SetRotation(math::FromEuler(Vec3(45, 0, 90))); }},
    };
    const Quat q = math::FromEuler(Vec3(12, 250, -8)) * 1.5f;  // not of unit length
    const Vec3 p(7, -2, 11), d(0.3f, -1, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree t;
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "before the change" : "after the change");
            const Node* parent = t.hand->parent();
            t.hand->SetRotation(q);
            EXPECT_EQ(t.hand->localRotation(),
                      glm::normalize(glm::inverse(WalkRotation(parent)) * glm::normalize(q)));
            t.hand->SetPositionAndRotation(p, q);
            EXPECT_EQ(t.hand->localPosition(), Vec3(glm::inverse(Walk(parent)) * Vec4(p, 1.0f)));
            EXPECT_EQ(t.hand->localRotation(),
                      glm::normalize(glm::inverse(WalkRotation(parent)) * glm::normalize(q)));
            EXPECT_EQ(t.hand->InverseTransformDirection(d), glm::inverse(WalkRotation(t.hand)) * d);
            EXPECT_EQ(t.arm->InverseTransformPoint(p), Vec3(glm::inverse(Walk(t.arm)) * Vec4(p, 1.0f)));
            ExpectFresh(t.root.get());
            c.between(t);
        }
    }
}

// A node's parts stamp moves when its children or their component lists change, and for nothing
// else: neither transform writes below it nor changes further down.
TEST(ChildParts, StampMovesWithChildrenAndTheirComponentsOnly) {
    struct Part : Component {};
    struct Fixture {
        Engine engine;
        Node* car = engine.CreateNode("Car");
        Node* body = car->CreateChild("Body");
        Node* wheel = car->CreateChild("Wheel");
        Node* hub = wheel->CreateChild("Hub");
        Node* elsewhere = engine.CreateNode("Elsewhere");
        Component* bodyPart = body->AddComponent<Part>();
        Fixture() { engine.Frame(); }
    };
    const struct Case {
        const char* what;
        std::function<void(Fixture&)> change;
        bool moves;
    } cases[] = {
        {"child created", [](Fixture& f) { f.car->CreateChild("Spoiler"); }, true},
        {"detached tree added", [](Fixture& f) { f.car->AddChild(Node::Create("Roof")); }, true},
        {"child destroyed", [](Fixture& f) { Engine::Destroy(f.wheel); }, true},
        {"child moved away", [](Fixture& f) { f.body->SetParent(f.elsewhere); }, true},
        {"node moved in", [](Fixture& f) { f.elsewhere->SetParent(f.car); }, true},
        {"children reordered", [](Fixture& f) { f.wheel->SetSiblingIndex(0); }, true},
        {"component added to a child", [](Fixture& f) { f.wheel->AddComponent<Part>(); }, true},
        {"child's component destroyed", [](Fixture& f) { Engine::Destroy(f.bodyPart); }, true},
        {"child turned", [](Fixture& f) { f.wheel->SetLocalRotation(math::FromEuler(Vec3(30, 0, 0))); },
         false},
        {"child placed in the world",
         [](Fixture& f) { f.body->SetPositionAndRotation(Vec3(1, 2, 3), Quat(0, 1, 0, 0)); }, false},
        {"node itself moved", [](Fixture& f) { f.car->SetPosition(Vec3(5, 0, 0)); }, false},
        {"child switched off", [](Fixture& f) { f.wheel->SetActive(false); }, false},
        {"child's component switched off", [](Fixture& f) { f.bodyPart->SetEnabled(false); }, false},
        {"component added to the node itself", [](Fixture& f) { f.car->AddComponent<Part>(); }, false},
        {"grandchild added", [](Fixture& f) { f.hub->CreateChild("Nut"); }, false},
        {"grandchild's component added", [](Fixture& f) { f.hub->AddComponent<Part>(); }, false},
        {"grandchild destroyed", [](Fixture& f) { Engine::Destroy(f.hub); }, false},
        {"grandchild moved to another grandparent", [](Fixture& f) { f.hub->SetParent(f.body); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        const uint64_t before = f.car->childPartsVersion();
        c.change(f);
        f.engine.Frame();  // destroyed objects are taken out
        if (c.moves)
            EXPECT_NE(f.car->childPartsVersion(), before);
        else
            EXPECT_EQ(f.car->childPartsVersion(), before);
    }
}

TEST(ChildParts, NoTwoNodesShareAStamp) {
    auto a = Node::Create("A");
    auto b = Node::Create("B");
    EXPECT_NE(a->childPartsVersion(), b->childPartsVersion());
    a->CreateChild("C");
    b->CreateChild("D");
    EXPECT_NE(a->childPartsVersion(), b->childPartsVersion());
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
