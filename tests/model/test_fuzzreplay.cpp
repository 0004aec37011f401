// Replays every regression input of the tree-shaped model fuzz target (and its seeds) as the
// target runs them, each in a child process with a time limit, so a crash, a hang or a slow input
// found once stays a failing test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzztree.h"
#include "testutil.h"
#include "watchdog.h"

namespace {

std::vector<std::filesystem::path> inputs() {
    std::filesystem::path fuzz = std::filesystem::path(__FILE__).parent_path().parent_path() / "fuzz";
    std::vector<std::filesystem::path> found;
    for (const char* folder : {"regressions/fuzz_mod", "seeds/fuzz_mod"})
        if (std::filesystem::is_directory(fuzz / folder))
            for (const auto& entry : std::filesystem::directory_iterator(fuzz / folder))
                if (entry.is_regular_file()) found.push_back(entry.path());
    return found;
}

}  // namespace

TEST(FuzzReplay, EveryRegressionInputLoadsInTimeAndLeavesNothing) {
    std::vector<std::filesystem::path> files = inputs();
    ASSERT_FALSE(files.empty());
    std::string folder = fuzzTreeFolder(testTempDir());
    ASSERT_FALSE(folder.empty());
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        std::string input = bytes.str();
        int result = testWithinSeconds(testWaitMs / 1000, [&]() {
            std::string problem = fuzzTreeRun(folder, reinterpret_cast<const uint8_t*>(input.data()), input.size());
            if (!problem.empty()) std::fprintf(stderr, "%s\n", problem.c_str());
            return problem.empty() ? 0 : 1;
        });
        EXPECT_EQ(result, 0) << path;
    }
    fuzzTreeRemoveFolder(folder);
}

TEST(FuzzReplay, AnInputSplitsIntoItsFiles) {
    std::string input = "points\n1 0 0 0\n@@ kid.mod\nchild x\n@@ ../bad/name.tga 2 3\nabc\n@@ kid.mod\nlast\n";
    std::vector<FuzzTreeFile> files = fuzzTreeSplit(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name, "part.mod");
    EXPECT_EQ(files[0].bytes, "points\n1 0 0 0\n");
    EXPECT_EQ(files[1].name, "kid.mod");
    EXPECT_EQ(files[1].bytes, "last\n");  // the last section of a name counts
    EXPECT_EQ(files[2].name, "badname.tga");  // no way out of the folder
    EXPECT_EQ(files[2].bytes.size(), 18u + 2 * 3 * 3);
}
