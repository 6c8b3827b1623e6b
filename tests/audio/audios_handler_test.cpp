// The stored volumes of the older menus reaching a scene's sources through a scene manager, and
// the older menus' kept audio node (first-run volumes, one instance, music choice).
#include <string>
#include <vector>

#include "audio/AudiosHandler.h"
#include "audio_fixture.h"

namespace audiotest {
namespace {

namespace Keys = VelmorGameSet::Keys;

// A scene manager as the garage or the main menu: the volumes 0.01 s after its first frame.
class MenuLikeManager : public VelmorPkg::AudiosHandler {
public:
    void OnStart() override { SetAllAudioSourcesVolume(0.01f); }
};

// The recipes only run inside Load(), and each run points these members at the nodes it has just
// built, so read them after Load() and not across a Fresh(). Fresh() calls the virtual SetUp, so
// both recipes are registered again after the base class clears the map.
class VolumeTest : public AudioTest {
protected:
    AudioNode node;
    AudioSource* effect = nullptr;
    AudioSource* later = nullptr;  // on a node the scene activates afterwards

    void SetUp() override {
        AudioTest::SetUp();
        recipes["Garage"] = [this](std::vector<std::unique_ptr<Node>>& roots) {
            node = MakeAudioNode(roots, NodeKind::Audio);
            roots.push_back(Node::Create("Garage"));
            roots.back()->AddComponent<MenuLikeManager>();
            // The starting volumes 0.9 and 0.7 differ from the stored values the tests use, so an
            // untouched source can be told from one that was set.
            effect = MakeSource(roots.back().get(), "Door", 0.9f);
            Node* off = roots.back()->CreateChild("Off");
            // Switched off before the source is added, so the source is never active while the
            // scene is being built.
            off->SetActive(false);
            later = MakeSource(off, "Horn", 0.7f);
        };
        // No audio node is built here, so `node` and `later` stay as they were: null in a test
        // that loads only this scene.
        recipes["Bare"] = [this](std::vector<std::unique_ptr<Node>>& roots) {
            roots.push_back(Node::Create("Bare"));
            roots.back()->AddComponent<MenuLikeManager>();
            effect = MakeSource(roots.back().get(), "Door", 0.9f);
        };
    }
};

TEST_F(VolumeTest, StoredVolumesReachEverySourceInRealTime) {
    // With a time scale of 0 game time stands still, so the second pass succeeds only if the 0.01
    // s wait counts real time.
    for (float timeScale : {1.0f, 0.0f}) {
        SCOPED_TRACE("time scale " + std::to_string(timeScale));
        // Must come before the store and time scale are set, since it replaces both the store and
        // the engine.
        Fresh();
        // Sound and music get different values so that a mix-up between the two keys would show.
        store().SetFloat(Keys::SetSound, 0.2f);
        store().SetFloat(Keys::SetMusic, 0.8f);
        engine->SetTimeScale(timeScale);
        ASSERT_TRUE(Load("Garage"));
        Frames(1);  // the manager's first frame: the wait begins
        EXPECT_FLOAT_EQ(effect->volume, 0.9f);
        // One frame is 1/64 s = 0.015625 s, already longer than the 0.01 s wait, so a single
        // further frame is enough.
        Frames(1);  // 1/64 s later
        EXPECT_FLOAT_EQ(effect->volume, 0.2f);
        EXPECT_FLOAT_EQ(node.click->volume, 0.2f);
        EXPECT_FLOAT_EQ(node.music->volume, 0.8f);
        // Activated after the routine ran: keeps its own volume.
        engine->FindByPath("/Garage/Off")->SetActive(true);
        Frames(2);
        EXPECT_FLOAT_EQ(later->volume, 0.7f);
    }
}

TEST_F(VolumeTest, WithoutAnAudioNodeTheEffectsStillGetTheirVolume) {
    // Only the sound volume is stored; the scene has no music source to receive the other one.
    store().SetFloat(Keys::SetSound, 0.4f);
    ASSERT_TRUE(Load("Bare"));
    Frames(3);
    EXPECT_FLOAT_EQ(effect->volume, 0.4f);
}

TEST_F(VolumeTest, ADamagedStoredVolumeIsHeldToTheRange) {
    struct Case {
        float stored, applied;
    };
    // Values outside 0 to 1 go to the nearer end (7 becomes 1, -2 becomes 0), while the ends
    // themselves pass unchanged.
    const Case cases[] = {{7.0f, 1.0f}, {-2.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stored " + std::to_string(c.stored));
        Fresh();
        store().SetFloat(Keys::SetSound, c.stored);
        store().SetFloat(Keys::SetMusic, c.stored);
        ASSERT_TRUE(Load("Garage"));
        Frames(3);
        EXPECT_FLOAT_EQ(effect->volume, c.applied);
        EXPECT_FLOAT_EQ(node.music->volume, c.applied);
    }
}

TEST_F(AudioTest, OlderMenusAudioNodeWritesOnlyMissingVolumes) {
    struct Case {
        const char* label;
        bool stored;
        float sound, music;  // stored beforehand when `stored`
        float expectSound, expectMusic;
    };
    // The last row separates a stored 0 from a missing key: only the missing one gets 0.5. In the
    // first row the two zeros are never written, because `stored` is false.
    const Case cases[] = {
        {"first run", false, 0, 0, 0.5f, 0.5f},
        {"the player's choice survives", true, 0.3f, 0.9f, 0.3f, 0.9f},
        {"a chosen silence survives", true, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Fresh();
        if (c.stored) {
            store().SetFloat(Keys::SetSound, c.sound);
            store().SetFloat(Keys::SetMusic, c.music);
        }
        // Registered inside the loop because Fresh() empties the recipe map.
        recipes["Splash"] = [](std::vector<std::unique_ptr<Node>>& roots) {
            MakeAudioNode(roots, NodeKind::Audio);
        };
        ASSERT_TRUE(Load("Splash"));
        Frames(1);
        EXPECT_FLOAT_EQ(store().GetFloat(Keys::SetSound), c.expectSound);
        EXPECT_FLOAT_EQ(store().GetFloat(Keys::SetMusic), c.expectMusic);
    }
}

TEST_F(AudioTest, OlderMenusAudioNodeLaterCopyDropsOnlyItsBehaviour) {
    AudioNode first, second;
    recipes["A"] = [&](std::vector<std::unique_ptr<Node>>& roots) {
        first = MakeAudioNode(roots, NodeKind::Audio);
    };
    recipes["B"] = [&](std::vector<std::unique_ptr<Node>>& roots) {
        second = MakeAudioNode(roots, NodeKind::Audio);
        // Both nodes are built with the name "AudioManager"; the new name lets each be looked up
        // by its own path after the second load.
        second.root->SetName("SecondAudio");
    };
    ASSERT_TRUE(Load("A"));
    Frames(1);
    ASSERT_TRUE(Load("B"));
    Frames(1);
    EXPECT_EQ(VelmorPkg::Audio::Instance.get(), first.root->GetComponent<VelmorPkg::Audio>());
    Node* kept = engine->FindByPath("/SecondAudio");
    ASSERT_NE(kept, nullptr);
    // The later copy loses its behaviour, but its node and sound sources stay in the scene.
    EXPECT_EQ(kept->GetComponent<VelmorPkg::Audio>(), nullptr);
    EXPECT_NE(kept->GetComponent<AudioSource>(), nullptr);
    // The first one was kept across the load.
    EXPECT_EQ(engine->FindByPath("/AudioManager"), first.root);
}

TEST_F(AudioTest, SetMusicChoosesByTheActiveScene) {
    AudioNode a;
    recipes["Menu"] = [&](std::vector<std::unique_ptr<Node>>& roots) {
        a = MakeAudioNode(roots, NodeKind::Audio);
    };
    recipes["Gameplay"] = [](std::vector<std::unique_ptr<Node>>& roots) {
        roots.push_back(Node::Create("G"));
    };
    ASSERT_TRUE(Load("Menu"));
    Frames(1);
    auto& audio = *VelmorPkg::Audio::Instance;
    // The node is built with "music_loop" already set, so the clip is blanked to prove that
    // SetMusic() puts it there.
    a.music->clip = "";
    audio.SetMusic();
    EXPECT_EQ(a.music->clip, "music_loop");
    EXPECT_TRUE(a.music->IsPlaying());
    // `audio` and `a.music` are still used after this load, which relies on the audio node being
    // kept when the scene changes.
    ASSERT_TRUE(Load("Gameplay"));
    audio.SetMusic();
    EXPECT_EQ(a.music->clip, "engine");
    EXPECT_TRUE(a.music->IsPlaying());
    // Without a music source: a warning, nothing else.
    audio.music = nullptr;
    // Nothing is checked afterwards; the test passes if the call returns with the music pointer
    // null.
    audio.SetMusic();
}

}  // namespace
}  // namespace audiotest
