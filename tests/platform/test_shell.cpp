// Platform layer: opening web pages. BROWSER names a recorder script that appends what it was
// started with to a log, so the tests see the exact arguments and standard streams.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "testutil.h"

// Writes an executable recorder at path that appends one record per run to log.
static bool writeRecorder(const std::string& path, const std::string& log) {
    const std::string script =
        "#!/bin/sh\n"
        "PATH=/usr/bin:/bin\n"
        "record=\"argc=$#\n\"\n"
        "for a in \"$@\"; do record=\"${record}arg=[$a]\n\"; done\n"
        "record=\"${record}streams=$(readlink /proc/$$/fd/0) $(readlink /proc/$$/fd/1) "
        "$(readlink /proc/$$/fd/2)\n\"\n"
        "printf '%s.\\n' \"$record\" >> '" + log + "'\n";
    return testWriteFile(path, script) && chmod(path.c_str(), 0755) == 0;
}

// The records in the log, each without its final "\n.\n".
static std::vector<std::string> readRecords(const std::string& log) {
    std::vector<std::string> records;
    const std::string text = testReadFile(log);
    size_t start = 0;
    for (size_t end; (end = text.find("\n.\n", start)) != std::string::npos; start = end + 3)
        records.push_back(text.substr(start, end - start));
    return records;
}

// Waits up to testWaitMs for the log to hold count records.
static std::vector<std::string> waitForRecords(const std::string& log, size_t count) {
    std::vector<std::string> records;
    testPollUntil([&] { return (records = readRecords(log)).size() >= count; });
    return records;
}

static std::string expectedRecord(const std::string& url) {
    return "argc=1\narg=[" + url + "]\nstreams=/dev/null /dev/null /dev/null";
}

class PlatformOpenUrl : public ::testing::Test {
protected:
    std::string dir;
    std::string log;

    void SetUp() override {
        dir = testTempDir();
        log = dir + "/log";
        ASSERT_TRUE(writeRecorder(dir + "/recorder", log));
        ASSERT_EQ(setenv("BROWSER", (dir + "/recorder").c_str(), 1), 0);
    }
    void TearDown() override { unsetenv("BROWSER"); }
};

TEST_F(PlatformOpenUrl, PassesTheAddressUnchangedAsTheOneArgument) {
    const std::string mark = dir + "/ran-a-shell";
    const std::string urls[] = {
        "https://example.com/kit/help.html",
        "http://example.com/a;b|c&d>e<f",
        "https://example.com/$(touch${IFS}" + mark + ")`touch${IFS}" + mark + "`",
        "https://example.com/'single'\"double\"\\back%20*?[x]~#!",
    };
    size_t count = 0;
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        ASSERT_EQ(platformOpenUrl(url.c_str()), 1);
        std::vector<std::string> records = waitForRecords(log, ++count);
        ASSERT_EQ(records.size(), count);
        EXPECT_EQ(records.back(), expectedRecord(url));
    }
    EXPECT_NE(access(mark.c_str(), F_OK), 0) << "a shell read the address";
}

TEST_F(PlatformOpenUrl, RefusesOtherAddressesWithoutStartingAnything) {
    const char* refused[] = {
        "",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "ftp://example.com/",
        "http://",
        "https://",
        " https://example.com/",
        "https://example.com/a b",
        "https://example.com/a\nb",
        "https://example.com/a\tb",
        "https://example.com/a\rb",
        "https://example.com/a\x7f",
        "https//example.com/",
    };
    for (const char* url : refused) {
        SCOPED_TRACE(url);
        EXPECT_EQ(platformOpenUrl(url), 0);
    }
    EXPECT_EQ(platformOpenUrl(nullptr), 0);

    // One accepted address after them: once it is recorded (and a little more), it is the only record.
    ASSERT_EQ(platformOpenUrl("https://example.com/"), 1);
    waitForRecords(log, 1);
    platformSleep(200);
    std::vector<std::string> records = readRecords(log);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], expectedRecord("https://example.com/"));
}

TEST_F(PlatformOpenUrl, FailsWhenTheProgramDoesNotExist) {
    for (const char* program : {"/nonexistent/browser", "no-such-browser-program"}) {
        SCOPED_TRACE(program);
        ASSERT_EQ(setenv("BROWSER", program, 1), 0);
        EXPECT_EQ(platformOpenUrl("https://example.com/"), 0);
    }
}

// With BROWSER empty the default starter is looked up on PATH.
TEST_F(PlatformOpenUrl, StartsXdgOpenWhenBrowserIsEmpty) {
    ASSERT_TRUE(writeRecorder(dir + "/xdg-open", log));
    const char* oldPath = getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    ASSERT_EQ(setenv("BROWSER", "", 1), 0);
    ASSERT_EQ(setenv("PATH", dir.c_str(), 1), 0);
    const int started = platformOpenUrl("https://example.com/default");
    setenv("PATH", savedPath.c_str(), 1);
    ASSERT_EQ(started, 1);
    std::vector<std::string> records = waitForRecords(log, 1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], expectedRecord("https://example.com/default"));
}

// Children that ended are reaped by later calls, so none stays behind as a zombie.
TEST_F(PlatformOpenUrl, ReapsEndedChildrenOnLaterCalls) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(platformOpenUrl("https://example.com/"), 1);
    waitForRecords(log, 3);
    bool noChildren = testPollUntil([] {
        platformOpenUrl(nullptr);  // refused, but reaps
        siginfo_t info{};
        // WNOWAIT: looks without reaping, so only the call above can have reaped them.
        return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD;
    });
    EXPECT_TRUE(noChildren);
}
