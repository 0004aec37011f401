// Platform layer: clock, sleep, case resolution, regular-file tests, listings, safe replacement.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "testutil.h"

namespace fs = std::filesystem;

// ---- Clock and sleep ---------------------------------------------------------

TEST(PlatformClock, StartsAtOneOrMoreAndNeverGoesBack) {
    // Zero is ruled out as a reading, so a caller may use 0 to mean no time taken yet.
    unsigned int first = platformMilliseconds();
    EXPECT_GE(first, 1u);
    unsigned int previous = first;
    for (int i = 0; i < 1000; ++i) {
        unsigned int now = platformMilliseconds();
        // Equal readings pass, because many of the 1000 calls fall within the same millisecond;
        // only a step backwards fails, and it ends the loop at once.
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(PlatformClock, SleepWaitsAtLeastTheTimeAsked) {
    unsigned int before = platformMilliseconds();
    platformSleep(30);
    // Only the lower bound is checked, since the scheduler may wake the thread late. The unsigned
    // subtraction gives the right difference even if the counter wraps between the two readings.
    EXPECT_GE(platformMilliseconds() - before, 30u);
    // A pause of 0 returns at once (tests set the frame pause to 0).
    platformSleep(0);
}

// The empty body is enough: a caught signal interrupts a sleeping call, whereas an ignored one
// would not and the default action of SIGUSR1 would end the process.
static void onSignal(int) {}

// Five signals go out about 15 ms apart, so they land at roughly 15 to 75 ms of a 150 ms sleep. A
// sleep that gave up on the first one would measure about 15 ms and fail.
TEST(PlatformClock, SleepResumesAfterASignal) {
    struct sigaction action {};
    action.sa_handler = onSignal;   // no SA_RESTART: nanosleep is interrupted with EINTR
    sigaction(SIGUSR1, &action, nullptr);
    // Taken here and not inside the lambda, where it would name the interrupter itself.
    // pthread_kill then aims each signal at the thread that is sleeping.
    pthread_t sleeper = pthread_self();
    std::thread interrupter([sleeper] {
        for (int i = 0; i < 5; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            pthread_kill(sleeper, SIGUSR1);
        }
    });
    unsigned int before = platformMilliseconds();
    platformSleep(150);
    unsigned int slept = platformMilliseconds() - before;
    // The join has to come before the default action is restored: a signal sent after that would
    // kill the test program.
    interrupter.join();
    signal(SIGUSR1, SIG_DFL);
    EXPECT_GE(slept, 150u);
}

// ---- Case resolution ---------------------------------------------------------

class PlatformFiles : public ::testing::Test {
protected:
    // Builds a fresh tree with mixed-case names for each test. A failed ASSERT here makes the
    // framework skip the test body, though TearDown still runs.
    void SetUp() override {
        dir = testTempDir();
        fs::create_directories(dir + "/Data/Models");
        // The contents matter as well as the names: the 5 bytes here and the 10 bytes of
        // readme.txt are the lengths later tests expect.
        ASSERT_TRUE(testWriteFile(dir + "/Data/Models/Wheel.MOD", "wheel"));
        ASSERT_TRUE(testWriteFile(dir + "/Data/readme.txt", "0123456789"));
    }
    // remove_all deletes symbolic links themselves and does not follow them, so the links out of a
    // folder and the self-referring link made by the confinement test are cleared without trouble.
    void TearDown() override { fs::remove_all(dir); }
    std::string dir;
};

// The result is 1 when the whole path exists and 0 when some part is missing. The buffer is filled
// in both cases, so a caller about to create a file gets a usable path: "/data/models/new.mod"
// gives 0 and "/Data/Models/new.mod".
TEST_F(PlatformFiles, ResolvesEachComponentWithoutRegardToCase) {
    struct Case {
        const char* asked;
        int result;
        const char* resolved;
    } cases[] = {
        {"/Data/Models/Wheel.MOD", 1, "/Data/Models/Wheel.MOD"},   // as written
        {"/data/models/wheel.mod", 1, "/Data/Models/Wheel.MOD"},
        {"/DATA/README.TXT", 1, "/Data/readme.txt"},
        {"/data/models/new.mod", 0, "/Data/Models/new.mod"},       // folder resolved, name as written
        {"/data/missing/wheel.mod", 0, "/Data/missing/wheel.mod"}, // rest as written once one is missing
        {"/data//models/", 1, "/Data//Models/"},                   // separators kept as written
    };
    for (const Case& c : cases) {
        char out[512];
        std::string asked = dir + c.asked;
        EXPECT_EQ(platformResolvePath(asked.c_str(), out, sizeof out), c.result) << c.asked;
        EXPECT_EQ(std::string(out), dir + c.resolved) << c.asked;
    }
}

// Three names that differ only in case lie side by side. Byte-wise they sort as "Ab", "aB", "ab",
// so asking for "aB" shows that an exact match wins over an earlier one in that order.
TEST_F(PlatformFiles, ResolutionPrefersExactThenFirstByteWiseMatch) {
    fs::create_directories(dir + "/pick");
    for (const char* name : {"ab", "Ab", "aB"}) ASSERT_TRUE(testWriteFile(dir + "/pick/" + name, name));
    char out[512];
    EXPECT_EQ(platformResolvePath((dir + "/pick/aB").c_str(), out, sizeof out), 1);
    EXPECT_EQ(std::string(out), dir + "/pick/aB");
    fs::remove(dir + "/pick/ab");
    // "AB" matches neither remaining name exactly, so the choice between "Ab" and "aB" falls to
    // byte order and does not depend on the order in which the folder yields its entries.
    EXPECT_EQ(platformResolvePath((dir + "/pick/AB").c_str(), out, sizeof out), 1);
    EXPECT_EQ(std::string(out), dir + "/pick/Ab");   // 'A' sorts before 'a'
}

TEST_F(PlatformFiles, ResolutionRefusesBadArgumentsAndSmallBuffers) {
    std::string path = dir + "/data/readme.txt";
    char out[512];
    EXPECT_EQ(platformResolvePath(nullptr, out, sizeof out), -1);
    EXPECT_EQ(platformResolvePath("", out, sizeof out), -1);
    // Resolving changes letters but not the length here, so the room needed is the path plus its
    // terminating zero. One byte less is refused with -1 and not answered with a cut-off path.
    size_t exact = dir.size() + std::strlen("/Data/readme.txt") + 1;
    EXPECT_EQ(platformResolvePath(path.c_str(), out, exact - 1), -1);
    EXPECT_EQ(platformResolvePath(path.c_str(), out, exact), 1);
}

TEST_F(PlatformFiles, OpenReadsAndWritesThroughResolvedNames) {
    FILE* in = platformOpen((dir + "/DATA/MODELS/WHEEL.mod").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    // Zeroed and larger than the file, so after 5 bytes are read the rest still terminates the
    // string for the comparison below.
    char buffer[16] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, in), 5u);
    std::fclose(in);
    EXPECT_STREQ(buffer, "wheel");

    // Writing a new file resolves the folders but keeps the last name as given: the read below
    // finds it under "Data/Models" as "Tyre.mod", not in a second folder spelled in lower case.
    FILE* out = platformOpen((dir + "/data/models/Tyre.mod").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("tyre", out);
    std::fclose(out);
    EXPECT_EQ(testReadFile(dir + "/Data/Models/Tyre.mod"), "tyre");

    EXPECT_EQ(platformOpen((dir + "/nowhere/x").c_str(), "rb"), nullptr);
    EXPECT_EQ(platformOpen(nullptr, "rb"), nullptr);
}

// A size of -1 means there is no regular file to measure, which keeps folders and missing names
// distinct from an empty file, whose size is 0.
TEST_F(PlatformFiles, RegularFileTestsAndSizesRefuseFolders) {
    struct Case {
        const char* path;
        int regular;
        long long size;
    } cases[] = {
        {"/Data/readme.txt", 1, 10},
        {"/data/README.txt", 1, 10},
        {"/Data", 0, -1},
        {"/data/models", 0, -1},
        {"/Data/gone.txt", 0, -1},
    };
    for (const Case& c : cases) {
        std::string path = dir + c.path;
        EXPECT_EQ(platformIsRegularFile(path.c_str()), c.regular) << c.path;
        EXPECT_EQ(platformFileSize(path.c_str()), c.size) << c.path;
    }
    EXPECT_EQ(platformIsRegularFile(nullptr), 0);
    EXPECT_EQ(platformFileSize(nullptr), -1);
}

TEST_F(PlatformFiles, IdentityTellsTwoNamesOfOneFileApartFromOthers) {
    unsigned long long dev1 = 0, ino1 = 0, dev2 = 0, ino2 = 0, dev3 = 0, ino3 = 0;
    ASSERT_EQ(platformFileIdentity((dir + "/Data/readme.txt").c_str(), &dev1, &ino1), 1);
    ASSERT_EQ(platformFileIdentity((dir + "/data/./README.TXT").c_str(), &dev2, &ino2), 1);
    ASSERT_EQ(platformFileIdentity((dir + "/Data/Models/Wheel.MOD").c_str(), &dev3, &ino3), 1);
    // Device and inode must be compared as a pair, since inode numbers are unique only within one
    // file system. The second path differs in case and has a "./" in it, yet gives the same pair.
    EXPECT_TRUE(dev1 == dev2 && ino1 == ino2);
    EXPECT_FALSE(dev1 == dev3 && ino1 == ino3);
    EXPECT_EQ(platformFileIdentity((dir + "/Data/gone").c_str(), &dev1, &ino1), 0);
}

// ---- Listings ----------------------------------------------------------------

TEST_F(PlatformFiles, ListingKeepsDotEntriesAndSortsByteWise) {
    fs::create_directories(dir + "/list/sub");
    for (const char* name : {"b.tga", "B.tga", "a.tga", "_x", ".hidden"})
        ASSERT_TRUE(testWriteFile(dir + "/list/" + name, "x"));
    // The leftover entry shows that a listing replaces what the vector held. The same vector, by
    // then holding eight names, is used again for the empty folder.
    std::vector<std::string> names{"stale"};
    ASSERT_EQ(platformListDir((dir + "/LIST").c_str(), &names), 0);
    // Byte order puts '.' (0x2E) before 'B' (0x42), '_' (0x5F) and 'a' (0x61), so "_x" falls
    // between the capital and small letters. A sort that follows the locale or ignores case could
    // order these differently.
    std::vector<std::string> expected{".", "..", ".hidden", "B.tga", "_x", "a.tga", "b.tga", "sub"};
    EXPECT_EQ(names, expected);

    fs::create_directories(dir + "/empty");
    ASSERT_EQ(platformListDir((dir + "/empty").c_str(), &names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{".", ".."}));
}

TEST_F(PlatformFiles, ListingFailsForMissingFoldersAndFiles) {
    std::vector<std::string> names;
    EXPECT_EQ(platformListDir((dir + "/missing").c_str(), &names), -1);
    EXPECT_EQ(platformListDir((dir + "/Data/readme.txt").c_str(), &names), -1);
    // Both failures above leave the vector without entries, so a failed listing cannot be taken
    // for a partial one.
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(platformListDir(nullptr, &names), -1);
    EXPECT_EQ(platformListDir(dir.c_str(), nullptr), -1);
}

// ---- Writing files safely ----------------------------------------------------

TEST_F(PlatformFiles, TemporaryFileIsReplacedOverTheTargetKeepingItsPermissions) {
    std::string target = dir + "/Data/readme.txt";
    // Mode 0640 is set explicitly because it differs from the 0644 a new file gets under the
    // common umask of 022; the check at the end could otherwise pass by chance.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                    fs::perm_options::replace);
    char temp[512];
    FILE* file = platformCreateTemp((dir + "/data/README.TXT").c_str(), temp, sizeof temp);
    ASSERT_NE(file, nullptr);
    // The temporary file must lie in the target's own folder, found here despite the different
    // case, because a rename is atomic only within one file system.
    EXPECT_EQ(fs::path(temp).parent_path(), fs::path(dir + "/Data"));
    std::fputs("new text", file);
    EXPECT_EQ(platformSyncFile(file), 1);
    std::fclose(file);
    EXPECT_EQ(testReadFile(target), "0123456789");   // untouched until the rename

    // The target is spelled in yet another case; the replacement must land on the existing
    // readme.txt and not create a second file beside it.
    EXPECT_EQ(platformReplaceFile(temp, (dir + "/DATA/readme.TXT").c_str()), 1);
    EXPECT_EQ(testReadFile(target), "new text");
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A target has one temporary name, so a temporary file left by a crash is taken over by the next
// write of that target instead of staying beside it; nothing else is touched.
TEST_F(PlatformFiles, TemporaryFileHasOneNamePerTargetAndTakesOverOneLeftBehind) {
    // A name that resembles the temporary one but is not it. It must survive with its contents,
    // which are checked at the end.
    ASSERT_TRUE(testWriteFile(dir + "/Data/.~new.dat-a1b2c3", "someone else's"));
    char first[512], second[512], other[512];
    // A writer that ends between its create and its rename: a child process, gone with its lock.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FILE* a = platformCreateTemp((dir + "/Data/new.dat").c_str(), first, sizeof first);
        if (!a) _exit(1);
        std::fputs("left by a crash", a);
        // _exit does not flush stdio buffers, so without this the text would be lost and the file
        // left behind would be empty.
        std::fflush(a);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The child filled its own copy of this buffer, as fork gives it separate memory, so the
    // parent has to spell the name out. For "new.dat" it is ".~new.dat.tmp" in the same folder.
    std::snprintf(first, sizeof first, "%s", (dir + "/Data/.~new.dat.tmp").c_str());
    EXPECT_EQ(testReadFile(first), "left by a crash");
    FILE* b = platformCreateTemp((dir + "/Data/new.dat").c_str(), second, sizeof second);
    ASSERT_NE(b, nullptr);
    std::fclose(b);
    EXPECT_STREQ(first, second);
    // Taking over the leftover also empties it, so old bytes cannot trail after a shorter new
    // text.
    EXPECT_EQ(testReadFile(second), "");
    FILE* c = platformCreateTemp((dir + "/Data/other.dat").c_str(), other, sizeof other);
    ASSERT_NE(c, nullptr);
    std::fclose(c);
    EXPECT_STRNE(first, other);
    EXPECT_EQ(testReadFile(dir + "/Data/.~new.dat-a1b2c3"), "someone else's");
    // First and second are the same path, so one removal covers both. Removing reports 1 when a
    // file went away and 0 when there was none.
    EXPECT_EQ(platformRemoveFile(first), 1);
    EXPECT_EQ(platformRemoveFile(first), 0);
    EXPECT_EQ(platformRemoveFile(other), 1);
    EXPECT_FALSE(fs::exists(first));
    // What remains is Models, readme.txt and the file with the similar name; the iterator leaves
    // out "." and "..".
    EXPECT_EQ(std::distance(fs::directory_iterator(dir + "/Data"), fs::directory_iterator()), 3);
}

// Two writers of one target (two copies of the program): while one holds the temporary file, the
// other's create fails and the first's bytes are what the target gets, whole.
TEST_F(PlatformFiles, ASecondWriterOfATargetFailsWhileTheFirstHoldsItsTemporaryFile) {
    const std::string target = dir + "/Data/state.dat";
    ASSERT_TRUE(testWriteFile(target, "old"));
    // The pipes fix the order of events: the child reports on "ready" once it holds the temporary
    // file, then waits on "go" until the parent has made its own attempt.
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char temp[512];
        FILE* f = platformCreateTemp(target.c_str(), temp, sizeof temp);
        if (!f) _exit(1);
        std::fputs("first writer", f);
        std::fflush(f);
        char c = 1;
        if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) _exit(2);
        // The order counts: the data is synced while the stream is open, then closed, and only
        // then renamed over the target; any failure stops the chain. Exit codes 1, 2 and 3 tell a
        // failed create, pipe step and replace apart.
        bool ok = platformSyncFile(f) && std::fclose(f) == 0 && platformReplaceFile(temp, target.c_str());
        _exit(ok ? 0 : 3);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    char temp[512];
    FILE* second = platformCreateTemp(target.c_str(), temp, sizeof temp);
    // EXPECT and not ASSERT, so that on failure the test still goes on to release the child and
    // wait for it.
    EXPECT_EQ(second, nullptr) << "the second writer got the temporary file the first is writing";
    if (second) std::fclose(second);
    ASSERT_EQ(write(go[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the first writer's replace failed";
    EXPECT_EQ(testReadFile(target), "first writer");
    for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
    // The name is free again: the next write of the target goes ahead.
    FILE* next = platformCreateTemp(target.c_str(), temp, sizeof temp);
    ASSERT_NE(next, nullptr);
    std::fclose(next);
    // This file was not renamed over the target, so it has to be removed by name.
    EXPECT_EQ(platformRemoveFile(temp), 1);
}

// Three ways to fail: the folder does not exist, 8 bytes cannot hold the path, and a path ending
// in a separator names no file. The count of 2 below is just Models and readme.txt.
TEST_F(PlatformFiles, TemporaryFileFailsInAMissingFolderOrWithASmallBuffer) {
    char temp[512];
    EXPECT_EQ(platformCreateTemp((dir + "/nowhere/x.dat").c_str(), temp, sizeof temp), nullptr);
    EXPECT_EQ(platformCreateTemp((dir + "/Data/x.dat").c_str(), temp, 8), nullptr);
    EXPECT_EQ(platformCreateTemp((dir + "/Data/").c_str(), temp, sizeof temp), nullptr);
    // No temporary file stays behind after a failure.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir + "/Data"), fs::directory_iterator()), 2);
    EXPECT_EQ(platformSyncFile(nullptr), 0);
    EXPECT_EQ(platformReplaceFile((dir + "/gone").c_str(), (dir + "/other").c_str()), 0);
}

// ---- Confined folders --------------------------------------------------------

// Inside a confined folder a name is opened only where it resolves inside it, links followed while
// they stay inside; the same with openat2 and with the walk by components, and with letter case
// resolved. The folder itself may be a link.
TEST_F(PlatformFiles, ConfinedFolderOpensOnlyWhatLiesInsideIt) {
    fs::create_directories(dir + "/Outside");
    fs::create_directories(dir + "/Real/Sub");
    ASSERT_TRUE(testWriteFile(dir + "/Outside/secret.txt", "secret"));
    ASSERT_TRUE(testWriteFile(dir + "/Real/Sub/Own.txt", "own"));
    fs::create_symlink("Real", dir + "/kit");  // the confined folder is a link
    fs::create_symlink("../Outside/secret.txt", dir + "/Real/file-out");
    // Relative to Real this leads to the test's root folder, so "up/Outside/secret.txt" is an
    // existing file that only the confinement keeps from opening.
    fs::create_symlink("..", dir + "/Real/up");
    fs::create_symlink(dir + "/Outside", dir + "/Real/absdir");
    fs::create_symlink(dir + "/Real/Sub/Own.txt", dir + "/Real/abs-in");  // absolute links are refused
    fs::create_symlink("Sub", dir + "/Real/same");
    // The ".." climbs from Sub to Real, which is still inside, so this link is followed.
    fs::create_symlink("../Sub/Own.txt", dir + "/Real/Sub/back-in");
    fs::create_symlink("loop", dir + "/Real/loop");
    struct Case {
        const char* name;  // below the confined folder
        bool opens;
    } cases[] = {
        {"sub/own.txt", true},          {"same/OWN.TXT", true},      {"Sub/back-in", true},
        {"same/../Sub/Own.txt", true},  {"file-out", false},         {"up/Outside/secret.txt", false},
        {"absdir/secret.txt", false},   {"abs-in", false},           {"../Outside/secret.txt", false},
        {"Sub/../../Outside/secret.txt", false}, {"loop", false},    {"missing.txt", false},
    };
    const std::string kit = dir + "/kit";
    // Begun with a trailing separator and ended further down without one: both spellings name the
    // same confined folder.
    ASSERT_EQ(platformConfineBegin((kit + "/").c_str()), 1);
    // Both ways of opening run through the same cases with the same expectations, so they may not
    // differ in what they let through.
    for (int walk = 0; walk < 2; ++walk) {
        platformBeneathUseWalk(walk);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (walk ? " (walk)" : " (openat2)"));
            std::string path = kit + "/" + c.name;
            FILE* file = platformOpen(path.c_str(), "rb");
            EXPECT_EQ(file != nullptr, c.opens);
            if (file) std::fclose(file);
            EXPECT_EQ(platformIsRegularFile(path.c_str()), c.opens ? 1 : 0);
            // Each name that opens leads to Own.txt, hence 3 bytes for "own".
            EXPECT_EQ(platformFileSize(path.c_str()), c.opens ? 3 : -1);
        }
        std::vector<std::string> names;
        EXPECT_EQ(platformListDir((kit + "/same").c_str(), &names), 0);
        EXPECT_EQ(platformListDir((kit + "/absdir").c_str(), &names), -1);
        EXPECT_EQ(platformListDir((kit + "/up").c_str(), &names), -1);
        // A write through a folder that leaves makes nothing there; a file that is itself a link out
        // is replaced by a regular file and what it pointed at stays.
        char temp[512];
        EXPECT_EQ(platformCreateTemp((kit + "/absdir/secret.txt").c_str(), temp, sizeof temp), nullptr);
        EXPECT_EQ(platformIsReplaceable((kit + "/up/Outside/secret.txt").c_str()), 0);
        // Replacing depends on the folder that holds the entry, not on where the entry points:
        // file-out lies inside, so it may be replaced, while the path through "up" has its folder
        // outside.
        EXPECT_EQ(platformIsReplaceable((kit + "/file-out").c_str()), 1);
    }
    // The loop ends with the walk switched on, so it is switched off again for what follows.
    platformBeneathUseWalk(0);
    // Only secret.txt is there: the refused creates in both passes left no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir + "/Outside"), fs::directory_iterator()), 1);
    char temp[512];
    FILE* file = platformCreateTemp((kit + "/file-out").c_str(), temp, sizeof temp);
    ASSERT_NE(file, nullptr);
    std::fputs("new", file);
    EXPECT_EQ(platformSyncFile(file), 1);
    std::fclose(file);
    // The rename replaces the link itself and does not write through it, which is why secret.txt
    // keeps its text.
    EXPECT_EQ(platformReplaceFile(temp, (kit + "/file-out").c_str()), 1);
    EXPECT_EQ(testReadFile(dir + "/Outside/secret.txt"), "secret");
    EXPECT_FALSE(fs::is_symlink(dir + "/Real/file-out"));
    EXPECT_EQ(testReadFile(dir + "/Real/file-out"), "new");
    EXPECT_EQ(platformConfineEnd(kit.c_str()), 1);
    // The folder is no longer confined after the first end, so a second one finds nothing to undo
    // and reports 0.
    EXPECT_EQ(platformConfineEnd(kit.c_str()), 0);
    // Unconfined, the same names reach outside as before.
    EXPECT_EQ(platformIsRegularFile((kit + "/absdir/secret.txt").c_str()), 1);
}
