// The program killed (SIGKILL) while it saves the progress of a glue: the test watches the kit
// folder and kills the program when the save starts writing a file there, when it has closed it,
// or just after a file was renamed into place, each after a random delay. The
// saved state left on disk is then the one before the glue or the one after it, whole, never a
// torn one, and the next start reads it: the bar shows the parts it saved as built.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "helper_driver.h"
#include "helper_kit.h"
#include "testutil.h"

namespace {

namespace fs = std::filesystem;

// When the kill comes: on the first event of that kind in the kit folder (during a glue only the
// save writes there), then up to maxDelayMs later (a random share of it).
struct KillCase {
    const char* name;
    uint32_t events;     // a file created or written, a file closed after writing, a file renamed in
    double maxDelayMs;
    bool savedBefore;    // an earlier glue's state is on disk (else this is the first save)
};

const KillCase KillCases[] = {
    {"AsTheWriteBegins", IN_CREATE | IN_MODIFY, 3.0, true},
    {"OnceTheFileIsClosed", IN_CLOSE_WRITE, 0.5, true},
    {"JustAfterTheRename", IN_MOVED_TO, 0.2, true},
    {"DuringTheFirstSave", IN_CREATE | IN_MODIFY, 3.0, false},
};

// Names the case in test output.
void PrintTo(const KillCase& c, std::ostream* out) { *out << c.name; }

// Watches the kit folder from a thread and kills the program on the case's event.
struct Killer {
    int watch = -1;
    pid_t program = -1;
    KillCase when{};
    double delayMs = 0;
    std::atomic<bool> stop{false};
    std::atomic<bool> killed{false};
    std::thread thread;

    bool start(const std::string& folder, pid_t pid, const KillCase& c, double delay) {
        program = pid;
        when = c;
        delayMs = delay;
        watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch < 0 || inotify_add_watch(watch, folder.c_str(), when.events) < 0)
            return false;
        thread = std::thread([this] { run(); });
        return true;
    }

    void run() {
        alignas(inotify_event) char buffer[4096];
        while (!stop) {
            pollfd p{watch, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            ssize_t n = read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const inotify_event* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += (ssize_t)(sizeof(inotify_event) + e->len);
                if (!(e->mask & when.events)) continue;
                // Busy-wait: a sleep of a fraction of a millisecond would oversleep.
                auto end = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(delayMs);
                while (std::chrono::steady_clock::now() < end) {
                }
                kill(program, SIGKILL);
                killed = true;
                return;
            }
        }
    }

    void finish() {
        stop = true;
        if (thread.joinable()) thread.join();
        if (watch >= 0) close(watch);
        watch = -1;
    }
    ~Killer() { finish(); }
};

std::set<std::string> folderNames(const std::string& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Starts the program on the kit copy, clicks the splash away and waits for the root's bar of that
// progress; false (with the bar seen) when it does not show.
bool startAndShowRoot(E2eSession* s, const E2eKit& kit, const std::vector<bool>& built, std::string* seen) {
    if (!e2eStartKit(s, kit)) return false;
    bool shown = e2eEnterMain(s, kit, built);
    *seen = e2eBarText(s, kit);
    return shown;
}

class KillDuringSave : public E2eTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KillDuringSave, LeavesTheStateBeforeOrAfterTheGlueAndTheNextStartReadsIt) {
    const KillCase& c = GetParam();
    ASSERT_TRUE(e2eMakeKitCopy(&session));
    E2eKit kit = e2eKitRead(&session);
    int stick = e2eNodeIndex(kit, "stick"), pedal = e2eNodeIndex(kit, "pedal");
    ASSERT_TRUE(stick > 0 && pedal > 0);
    const std::string statePath = e2eStatePath(&session);

    // Before: the stick built (an earlier glue) or nothing saved yet; the glue adds the pedal.
    std::vector<bool> before(kit.tree.size(), false);
    if (c.savedBefore) {
        before[stick] = true;
        ASSERT_TRUE(testWriteFile(statePath, e2eStateRecord(kit, 2, before)));
    }
    std::vector<bool> after = before;
    after[pedal] = true;
    const std::string oldState = c.savedBefore ? e2eStateRecord(kit, 2, before) : "";
    const std::string newState = e2eStateRecord(kit, 2, after);

    ASSERT_TRUE(e2eStartDisplay(&session));
    std::string seen;
    ASSERT_TRUE(startAndShowRoot(&session, kit, before, &seen)) << seen;

    std::mt19937 random(std::random_device{}());
    double delay = std::uniform_real_distribution<double>(0.0, c.maxDelayMs)(random);
    RecordProperty("kill_delay_ms", std::to_string(delay));
    const std::set<std::string> namesBefore = folderNames(session.kitDir + "/drummock");
    Killer killer;
    ASSERT_TRUE(killer.start(session.kitDir + "/drummock", session.program, c, delay));

    // Glue the pedal: choose it in the bar and drag each displaced axis until it snaps.
    int slot = e2eBarSlot(&session, kit, "pedal");
    ASSERT_GE(slot, 0) << e2eBarText(&session, kit);
    ASSERT_TRUE(e2eClickBar(&session, slot));
    // Both axes' handles first: an axis whose handles have not come in yet would be passed over.
    ASSERT_TRUE(e2eWaitAxes(&session, {0, 1})) << "axes shown: " << e2eAxesShown(&session).size();
    std::string why;
    e2eSnapAll(&session, {0, 1}, &why);  // x and y at the start difficulty; ends early once the program is gone
    // The glue and its save come with a frame after the last snap: give a busy machine time for it.
    double end = e2eNowSeconds() + 10.0;
    while (!killer.killed && e2eNowSeconds() < end) e2ePause(0.01);
    killer.finish();
    ASSERT_TRUE(killer.killed) << "the save was never seen; " << why;
    ASSERT_TRUE(e2eWaitExit(&session, e2eWaitSeconds));
    EXPECT_EQ(session.exitCode, 128 + SIGKILL);

    // On disk: the state before the glue or after it, whole. A temporary file the kill left
    // behind is allowed, under the one name of the saved state's temporary file (the next save
    // takes it over); it must not stand in the way of the next start.
    bool hadState = fs::exists(statePath);
    std::string onDisk = hadState ? testReadFile(statePath) : "";
    bool tempLeft = false;
    for (const std::string& name : folderNames(session.kitDir + "/drummock")) {
        if (namesBefore.count(name) || name == "saved_state.dat") continue;
        tempLeft = true;
        EXPECT_EQ(name, ".~saved_state.dat.tmp");
    }
    RecordProperty("temporary_file_left", tempLeft ? "yes" : "no");
    EXPECT_TRUE(onDisk == oldState || onDisk == newState)
        << "saved state " << e2eBytesText(onDisk) << "; before " << e2eBytesText(oldState) << "; after "
        << e2eBytesText(newState);
    EXPECT_EQ(hadState, c.savedBefore || onDisk == newState);
    // A temporary file still there was never renamed: the old state must be the one on disk; a
    // kill after the rename finds the new one in place.
    if (tempLeft) {
        EXPECT_EQ(e2eBytesText(onDisk), e2eBytesText(oldState));
    }
    if (c.events == IN_MOVED_TO) {
        EXPECT_EQ(e2eBytesText(onDisk), e2eBytesText(newState));
    }

    // The next start reads it: the bar leaves out what it saved as built.
    std::vector<bool> expected = onDisk == newState ? after : before;
    EXPECT_TRUE(startAndShowRoot(&session, kit, expected, &seen)) << "bar " << seen;
}

INSTANTIATE_TEST_SUITE_P(Moments, KillDuringSave, ::testing::ValuesIn(KillCases),
                         [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

}  // namespace
