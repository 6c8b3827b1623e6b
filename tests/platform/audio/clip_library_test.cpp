/*
 * Exercises the clip library's name lookup, replacement and removal, and its loading of a folder
 * of WAV files. The folder tests write small files to a temporary directory, load it, and tell
 * clips apart by their frame counts.
 */
#include "platform/audio/clip_library.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/audio/audio_test_util.h"
#include "platform/audio/clip_synth.h"
#include "platform/core/log.h"

using namespace platform;
using namespace audiotest;

namespace {

// Gives each test its own folder, named by process id and test name so that parallel runs do not
// collide, and deletes it afterwards.
class ClipLibraryFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("velmor_cliplib_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "ui");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // The stream is a temporary, so the file is flushed and closed when the statement ends.
    // Subfolders must already exist; SetUp makes only "ui".
    void Write(const std::string& rel, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir_ / rel, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    static std::vector<uint8_t> Wav(size_t frames) {
        WavLayout s;
        s.data = Pcm16(std::vector<int16_t>(frames, 1000));
        return BuildWav(s);
    }

    std::filesystem::path dir_;
};

TEST(ClipLibrary, AddFindReplaceRemove) {
    ClipLibrary lib;
    EXPECT_EQ(lib.Find("dc"), nullptr);
    // Both clips take Constant's default name "dc", so the second Add replaces the first and the
    // size stays 1.
    ClipPtr first = Constant(0.1f, 10);
    ClipPtr second = Constant(0.2f, 20);
    EXPECT_TRUE(lib.Add(first));
    EXPECT_EQ(lib.Find("dc"), first);
    {
        LogCapture log;
        EXPECT_TRUE(lib.Add(second));
        EXPECT_TRUE(log.Contains("'dc' replaced"));
    }
    EXPECT_EQ(lib.Find("dc"), second);
    EXPECT_EQ(lib.size(), 1u);
    EXPECT_FALSE(lib.Add(nullptr));
    EXPECT_TRUE(lib.Remove("dc"));
    EXPECT_FALSE(lib.Remove("dc"));
    EXPECT_EQ(lib.size(), 0u);
}

TEST_F(ClipLibraryFiles, LoadsWavTreeSkipsBadFilesAndOverridesSynthesised) {
    Write("horn.wav", Wav(100));
    Write("ui/tap.WAV", Wav(50));
    Write("click.wav", Wav(7));  // replaces the synthesised click
    Write("broken.wav", {'R', 'I', 'F', 'F', 1, 2});
    Write("readme.txt", {'h', 'i'});

    ClipLibrary lib;
    // Registered before the folder is loaded, so that the file's 7-frame click wins over the
    // synthesised one.
    RegisterSynthesisedClips(lib);
    LogCapture log;
    // Counts horn, ui/tap and click. The truncated file is logged and skipped, and the text file
    // is ignored.
    EXPECT_EQ(lib.LoadDirectory(dir_.string()), 3u);
    ASSERT_TRUE(lib.Contains("horn"));
    EXPECT_EQ(lib.Find("horn")->frameCount(), 100u);
    // The key is the path relative to the folder, without its extension, which matches in upper
    // case too.
    ASSERT_TRUE(lib.Contains("ui/tap"));
    EXPECT_EQ(lib.Find("ui/tap")->frameCount(), 50u);
    EXPECT_EQ(lib.Find("click")->frameCount(), 7u);
    EXPECT_FALSE(lib.Contains("broken"));
    EXPECT_FALSE(lib.Contains("readme"));
    EXPECT_TRUE(log.Contains("broken.wav"));
    EXPECT_TRUE(lib.Contains("engine"));  // the rest of the synthesised set stays
}

TEST(ClipLibrary, MissingFolderLoadsNothingQuietly) {
    ClipLibrary lib;
    LogCapture log;
    // A missing folder is a normal case: zero clips and no log lines.
    EXPECT_EQ(lib.LoadDirectory("/nonexistent/velmor/audio"), 0u);
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
