// Replays the seeds and regression inputs of the application's fuzz targets through the same bodies
// the fuzz targets run (tests/fuzz/appfuzz.h), without a fuzzer runtime: every check of the body must
// hold, and each seed, one of our own valid kit files, must give what the sample kit gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/appfuzz.h"
#include "testutil.h"

namespace {

namespace fs = std::filesystem;

using FuzzBody = AppFuzzResult (*)(const uint8_t*, size_t);

// tests/fuzz/<kind>/<target>, found from this file's place in the tree.
fs::path inputFolder(const char* kind, const char* target) {
    return fs::path(__FILE__).parent_path().parent_path() / "fuzz" / kind / target;
}

// The files of a folder in name order; none when the folder does not exist.
std::vector<fs::path> inputsOf(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

AppFuzzResult runFile(FuzzBody body, const fs::path& file) {
    std::string bytes = testReadFile(file.string());
    return body(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string failedCheck() {
    return "appfuzz.h:" + std::to_string(appFuzzFailedLine) + ": " + appFuzzFailedCheck;
}

// What each seed gives: nodes of the tree, steps read, a saved state applied, a sound played.
struct SeedCase {
    const char* file;
    size_t count;
};

// Every seed of the target is in the table, passes every check and gives its count; then every
// regression input passes every check.
void replay(const char* target, FuzzBody body, const std::vector<SeedCase>& seeds) {
    std::vector<fs::path> files = inputsOf(inputFolder("seeds", target));
    ASSERT_EQ(files.size(), seeds.size()) << "every seed of " << target << " needs its row here";
    for (const SeedCase& seed : seeds) {
        fs::path file = inputFolder("seeds", target) / seed.file;
        ASSERT_TRUE(fs::exists(file)) << file;
        AppFuzzResult result = runFile(body, file);
        EXPECT_TRUE(result.ok) << file << " " << failedCheck();
        EXPECT_EQ(result.count, seed.count) << file;
    }
    for (const fs::path& file : inputsOf(inputFolder("regressions", target)))
        EXPECT_TRUE(runFile(body, file).ok) << file << " " << failedCheck();
}

}  // namespace

TEST(FuzzReplay, DatabaseInputs) {
    replay("fuzz_database", appFuzzDatabase, {{"database.tcl", 11}, {"custom.tcl", 0}});
}

TEST(FuzzReplay, ActionsInputs) { replay("fuzz_actions", appFuzzActions, {{"actions.tcl", 8}}); }

TEST(FuzzReplay, SavedStateInputs) {
    replay("fuzz_state", appFuzzState, {{"fixed_tree.dat", 1}, {"kit_with_state.txt", 1}});
}

TEST(FuzzReplay, SoundInputs) {
    replay("fuzz_wav", appFuzzWav, {{"moved.wav", 1}, {"select.wav", 1}, {"stereo8_list.wav", 1}});
}
