// The lifecycle rules, as a table: each row builds a small tree, acts on it and checks the
// exact order of callbacks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "support/recorder.h"

using namespace platform;
using testsupport::Journal;
using testsupport::Recorder;

namespace {

// Gives each row its own journal and engine, so entries from one row cannot appear in another.
struct Fixture {
    Journal journal;  // outlives the engine, whose teardown still reports
    Engine engine;
    // With frames false the physics, update and late entries are left out, but Start is still
    // recorded, so rows about creation and enabling stay short.
    Recorder* Add(Node* n, const std::string& id, bool frames = false) {
        auto* r = n->AddComponent<Recorder>(&journal, id);
        r->recordFrames = frames;
        return r;
    }
    // A detached tree root(A) -> child(B) -> grandchild(C), one recorder each.
    std::unique_ptr<Node> Tree(bool frames = false) {
        // AddChild takes ownership and returns a plain pointer, which stays usable while the tree
        // lives. Nothing is recorded while the tree is detached; entries begin once the caller
        // adds it to a scene.
        auto a = Node::Create("A");
        Add(a.get(), "A", frames);
        Node* b = a->AddChild(Node::Create("B"));
        Add(b, "B", frames);
        Node* c = b->AddChild(Node::Create("C"));
        Add(c, "C", frames);
        return a;
    }
};

// expected is the whole journal joined with spaces, so an extra callback fails a row just as a
// missing one does. The name becomes part of the test's name.
struct LifecycleCase {
    const char* name;
    std::function<void(Fixture&)> act;
    const char* expected;
};

class LifecycleTable : public ::testing::TestWithParam<LifecycleCase> {};

// The journal is compared while the fixture is still alive, so callbacks from the engine's
// teardown are not part of the expected text.
TEST_P(LifecycleTable, CallbackOrder) {
    Fixture f;
    GetParam().act(f);
    EXPECT_EQ(f.journal.Joined(), GetParam().expected);
}

// A row may add "|" to the journal to mark a moment, which shows whether a callback came before or
// after the step that follows it.
const LifecycleCase kCases[] = {
    {"ActiveTreeEntersDepthFirst", [](Fixture& f) { f.engine.activeScene()->AddRoot(f.Tree()); },
     "A:Create A:Enable B:Create B:Enable C:Create C:Enable"},
    {"AttachOrderWithinNode",
     [](Fixture& f) {
         auto n = Node::Create("N");
         f.Add(n.get(), "x");
         f.Add(n.get(), "y");
         f.engine.activeScene()->AddRoot(std::move(n));
     },
     "x:Create x:Enable y:Create y:Enable"},
    {"InactiveTreeGetsNothingUntilActivated",
     [](Fixture& f) {
         auto t = f.Tree();
         t->SetActive(false);
         Node* a = f.engine.activeScene()->AddRoot(std::move(t));
         // A whole frame passes while the root is inactive, showing that not even Create happens
         // before activation.
         f.engine.Frame();
         f.journal.Add("|");
         a->SetActive(true);
     },
     "| A:Create A:Enable B:Create B:Enable C:Create C:Enable"},
    {"InactiveChildCreatedAtFirstActivation",
     [](Fixture& f) {
         auto t = f.Tree();
         // Deactivating B holds back C as well, although C itself is still active.
         t->Find("B")->SetActive(false);
         Node* a = f.engine.activeScene()->AddRoot(std::move(t));
         f.journal.Add("|");
         a->Find("B")->SetActive(true);
     },
     "A:Create A:Enable | B:Create B:Enable C:Create C:Enable"},
    {"DisabledBehaviourCreatedButNotEnabledNorStarted",
     [](Fixture& f) {
         auto n = Node::Create("N");
         f.Add(n.get(), "x")->SetEnabled(false);
         f.engine.activeScene()->AddRoot(std::move(n));
         // Two frames pass without a Start, because a disabled behaviour is created but not
         // started.
         f.engine.Run(2);
     },
     "x:Create"},
    {"EnableLaterStartsNextFrame",
     [](Fixture& f) {
         auto n = Node::Create("N");
         Recorder* r = f.Add(n.get(), "x");
         r->SetEnabled(false);
         f.engine.activeScene()->AddRoot(std::move(n));
         f.engine.Frame();
         // Enable is reported at once, so it lands before the marker, while Start waits for the
         // next frame.
         r->SetEnabled(true);
         f.journal.Add("|");
         f.engine.Frame();
     },
     "x:Create x:Enable | x:Start"},
    {"StartOnceBeforeFirstPhysicsAndUpdate",
     [](Fixture& f) {
         auto n = Node::Create("N");
         f.Add(n.get(), "x", true);
         f.engine.activeScene()->AddRoot(std::move(n));
         // The frame is long enough for one physics step, so the row can show that Start comes
         // before physics as well as before update.
         f.engine.Frame(0.02f);
     },
     "x:Create x:Enable x:Start x:Physics x:Update x:Late"},
    {"DeactivateParentDisablesSubtreeAndReactivateDoesNotRestart",
     [](Fixture& f) {
         Node* a = f.engine.activeScene()->AddRoot(f.Tree());
         f.engine.Frame();
         f.journal.Clear();
         a->Find("B")->SetActive(false);
         f.journal.Add("|");
         a->Find("B")->SetActive(true);
         // This frame would show a second Start if reactivation caused one; both recorders already
         // had theirs in the first frame.
         f.engine.Frame();
     },
     "B:Disable C:Disable | B:Enable C:Enable"},
    {"DisableComponentOnlyCallsOnDisable",
     [](Fixture& f) {
         auto n = Node::Create("N");
         Recorder* r = f.Add(n.get(), "x");
         f.engine.activeScene()->AddRoot(std::move(n));
         f.journal.Clear();
         r->SetEnabled(false);
         // The second call changes nothing, so only one Disable is expected.
         r->SetEnabled(false);
     },
     "x:Disable"},
    {"DestroyDisablesThenDestroysSubtree",
     [](Fixture& f) {
         Node* a = f.engine.activeScene()->AddRoot(f.Tree(true));
         f.engine.Frame();
         f.journal.Clear();
         // The whole subtree is disabled before any of it is destroyed, parent first in both
         // passes. The frame after it then reaches only A.
         Engine::Destroy(a->Find("B"));
         f.engine.Frame();
     },
     "B:Disable C:Disable B:Destroy C:Destroy A:Physics A:Update A:Late"},
    {"DestroyingInactiveNodeOnlyDestroysCreatedOnes",
     [](Fixture& f) {
         auto t = f.Tree();
         // C is inactive before the tree enters the scene, so it is never created and gets no
         // Destroy later. B is created and then deactivated, so it gets Destroy but no second
         // Disable.
         t->Find("B/C")->SetActive(false);
         Node* a = f.engine.activeScene()->AddRoot(std::move(t));
         f.journal.Clear();
         a->Find("B")->SetActive(false);
         Engine::Destroy(a);
     },
     "B:Disable A:Disable A:Destroy B:Destroy"},
    {"DestroyDuringUpdateStopsLaterCallbacks",
     [](Fixture& f) {
         auto n1 = Node::Create("One");
         auto n2 = Node::Create("Two");
         Recorder* r1 = f.Add(n1.get(), "one", true);
         f.Add(n2.get(), "two", true);
         Node* two = n2.get();
         f.engine.activeScene()->AddRoot(std::move(n1));
         f.engine.activeScene()->AddRoot(std::move(n2));
         f.engine.Frame();
         f.journal.Clear();
         // Both physics steps have already run when "one" destroys "two" from its update. "two" is
         // disabled and destroyed on the spot and gets neither its update nor its late update.
         r1->onUpdate = [two](Recorder&) { Engine::Destroy(two); };
         f.engine.Frame();
     },
     "one:Physics two:Physics one:Update two:Disable two:Destroy one:Late"},
    {"NewcomerDestroyingItselfOnCreateTakesNoPart",
     [](Fixture& f) {
         auto t = f.Tree(true);
         Recorder* b = t->Find("B")->GetComponent<Recorder>();
         // B was created, so it gets Destroy, but it is never enabled. C below it leaves no entry
         // at all, and A carries on as usual.
         b->onCreate = [](Recorder& self) { Engine::Destroy(self.node()); };
         f.engine.activeScene()->AddRoot(std::move(t));
         f.engine.Frame(0.02f);
     },
     "A:Create A:Enable B:Create B:Destroy A:Start A:Physics A:Update A:Late"},
    {"ComponentAddedToActiveNodeEntersAtOnce",
     [](Fixture& f) {
         Node* n = f.engine.CreateNode("N");
         f.Add(n, "late");
         f.engine.Frame();
     },
     "late:Create late:Enable late:Start"},
    {"DeactivateInOnEnableStopsTheRest",
     [](Fixture& f) {
         auto t = f.Tree();
         // Deactivating the root from inside its own OnEnable gives an immediate Disable, and
         // since B and C are now under an inactive node they are never created.
         t->GetComponent<Recorder>()->onEnable = [](Recorder& self) { self.node()->SetActive(false); };
         f.engine.activeScene()->AddRoot(std::move(t));
     },
     "A:Create A:Enable A:Disable"},
};

// googletest accepts only letters, digits and underscores in these names and needs each to be
// unique, which limits what a row's name can be.
INSTANTIATE_TEST_SUITE_P(Core, LifecycleTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Refs, ReadNullFromDestroyAndAfterMemoryGoes) {
    Engine engine;
    Node* n = engine.CreateNode("N");
    auto* r = n->AddComponent<Recorder>();
    Ref<Node> rn(n);
    Ref<Recorder> rr(r);
    Ref<Component> rc = rr;  // converts to a base handle
    EXPECT_EQ(rn.get(), n);
    EXPECT_EQ(rc.get(), r);
    Engine::Destroy(n);
    // Checked before the frame, while the destroyed objects may still be in memory: the handles
    // must read null from the call to Destroy, not from the moment the memory is freed.
    EXPECT_FALSE(rn);
    EXPECT_FALSE(rr);
    EXPECT_FALSE(rc);
    engine.Frame();
    // A new object reusing the slot is not reached through the old handle.
    Node* fresh = engine.CreateNode("Fresh");
    EXPECT_FALSE(rn);
    EXPECT_TRUE(Ref<Node>(fresh));
    EXPECT_EQ(engine.FindNode("N"), nullptr);
}

TEST(Refs, DestroyedChildLeavesParentCountAndIndexes) {
    Engine engine;
    Node* p = engine.CreateNode("P");
    p->CreateChild("a");
    Node* b = p->CreateChild("b");
    p->CreateChild("c");
    Engine::Destroy(b);
    // The count and indexes skip b at once, so "c" moves from index 2 to index 1 before any frame
    // has run.
    EXPECT_EQ(p->childCount(), 2);
    EXPECT_EQ(p->GetChild(1)->name(), "c");
    engine.Frame();
    EXPECT_EQ(p->childCount(), 2);
    // children() can still hold destroyed nodes until a frame removes them, so its size is checked
    // only after the frame.
    EXPECT_EQ(p->children().size(), 2u);
}

// Counting and indexing children agree with a scan that skips destroyed ones, through destroys
// (of a child, of a child's own children, of a parent), moves between parents and the frame that
// takes destroyed nodes away.
TEST(Refs, ChildIndexesMatchAScanOfTheLiveChildren) {
    Engine engine;
    Node* p = engine.CreateNode("P");
    Node* q = engine.CreateNode("Q");
    std::vector<Node*> kids;
    for (const char* n : {"a", "b", "c", "d"}) kids.push_back(p->CreateChild(n));
    for (const char* n : {"x", "y"}) kids[2]->CreateChild(n);
    // Works out the live children independently and compares count and order with them, then tries
    // one index past the end and -1, both of which must give null. The ASSERT leaves only this
    // lambda, so later steps still run.
    auto expectScan = [](const Node* n, const std::string& step) {
        std::vector<const Node*> live;
        for (auto& c : n->children())
            if (!c->destroyed()) live.push_back(c.get());
        ASSERT_EQ(n->childCount(), static_cast<int>(live.size())) << n->name() << " after " << step;
        for (size_t i = 0; i < live.size(); ++i) EXPECT_EQ(n->GetChild(static_cast<int>(i)), live[i]) << step;
        EXPECT_EQ(n->GetChild(static_cast<int>(live.size())), nullptr) << step;
        EXPECT_EQ(n->GetChild(-1), nullptr) << step;
    };
    // The steps build on each other and must keep this order. kids[1] is not used again after its
    // destroy, because the next frame takes the node away.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"a child destroyed", [&] { Engine::Destroy(kids[1]); }},
        {"a grandchild destroyed", [&] { Engine::Destroy(kids[2]->GetChild(0)); }},
        {"a child moved away", [&] { kids[3]->SetParent(q); }},
        {"a frame", [&] { engine.Frame(); }},
        {"a child with children destroyed", [&] { Engine::Destroy(kids[2]); }},
        {"a child moved in", [&] { kids[3]->SetParent(p); }},
        {"another frame", [&] { engine.Frame(); }},
        {"a child added", [&] { p->CreateChild("e"); }},
    };
    for (const auto& [what, change] : steps) {
        change();
        expectScan(p, what);
        expectScan(q, what);
        // kids[2] can be read only now, between its destroy and the next frame. The comparison
        // goes through std::string because comparing two const char* would compare addresses.
        if (what == std::string("a child with children destroyed")) expectScan(kids[2], what);
    }
    // From four children, b goes (3), d leaves (2), c goes (1), d returns (2) and e is added (3).
    EXPECT_EQ(p->childCount(), 3);  // a, d and e
}

TEST(Quit, ApplicationQuitReachesLiveBehavioursOnce) {
    Engine engine;
    Journal j;
    Node* n = engine.CreateNode("N");
    struct Q : Behaviour {
        Journal* j;
        void OnApplicationQuit() override { j->Add("quit"); }
    };
    // The pointer is set only after AddComponent returns, so callbacks that run during the add
    // must not use it.
    n->AddComponent<Q>()->j = &j;
    engine.NotifyQuit();
    // A second notification must add nothing; otherwise the journal would read "quit quit".
    engine.NotifyQuit();
    EXPECT_EQ(j.Joined(), "quit");
}

}  // namespace
