// Scene loading: replacing and additive loads, held activation, nodes kept across loads.
#include <gtest/gtest.h>

#include <map>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "support/recorder.h"

using namespace platform;
using testsupport::Journal;
using testsupport::Recorder;

namespace {

struct Scenes : ::testing::Test {
    Journal j;  // outlives the engine, whose teardown still reports
    Engine engine;
    // Read by the builder at load time, so a test can change what a scene holds before loading it.
    std::map<std::string, std::vector<std::string>> roots;  // scene name -> root node names
    void SetUp() override {
        // The echo setting outlives a test, which is why TearDown turns it back on.
        SetLogEcho(false);
        roots = {{"Menu", {"Canvas", "Camera"}}, {"Race", {"Track"}}, {"Overlay", {"Hud"}}};
        // The builder hands over detached root nodes through out and returns true, or sets error
        // and returns false; that text ends up in the logged message.
        engine.SetSceneBuilder([this](const std::string& name, std::vector<std::unique_ptr<Node>>& out,
                                      std::string& error) {
            auto it = roots.find(name);
            if (it == roots.end()) {
                error = "no such scene";
                return false;
            }
            for (auto& r : it->second) {
                auto n = Node::Create(r);
                // Entries read like Race/Track:Create. Frame recording is off, so the journal can
                // be compared as a short exact string.
                n->AddComponent<Recorder>(&j, name + "/" + r)->recordFrames = false;
                out.push_back(std::move(n));
            }
            return true;
        });
    }
    void TearDown() override { SetLogEcho(true); }
};

TEST_F(Scenes, ReplacingLoadDestroysOldScenesButNotPersistentNodes) {
    ASSERT_TRUE(engine.LoadScene("Menu"));
    Node* keep = engine.CreateNode("Keeper");
    keep->AddComponent<Recorder>(&j, "keeper")->recordFrames = false;
    engine.KeepAcrossLoads(keep);
    engine.Frame();
    // Drops the entries from loading Menu, leaving those the replacing load causes.
    j.Clear();
    ASSERT_TRUE(engine.LoadScene("Race"));
    EXPECT_EQ(j.Joined(),
              "Menu/Canvas:Disable Menu/Canvas:Destroy Menu/Camera:Disable Menu/Camera:Destroy "
              "Race/Track:Create Race/Track:Enable");
    EXPECT_EQ(engine.activeSceneName(), "Race");
    EXPECT_NE(engine.FindByPath("/Keeper"), nullptr);
    EXPECT_EQ(engine.FindByPath("/Canvas"), nullptr);
    engine.Frame();
}

TEST_F(Scenes, EveryRootIsInPlaceBeforeTheFirstOnCreate) {
    bool sawCamera = false;
    roots["Menu"] = {"Canvas", "Camera"};
    engine.SetSceneBuilder([&](const std::string&, std::vector<std::unique_ptr<Node>>& out, std::string&) {
        auto a = Node::Create("Canvas");
        auto* r = a->AddComponent<Recorder>(&j, "c");
        // Canvas is built first, so its OnCreate can find Camera only if creation callbacks wait
        // until the whole list is in place.
        r->onCreate = [&](Recorder&) { sawCamera = engine.FindNode("Camera") != nullptr; };
        out.push_back(std::move(a));
        out.push_back(Node::Create("Camera"));
        return true;
    });
    engine.LoadScene("Menu");
    EXPECT_TRUE(sawCamera);
}

TEST_F(Scenes, AdditiveLoadKeepsActiveScene) {
    engine.LoadScene("Race");
    auto load = engine.LoadSceneAsync("Overlay", LoadMode::Additive);
    engine.Frame();
    EXPECT_TRUE(load->isDone);
    EXPECT_EQ(engine.activeSceneName(), "Race");
    EXPECT_NE(engine.FindByPath("/Hud"), nullptr);
    EXPECT_NE(engine.FindByPath("/Track"), nullptr);
}

TEST_F(Scenes, HeldActivationStopsAtNinetyPercentUntilAllowed) {
    engine.LoadScene("Menu");
    auto load = engine.LoadSceneAsync("Race");
    // Must be cleared before the next frame, since a load that isn't held is done after one frame.
    load->allowActivation = false;
    EXPECT_FLOAT_EQ(load->progress, 0.0f);
    engine.Run(5);
    EXPECT_FLOAT_EQ(load->progress, 0.9f);
    EXPECT_FALSE(load->isDone);
    EXPECT_EQ(engine.activeSceneName(), "Menu");
    // A later load waits behind the held one.
    auto overlay = engine.LoadSceneAsync("Overlay", LoadMode::Additive);
    engine.Frame();
    EXPECT_FALSE(overlay->isDone);
    load->allowActivation = true;
    // One frame finishes both, in the order asked for. Were Overlay to go first, the replacing
    // load of Race would take it away again.
    engine.Frame();
    EXPECT_TRUE(load->isDone);
    EXPECT_TRUE(overlay->isDone);
    EXPECT_FLOAT_EQ(load->progress, 1.0f);
    EXPECT_EQ(engine.activeSceneName(), "Race");
}

TEST_F(Scenes, RoutineCanWaitOnALoad) {
    engine.LoadScene("Menu");
    Node* keeper = engine.CreateNode("Loader");
    // Without this the load of Race would destroy the routine's owner, ending the routine before
    // it could write the name.
    engine.KeepAcrossLoads(keeper);
    struct Loader : Behaviour {};
    auto* b = keeper->AddComponent<Loader>();
    std::string seen;
    auto r = [](Engine* e, std::string* s) -> Routine {
        auto load = e->LoadSceneAsync("Race");
        co_await WaitLoad(load);
        *s = e->activeSceneName();
    };
    b->StartRoutine(r(&engine, &seen));
    engine.Run(3);
    EXPECT_EQ(seen, "Race");
}

TEST_F(Scenes, UnknownSceneFailsWithMessageAndKeepsCurrent) {
    engine.LoadScene("Menu");
    LogCapture cap;
    auto load = engine.LoadSceneAsync("Nowhere");
    engine.Frame();
    // A failed load counts as done too, so a caller has to look at failed to tell the two apart.
    EXPECT_TRUE(load->isDone);
    EXPECT_TRUE(load->failed);
    EXPECT_TRUE(cap.Contains("LoadScene 'Nowhere': no such scene"));
    EXPECT_EQ(engine.activeSceneName(), "Menu");
    // The direct form reports the same failure through its return value.
    EXPECT_FALSE(engine.LoadScene("Nowhere"));
}

}  // namespace
