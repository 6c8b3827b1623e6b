// The kept audio node of the newer menus: the mute switches at the moment they flip, again at
// start and on every scene load; a later copy of the node; the click sound.
#include <string>
#include <vector>

#include "audio_fixture.h"

namespace audiotest {
namespace {

namespace Keys = VelmorGameSet::Keys;

class AudioManagerTest : public AudioTest {
protected:
    AudioNode node;
    AudioSource* startSource = nullptr;  // a source in the start scene beside the audio node

    // "Start" holds the audio node and one source; "Level" brings an active and an inactive source
    // and its own copy of the audio node.
    void SetUp() override {
        AudioTest::SetUp();
        recipes["Start"] = [this](std::vector<std::unique_ptr<Node>>& roots) {
            node = MakeAudioNode(roots, NodeKind::Manager);
            roots.push_back(Node::Create("StartRoot"));
            startSource = MakeSource(roots.back().get(), "Jingle");
        };
        recipes["Level"] = [](std::vector<std::unique_ptr<Node>>& roots) {
            MakeAudioNode(roots, NodeKind::Manager);
            roots.push_back(Node::Create("LevelRoot"));
            MakeSource(roots.back().get(), "Engine");
            Node* later = roots.back()->CreateChild("Later");
            later->SetActive(false);
            MakeSource(later, "Horn");
        };
    }
    AudioSource* LevelSource(const std::string& path) {
        Node* n = engine->FindByPath("/LevelRoot/" + path);
        return n ? n->GetComponent<AudioSource>() : nullptr;
    }
    void Switches(int sound, int music) {
        store().SetInt(Keys::SoundStatus, sound);
        store().SetInt(Keys::MusicStatus, music);
    }
};

TEST_F(AudioManagerTest, SwitchesFlippedOnTheSettingsScreen) {
    struct Case {
        const char* label;
        int storedMusic;  // "MusicStatus" while the sound switch flips
        bool soundOff;    // HandleSound argument
        bool sourceMuted, musicMuted;
    };
    const Case cases[] = {
        {"sound off mutes the music too", 0, true, true, true},
        {"sound on unmutes everything", 0, false, false, false},
        {"sound on keeps a switched-off music muted", 1, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Fresh();
        ASSERT_TRUE(Load("Start"));
        Frames(1);
        node.music->mute = !c.soundOff;  // start from the other state
        startSource->mute = !c.soundOff;
        store().SetInt(Keys::MusicStatus, c.storedMusic);
        VelmorPkg::AudioManager::Instance->HandleSound(c.soundOff);
        EXPECT_EQ(startSource->mute, c.sourceMuted);
        EXPECT_EQ(node.click->mute, c.sourceMuted);
        EXPECT_EQ(node.music->mute, c.musicMuted);
    }
}

TEST_F(AudioManagerTest, MusicSwitchFollowsTheSoundSwitch) {
    ASSERT_TRUE(Load("Start"));
    Frames(1);
    auto& m = *VelmorPkg::AudioManager::Instance;
    m.HandleMusic(true);
    EXPECT_TRUE(node.music->mute);
    EXPECT_FALSE(startSource->mute);
    m.HandleMusic(false);
    EXPECT_FALSE(node.music->mute);
    // While every sound is off the music cannot come back on its own.
    store().SetInt(Keys::SoundStatus, 1);
    m.HandleMusic(false);
    EXPECT_TRUE(node.music->mute);
}

TEST_F(AudioManagerTest, StoredSwitchesApplyAtStartAndOnEverySceneLoad) {
    struct Case {
        int sound, music;
        bool sourcesMuted, musicMuted;
    };
    const Case cases[] = {{0, 0, false, false}, {1, 0, true, true}, {0, 1, false, true}, {1, 1, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("SoundStatus " + std::to_string(c.sound) + ", MusicStatus " + std::to_string(c.music));
        Fresh();
        Switches(c.sound, c.music);
        ASSERT_TRUE(Load("Start"));
        Frames(1);
        EXPECT_EQ(startSource->mute, c.sourcesMuted);
        EXPECT_EQ(node.click->mute, c.sourcesMuted);
        EXPECT_EQ(node.music->mute, c.musicMuted);

        ASSERT_TRUE(engine->LoadSceneAsync("Level"));
        Frames(2);
        ASSERT_EQ(engine->activeSceneName(), "Level");
        ASSERT_NE(LevelSource("Engine"), nullptr);
        EXPECT_EQ(LevelSource("Engine")->mute, c.sourcesMuted);
        // A source the scene switches on later is muted as well.
        engine->FindByPath("/LevelRoot/Later")->SetActive(true);
        EXPECT_EQ(LevelSource("Later/Horn")->mute, c.sourcesMuted);
        EXPECT_EQ(node.music->mute, c.musicMuted);
    }
}

TEST_F(AudioManagerTest, ASwitchFlippedInOneSceneHoldsInTheNext) {
    ASSERT_TRUE(Load("Start"));
    Frames(1);
    store().SetInt(Keys::SoundStatus, 1);  // what the settings screen stores before calling
    VelmorPkg::AudioManager::Instance->HandleSound(true);
    ASSERT_TRUE(Load("Level"));
    Frames(1);
    EXPECT_TRUE(LevelSource("Engine")->mute);
    EXPECT_TRUE(node.music->mute);
    EXPECT_TRUE(node.music->IsPlaying());  // muted, not stopped
    // Sound back on reaches the sources the scene has not switched on yet.
    store().SetInt(Keys::SoundStatus, 0);
    VelmorPkg::AudioManager::Instance->HandleSound(false);
    engine->FindByPath("/LevelRoot/Later")->SetActive(true);
    EXPECT_FALSE(LevelSource("Later/Horn")->mute);
    EXPECT_FALSE(node.music->mute);
}

TEST_F(AudioManagerTest, OneAudioNodeAfterTenSceneLoads) {
    ASSERT_TRUE(Load("Start"));
    Frames(1);
    const AudioNode first = node;  // later loads of "Start" build copies into `node`
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(engine->LoadSceneAsync(i % 2 ? "Start" : "Level"));
        Frames(2);
    }
    const std::vector<Node*> tagged = engine->FindAllWithTag("AudioManager");
    ASSERT_EQ(tagged.size(), 1u);
    EXPECT_EQ(tagged[0], first.root);
    EXPECT_EQ(VelmorPkg::AudioManager::Instance.get(), first.root->GetComponent<VelmorPkg::AudioManager>());
    // One music loop: the kept one, still playing.
    int playingLoops = 0;
    for (AudioSource* s : engine->FindComponents<AudioSource>())
        if (s->loop && s->IsPlaying()) ++playingLoops;
    EXPECT_EQ(playingLoops, 1);
    EXPECT_TRUE(first.music->IsPlaying());
}

// Taps on buttons under various roots, through either audio behaviour.
TEST_F(AudioTest, ClickSoundTable) {
    struct Case {
        const char* label;
        NodeKind kind;
        const char* rootTag;
        const char* parentName;
        bool tapOnButton;  // false: the finger lands on nothing
        bool click;
    };
    const Case cases[] = {
        {"menu button", NodeKind::Manager, "UICanvas", "Panel", true, true},
        {"menu button (older menus)", NodeKind::Audio, "UICanvas", "Panel", true, true},
        {"canvas not tagged", NodeKind::Manager, "Untagged", "Panel", true, false},
        {"canvas not tagged (older menus)", NodeKind::Audio, "Untagged", "Panel", true, false},
        {"driving button", NodeKind::Manager, "UICanvas", "Controller Buttons", true, true},
        {"driving button (older menus)", NodeKind::Audio, "UICanvas", "Controller Buttons", true, false},
        {"nothing under the finger", NodeKind::Manager, "UICanvas", "Panel", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Fresh();
        AudioNode a;
        recipes["Menu"] = [&](std::vector<std::unique_ptr<Node>>& roots) {
            a = MakeAudioNode(roots, c.kind);
            MakeCanvasButton(roots, "Canvas", c.rootTag, c.parentName, Vec2(100, 100));
        };
        ASSERT_TRUE(Load("Menu"));
        Frames(2);
        EXPECT_FALSE(a.click->IsPlaying());
        Down(c.tapOnButton ? Vec2(150, 150) : Vec2(900, 600));
        EXPECT_EQ(a.click->IsPlaying(), c.click);
        // Holding the finger down clicks no more; a second finger is not the first touch.
        a.click->Stop();
        Frames(1);
        InputFeed::TouchDown(2, Vec2(150, 150));
        Frames(1);
        EXPECT_FALSE(a.click->IsPlaying());
    }
}

}  // namespace
}  // namespace audiotest
