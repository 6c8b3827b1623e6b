// The self-promotion strip: panels in turn on real time, and the click that opens a panel's game.
#include <string>
#include <vector>

#include "ads/InHouseAds.h"
#include "ads_fixture.h"
#include "platform/ui/event_system.h"

namespace adstest {
namespace {

using VelmorPkg::InHouseAds;

// Builds a strip of numbered panels and checks which one is active as real seconds pass, then
// which store link a click opens. Build makes the node and sets the component's fields before
// adding it to the scene, Shown reads the panels' active flags, and the click test goes through
// the global event system and the log.
class Strip : public AdsTest {
protected:
    Node* root = nullptr;
    InHouseAds* strip = nullptr;

    // The links and the counter are set before AddRoot because the strip reads them on entering
    // the scene: with a counter of 7 the warning is already logged when Build returns.
    void Build(int panels, int startCounter = 0) {
        auto node = Node::Create("InHouseAds");
        for (int i = 0; i < panels; ++i) node->CreateChild(std::to_string(i));
        strip = node->AddComponent<InHouseAds>();
        strip->linkStr = {"com.velmor.one", "com.velmor.two", "com.velmor.three"};
        strip->adCounter = startCounter;
        root = engine->activeScene()->AddRoot(std::move(node));
    }
    // The index of the one active panel, or -1 unless exactly one is active.
    int Shown() const {
        int shown = -1;
        for (int i = 0; i < root->childCount(); ++i) {
            if (!root->GetChild(i)->activeSelf()) continue;
            if (shown != -1) return -1;
            shown = i;
        }
        return shown;
    }
};

TEST_F(Strip, PanelsTakeTurnsEveryThreeSecondsOfRealTimeEvenWhenPaused) {
    for (float scale : {1.0f, 0.0f}) {
        SCOPED_TRACE(scale);
        // Each time scale gets a fresh engine, so the second pass starts at panel 0 with its timer
        // at zero.
        TearDown();
        SetUp();
        engine->SetTimeScale(scale);
        Build(3);
        std::vector<int> seen;
        seen.push_back(Shown());
        for (int i = 0; i < 4; ++i) {
            // 2.9 s and 0.1 s make one 3 s turn. Four turns from panel 0 give 1, 2, 0, 1, which
            // includes the wrap after the last panel.
            Seconds(2.9);
            EXPECT_EQ(Shown(), seen.back());  // still the same panel just before the swap
            Seconds(0.1);
            seen.push_back(Shown());
        }
        EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0, 1}));
    }
}

TEST_F(Strip, RandomPicksAPanelThatExists) {
    auto node = Node::Create("InHouseAds");
    for (int i = 0; i < 3; ++i) node->CreateChild(std::to_string(i));
    node->AddComponent<InHouseAds>()->isRandom = true;
    root = engine->activeScene()->AddRoot(std::move(node));
    for (int i = 0; i < 10; ++i) {
        EXPECT_NE(Shown(), -1);
        Seconds(3);
    }
}

TEST_F(Strip, NoPanelsOrACounterOutsideThemWarn) {
    {
        LogCapture log;
        Build(0);
        // Seven seconds cover the swap times at 3 s and 6 s, so a warning repeated on each turn
        // would raise the count above one.
        Seconds(7);
        EXPECT_EQ(log.Count("has no panels"), 1u);
    }
    LogCapture log;
    Build(3, 7);
    EXPECT_TRUE(log.Contains("panel 7 is not one of 3"));
    EXPECT_EQ(Shown(), 0);
}

TEST_F(Strip, ClickOpensTheSelectedPanelsGameOrNothing) {
    Build(3);
    struct Case {
        const char* panel;
        const char* opens;  // empty: nothing opens
    } cases[] = {
        {"1", "market://details?id=com.velmor.two"},
        {"0", "market://details?id=com.velmor.one"},
        {"3", ""},
        {"-1", ""},
        {"x", ""},
        {"1x", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        // The strip goes by the selected node's name, not its place among the children. The node
        // named 3 is refused although it is the sixth child by then, since linkStr has entries 0
        // to 2.
        Node* panel = root->CreateChild(c.panel);
        EventSystem::SetSelected(panel);
        const size_t before = Application::openedUrls().size();
        LogCapture log;
        strip->OpenLink();
        if (*c.opens) {
            ASSERT_EQ(Application::openedUrls().size(), before + 1);
            EXPECT_EQ(Application::openedUrls().back(), c.opens);
        } else {
            EXPECT_EQ(Application::openedUrls().size(), before);
            EXPECT_TRUE(log.Contains("is not an index"));
        }
    }
    EventSystem::SetSelected(nullptr);
    LogCapture log;
    strip->OpenLink();
    EXPECT_TRUE(log.Contains("no panel selected"));
}

}  // namespace
}  // namespace adstest
