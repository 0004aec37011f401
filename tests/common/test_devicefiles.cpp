// Files that are not regular files (FIFOs, devices, folders) and files that change while read:
// the handle table and the line reader neither wait nor read for ever, and the line counter stops
// at the largest int.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/file.h"
#include "common/script.h"
#include "testutil.h"
#include "watchdog.h"

namespace {

void countLine(void* user) { ++*static_cast<int*>(user); }

class SpecialFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = testTempDir();
        fifo = dir + "/pipe.txt";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    }
    std::string dir, fifo;
};

}  // namespace

TEST_F(SpecialFiles, TheLineReaderRefusesWhatIsNotARegularFileWithoutWaiting) {
    // A FIFO without a writer, endless devices, a terminal and a folder: each refused at once.
    const std::string paths[] = {fifo, "/dev/zero", "/dev/urandom", "/dev/tty", "/dev/stdin", dir};
    for (const std::string& path : paths) {
        int result = testWithinSeconds(testWaitMs / 1000, [&]() {
            int lines = 0;
            return scriptRead(path.c_str(), "#", 1, countLine, &lines) == 0 && lines == 0 ? 0 : 1;
        });
        EXPECT_EQ(result, 0) << path;
    }
}

TEST_F(SpecialFiles, WholeFileReadsAndOpensNeverWaitOnAFifo) {
    int result = testWithinSeconds(testWaitMs / 1000, [&]() {
        int size = -1;
        if (fileReadAll(fifo.c_str(), &size) != nullptr || size != 0) return 1;
        if (fileExists(fifo.c_str()) != 0) return 2;
        // The handle table opens it at once; it is not a regular file and a read does not wait.
        int handle = fileOpen(fifo.c_str(), "rb");
        if (handle < 0 || fileOpenSize(handle) != -1) return 3;
        char buffer[16];
        if (fileReadLine(buffer, sizeof buffer, handle) != nullptr) return 4;
        fileClose(handle);
        // Writing to a FIFO nobody reads fails instead of waiting for a reader.
        if (fileOpen(fifo.c_str(), "wb") != -1) return 5;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

TEST_F(SpecialFiles, ReadsStopAtTheSizeTheFileHadWhenOpened) {
    std::string path = dir + "/grows.txt";
    ASSERT_TRUE(testWriteFile(path, "one\ntwo\n"));
    int handle = fileOpen(path.c_str(), "rb");
    ASSERT_GE(handle, 0);
    EXPECT_EQ(fileOpenSize(handle), 8);
    FILE* writer = std::fopen(path.c_str(), "ab");
    ASSERT_TRUE(writer);
    ASSERT_GE(std::fputs("three\nfour\n", writer), 0);
    std::fclose(writer);

    char line[64];
    ASSERT_TRUE(fileReadLine(line, sizeof line, handle));
    EXPECT_STREQ(line, "one");
    ASSERT_TRUE(fileReadLine(line, sizeof line, handle));
    EXPECT_STREQ(line, "two");
    EXPECT_EQ(fileReadLine(line, sizeof line, handle), nullptr);
    EXPECT_NE(fileAtEnd(handle), 0);
    EXPECT_EQ(fileHasError(handle), 0);
    EXPECT_EQ(fileRead(handle, line, 1, sizeof line), 0u);
    fileClose(handle);

    // Whole-element reads stop there too.
    handle = fileOpen(path.c_str(), "rb");
    ASSERT_GE(handle, 0);
    EXPECT_EQ(fileOpenSize(handle), 19);
    writer = std::fopen(path.c_str(), "ab");
    ASSERT_TRUE(writer);
    std::fputs("extra bytes", writer);
    std::fclose(writer);
    char bytes[64] = {};
    EXPECT_EQ(fileRead(handle, bytes, 1, sizeof bytes), 19u);
    EXPECT_EQ(std::string(bytes), "one\ntwo\nthree\nfour\n");
    EXPECT_NE(fileAtEnd(handle), 0);
    fileClose(handle);
}

TEST_F(SpecialFiles, ALongLineCutAtTheSizeWhenOpenedEndsThere) {
    std::string path = dir + "/long.txt";
    ASSERT_TRUE(testWriteFile(path, "abcdef"));
    int handle = fileOpen(path.c_str(), "rb");
    ASSERT_GE(handle, 0);
    FILE* writer = std::fopen(path.c_str(), "ab");
    ASSERT_TRUE(writer);
    std::fputs("ghij\n", writer);
    std::fclose(writer);
    char piece[4];
    int complete = -1;
    ASSERT_TRUE(fileReadLinePiece(piece, sizeof piece, handle, &complete));
    EXPECT_STREQ(piece, "abc");
    EXPECT_EQ(complete, 0);
    ASSERT_TRUE(fileReadLinePiece(piece, sizeof piece, handle, &complete));
    EXPECT_STREQ(piece, "def");
    EXPECT_EQ(complete, 1);  // the file ended there when it was opened
    EXPECT_EQ(fileReadLinePiece(piece, sizeof piece, handle, &complete), nullptr);
    fileClose(handle);
}

namespace {

struct Saturation {
    bool started = false;
    int numbers[4] = {0, 0, 0, 0};
    int count = 0;
};

// The reader record is a public one and scriptFileName answers its path field: from there the
// test moves the count to just below the limit instead of reading 2^31 lines.
void nearTheLimit(void* user) {
    Saturation* s = static_cast<Saturation*>(user);
    if (!s->started) {
        s->started = true;
        char* path = const_cast<char*>(scriptFileName());
        ScriptReader* reader = reinterpret_cast<ScriptReader*>(path - offsetof(ScriptReader, path));
        reader->lineNumber = INT_MAX - 2;
        return;
    }
    if (s->count < 4) s->numbers[s->count++] = scriptLineNumber();
}

}  // namespace

TEST_F(SpecialFiles, TheLineCounterStopsAtTheLargestInt) {
    std::string path = dir + "/lines.txt";
    ASSERT_TRUE(testWriteFile(path, "start\na\nb\nc\nd\n"));
    Saturation s;
    ASSERT_EQ(scriptRead(path.c_str(), "#", 1, nearTheLimit, &s), 1);
    ASSERT_EQ(s.count, 4);
    EXPECT_EQ(s.numbers[0], INT_MAX - 1);
    EXPECT_EQ(s.numbers[1], INT_MAX);
    EXPECT_EQ(s.numbers[2], INT_MAX);
    EXPECT_EQ(s.numbers[3], INT_MAX);
}
