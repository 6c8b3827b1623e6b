// Runs the loader's fuzz body over the stored corpus of hostile files and over systematic
// mutations of a good scene (every truncation, bytes swapped for JSON punctuation), so every
// CI run exercises what the fuzzer checks. The body aborts when the loader breaks its contract.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/content/content.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int Feed(const std::string& s) {
    return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

std::vector<std::filesystem::path> CorpusFiles() {
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::directory_iterator(FUZZ_CORPUS))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(ContentFuzzCorpus, EveryStoredInputLoadsOrFailsCleanly) {
    auto files = CorpusFiles();
    ASSERT_GE(files.size(), 10u);
    for (auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        EXPECT_EQ(Feed(Read(f)), 0);
    }
}

TEST(ContentFuzzCorpus, MutationsOfAGoodSceneLoadOrFailCleanly) {
    const std::string good = Read(std::filesystem::path(FUZZ_CORPUS) / "good_scene.json");
    ASSERT_FALSE(good.empty());
    Feed("");  // registers the test types
    {
        // The seed really is a good scene, so mutations start from the loader's success path.
        platform::ContentSystem library(CONTENT_FIXTURES);
        platform::BuildOptions options;
        options.library = &library;
        std::vector<std::unique_ptr<platform::Node>> roots;
        std::string error;
        ASSERT_TRUE(platform::BuildScene(good, "good_scene.json", roots, error, options)) << error;
        EXPECT_EQ(roots.size(), 4u);
    }
    for (size_t n = 0; n < good.size(); ++n) Feed(good.substr(0, n));
    const char swaps[] = {'"', '}', ']', ',', '#', '\xff', '\0'};
    for (size_t i = 0; i < good.size(); ++i)
        for (char c : swaps) {
            std::string m = good;
            m[i] = c;
            Feed(m);
        }
}

TEST(ContentFuzzCorpus, EngineTypeSeedsLoad) {
    Feed("");  // registers the types
    int seeds = 0;
    for (auto& f : CorpusFiles()) {
        if (f.filename().string().rfind("engine_", 0) != 0) continue;
        SCOPED_TRACE(f.filename().string());
        ++seeds;
        platform::ContentSystem library(CONTENT_FIXTURES);
        platform::BuildOptions options;
        options.library = &library;
        std::vector<std::unique_ptr<platform::Node>> roots;
        std::string error;
        EXPECT_TRUE(platform::BuildScene(Read(f), f.filename().string(), roots, error, options)) << error;
        EXPECT_FALSE(roots.empty());
    }
    EXPECT_GE(seeds, 4);
}

TEST(ContentFuzzCorpus, GeneratedHostileInputsFailCleanly) {
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    const std::vector<std::string> inputs = {
        repeat("[", 1 << 20),
        repeat("{\"a\":", 1 << 16),
        R"({"name":"T","nodes":[)" + repeat(R"({"children":[)", 200) + repeat("]}", 200) + "]}",
        R"({"name":"T","nodes":[)" + repeat(R"({"template":"Boom1"},)", 20) + "{}]}",
        R"({"name":")" + std::string(1 << 20, 'x') + "\"}",
        std::string(1 << 16, '\xff'),
        std::string(9u << 20, ' '),
    };
    for (auto& in : inputs) EXPECT_EQ(Feed(in), 0);
}

}  // namespace
