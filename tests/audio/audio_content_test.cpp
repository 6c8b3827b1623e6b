// The shipped audio node through the real runtime: it stays the one audio node while the race
// scene and the results come and go, the race music plays through it, and the stored audio
// settings carry over to the next run of the game.
#include <memory>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "audio/Audio.h"
#include "audio/AudioManager.h"
#include "integration/content_fixture.h"
#include "platform/audio/audio_source.h"
#include "platform/content/content.h"
#include "race/GameManager.h"
#include "state/StoredKeys.h"

namespace contenttest {
namespace {

namespace Keys = VelmorGameSet::Keys;

class AudioContentTest : public ContentTest {
protected:
    // The start of a run: a plain scene holding the kept audio node from its template.
    Node* Start(const std::string& templateName) {
        if (!engine->LoadScene("Demo")) return nullptr;
        Node* n = Instantiate(templateName);
        engine->Frame(kFrame);
        return n;
    }
    static AudioSource* MusicOf(Node* audioNode) {
        Node* first = audioNode ? audioNode->GetChild(0) : nullptr;
        return first ? first->GetComponent<AudioSource>() : nullptr;
    }
    // A new engine on the same data folder, as when the game is started again.
    void Restart() {
        engine.reset();
        SettingsStore::SetCurrent(SettingsStore::InMemory());  // closes the file
        engine = std::make_unique<Engine>();
        velmor::AppOptions options;
        options.headless = true;
        options.dataDir = dataDir;
        options.seed = 1;
        std::string error;
        ASSERT_TRUE(velmor::SetUpRuntime(options, *engine, error)) << error;
    }
};

TEST_F(AudioContentTest, TheKeptNodeStaysTheOnlyOneAndPlaysTheRaceMusic) {
    for (const char* templateName : {"Kept/AudioNode", "Kept/AudioNodeA"}) {
        SCOPED_TRACE(templateName);
        Restart();
        Node* audio = Start(templateName);
        ASSERT_NE(audio, nullptr);
        AudioSource* music = MusicOf(audio);
        ASSERT_NE(music, nullptr);
        EXPECT_TRUE(music->IsPlaying());
        ASSERT_TRUE(OpenRace(0));
        // The race picks its music on its first frame: it must land on the kept node.
        ASSERT_TRUE(VelmorGameSet::GameManager::Instance);
        VelmorGameSet::GameManager::Instance->gameMusic = "engine";
        engine->Frame(kFrame);
        EXPECT_EQ(music->clip, "engine");
        EXPECT_TRUE(music->IsPlaying());

        // Restarts and results: ten scene loads in all (each race is the landscape plus "Racing").
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(OpenRace(i % 3));
        ASSERT_TRUE(engine->LoadScene("Gameover"));
        engine->Frame(kFrame);
        ASSERT_TRUE(engine->LoadScene("Demo"));
        engine->Frame(kFrame);
        const std::vector<Node*> tagged = engine->FindAllWithTag("AudioManager");
        ASSERT_EQ(tagged.size(), 1u);
        EXPECT_EQ(tagged[0], audio);
        int loops = 0;
        for (AudioSource* s : engine->FindComponents<AudioSource>())
            if (s->loop && s->IsPlaying()) ++loops;
        EXPECT_EQ(loops, 1);
        EXPECT_TRUE(music->IsPlaying());
    }
}

TEST_F(AudioContentTest, ARaceStartedDirectlyKeepsItsOwnNodeOnce) {
    // No start scene: the race's own audio node becomes the kept one, and a restart adds none.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(OpenRace(0));
        engine->Frame(kFrame);
    }
    const std::vector<Node*> tagged = engine->FindAllWithTag("AudioManager");
    ASSERT_EQ(tagged.size(), 1u);
    AudioSource* music = MusicOf(tagged[0]);
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->IsPlaying());
}

TEST_F(AudioContentTest, StoredAudioSettingsSurviveARestart) {
    // Older menus: a chosen volume.
    ASSERT_NE(Start("Kept/AudioNodeA"), nullptr);
    SettingsStore::Current().SetFloat(Keys::SetSound, 0.3f);
    SettingsStore::Current().SetFloat(Keys::SetMusic, 0.6f);
    // Newer menus: sound switched off.
    SettingsStore::Current().SetInt(Keys::SoundStatus, 1);
    Restart();

    Node* older = Start("Kept/AudioNodeA");
    ASSERT_NE(older, nullptr);
    EXPECT_FLOAT_EQ(SettingsStore::Current().GetFloat(Keys::SetSound), 0.3f);
    EXPECT_FLOAT_EQ(SettingsStore::Current().GetFloat(Keys::SetMusic), 0.6f);
    Restart();

    Node* newer = Start("Kept/AudioNode");
    ASSERT_NE(newer, nullptr);
    engine->Frame(kFrame);
    EXPECT_TRUE(MusicOf(newer)->mute);
    EXPECT_TRUE(newer->GetComponent<AudioSource>()->mute);
}

}  // namespace
}  // namespace contenttest
