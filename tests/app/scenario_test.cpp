// The scenario runner against small fixture scenes: each script either holds or stops at the
// first failed line with the documented message.
#include <gtest/gtest.h>

#include "app/scenario_runner.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/store/settings_store.h"

using namespace platform;
using velmor::ScenarioRunner;

namespace {

struct Label : Behaviour {
    std::string text = "Ready";
    void SetText(std::string t) { text = std::move(t); }
};

struct Counter : Behaviour {
    int presses = 0;
    float held = 0;
    bool down = false;
    void Add(int n) { presses += n; }
    void OnUpdate() override {
        if (down) held += Time::deltaTime();
    }
};

std::optional<std::string> ReadLabel(Node* n) {
    if (auto* l = n->GetComponent<Label>()) return l->text;
    return std::nullopt;
}

int g_laps = 3;
float g_speed = 1.5f;
bool g_racing = true;
std::string g_reward = "none";

struct ScenarioFixture : ::testing::Test {
    Engine engine;
    std::vector<std::string> touches;
    void SetUp() override {
        SetLogEcho(false);
        SettingsStore::SetCurrent(SettingsStore::InMemory());
        Registry& r = Registry::Global();
        r.Type<Label>("Test.Label").Op("SetText", &Label::SetText);
        r.Type<Counter>("Test.Counter").Op("Add", &Counter::Add);
        r.AddGlobal("TestValues.laps", &g_laps);
        r.AddGlobal("TestValues.speed", &g_speed);
        r.AddGlobal("TestValues.racing", &g_racing);
        r.AddGlobal("TestValues.reward", &g_reward);
        g_laps = 3;
        engine.SetSceneBuilder([](const std::string& name, std::vector<std::unique_ptr<Node>>& out, std::string& err) {
            if (name != "Menu" && name != "Hud") return err = "no such scene", false;
            auto root = Node::Create(name == "Menu" ? "Canvas" : "Hud");
            Node* title = root->AddChild(Node::Create("Title"));
            title->AddComponent<Label>();
            Node* button = root->AddChild(Node::Create("Play"));
            button->AddComponent<Counter>();
            Node* hidden = root->AddChild(Node::Create("Hidden"));
            hidden->SetActive(false);
            out.push_back(std::move(root));
            return true;
        });
    }
    void TearDown() override { SetLogEcho(true); }
    ScenarioRunner Runner() {
        ScenarioRunner::Hooks h{};
        h.touchDown = [this](Node* n, std::string&) {
            touches.push_back("down " + n->name());
            if (auto* c = n->GetComponent<Counter>()) c->down = true;
            return true;
        };
        h.touchUp = [this](Node* n, std::string&) {
            if (!n) {
                touches.push_back("up (gone)");
                return true;
            }
            touches.push_back("up " + n->name());
            if (auto* c = n->GetComponent<Counter>()) {
                c->down = false;
                c->presses++;
            }
            return true;
        };
        h.readText = &ReadLabel;
        return ScenarioRunner(engine, h);
    }
};

TEST_F(ScenarioFixture, AFullScriptHolds) {
    auto r = Runner().RunText(R"(# a comment, then a blank line

scene Menu
expect scene Menu
expect text /Canvas/Title "Ready"
call /Canvas/Title Test.Label SetText "Go now"
expect text /Canvas/Title "Go now"
expect active /Canvas/Hidden false
expect active /Canvas/Play true
global laps 5
expect global laps 5
global TestValues.speed 2.25
expect global speed 2.25001
global racing false
expect global racing false
global reward "dcoins"
expect global reward "dcoins"
store int TotalCoins 900
store float SetMusic 0.75
store string PlayerName "UNTITLED ONE"
expect store int TotalCoins 900
expect store float SetMusic 0.75
expect store string PlayerName "UNTITLED ONE"
expect nostore BestTime
tap /Canvas/Play
hold /Canvas/Play 0.5
call /Canvas/Play Test.Counter Add 10
scene+ Hud
expect scene Menu
expect active /Hud/Title true
timescale 0.5
wait 1
frames 3
quit
expect scene Nowhere
)");
    EXPECT_TRUE(r.ok) << r.Describe("inline");
    EXPECT_TRUE(r.quit);
    EXPECT_EQ(g_laps, 5);
    EXPECT_EQ(touches, (std::vector<std::string>{"down Play", "up Play", "down Play", "up Play"}));
    Counter* c = engine.FindByPath("/Canvas/Play")->GetComponent<Counter>();
    EXPECT_EQ(c->presses, 12);
    EXPECT_NEAR(c->held, 0.5f + 1.0f / 60, 0.02f);
}

TEST_F(ScenarioFixture, ATouchedElementThatGoesAwayStillLiftsTheFinger) {
    ScenarioRunner runner = Runner();
    ASSERT_TRUE(runner.RunText("scene Menu\n").ok);
    Node* play = engine.FindByPath("/Canvas/Play");
    struct Vanish : Behaviour {
        void OnUpdate() override { Engine::Destroy(node()); }
    };
    play->AddComponent<Vanish>();
    auto r = runner.RunText("hold /Canvas/Play 0.2\nexpect scene Menu\n");
    EXPECT_TRUE(r.ok) << r.Describe("inline");
    EXPECT_EQ(touches, (std::vector<std::string>{"down Play", "up (gone)"}));
}

struct FailCase {
    const char* name;
    const char* script;
    int line;
    const char* message;
};

class ScenarioFailures : public ScenarioFixture, public ::testing::WithParamInterface<FailCase> {};

TEST_P(ScenarioFailures, StopAtTheFirstFailedLineWithItsMessage) {
    const FailCase& c = GetParam();
    auto r = Runner().RunText(c.script);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.line, c.line);
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    std::string described = r.Describe("play.txt");
    EXPECT_NE(described.find("play.txt:" + std::to_string(c.line) + ": "), std::string::npos) << described;
}

INSTANTIATE_TEST_SUITE_P(
    App, ScenarioFailures,
    ::testing::Values(
        FailCase{"WrongText", "scene Menu\nexpect text /Canvas/Title \"Steady\"\nquit\n", 2,
                 "expected text \"Steady\", found \"Ready\""},
        FailCase{"MissingNode", "scene Menu\ntap /Canvas/Nope\n", 2, "no node at /Canvas/Nope"},
        FailCase{"UnknownScene", "scene Nowhere\n", 1, "could not be loaded"},
        FailCase{"WrongActive", "scene Menu\n\n# x\nexpect active /Canvas/Hidden true\n", 4,
                 "expected active true, found false"},
        FailCase{"StoreNeverWritten", "expect store int Coins 5\n", 1, "never written"},
        FailCase{"StoreWrongValue", "store int Coins 4\nexpect store int Coins 5\n", 2, "found 4"},
        FailCase{"NoStoreButStored", "store string K \"v\"\nexpect nostore K\n", 2, "found it stored"},
        FailCase{"GlobalWrong", "expect global laps 9\n", 1, "expected global laps = 9, found 3"},
        FailCase{"GlobalUnknown", "global nothing 1\n", 1, "no global value named nothing"},
        FailCase{"GlobalBadValue", "global laps many\n", 1, "expected a whole number"},
        FailCase{"LogMissing", "expect log \"never said\"\n", 1, "found none"},
        FailCase{"UnknownCommand", "jump 3\n", 1, "unknown command jump"},
        FailCase{"BadUsage", "wait\n", 1, "usage: wait SECONDS"},
        FailCase{"UnterminatedString", "expect text /Canvas/Title \"Ready\n", 1, "unterminated string"},
        FailCase{"ScreenshotHeadless", "screenshot out.png\n", 1, "headless"},
        FailCase{"CallUnknownOp", "scene Menu\ncall /Canvas/Play Test.Counter Jump\n", 2, "has no operation Jump"},
        FailCase{"CallMissingArg", "scene Menu\ncall /Canvas/Play Test.Counter Add\n", 2, "takes an argument"},
        FailCase{"WrongScene", "scene Menu\nexpect scene Hud\n", 2, "expected scene Hud, found \"Menu\""}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ScenarioTokens, QuotesAndEscapes) {
    std::vector<std::string> w;
    std::string err;
    ASSERT_TRUE(ScenarioRunner::Tokenize(R"(expect text /A "say \"hi\" \\ now"  # trailing)", w, err));
    EXPECT_EQ(w, (std::vector<std::string>{"expect", "text", "/A", "say \"hi\" \\ now"}));
    ASSERT_TRUE(ScenarioRunner::Tokenize("store string K \"\"", w, err));
    EXPECT_EQ(w.back(), "");
}

}  // namespace
