// Scene and template files: every field kind from JSON, references (forward, relative,
// path#Type, into loaded scenes), templates with overrides and nesting, run-time
// instantiation, the one-message validation, and the lifecycle after references resolve.
#include "platform/content/content.h"

#include <gtest/gtest.h>

#include <cmath>

#include "content_test_types.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

using namespace platform;
using namespace contenttest;

namespace {

// Root of the content folder these tests read. Garage, Car, Follower and the other names used
// below are files in its scenes and templates folders, so an edit there can change the values
// expected here.
const std::string kFixtures = CONTENT_FIXTURES;

struct Content : ::testing::Test {
    Engine engine;
    ContentSystem* library = nullptr;
    // Owns what Build made until a test moves it into a scene. It is declared after `engine`, so
    // leftover nodes are destroyed before the engine.
    std::vector<std::unique_ptr<Node>> roots;
    std::string error;

    void SetUp() override {
        // Many cases provoke errors on purpose, so the echo stays off for the test and TearDown
        // turns it back on. LogCapture still sees the messages.
        SetLogEcho(false);
        RegisterContentTestTypes();
        library = &InstallContent(engine, kFixtures);
    }
    void TearDown() override { SetLogEcho(true); }

    // Clears the nodes and the message of the previous call first, so one test can build many
    // texts in a row. "test.json" is the label that messages start with; no such file is read.
    bool Build(const std::string& text) {
        roots.clear();
        error.clear();
        return BuildScene(text, "test.json", roots, error);
    }
    // A one-node scene around `node`.
    static std::string OneNode(const std::string& node) { return R"({"name":"T","nodes":[)" + node + "]}"; }
    // Gives null when the build made fewer roots. Most callers dereference the result at once, so
    // they assert that Build succeeded first.
    Node* Root(int i = 0) { return i < static_cast<int>(roots.size()) ? roots[i].get() : nullptr; }
};

TEST_F(Content, EveryFieldKindIsSetFromJson) {
    // The paths cover both forms: "/A/B" starts at a root of the file, while "B" starts at the
    // node that holds the component. The second action has no target, and the integers 1 and -3
    // are accepted in a list of floats.
    ASSERT_TRUE(Build(OneNode(R"({"name":"A","components":[{"type":"Test.Probe",
        "flag":true, "count":-7, "speed":2.5, "label":"hello", "size":[1,2], "offset":[1,2,3],
        "tint":[0.1,0.2,0.3,0.4], "turn":[0,90,0], "target":"/A/B", "weights":[1,2.5,-3],
        "names":["x","y"], "waypoints":["B","/A/B/C"],
        "onPress":[{"target":"B","call":"SetActive","arg":false},
                   {"component":"Test.Probe","call":"SetCount","arg":3}]}],
        "children":[{"name":"B","children":[{"name":"C"}]}]})")))
        << error;
    auto* p = Root()->GetComponent<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->count, -7);
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    EXPECT_EQ(p->label, "hello");
    EXPECT_EQ(p->size, Vec2(1, 2));
    EXPECT_EQ(p->offset, Vec3(1, 2, 3));
    EXPECT_EQ(p->tint, Vec4(0.1f, 0.2f, 0.3f, 0.4f));
    // JSON gives the rotation as Euler angles in degrees, while the field holds a rotation that
    // can turn a vector. Applying it to forward checks the direction of the turn and not just the
    // stored numbers.
    Vec3 fwd = p->turn * math::kForward;  // yaw 90 turns forward toward right
    EXPECT_NEAR(fwd.x, 1, 1e-5);
    EXPECT_NEAR(fwd.z, 0, 1e-5);
    Node* b = Root()->Find("B");
    EXPECT_EQ(p->target.get(), b);
    EXPECT_EQ(p->weights, (std::vector<float>{1, 2.5f, -3}));
    EXPECT_EQ(p->names, (std::vector<std::string>{"x", "y"}));
    ASSERT_EQ(p->waypoints.size(), 2u);
    EXPECT_EQ(p->waypoints[0].get(), b);
    EXPECT_EQ(p->waypoints[1].get(), Root()->Find("B/C"));
    // The size is asserted before the entries are indexed; a short list would otherwise be read
    // past its end.
    ASSERT_EQ(p->onPress.actions.size(), 2u);
    EXPECT_EQ(p->onPress.actions[0].call, "SetActive");
    // std::get throws if the variant holds another type, so these lines also check that JSON
    // `false` was stored as a bool and `3` as a 64-bit integer.
    EXPECT_EQ(std::get<bool>(p->onPress.actions[0].arg), false);
    EXPECT_EQ(std::get<int64_t>(p->onPress.actions[1].arg), 3);
}

TEST_F(Content, NodePropertiesChildrenAndEnabledFlags) {
    ASSERT_TRUE(Build(OneNode(R"({"name":"N","tag":"Player","layer":9,"active":false,
        "position":[1,2,3],"rotation":[0,0,90],"scale":[2,2,2],
        "components":[{"type":"Probe","enabled":false},{"type":"Test.Mover"}],
        "children":[{"name":"First"},{"name":"Second"}]})")))
        << error;
    Node* n = Root();
    EXPECT_EQ(n->name(), "N");
    EXPECT_EQ(n->tag(), "Player");
    EXPECT_EQ(n->layer(), 9);
    EXPECT_FALSE(n->activeSelf());
    EXPECT_EQ(n->localPosition(), Vec3(1, 2, 3));
    // Compared with a tolerance, unlike position and scale, because an angle read back may differ
    // in the last digits.
    EXPECT_NEAR(n->localEulerAngles().z, 90, 1e-3);
    EXPECT_EQ(n->localScale(), Vec3(2, 2, 2));
    ASSERT_EQ(n->components().size(), 2u);
    EXPECT_FALSE(n->GetComponent<Probe>()->enabled());  // written by its short alias
    // The JSON for this component has no "enabled" key, so a component is on unless the file says
    // otherwise.
    EXPECT_TRUE(n->GetComponent<Mover>()->enabled());
    ASSERT_EQ(n->childCount(), 2);
    // Children keep the order of the JSON array, so indices are predictable.
    EXPECT_EQ(n->GetChild(0)->name(), "First");
    EXPECT_EQ(n->GetChild(1)->name(), "Second");
}

TEST_F(Content, ReferencesResolveForwardRelativeAndByComponentType) {
    // Early comes before Late in the text, so its paths name nodes that appear further on;
    // references can be resolved only once the whole tree exists. Each ".." climbs one node: from
    // Deep, "../../Early" goes to Late, then World, then down to Early.
    ASSERT_TRUE(Build(R"({"name":"T","nodes":[{"name":"World","children":[
        {"name":"Early","components":[
            {"type":"Test.Mover","probe":"/World/Late/Deep#Test.Probe","probes":["/World/Late/Deep","../Late/Deep#Probe"]},
            {"type":"Test.Probe","target":"/World/Late/Deep"}]},
        {"name":"Late","children":[{"name":"Deep","components":[
            {"type":"Test.Probe","target":"../../Early"}]},
            {"name":"Self","components":[{"type":"Test.Probe","target":"","waypoints":[".",null]}]}]}]}]})"))
        << error;
    Node* early = Root()->Find("Early");
    Node* late = Root()->Find("Late");
    Node* deep = late->Find("Deep");
    auto* mover = early->GetComponent<Mover>();
    // The type after '#' picks the component on the node that the path leads to.
    EXPECT_EQ(mover->probe.get(), deep->GetComponent<Probe>());
    ASSERT_EQ(mover->probes.size(), 2u);
    EXPECT_EQ(mover->probes[0].get(),
              deep->GetComponent<Probe>());  // a plain path takes the fitting component
    EXPECT_EQ(mover->probes[1].get(), deep->GetComponent<Probe>());
    EXPECT_EQ(early->GetComponent<Probe>()->target.get(), deep);
    EXPECT_EQ(deep->GetComponent<Probe>()->target.get(), early);
    auto* self = late->Find("Self")->GetComponent<Probe>();
    EXPECT_EQ(self->target.get(), nullptr);
    // A null entry keeps its place in the list: the size stays 2, and the entry after "." is an
    // empty reference.
    ASSERT_EQ(self->waypoints.size(), 2u);
    // "." is the node that holds the component.
    EXPECT_EQ(self->waypoints[0].get(), late->Find("Self"));
    EXPECT_EQ(self->waypoints[1].get(), nullptr);
}

TEST_F(Content, AbsolutePathsLookInTheFileFirstThenInLoadedScenes) {
    Node* kept = engine.CreateNode("Manager");
    kept->CreateChild("Slot");
    // Manager lives in the engine and not in the built text, which gives the "/Manager/Slot" path
    // below something to find outside the file.
    engine.KeepAcrossLoads(kept);
    // Has the same name as the root in the text, so "/Shared" has two candidates and the result
    // shows which is tried first.
    Node* shadowed = engine.CreateNode("Shared");
    ASSERT_TRUE(Build(OneNode(R"({"name":"Shared","components":[{"type":"Probe","target":"/Manager/Slot",
        "waypoints":["/Shared"]}]})")))
        << error;
    auto* p = Root()->GetComponent<Probe>();
    // The file has no Manager root, so the search goes on to the nodes already loaded.
    EXPECT_EQ(p->target.get(), kept->Find("Slot"));
    EXPECT_EQ(p->waypoints[0].get(), Root());  // the file's own node wins over the loaded one
    EXPECT_NE(p->waypoints[0].get(), shadowed);
}

TEST_F(Content, OnCreateRunsOnceAfterReferencesResolved) {
    // A points to B, which comes later, and Off is inactive and points back to A. The names
    // recorded at creation show whether the references were already set when OnCreate ran.
    ASSERT_TRUE(Build(R"({"name":"T","nodes":[
        {"name":"A","components":[{"type":"Test.Mover","probe":"/B#Test.Probe"},{"type":"Probe","target":"/B"}]},
        {"name":"B","components":[{"type":"Probe"}]},
        {"name":"Off","active":false,"components":[{"type":"Probe","target":"/A"}]}]})"))
        << error;
    auto* mover = Root(0)->GetComponent<Mover>();
    auto* probe = Root(0)->GetComponent<Probe>();
    auto* off = Root(2)->GetComponent<Probe>();
    EXPECT_EQ(probe->creates, 0);  // nothing runs while detached
    Scene* scene = engine.CreateScene("T");
    // Moving a root into a scene hands over ownership and starts its lifecycle; `roots` keeps
    // emptied pointers, so Root() must not be used after this. The component pointers taken above
    // stay valid because the nodes themselves do not move.
    for (auto& r : roots) scene->AddRoot(std::move(r));
    // Runs on past the first creation, so a count that is still 1 shows that OnCreate is not
    // repeated.
    engine.Run(3);
    EXPECT_EQ(probe->creates, 1);
    EXPECT_EQ(probe->targetAtCreate, "B");
    EXPECT_EQ(mover->probeAtCreate, "B");
    EXPECT_EQ(off->creates, 0);  // inactive: created at its first activation
    // FindByPath finds inactive nodes too. The count is checked without another frame, so
    // activation has to run OnCreate within this call.
    engine.FindByPath("/Off")->SetActive(true);
    EXPECT_EQ(off->creates, 1);
    EXPECT_EQ(off->targetAtCreate, "A");
}

TEST_F(Content, SceneLoadsFromFileWithTemplatesOverridesAndNesting) {
    // Goes through the engine, so the nodes are live as soon as this returns, and `roots` and
    // `error` are not used.
    ASSERT_TRUE(engine.LoadScene("Garage"));
    Node* red = engine.FindByPath("/Garage/Cars/Red");
    Node* blue = engine.FindByPath("/Garage/Cars/Blue");
    ASSERT_NE(red, nullptr);
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(red->tag(), "Vehicle");
    EXPECT_EQ(red->layer(), 8);
    EXPECT_EQ(red->localPosition(), Vec3(0, 0, 5));  // override
    EXPECT_FALSE(blue->activeSelf());
    // The override merged into the template's Mover; its other fields stay the template's.
    ASSERT_EQ(red->GetComponents<Mover>().size(), 1u);
    EXPECT_FLOAT_EQ(red->GetComponent<Mover>()->speed, 25);
    // Red and Blue come from the same cached template. Blue keeping 10 shows that Red's speed of
    // 25 was merged into its own copy and not written back to the shared one.
    EXPECT_FLOAT_EQ(blue->GetComponent<Mover>()->speed, 10);
    // References inside each copy point into that copy.
    EXPECT_EQ(red->GetComponent<Mover>()->probe.get(), red->Find("Body")->GetComponent<Probe>());
    // Blue is inactive, yet its references are resolved: that belongs to building the nodes, not
    // to activating them.
    EXPECT_EQ(blue->GetComponent<Probe>()->target.get(), blue->Find("Body"));
    // Nested template: wheels with their own overrides.
    Node* wheel = red->Find("WheelFR");
    ASSERT_NE(wheel, nullptr);
    // The position belongs to this use of the wheel and the label to its template, so the override
    // passes through two levels of templates.
    EXPECT_EQ(wheel->localPosition(), Vec3(1, 0, 1.5f));
    EXPECT_EQ(wheel->GetComponent<Probe>()->label, "wheel");
    // A template in a folder keeps its file name as node name.
    Node* cone = engine.FindByPath("/Garage/Cone");
    ASSERT_NE(cone, nullptr);
    EXPECT_EQ(cone->localPosition(), Vec3(3, 0, 0));
    auto* garage = engine.FindByPath("/Garage")->GetComponent<Probe>();
    // Recorded inside OnCreate, so this reference, which reaches into a template copy, was set
    // before any code of the component ran.
    EXPECT_EQ(garage->targetAtCreate, "Body");
    EXPECT_EQ(garage->target.get(), red->Find("Body"));
    EXPECT_EQ(library->cachedTemplateCount(), 3u);  // Car, Wheel, Props/Cone: each parsed once
}

TEST_F(Content, OverridesAddComponentsAndChildrenAndMergeFieldByField) {
    ASSERT_TRUE(
        Build(OneNode(R"({"template":"Car","name":"Custom","tag":"Boss","layer":3,"rotation":[0,180,0],
        "components":[{"type":"Test.Probe","count":9},{"type":"Test.FastMover","boost":5}],
        "children":[{"name":"Spoiler"}]})")))
        << error;
    Node* car = Root();
    EXPECT_EQ(car->name(), "Custom");
    EXPECT_EQ(car->tag(), "Boss");
    EXPECT_EQ(car->layer(), 3);
    auto probes = car->GetComponents<Probe>();
    // One Probe and not two: an override entry whose type is in the template changes that
    // component in place.
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0]->count, 9);
    EXPECT_EQ(probes[0]->label, "car");  // untouched template field
    EXPECT_EQ(probes[0]->target.get(), car->Find("Body"));
    ASSERT_NE(car->GetComponent<FastMover>(), nullptr);  // absent from the template: added
    EXPECT_FLOAT_EQ(car->GetComponent<FastMover>()->boost, 5);
    ASSERT_EQ(car->childCount(), 4);
    // The template's three children come first and keep their indices 0 to 2, so added ones start
    // at 3.
    EXPECT_EQ(car->GetChild(3)->name(), "Spoiler");
}

TEST_F(Content, TwoComponentsOfOneTypeOutsideTemplatesStaySeparate) {
    // Merging by type needs a template underneath. In a plain node, two entries of one type are
    // two components, each with its own values and in the order of the text.
    ASSERT_TRUE(Build(OneNode(R"({"components":[{"type":"Probe","count":1},{"type":"Probe","count":2}]})")))
        << error;
    auto probes = Root()->GetComponents<Probe>();
    ASSERT_EQ(probes.size(), 2u);
    EXPECT_EQ(probes[0]->count, 1);
    EXPECT_EQ(probes[1]->count, 2);
}

TEST_F(Content, InstantiateBuildsUnderParentWithPoseLifecycleAndRelativeReferences) {
    Node* parent = engine.CreateNode("Spawn");
    parent->SetPosition(Vec3(10, 0, 0));
    // The parent is moved and turned so that world and local poses differ; with a parent at the
    // origin, mixing them up would go unnoticed.
    parent->SetEulerAngles(Vec3(0, 90, 0));
    Node* leader = parent->CreateChild("Leader");
    // The pose is given in world space. The rotation equals the parent's, so the local rotation
    // has to come out as identity.
    Node* f = Instantiate("Follower", Vec3(10, 0, 5), math::FromEuler(Vec3(0, 90, 0)), parent);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->parent(), parent);
    EXPECT_NEAR(glm::length(f->position() - Vec3(10, 0, 5)), 0, 1e-4);
    // A quaternion and its negative are the same rotation, so the absolute dot product is compared
    // with 1 instead of the components.
    EXPECT_NEAR(std::abs(glm::dot(f->rotation(), math::FromEuler(Vec3(0, 90, 0)))), 1, 1e-5);
    EXPECT_NEAR(std::abs(glm::dot(f->localRotation(), math::Identity())), 1, 1e-5);
    auto* p = f->GetComponent<Probe>();
    // OnCreate has run by the time Instantiate returns, with no frame needed. The target lies
    // outside the template, at "../Leader", so the copy must be under its parent before references
    // are resolved.
    EXPECT_EQ(p->creates, 1);
    EXPECT_EQ(p->targetAtCreate, "Leader");
    EXPECT_EQ(p->target.get(), leader);
    EXPECT_EQ(p->waypoints[0].get(), f->Find("Eye"));
    EXPECT_EQ(p->waypoints[1].get(), f);
    // Each call is a new copy from the cached template.
    Node* g = Instantiate("Follower", parent);
    ASSERT_NE(g, nullptr);
    EXPECT_NE(g, f);
    // Leader and the two copies.
    EXPECT_EQ(parent->childCount(), 3);
    // Two copies were made and one template is cached: the file is shared between calls, the nodes
    // are not.
    EXPECT_EQ(library->cachedTemplateCount(), 1u);
    // Without a parent it becomes a root of the active scene.
    Node* cone = Instantiate("Props/Cone");
    ASSERT_NE(cone, nullptr);
    EXPECT_EQ(cone->parent(), nullptr);
    EXPECT_TRUE(cone->inScene());
    EXPECT_EQ(cone->GetComponent<Probe>()->creates, 1);
}

TEST_F(Content, InstantiateFailuresLogAndBuildNothing) {
    // "../Leader" climbs from the new Follower to this node and looks for a child named Leader,
    // which it lacks. The same template works under Spawn in the test above.
    Node* lonely = engine.CreateNode("Lonely");  // Follower's "../Leader" finds nothing here
    struct Case {
        std::string name;
        Node* parent;
        std::string message;
    } cases[] = {
        {"Nope", nullptr, "no template \"Nope\""},
        {"../scenes/Garage", nullptr, "is not a plain name"},
        {"Follower", lonely, "Follower.json: components[0].target: no node at \"../Leader\""},
        {"BadValue", nullptr, "BadValue.json: components[0].speed: expected a number, found \"fast\""},
        {"CycleA", nullptr, "template cycle: CycleA -> CycleB -> CycleA"},
    };
    for (const Case& c : cases) {
        // The Follower case fails at reference resolution, when its nodes may already exist.
        // Comparing the live count shows that they are destroyed again, which a null result alone
        // would not.
        const size_t objects = Object::LiveObjectCount();
        // Created anew for each case, so a message from an earlier one cannot satisfy the check.
        LogCapture log;
        EXPECT_EQ(Instantiate(c.name, c.parent), nullptr) << c.name;
        EXPECT_TRUE(log.Contains(c.message))
            << c.name << ": " << (log.lines().empty() ? "" : log.lines().back());
        EXPECT_EQ(Object::LiveObjectCount(), objects) << c.name;
    }
    // The failed copy must not stay attached to the parent it was given.
    EXPECT_EQ(lonely->childCount(), 0);
}

TEST_F(Content, SceneNamesCannotLeaveTheFolder) {
    // Separators of both kinds, a dot anywhere in the name and a line break are refused, so a name
    // can stand for one file in the scenes folder and nothing else. The check comes before any
    // file is opened.
    for (const char* name : {"../Garage", "a/b", "a\\b", "..", "", "Gar.age", "x\nGarage"}) {
        LogCapture log;
        EXPECT_FALSE(engine.LoadScene(name)) << name;
        EXPECT_TRUE(log.Contains("is not a plain name")) << name;
    }
    LogCapture log;
    // A plain name passes the name check, so this failure comes from reading the file and is
    // worded differently.
    EXPECT_FALSE(engine.LoadScene("Missing"));
    EXPECT_TRUE(log.Contains("scenes/Missing.json: cannot read the scene"));
    // The "name" inside a scene file has to equal the file's own name, here "Other" against
    // "Mismatch".
    EXPECT_FALSE(engine.LoadScene("Mismatch"));
    EXPECT_TRUE(
        log.Contains("Mismatch.json: name: expected \"Mismatch\" to match the file name, found \"Other\""));
}

TEST_F(Content, FailedSceneLoadLeavesTheOpenSceneAndNoNodes) {
    ASSERT_TRUE(engine.LoadScene("Garage"));
    // Lets the loaded scene settle for a frame, so the count below is not disturbed by work still
    // to be done.
    engine.Frame();
    const size_t objects = Object::LiveObjectCount();
    // Everything before the broken reference at the very end was valid and had been built.
    ASSERT_FALSE(Build(R"({"name":"T","nodes":[{"template":"Car"},{"template":"Car"},
        {"name":"Z","components":[{"type":"Probe","target":"/Nowhere"}]}]})"));
    // Failure is all or nothing: the two finished Car copies are dropped as well, so a caller
    // never gets part of a scene.
    EXPECT_TRUE(roots.empty());
    EXPECT_EQ(Object::LiveObjectCount(), objects);
    EXPECT_EQ(engine.activeSceneName(), "Garage");
    EXPECT_NE(engine.FindByPath("/Garage/Cars/Red"), nullptr);
}

TEST_F(Content, ActionListsBuiltFromJsonRun) {
    // Actions run in the order of the list. Lamp is switched off first and the second action still
    // reaches its component, so an inactive target does not stop a call. An integer 4 is accepted
    // for a float argument.
    ASSERT_TRUE(Build(OneNode(R"({"name":"Panel","components":[{"type":"Probe","onPress":[
        {"target":"Lamp","call":"SetActive","arg":false},
        {"target":"Lamp","component":"Test.Probe","call":"enabled","arg":false},
        {"target":"/Panel/Dial","component":"Probe","call":"SetSpeed","arg":4},
        {"target":"Dial","component":"Test.Probe","call":"SetLabel","arg":"on"},
        {"target":"Dial","component":"Test.Probe","call":"Follow","arg":"../Lamp"},
        {"component":"Test.Probe","call":"Ping"}]}],
        "children":[{"name":"Lamp","components":[{"type":"Probe"}]},{"name":"Dial","components":[{"type":"Probe"}]}]})")))
        << error;
    Scene* scene = engine.CreateScene("T");
    // AddRoot takes ownership and returns the plain pointer; `roots[0]` is empty from here on.
    Node* panel = scene->AddRoot(std::move(roots[0]));
    Node* lamp = panel->Find("Lamp");
    auto* dial = panel->Find("Dial")->GetComponent<Probe>();
    // The node passed in is where relative targets start: "Lamp" is a child of Panel, and an
    // action without a target acts on Panel itself.
    panel->GetComponent<Probe>()->onPress.Run(panel);
    EXPECT_FALSE(lamp->activeSelf());
    EXPECT_FALSE(lamp->GetComponent<Probe>()->enabled());
    EXPECT_FLOAT_EQ(dial->speed, 4);
    EXPECT_EQ(dial->label, "on");
    // The string argument "../Lamp" became a node, and its path is taken from Dial, the target of
    // the action: from Panel it would look for a sibling of Panel and miss.
    EXPECT_EQ(dial->followed, lamp);
    EXPECT_EQ(panel->GetComponent<Probe>()->pings, 1);
}

// Every problem gives one message naming the file, the JSON location and what was expected.
TEST_F(Content, ValidationErrorsGiveOneMessage) {
    struct Case {
        const char* text;
        // Part of the expected message. Longer entries start at "test.json" to fix the whole
        // location; shorter ones check the end of the path or just the wording, so the text in
        // front may differ.
        const char* message;
    } cases[] = {
        // Malformed JSON: line and column.
        {"{\"name\":\"T\",\n \"nodes\": [}", "test.json:2:12: malformed JSON: syntax error"},
        {"", "test.json:1:1: malformed JSON:"},
        {"{\"name\":\"T\",\"nodes\":[]} trailing", "test.json:1:27: malformed JSON:"},
        {R"({"name":"T","nodes":[],"name":"U"})", "test.json: name: duplicate key"},
        // The document.
        {"[]", "test.json: expected a scene object"},
        {R"({"nodes":[]})", "test.json: expected \"name\""},
        {R"({"name":"T"})", "test.json: expected \"nodes\""},
        {R"({"name":"T","nodes":{}})", "test.json: nodes: expected an array of nodes, found an object"},
        {R"({"name":"../T","nodes":[]})", "test.json: name: expected a plain scene name"},
        {R"({"name":"T","nodes":[],"fog":true})", "test.json: fog: unknown key"},
        // Nodes.
        {R"({"name":"T","nodes":[1]})", "test.json: nodes[0]: expected a node object, found 1"},
        {R"({"name":"T","nodes":[{"colour":1}]})",
         "test.json: nodes[0].colour: unknown key (a node has name"},
        {R"({"name":"T","nodes":[{"name":"a/b"}]})",
         "nodes[0].name: expected a node name that is not empty and has no '/'"},
        {R"({"name":"T","nodes":[{"layer":32}]})", "nodes[0].layer: expected a layer from 0 to 31, found 32"},
        {R"({"name":"T","nodes":[{"layer":1.5}]})", "nodes[0].layer: expected a whole number, found 1.5"},
        {R"({"name":"T","nodes":[{"active":"yes"}]})", "nodes[0].active: expected a boolean, found \"yes\""},
        {R"({"name":"T","nodes":[{"position":[1,2]}]})",
         "nodes[0].position: expected an array of 3 numbers, found an array"},
        {R"({"name":"T","nodes":[{"rotation":[1,"a",3]}]})",
         "nodes[0].rotation[1]: expected a number, found \"a\""},
        {R"({"name":"T","nodes":[{"children":[{},{"children":[{"scale":null}]}]}]})",
         "nodes[0].children[1].children[0].scale: expected an array of 3 numbers, found null"},
        // Components and fields.
        {R"({"name":"T","nodes":[{"components":[{"speed":1}]}]})",
         "nodes[0].components[0]: expected \"type\""},
        {R"({"name":"T","nodes":[{"components":[{"type":"Test.Prob"}]}]})",
         "nodes[0].components[0].type: unknown component type \"Test.Prob\"; did you mean \"Test.Probe\"?"},
        {R"({"name":"T","nodes":[{"components":[{"type":"Test.Shape"}]}]})",
         "\"Test.Shape\" cannot be created"},
        {R"({"name":"T","nodes":[{"components":[{"type":"Probe","sped":1}]}]})",
         "nodes[0].components[0].sped: unknown field of Probe; did you mean \"speed\"?"},
        {R"({"name":"T","nodes":[{"components":[{"type":"Test.Mover","zzzzzz":1}]}]})",
         "unknown field of Test.Mover (fields: enabled, speed, probe, probes)"},
        {R"({"name":"T","nodes":[{},{},{"components":[{"type":"Probe"},{"type":"Probe","speed":"fast"}]}]})",
         "test.json: nodes[2].components[1].speed: expected a number, found \"fast\""},
        {R"({"name":"T","nodes":[{"components":[{"type":"Probe","enabled":1}]}]})",
         "components[0].enabled: expected a boolean, found 1"},
        {R"({"name":"T","nodes":[{"components":[{"type":"Probe","flag":0}]}]})",
         "flag: expected a boolean, found 0"},
        {R"({"name":"T","nodes":[{"components":[{"type":"Probe","count":2.5}]}]})",
         "count: expected a whole number, found 2.5"},
        {R"({"name":"T","nodes":[{"components":[{"type":"Probe","count":3000000000}]}]})",
         "count: expected a whole number from -2147483648 to 2147483647"},
        {R"({"name":"T","nodes":[{"components":[{"type":"Probe","speed":1e300}]}]})",
         "speed: expected a number between -3.4e38 and 3.4e38"},
        {R"({"name":"T","nodes":[{"components":[{"type":"Probe","label":5}]}]})",
         "label: expected a string, found 5"},
        {R"({"name":"T","nodes":[{"components":[{"type":"Probe","tint":[1,2,3]}]}]})",
         "tint: expected an array of 4 numbers"},
        {R"({"name":"T","nodes":[{"components":[{"type":"Probe","turn":[0,0,0,1]}]}]})",
         "turn: expected an array of 3 Euler angles"},
        {R"({"name":"T","nodes":[{"components":[{"type":"Probe","weights":[1,true]}]}]})",
         "weights[1]: expected a number, found true"},
        {R"({"name":"T","nodes":[{"components":[{"type":"Probe","names":"x"}]}]})",
         "names: expected an array of strings, found \"x\""},
        {R"({"name":"T","nodes":[{"components":[{"type":"Test.Garage","grid":[]}]}]})",
         "grid: this list field cannot be set from content"},
        // References.
        {R"({"name":"T","nodes":[{"components":[{"type":"Probe","target":7}]}]})",
         "target: expected a node path, found 7"},
        {R"({"name":"T","nodes":[{"components":[{"type":"Probe","target":"/A#Probe"}]}]})",
         "target: expected a node path (without \"#Type\")"},
        {R"({"name":"T","nodes":[{"components":[{"type":"Probe","target":"/Nowhere"}]}]})",
         "test.json: nodes[0].components[0].target: no node at \"/Nowhere\""},
        {R"({"name":"T","nodes":[{"name":"A","components":[{"type":"Probe","waypoints":["../B"]}]}]})",
         "nodes[0].components[0].waypoints[0]: no node at \"../B\" from \"/A\""},
        {R"({"name":"T","nodes":[{"name":"A","components":[{"type":"Test.Mover","probe":"/A#Test.Probe"}]}]})",
         "components[0].probe: no Test.Probe on \"/A\""},
        {R"({"name":"T","nodes":[{"name":"A","components":[{"type":"Test.Mover","probe":"/A"}]}]})",
         "components[0].probe: no Test.Probe on \"/A\""},
        {R"({"name":"T","nodes":[{"name":"A","components":[{"type":"Test.Mover","probe":"/A#Test.Nope"}]}]})",
         "probe: unknown component type \"Test.Nope\" in \"/A#Test.Nope\""},
        {R"({"name":"T","nodes":[{"name":"A","components":[{"type":"Test.Mover"},{"type":"Test.Garage","fast":"/A#Test.Mover"}]}]})",
         "components[1].fast: the Test.Mover on \"/A\" is not a Test.FastMover"},
        // Action lists.
        {R"({"name":"T","nodes":[{"components":[{"type":"Probe","onPress":{}}]}]})",
         "onPress: expected an action list"},
        {R"({"name":"T","nodes":[{"components":[{"type":"Probe","onPress":[{"target":"A"}]}]}]})",
         "onPress[0]: expected \"call\""},
        {R"({"name":"T","nodes":[{"components":[{"type":"Probe","onPress":[{"call":"Hide"}]}]}]})",
         "onPress[0].call: unknown node call \"Hide\""},
        {R"({"name":"T","nodes":[{"components":[{"type":"Probe","onPress":[{"call":"SetActive"}]}]}]})",
         "onPress[0]: expected \"arg\": a boolean for SetActive"},
        {R"({"name":"T","nodes":[{"components":[{"type":"Probe","onPress":[{"component":"Nope","call":"X"}]}]}]})",
         "onPress[0].component: unknown component type \"Nope\""},
        {R"({"name":"T","nodes":[{"components":[{"type":"Probe","onPress":[{"component":"Probe","call":"Pong"}]}]}]})",
         "onPress[0].call: Probe has no operation \"Pong\"; did you mean \"Ping\"?"},
        {R"({"name":"T","nodes":[{"components":[{"type":"Probe","onPress":[{"component":"Probe","call":"SetCount","arg":"3"}]}]}]})",
         "onPress[0].arg: expected a whole number, found \"3\""},
        {R"({"name":"T","nodes":[{"components":[{"type":"Probe","onPress":[{"component":"Probe","call":"Ping","arg":1}]}]}]})",
         "onPress[0].arg: Probe.Ping takes no argument, found 1"},
        {R"({"name":"T","nodes":[{"components":[{"type":"Probe","onPress":[{"component":"Probe","call":"enabled","arg":"no"}]}]}]})",
         "onPress[0].arg: expected a boolean for enabled, found \"no\""},
        {R"({"name":"T","nodes":[{"components":[{"type":"Probe","onPress":[{"component":"Probe","call":"Nudge","arg":[1,2,3]}]}]}]})",
         "onPress[0].arg: Probe.Nudge takes an array of 3 numbers, which action lists cannot pass"},
        {R"({"name":"T","nodes":[{"components":[{"type":"Probe","onPress":[{"call":"SetActive","arg":true,"when":1}]}]}]})",
         "onPress[0].when: unknown key"},
        // Templates.
        {R"({"name":"T","nodes":[{"template":"Nope"}]})",
         "test.json: nodes[0].template: no template \"Nope\""},
        {R"({"name":"T","nodes":[{"template":"../scenes/Garage"}]})",
         "nodes[0].template: template name \"../scenes/Garage\" is not a plain name"},
        {R"({"name":"T","nodes":[{"template":3}]})", "nodes[0].template: expected a template name, found 3"},
        {R"({"name":"T","nodes":[{"template":"BadValue"}]})",
         "BadValue.json: components[0].speed: expected a number, found \"fast\" (used by test.json: "
         "nodes[0].template)"},
        {R"({"name":"T","nodes":[{"template":"Car","components":[{"type":"Test.Mover","speed":"x"}]}]})",
         "test.json: nodes[0].components[0].speed: expected a number, found \"x\""},
        {R"({"name":"T","nodes":[{"children":[{"template":"CycleA"}]}]})",
         "CycleB.json: children[0].children[0].template: template cycle: CycleA -> CycleB -> CycleA"},
    };
    for (const Case& c : cases) {
        // Taken for each case. Some texts fail early in parsing and others only at a reference,
        // after nodes have been built; both must end with the same count.
        const size_t objects = Object::LiveObjectCount();
        EXPECT_FALSE(Build(c.text)) << c.text;
        // On failure, prints the text and the message received, since the line number is the same
        // for every case.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << "\n  got: " << error;
        // A second line would mean several problems were reported, or text from the file was
        // copied in unescaped.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_TRUE(roots.empty());
        EXPECT_EQ(Object::LiveObjectCount(), objects) << c.text;
    }
}

// Hostile files: each gives a message and builds nothing.
TEST_F(Content, HostileInputGivesAMessageNotACrash) {
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    // Seventy nested nodes take about 143 JSON levels, two for each node, which stays under the
    // 256 allowed for JSON, so the node limit of 64 is the one reached. nodes[0] is level 1, so
    // the node 64 children further down is the first one too deep.
    std::string deepNodes =
        R"({"name":"T","nodes":[)" + repeat(R"({"children":[)", 70) + "{}" + repeat("]}", 70) + "]}";
    // Makes 100002 elements. The message names index 100000, the first past the limit, so the list
    // is refused there.
    std::string bigArray = R"({"name":"T","nodes":[{"components":[{"type":"Probe","weights":[)" +
                           repeat("0,", 100001) + "0]}]}]}";
    // The children are split into lists of 60001 and 39998, both below the array limit of 100000.
    // With the two parents this makes 100001 nodes, one too many, and the last is the one that
    // uses a template.
    std::string manyNodes = R"({"name":"T","nodes":[{"children":[)" + repeat("{},", 60000) +
                            R"({}]},{"children":[)" + repeat("{},", 39997) + R"({"template":"Wheel"}]}]})";
    struct Case {
        // A std::string and not a char pointer, as one text contains a zero byte: it is built with
        // its length of 24, because a plain literal would end at that byte.
        std::string text;
        // The unclosed brackets must be stopped by the depth limit before the parser meets the
        // missing end. 1e999 is beyond a double and fails in the parser with a column, unlike
        // 1e300 above, which fails at the field. In the last case, a path of 5001 characters is
        // cut to 96 and three dots.
        std::string message;
    } cases[] = {
        {repeat("[", 100000), "test.json: " + repeat("[0]", 256) + ": nested deeper than 256 levels"},
        {R"({"name":"T","nodes":[)" + repeat("{\"a\":", 300) + "1" + repeat("}", 300) + "]}",
         "nested deeper than 256 levels"},
        {deepNodes, "nodes[0]" + repeat(".children[0]", 64) + ": nodes nested deeper than 64 levels"},
        {bigArray, "weights[100000]: array longer than 100000 elements"},
        {manyNodes, "more than 100000 nodes (templates included)"},
        {R"({"name":"T","nodes":[{"template":"Boom0"}]})",
         "Boom0.json: children[9].template: more than 100000 nodes"},
        {R"({"name":")" + std::string(70000, 'x') + "\"}", "test.json: name: string longer than 65536 bytes"},
        {R"({")" + std::string(70000, 'k') + "\":1}", "key longer than 65536 bytes"},
        {R"({"name":"T","nodes":[{"components":[{"type":"Probe","speed":1e999}]}]})",
         "test.json:1:65: malformed JSON: number overflow parsing '1e999'"},
        {R"({"name":"T","nodes":[{"components":[{"type":"Probe","speed":NaN}]}]})",
         "test.json:1:61: malformed JSON"},
        {R"({"name":"T","nodes":[{"components":[{"type":"Probe","speed":-Infinity}]}]})", "malformed JSON"},
        {"{\"name\":\"T\xff\xfe\",\"nodes\":[]}",
         "test.json:1:11: malformed JSON: syntax error while parsing value - invalid string: ill-formed "
         "UTF-8 byte"},
        {"\xc3\x28", "malformed JSON"},
        {std::string("{\"name\":\"T\",\0\"nodes\":[]}", 24), "test.json:1:13: malformed JSON"},
        {R"({"name":"T","nodes":[{"name":")" + std::string(5000, 'n') +
             R"(","components":[{"type":"Probe","target":")" + std::string(5000, '/') + "x\"}]}]}",
         "no node at \"" + std::string(96, '/') + "...\""},
    };
    for (const Case& c : cases) {
        const size_t objects = Object::LiveObjectCount();
        // Texts here can be hundreds of thousands of characters long, so only the start is printed
        // on failure.
        EXPECT_FALSE(Build(c.text)) << c.text.substr(0, 80);
        EXPECT_NE(error.find(c.message), std::string::npos)
            << c.text.substr(0, 80) << "\n  got: " << error.substr(0, 400);
        // Messages quote names, paths and locations from the input, so their length needs a bound
        // of its own. The longest location here, 256 times "[0]", takes 768 characters and still
        // fits.
        EXPECT_LT(error.size(), 2000u);
        EXPECT_EQ(Object::LiveObjectCount(), objects);
    }
}

TEST_F(Content, ValidateAllContentNamesEveryBrokenFile) {
    std::vector<std::string> errors;
    // False if any file is broken, but checking goes on after the first one so that `errors`
    // covers the whole folder.
    EXPECT_FALSE(ValidateAllContent(kFixtures, errors));
    const char* broken[] = {"scenes/Mismatch.json", "templates/BadValue.json", "templates/Boom0.json",
                            "templates/CycleB.json", "templates/CycleA.json"};
    // The exact count shows that no valid file is reported. A new broken fixture has to be added
    // to the list above, or this fails.
    ASSERT_EQ(errors.size(), std::size(broken));
    for (const char* file : broken) {
        bool named = false;
        // The order of the messages is left open: a file counts as named if its path appears in
        // any of them, which includes a message that mentions it as the user of a template.
        for (auto& e : errors) named |= e.find(file) != std::string::npos;
        EXPECT_TRUE(named) << file;
    }
    // Nothing was entered or left loaded.
    EXPECT_EQ(engine.FindByPath("/Garage"), nullptr);

    // Emptied so that the size below counts the messages of the second call alone.
    errors.clear();
    EXPECT_FALSE(ValidateAllContent(kFixtures + "/no-such-folder", errors));
    // A missing folder is an error of its own, not an empty folder that passes with nothing to
    // complain about.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("no content folder"), std::string::npos);
}

TEST_F(Content, ForcedCollectionTrimsTheTemplateCache) {
    ASSERT_NE(Instantiate("Props/Cone"), nullptr);
    EXPECT_EQ(library->cachedTemplateCount(), 1u);
    // Called directly, to test the trimming apart from whatever triggers it in a running engine.
    library->OnTrimCaches();
    // The first cone is still in the scene, so nodes built from a template do not hold its cache
    // entry.
    EXPECT_EQ(library->cachedTemplateCount(), 0u);
    // After a trim, the template is read from its file again, so trimming costs time but does not
    // make a template unusable.
    EXPECT_NE(Instantiate("Props/Cone"), nullptr);
}

}  // namespace
