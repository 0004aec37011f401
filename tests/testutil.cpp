#include "testutil.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The temporary folders made in this process, by the scope that must remove them: the running
// test, the running test suite (its set-up), the program.
struct TempFolders {
    bool inTest = false, inSuite = false;
    std::vector<std::string> test, suite, program;
    // Every folder this process made and has not removed yet, with the process's id: a death
    // test's child ends by exit() without its test's end, and removes its own folders then.
    std::vector<std::pair<std::string, pid_t>> made;
};

TempFolders& tempFolders() {
    static TempFolders folders;
    return folders;
}

void removeAll(std::vector<std::string>* paths) {
    std::vector<std::pair<std::string, pid_t>>& made = tempFolders().made;
    for (const std::string& path : *paths) {
        testRemoveTree(path);
        for (size_t i = 0; i < made.size(); i++)
            if (made[i].first == path) made.erase(made.begin() + (long)i--);
    }
    paths->clear();
}

// At exit: the folders this very process made that are still there (a forked child shares the
// list but not the folders of its parent).
void removeOwnAtExit() {
    for (const auto& entry : tempFolders().made)
        if (entry.second == getpid()) testRemoveTree(entry.first);
}

// Removes each scope's folders as the scope ends.
class TempFolderCleaner : public testing::EmptyTestEventListener {
    void OnTestSuiteStart(const testing::TestSuite&) override { tempFolders().inSuite = true; }
    void OnTestStart(const testing::TestInfo&) override { tempFolders().inTest = true; }
    void OnTestEnd(const testing::TestInfo&) override {
        tempFolders().inTest = false;
        removeAll(&tempFolders().test);
    }
    void OnTestSuiteEnd(const testing::TestSuite&) override {
        tempFolders().inSuite = false;
        removeAll(&tempFolders().suite);
    }
    void OnTestProgramEnd(const testing::UnitTest&) override { removeAll(&tempFolders().program); }
};

// Installed before main runs, so every binary that links this file cleans up after its tests.
const bool cleanerInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new TempFolderCleaner);
    return true;
}();

}  // namespace

std::string testTempDir()
{
    (void)cleanerInstalled;
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vantu-test-XXXXXX";
    std::string buf = pattern;
    if (!mkdtemp(&buf[0])) {
        std::perror("mkdtemp");
        std::abort();
    }
    TempFolders& folders = tempFolders();
    if (folders.made.empty()) std::atexit(removeOwnAtExit);
    folders.made.emplace_back(buf, getpid());
    (folders.inTest ? folders.test : folders.inSuite ? folders.suite : folders.program).push_back(buf);
    return buf;
}

void testRemoveTree(const std::string& path)
{
    std::error_code error;
    if (path.empty() || !fs::exists(fs::symlink_status(path, error))) return;
    // A test may have left a folder without write or search permission: give them back first.
    if (fs::is_directory(fs::symlink_status(path, error))) {
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
        for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_directory(error) && !it->is_symlink(error))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
        }
    }
    error.clear();
    fs::remove_all(path, error);
}

bool testPollUntil(const std::function<bool()>& done, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool testGrowsLinearly(const char* what, long long n, long long countOfN, long long countOf4N)
{
    std::printf("growth: %s: %lld for %lld items, %lld for %lld\n", what, countOfN, n, countOf4N, 4 * n);
    long long floor = countOfN < n ? n : countOfN;
    return countOf4N <= 5 * floor;
}

bool testWriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string testReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

long long testPeakResidentKiB(bool reset) {
    FILE* clear = reset ? std::fopen("/proc/self/clear_refs", "w") : nullptr;
    if (clear) {
        std::fputs("5", clear);
        std::fclose(clear);
    }
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long long kib = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %lld kB", &kib) == 1) break;
    std::fclose(status);
    return kib;
}
