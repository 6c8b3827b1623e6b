// The scenario runner against small fixture scenes: each script either holds or stops at the
// first failed line with the documented message; a quit the game asks for ends the run unless
// the next line expects it.
#include <gtest/gtest.h>

#include "app/scenario_runner.h"
#include "platform/ads/ad_network.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/clip_synth.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "platform/store/settings_store.h"

using namespace platform;
using velmor::ScenarioRunner;
using namespace std::string_literals;

namespace {

// The text component of these scenes. Scripts change it through the registered SetText operation
// and read it through ReadLabel.
struct Label : Behaviour {
    std::string text = "Ready";
    void SetText(std::string t) { text = std::move(t); }
};

// A button substitute with one field of each kind the field expectations compare: whole number,
// float, bool, string, colour and node reference. The touch hooks set down and count presses;
// scripts reach the three operations through call.
struct Counter : Behaviour {
    int presses = 0;
    float held = 0;
    bool down = false;
    std::string caption = "go";
    Vec4 colour{1, 0.5f, 0, 1};
    Ref<Node> target;
    void Add(int n) { presses += n; }
    void OpenLink(std::string url) { Application::OpenURL(url); }
    void Exit(int status) { Application::Quit(status); }
    void OnUpdate() override {
        // Adds up scaled frame time while a finger is down, so a hold of 0.5 seconds at time scale
        // 1 leaves about 0.5 here.
        if (down) held += Time::deltaTime();
    }
};

// What the keyboard and the typing did, as the game reads them.
struct KeyWatch : Behaviour {
    float upHeld = 0;
    std::string typed;
    void OnUpdate() override {
        if (Input::GetKey(Key::Up)) upHeld += Time::deltaTime();
        // inputString holds only the current frame's characters, so they are gathered here frame
        // by frame.
        typed += Input::inputString();
    }
};

// Asks the game to quit as its scene is created (a failed set-up) or after some frames.
struct QuitLater : Behaviour {
    // 0 quits in OnCreate; a positive number quits in that update, counted from 1.
    int afterFrames = 0;
    int status = 1;
    int frames = 0;
    void OnCreate() override {
        if (afterFrames == 0) Quit();
    }
    void OnUpdate() override {
        // The equality makes it fire once, even if updates go on after the quit.
        if (afterFrames > 0 && ++frames == afterFrames) Quit();
    }
    void Quit() {
        // Logged before the quit so that the runner can quote it as the last error, which the
        // SetUpFailure case checks.
        LogError("Level set-up: no level 9");
        Application::Quit(status);
    }
};

// No value means the node has no text at all, which differs from a label whose text is empty.
std::optional<std::string> ReadLabel(Node* n) {
    if (auto* l = n->GetComponent<Label>()) return l->text;
    return std::nullopt;
}

// Registered by address, so a script's global line writes straight into these. They outlive each
// test; SetUp restores only the laps, the one whose starting value a test relies on (GlobalWrong
// expects to find 3).
int g_laps = 3;
float g_speed = 1.5f;
bool g_racing = true;
std::string g_reward = "none";

// Gives each test an engine whose scenes are built in code and a runner whose touches are recorded
// instead of going through the real input layer.
struct ScenarioFixture : ::testing::Test {
    Engine engine;
    // Each press and lift in order, as "down NAME", "up NAME", or "up (here)" for a lift without a
    // node.
    std::vector<std::string> touches;
    // The offsets passed to touchMove, in screen pixels from where the drag began.
    std::vector<Vec2> moves;
    void SetUp() override {
        SetLogEcho(false);
        // Quit requests, ads and settings are held outside the engine, so a new engine alone would
        // still see what an earlier test left.
        Application::ResetForTests();
        Application::ResetQuit();
        AdNetwork::ResetInstance();
        SettingsStore::SetCurrent(SettingsStore::InMemory());
        Registry& r = Registry::Global();
        // Scripts can name only what is registered: a component by this type name, its fields and
        // its operations.
        r.Type<Label>("Test.Label").Op("SetText", &Label::SetText);
        r.Type<Counter>("Test.Counter")
            .Field("presses", &Counter::presses)
            .Field("held", &Counter::held)
            .Field("down", &Counter::down)
            .Field("caption", &Counter::caption)
            .Field("colour", &Counter::colour)
            .Field("target", &Counter::target)
            .Op("Add", &Counter::Add)
            .Op("OpenLink", &Counter::OpenLink)
            .Op("Exit", &Counter::Exit);
        r.Type<KeyWatch>("Test.KeyWatch").Field("upHeld", &KeyWatch::upHeld);
        // Scripts may use the full name or just its last part; the first script below sets
        // TestValues.speed and then expects speed.
        r.AddGlobal("TestValues.laps", &g_laps);
        r.AddGlobal("TestValues.speed", &g_speed);
        r.AddGlobal("TestValues.racing", &g_racing);
        r.AddGlobal("TestValues.reward", &g_reward);
        g_laps = 3;
        // Takes the place of scene files: the name picks the nodes to build, and a false return
        // with err set makes the scene line fail.
        engine.SetSceneBuilder(
            [](const std::string& name, std::vector<std::unique_ptr<Node>>& out, std::string& err) {
                // Builds a scene of one node that quits after the given number of updates with the
                // given status; it returns true so that the callers below can return its result
                // directly.
                auto quitter = [&](int after, int status) {
                    auto root = Node::Create("Q");
                    auto* q = root->AddComponent<QuitLater>();
                    // Set after the component is added, so this relies on OnCreate running only
                    // once the engine takes the nodes over. Were it to run inside AddComponent,
                    // LateQuitter would quit at once with the default status 1.
                    q->afterFrames = after;
                    q->status = status;
                    out.push_back(std::move(root));
                    return true;
                };
                if (name == "Quitter") return quitter(0, 1);
                if (name == "LateQuitter") return quitter(30, 3);
                if (name == "CleanExit") return quitter(5, 0);
                // The comma expression stores the error and then yields false as the builder's
                // result.
                if (name != "Menu" && name != "Hud") return err = "no such scene", false;
                // The two roots have different names so that Hud can be added beside Menu and both
                // still be reached by an unambiguous path.
                auto root = Node::Create(name == "Menu" ? "Canvas" : "Hud");
                Node* title = root->AddChild(Node::Create("Title"));
                title->AddComponent<Label>();
                title->AddComponent<KeyWatch>();
                Node* button = root->AddChild(Node::Create("Play"));
                auto* counter = button->AddComponent<Counter>();
                // A reference to a node is compared by path, so a script expects /Canvas/Title
                // here.
                counter->target = title;
                Node* hidden = root->AddChild(Node::Create("Hidden"));
                // Inactive but tagged like the zones, which shows that the tagged count takes
                // active nodes only: 3, not 4.
                hidden->SetActive(false);
                hidden->SetTag("Respawn");
                // Three siblings share one name and hold 0, 10 and 20 presses, so the value tells
                // which one a path found: Zone[2] gives 20, and plain Zone gives the first, with
                // 0.
                for (int i = 0; i < 3; ++i) {
                    Node* zone = root->AddChild(Node::Create("Zone"));
                    zone->SetTag("Respawn");
                    zone->AddComponent<Counter>()->presses = 10 * i;
                }
                Node* music = root->AddChild(Node::Create("Music"));
                auto* source = music->AddComponent<AudioSource>();
                source->clip = SynthesisedClipNames().front();
                // Looping keeps the source playing however many frames pass before a script checks
                // it.
                source->loop = true;
                // Has a source that does not play, so "expect playing false" holds here, whereas
                // Title, with no source, is an error.
                root->AddChild(Node::Create("Silent"))->AddComponent<AudioSource>()->playOnEnable = false;
                out.push_back(std::move(root));
                return true;
            });
    }
    // Clears the process-wide quit and application state again so that it does not reach tests
    // outside this fixture.
    void TearDown() override {
        Application::ResetQuit();
        Application::ResetForTests();
        SetLogEcho(true);
    }
    // The hooks capture this fixture, so the runner must not outlive it. They record what the
    // runner asks for and return true, meaning the touch was delivered.
    ScenarioRunner Runner() {
        ScenarioRunner::Hooks h{};
        h.touchDown = [this](Node* n, std::string&) {
            touches.push_back("down " + n->name());
            if (auto* c = n->GetComponent<Counter>()) c->down = true;
            return true;
        };
        h.touchUp = [this](Node* n, std::string&) {
            // No node means lift the finger where it is now: at the end of a drag, or when the
            // touched element has gone. No press is counted then.
            if (!n) {
                touches.push_back("up (here)");
                return true;
            }
            touches.push_back("up " + n->name());
            if (auto* c = n->GetComponent<Counter>()) {
                c->down = false;
                // Counted on the lift, so a tap and a hold each add exactly one.
                c->presses++;
            }
            return true;
        };
        h.touchMove = [this](Vec2 offset, std::string&) {
            moves.push_back(offset);
            return true;
        };
        h.readText = &ReadLabel;
        // Only Title accepts typing, so a type line aimed at Play must fail.
        h.hasTextFocus = [](Node* n) { return n->name() == "Title"; };
        return ScenarioRunner(engine, h);
    }
};

TEST_F(ScenarioFixture, AFullScriptHolds) {
    // Speed is set to 2.25 and expected as 2.25001, which holds because floats are compared with a
    // small tolerance. Loading Hud with scene+ leaves Menu the current scene. The quit line ends
    // the script, so the last line, which would fail, is never reached.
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
frames 0
quit
expect scene Nowhere
)");
    EXPECT_TRUE(r.ok) << r.Describe("inline");
    EXPECT_TRUE(r.quit);
    EXPECT_EQ(r.ExitStatus(), 0);
    EXPECT_EQ(g_laps, 5);
    EXPECT_EQ(touches, (std::vector<std::string>{"down Play", "up Play", "down Play", "up Play"}));
    Counter* c = engine.FindByPath("/Canvas/Play")->GetComponent<Counter>();
    // One press from the tap, one from the hold and 10 from the Add call.
    EXPECT_EQ(c->presses, 12);
    // The tap keeps the finger down for one frame, 1/60 second, and the hold for 0.5; the
    // tolerance is a little over one frame. The later timescale line does not matter, as the
    // finger is up by then.
    EXPECT_NEAR(c->held, 0.5f + 1.0f / 60, 0.02f);
}

TEST_F(ScenarioFixture, TheNewerVerbsAndExpectationsHold) {
    // The ~ form searches anywhere in the text unless the pattern is anchored, so "ead" matches
    // "Ready". The link is compared by its beginning, and the colour as its four components joined
    // by commas. The time scale goes back to 1 before the key line, since upHeld adds up scaled
    // time.
    auto r = Runner().RunText(R"(scene Menu
expect text /Canvas/Title ~ "^Re.d+y$"
expect text /Canvas/Title ~ "ead"
expect field /Canvas/Play Test.Counter presses = 0
expect field /Canvas/Play Test.Counter presses < 1
expect field /Canvas/Play Test.Counter caption = "go"
expect field /Canvas/Play Test.Counter caption != "stop"
expect field /Canvas/Play Test.Counter down = false
expect field /Canvas/Play Test.Counter colour = "1,0.5,0,1"
expect field /Canvas/Play Test.Counter colour != "1,0.5,0,0.5"
expect field /Canvas/Play Test.Counter target = /Canvas/Title
expect field /Canvas/Play Test.Counter enabled = true
expect field /Canvas/Zone[2] Test.Counter presses = 20
expect field /Canvas[0]/Zone[1] Test.Counter presses >= 10
expect field /Canvas/Zone Test.Counter presses <= 0
expect tagged Respawn 3
expect tagged Nobody 0
expect timescale 1
timescale 0.25
expect timescale 0.25
timescale 1
expect playing /Canvas/Music true
expect playing /Canvas/Silent false
key Up 0.5
expect field /Canvas/Title Test.KeyWatch upHeld >= 0.5
expect field /Canvas/Title Test.KeyWatch upHeld < 0.6
type /Canvas/Title "Ada"
drag /Canvas/Play 100 -40 0.25
call /Canvas/Play Test.Counter OpenLink "https://example.org/page?id=3"
expect link "https://example.org/"
ads fill 0.25
ads latency 2
)");
    // Fatal on failure, because the lines below use nodes and moves that exist only if the whole
    // script ran.
    ASSERT_TRUE(r.ok) << r.Describe("inline");
    auto* watch = engine.FindByPath("/Canvas/Title")->GetComponent<KeyWatch>();
    EXPECT_EQ(watch->typed, "Ada\n");  // typed, then Return ends the edit
    ASSERT_GE(moves.size(), 10u);      // one step a frame over a quarter second
    // The last step lands exactly on the requested offset, without rounding left over from the
    // steps before.
    EXPECT_EQ(moves.back(), Vec2(100, -40));
    // The first step is already a move but a small one: 100 pixels over some 15 frames is about 7
    // a frame.
    EXPECT_GT(moves.front().x, 0);
    EXPECT_LT(moves.front().x, 20);
    EXPECT_EQ(touches.back(), "up (here)");  // the drag lifts where the finger went
    EXPECT_DOUBLE_EQ(AdNetwork::Instance().settings().fillRate, 0.25);
    EXPECT_DOUBLE_EQ(AdNetwork::Instance().settings().loadLatency, 2);
}

TEST_F(ScenarioFixture, DragOffsetsAreReferencePixelsScaledToTheScreen) {
    // At this size one reference pixel is half a screen pixel, so 100, -40 must arrive as 50, -20.
    Application::SetResolution(640, 400, false);
    // A drag of 0 seconds still has to deliver its final position.
    auto r = Runner().RunText("scene Menu\ndrag /Canvas/Play 100 -40 0\n");
    ASSERT_TRUE(r.ok) << r.Describe("inline");
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back(), Vec2(50, -20));
}

TEST_F(ScenarioFixture, ATouchedElementThatGoesAwayStillLiftsTheFinger) {
    // One runner and engine serve both scripts, so the scene loaded by the first is still there
    // when the test adds a component and runs the second.
    ScenarioRunner runner = Runner();
    ASSERT_TRUE(runner.RunText("scene Menu\n").ok);
    Node* play = engine.FindByPath("/Canvas/Play");
    // Destroys its own node on the first update, while the hold still has the finger down.
    struct Vanish : Behaviour {
        void OnUpdate() override { Engine::Destroy(node()); }
    };
    play->AddComponent<Vanish>();
    auto r = runner.RunText("hold /Canvas/Play 0.2\nexpect scene Menu\n");
    EXPECT_TRUE(r.ok) << r.Describe("inline");
    // The lift still comes, but without a node, so later touches do not start with a finger
    // already down.
    EXPECT_EQ(touches, (std::vector<std::string>{"down Play", "up (here)"}));
}

// A quit the game asks for, in set-up or later, stops the stepping at once.
struct QuitCase {
    // Becomes part of the test's name, so it is limited to letters and digits.
    const char* name;
    const char* script;
    // Whether the script held, which is separate from the exit status: a clean quit in mid-script
    // gives false here but exits with 0.
    bool ok;
    int exit;  // what the process exits with
    int line;  // the line reported (0: none)
    const char* message;
    uint64_t maxFrames;  // the run stopped stepping by then
};

// Adds a parameter to the fixture, so each case gets its own SetUp, engine and TearDown.
class ScenarioQuits : public ScenarioFixture, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(ScenarioQuits, EndTheRunUnlessTheNextLineExpectsThem) {
    const QuitCase& c = GetParam();
    auto r = Runner().RunText(c.script);
    EXPECT_EQ(r.ok, c.ok) << r.Describe("play.txt");
    EXPECT_EQ(r.ExitStatus(), c.exit) << r.Describe("play.txt");
    EXPECT_EQ(r.line, c.line);
    // An empty expected text is found in any message, so the cases that hold pass this check.
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    // Shows that stepping stopped at the quit: LateQuitter asks on its 30th update, so a 60 second
    // wait, some 3600 frames, must end by frame 31.
    EXPECT_LE(engine.frameCount(), c.maxFrames);
}

// The quit is reported at the line that was running, or at the expect quit line when its status is
// wrong. Comments and blank lines may stand between the quit and the line expecting it. A quit
// that was expected no longer counts, so the script goes on and exits with 0; otherwise the
// process exits with the game's own status, 3 or 4 for instance. Only a failure without any quit
// falls back to 1, as in NoQuitToExpect.
INSTANTIATE_TEST_SUITE_P(
    App, ScenarioQuits,
    ::testing::Values(
        QuitCase{"SetUpFailure", "scene Quitter\nexpect scene Quitter\n", false, 1, 1,
                 "the game quit with status 1; last error: Error: Level set-up: no level 9", 2},
        QuitCase{"ExpectedAndTheScriptGoesOn",
                 "# the set-up fails\nscene Quitter\n\nexpect quit 1\nscene Menu\nexpect scene Menu\n", true,
                 0, 0, "", 20},
        QuitCase{"InsideAWait", "scene LateQuitter\nwait 60\nexpect scene LateQuitter\n", false, 3, 2,
                 "the game quit with status 3", 31},
        QuitCase{"InsideAHold", "scene LateQuitter\nscene+ Menu\nhold /Canvas/Play 60\n", false, 3, 3,
                 "the game quit with status 3", 31},
        QuitCase{"InsideAKey", "scene LateQuitter\nkey Up 60\nexpect quit 3\nframes 2\n", true, 0, 0, "", 40},
        QuitCase{"WrongStatus", "scene Quitter\nexpect quit 0\n", false, 1, 2,
                 "expected quit status 0, found 1", 2},
        QuitCase{"NoQuitToExpect", "scene Menu\nexpect quit 1\n", false, 1, 2,
                 "expected the game to quit with status 1, found it running", 10},
        QuitCase{"CleanExitStillStopsTheScript", "scene CleanExit\nwait 10\nexpect scene Elsewhere\n", false,
                 0, 2, "the game quit with status 0", 6},
        QuitCase{"FromAnOperation", "scene Menu\ncall /Canvas/Play Test.Counter Exit 4\nexpect scene Menu\n",
                 false, 4, 2, "the game quit with status 4", 10}),
    [](const auto& i) { return std::string(i.param.name); });

struct FailCase {
    const char* name;
    const char* script;
    int line;
    const char* message;
};

class ScenarioFailures : public ScenarioFixture, public ::testing::WithParamInterface<FailCase> {};

// Runs one bad script per case and checks the result's parts as well as the description built from
// them.
TEST_P(ScenarioFailures, StopAtTheFirstFailedLineWithItsMessage) {
    const FailCase& c = GetParam();
    auto r = Runner().RunText(c.script);
    ASSERT_FALSE(r.ok);
    // None of these scripts makes the game quit, so the status is the plain failure value.
    EXPECT_EQ(r.ExitStatus(), 1);
    EXPECT_EQ(r.line, c.line);
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    std::string described = r.Describe("play.txt");
    // The description opens with the script's name and line, such as "play.txt:2: ", the form in
    // which editors and terminals can find a place.
    EXPECT_NE(described.find("play.txt:" + std::to_string(c.line) + ": "), std::string::npos) << described;
    // Nothing that would garble a terminal reaches the message.
    for (char ch : described) EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20) << described;
    // Hostile lines never step the engine for long.
    EXPECT_LT(engine.frameCount(), 200u);
}

// Several cases sit just past an edge. 2147483648 is one more than a 32-bit int holds; 1e39 and
// 1e300 fit a double but not a float. Zone[1] holds exactly 10, so "> 10" fails, and three zones
// make [3] the first index without a node. "^eady" fails because the anchor ties it to the start
// of "Ready". A colour of three numbers is a usage error, while four wrong ones are a mismatch
// that shows the value found.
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
        FailCase{"CallUnknownOp", "scene Menu\ncall /Canvas/Play Test.Counter Jump\n", 2,
                 "has no operation Jump"},
        FailCase{"CallMissingArg", "scene Menu\ncall /Canvas/Play Test.Counter Add\n", 2,
                 "takes an argument"},
        FailCase{"WrongScene", "scene Menu\nexpect scene Hud\n", 2, "expected scene Hud, found \"Menu\""},
        // Hostile numbers: refused, never run for ages or wrapped.
        FailCase{"EndlessWait", "wait 1e9\n", 1, "expected seconds from 0 to 86400, found 1e9"},
        FailCase{"HugeWait", "wait 1e300\n", 1, "expected seconds from 0 to 86400, found 1e300"},
        FailCase{"NotANumberWait", "wait nan\n", 1, "expected seconds"},
        FailCase{"NegativeWait", "wait -1\n", 1, "expected seconds"},
        FailCase{"EndlessHold", "scene Menu\nhold /Canvas/Play 1e12\n", 2,
                 "expected seconds from 0 to 86400"},
        FailCase{"EndlessFrames", "frames 99999999999\n", 1, "expected a frame count from 0 to 10000000"},
        FailCase{"WrappingFrames", "frames 2147483648\n", 1, "expected a frame count from 0 to 10000000"},
        FailCase{"WrappingStoreInt", "store int K 99999999999\n", 1,
                 "expected a whole number from -2147483648 to 2147483647, found 99999999999"},
        FailCase{"WrappingGlobal", "global laps 99999999999999\n", 1,
                 "expected a whole number from -2147483648"},
        FailCase{"InfiniteStoreFloat", "store float F 1e300\n", 1, "expected a number within float range"},
        FailCase{"HugeTimeScale", "timescale 1e9\n", 1, "expected a time scale from 0 to 100"},
        FailCase{"ExtraWordsOnQuit", "quit now\n", 1, "usage: quit"},
        FailCase{"ExtraWordsOnScreenshot", "screenshot a.png b.png\n", 1, "usage: screenshot FILE"},
        FailCase{"FillAboveOne", "ads fill 2\n", 1, "expected a fill rate from 0 to 1, found 2"},
        FailCase{"AdsUnknownSetting", "ads speed 2\n", 1, "usage: ads fill RATE"},
        FailCase{"UnknownKey", "key Warp 1\n", 1, "unknown key Warp"},
        FailCase{"KeyEndless", "key Up 1e9\n", 1, "expected seconds"},
        FailCase{"DragBadNumber", "scene Menu\ndrag /Canvas/Play 1e39 0 1\n", 2, "within float range"},
        FailCase{"TypeWithoutField", "scene Menu\ntype /Canvas/Play \"x\"\n", 2,
                 "no text input field took the focus at /Canvas/Play"},
        // The newer expectations' failures.
        FailCase{"BadRegex", "scene Menu\nexpect text /Canvas/Title ~ \"(\"\n", 2,
                 "bad regular expression \"(\""},
        FailCase{"RegexMismatch", "scene Menu\nexpect text /Canvas/Title ~ \"^eady\"\n", 2,
                 "expected text matching \"^eady\", found \"Ready\""},
        FailCase{"FieldWrong", "scene Menu\nexpect field /Canvas/Zone[1] Test.Counter presses > 10\n", 2,
                 "expected Test.Counter.presses > 10, found 10"},
        FailCase{"FieldColourWrong", "scene Menu\nexpect field /Canvas/Play Test.Counter colour = 1,1,1,1\n",
                 2, "expected Test.Counter.colour = 1,1,1,1, found 1,0.5,0,1"},
        FailCase{"FieldColourShort", "scene Menu\nexpect field /Canvas/Play Test.Counter colour = 1,1,1\n", 2,
                 "expected r,g,b,a"},
        FailCase{"FieldUnknown", "scene Menu\nexpect field /Canvas/Play Test.Counter speed = 1\n", 2,
                 "Test.Counter has no field speed"},
        FailCase{"FieldBadOp", "scene Menu\nexpect field /Canvas/Play Test.Counter presses ~ 1\n", 2,
                 "expected one of = != < <= > >=, found ~"},
        FailCase{"FieldStringOrdered", "scene Menu\nexpect field /Canvas/Play Test.Counter caption < \"a\"\n",
                 2, "only = and != compare it"},
        FailCase{"IndexPastTheSiblings", "scene Menu\nexpect active /Canvas/Zone[3] true\n", 2,
                 "no node at /Canvas/Zone[3]"},
        FailCase{"TaggedWrongCount", "scene Menu\nexpect tagged Respawn 4\n", 2,
                 "expected 4 active nodes tagged Respawn, found 3"},
        FailCase{"NoLinkOpened", "expect link \"https://\"\n", 1, "found none opened"},
        FailCase{"TimeScaleWrong", "expect timescale 0.5\n", 1, "expected time scale 0.5, found 1"},
        FailCase{"PlayingWrong", "scene Menu\nexpect playing /Canvas/Silent true\n", 2,
                 "expected playing true, found false"},
        FailCase{"PlayingWithoutSource", "scene Menu\nexpect playing /Canvas/Title true\n", 2,
                 "no AudioSource on /Canvas/Title"}),
    [](const auto& i) { return std::string(i.param.name); });

// Inside quotes a backslash keeps the next quote or backslash as text, and spaces do not split the
// word. What follows a # outside quotes is dropped.
TEST(ScenarioTokens, QuotesAndEscapes) {
    std::vector<std::string> w;
    std::string err;
    ASSERT_TRUE(ScenarioRunner::Tokenize(R"(expect text /A "say \"hi\" \\ now"  # trailing)", w, err));
    EXPECT_EQ(w, (std::vector<std::string>{"expect", "text", "/A", "say \"hi\" \\ now"}));
    ASSERT_TRUE(ScenarioRunner::Tokenize("store string K \"\"", w, err));
    // An empty quoted string counts as a word of its own; otherwise a script could not store or
    // expect an empty value.
    EXPECT_EQ(w.back(), "");
}

TEST_F(ScenarioFixture, ANulByteInALineIsShownNotCutAt) {
    // The s suffix gives the string its full length; a plain literal would end at the NUL when
    // converted. The escape is \0 alone because the next character, i, is not an octal digit.
    auto r = Runner().RunText("frames 1\njump\0ing 3\n"s);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.Describe("x.txt"), "x.txt:2: jump\\x00ing 3\n  unknown command jump\\x00ing");
}

TEST(ScenarioMessages, ControlBytesAreEscapedAndTheRestKept) {
    // Bytes below 0x20 and 0x7f become \x and two hex digits, while 0xc3 0xa9, the UTF-8 form of
    // an accented e, passes through so that ordinary text stays readable.
    EXPECT_EQ(ScenarioRunner::Printable("a\0b\x1b[2J\x7f\xc3\xa9"s), "a\\x00b\\x1b[2J\\x7f\xc3\xa9");
    // Filled in by hand to check Describe without a run. The line's text and the message are both
    // escaped, each on its own output line, the message indented by two spaces.
    ScenarioRunner::Result r;
    r.ok = false;
    r.line = 1;
    r.lineText = "jump\0ing"s;
    r.message = "unknown command " + r.lineText;
    EXPECT_EQ(r.Describe("x.txt"), "x.txt:1: jump\\x00ing\n  unknown command jump\\x00ing");
}

}  // namespace
