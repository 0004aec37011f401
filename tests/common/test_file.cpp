// File handle table and whole-file utilities.
#include "common/file.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testutil.h"

namespace fs = std::filesystem;

// Checks the file module against real files: the fixed table of open handles, path lookup, line
// reading, whole-file calls and folder listings. The fixture builds a small folder tree before a
// test and afterwards empties the handle table and deletes the tree. Tests share the module's one
// table, so the slot numbers they expect, counted from 0, hold only if the test before left no
// handle open. Failures are forced with real conditions such as a full table, a folder in place of
// a file or a file size limit, and the tests then check both the answer and what is left on disk.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testTempDir();
        // The mixed-case names matter: later tests reach them as "kit", "PARTS" and "State.dat".
        // The contents are counted too, 10 bytes in Wheel.mod and 9 in state.dat.
        fs::create_directories(dir + "/Kit/Parts");
        ASSERT_TRUE(testWriteFile(dir + "/Kit/Parts/Wheel.mod", "wheel data"));
        ASSERT_TRUE(testWriteFile(dir + "/Kit/state.dat", "old state"));
    }
    void TearDown() override {
        // Closes every slot, used or not, since closing a free one only answers 0. A handle left
        // open here would shift the slot numbers in the next test.
        for (int h = 0; h < FileTableSize; ++h) fileClose(h);
        fs::remove_all(dir);
    }
    // Opens five files, filling the table.
    void fillTable() {
        // Needs an empty table: the opens must answer 0, 1, 2 and so on, in order.
        for (int i = 0; i < FileTableSize; ++i) ASSERT_EQ(fileOpen((dir + "/Kit/state.dat").c_str(), "rb"), i);
    }
    // Names in a folder other than "." and "..".
    std::vector<std::string> entries(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        return names;
    }
    std::string dir;
};

// ---- Handle table ------------------------------------------------------------

TEST_F(FileTest, FullTableRefusesOpensAndWholeFileCallsUntilASlotIsFreed) {
    fillTable();
    std::string fresh = dir + "/Kit/fresh.dat";
    EXPECT_EQ(fileOpen(fresh.c_str(), "wb"), -1);
    EXPECT_FALSE(fs::exists(fresh));   // nothing was opened
    // The file is there, yet the answer is 0: the whole-file calls need a free slot as well, so a
    // full table looks the same as a missing file.
    EXPECT_EQ(fileExists((dir + "/Kit/state.dat").c_str()), 0);
    int size = -1;
    EXPECT_EQ(fileReadAll((dir + "/Kit/state.dat").c_str(), &size), nullptr);
    EXPECT_EQ(fileWriteAll((dir + "/Kit/state.dat").c_str(), "x", 1), 0);
    EXPECT_EQ(fileCopy((dir + "/Kit/state.dat").c_str(), fresh.c_str()), 0);
    EXPECT_EQ(testReadFile(dir + "/Kit/state.dat"), "old state");

    // Slot 3 is freed before slot 1 but is handed out after it, as the lowest index wins.
    EXPECT_EQ(fileClose(3), 1);
    EXPECT_EQ(fileClose(1), 1);
    // This call must give its slot back, or the next open would answer 3 instead of 1.
    EXPECT_EQ(fileExists((dir + "/Kit/state.dat").c_str()), 1);
    EXPECT_EQ(fileOpen(fresh.c_str(), "wb"), 1);   // the lowest free slot
    EXPECT_EQ(fileOpen(fresh.c_str(), "rb"), 3);
}

TEST_F(FileTest, BadHandlesAnswerZeroOrNull) {
    int closed = fileOpen((dir + "/Kit/state.dat").c_str(), "rb");
    ASSERT_EQ(closed, 0);
    ASSERT_EQ(fileClose(closed), 1);
    char buffer[16];
    // One handle below the range, one just past its end, and one in range whose slot has been
    // closed.
    for (int handle : {-1, static_cast<int>(FileTableSize), closed}) {
        EXPECT_EQ(fileRead(handle, buffer, 1, sizeof buffer), 0u) << handle;
        EXPECT_EQ(fileWrite(handle, "abc", 1, 3), 0u) << handle;
        EXPECT_EQ(fileAtEnd(handle), 0) << handle;
        EXPECT_EQ(fileHasError(handle), 0) << handle;
        EXPECT_EQ(fileClose(handle), 0) << handle;
        EXPECT_EQ(fileReadLine(buffer, sizeof buffer, handle), nullptr) << handle;
    }
    EXPECT_EQ(fileTableSlot(-1), nullptr);
    EXPECT_EQ(fileTableSlot(FileTableSize), nullptr);
    EXPECT_NE(fileTableSlot(4), nullptr);
    EXPECT_EQ(fileOpen(nullptr, "rb"), -1);
    EXPECT_EQ(fileOpen((dir + "/Kit/state.dat").c_str(), nullptr), -1);
    EXPECT_EQ(fileOpen((dir + "/Kit/missing.dat").c_str(), "rb"), -1);
}

// Init may be called again at any time. If it cleared the table, handle 0 would stop reading and
// the last open would answer 0 instead of 1.
TEST_F(FileTest, SecondTableInitLeavesOpenFilesOpen) {
    int handle = fileOpen((dir + "/Kit/state.dat").c_str(), "rb");
    ASSERT_EQ(handle, 0);
    EXPECT_EQ(fileTableInit(), 1);
    EXPECT_EQ(fileTableInit(), 1);
    char buffer[4] = {};
    EXPECT_EQ(fileRead(handle, buffer, 1, 3), 3u);
    EXPECT_STREQ(buffer, "old");
    EXPECT_EQ(fileOpen((dir + "/Kit/state.dat").c_str(), "rb"), 1);
}

TEST_F(FileTest, AtEndIsSetOnlyByAReadThatMetTheEnd) {
    int handle = fileOpen((dir + "/Kit/state.dat").c_str(), "rb");
    char buffer[32];
    // Nine bytes asked and nine delivered, so the read never ran into the end. Only the next read,
    // which gets nothing, sets the flag; a loop that tests fileAtEnd alone therefore makes one
    // extra, empty read.
    EXPECT_EQ(fileRead(handle, buffer, 1, 9), 9u);   // exactly the whole file
    EXPECT_EQ(fileAtEnd(handle), 0);
    EXPECT_EQ(fileRead(handle, buffer, 1, 1), 0u);
    EXPECT_NE(fileAtEnd(handle), 0);
    EXPECT_EQ(fileHasError(handle), 0);
}

TEST_F(FileTest, ReadingAFolderIsAnErrorNotTheEnd) {
    int handle = fileOpen((dir + "/Kit").c_str(), "rb");
    ASSERT_GE(handle, 0);   // Linux opens a folder as a stream
    char buffer[16];
    // Null is the answer at the end of a file too, so a caller has to ask fileHasError to tell a
    // failed read from a finished one.
    EXPECT_EQ(fileReadLine(buffer, sizeof buffer, handle), nullptr);
    EXPECT_EQ(fileAtEnd(handle), 0);
    EXPECT_EQ(fileHasError(handle), 1);
}

// ---- Paths -------------------------------------------------------------------

TEST_F(FileTest, BackslashesAndLetterCaseReachTheSameFileEverywhere) {
    std::string caller = dir + "\\kit\\PARTS\\wheel.MOD";
    std::string copy = caller;
    int handle = fileOpen(caller.c_str(), "rb");
    ASSERT_GE(handle, 0);
    EXPECT_EQ(caller, copy);   // the caller's text is left as it was
    char buffer[32] = {};
    // Asks for 31 bytes and gets the 10 there are; the zeroed buffer supplies the terminator that
    // fileRead is not expected to add.
    EXPECT_EQ(fileRead(handle, buffer, 1, sizeof buffer - 1), 10u);
    EXPECT_STREQ(buffer, "wheel data");
    fileClose(handle);

    EXPECT_EQ(fileSize(caller.c_str()), 10);
    EXPECT_EQ(fileExists(caller.c_str()), 1);
    int size = 0;
    unsigned char* data = fileReadAll(caller.c_str(), &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "wheel data");
    // The buffer belongs to the caller and is released with free.
    std::free(data);
}

TEST_F(FileTest, FixSlashesTurnsBackslashesInPlace) {
    // Each backslash becomes one slash, so the length stays the same and the doubled pair gives
    // "//" rather than a single slash.
    char text[] = "a\\b/c\\\\d";
    EXPECT_EQ(fileFixSlashes(text), text);
    EXPECT_STREQ(text, "a/b/c//d");
    EXPECT_EQ(fileFixSlashes(nullptr), nullptr);
}

TEST_F(FileTest, OverlongPathsAreRefused) {
    // The last name alone has FilePathMax characters, so the path is too long whatever the
    // temporary folder is called.
    std::string longPath = dir + "/" + std::string(FilePathMax, 'a');
    EXPECT_EQ(fileOpen(longPath.c_str(), "wb"), -1);
    EXPECT_EQ(fileSize(longPath.c_str()), 0);
    EXPECT_EQ(fileWriteAll(longPath.c_str(), "x", 1), 0);
}

// ---- Lines -------------------------------------------------------------------

TEST_F(FileTest, ReadLineTrimsTrailingControlBytesOnly) {
    // Only bytes below the space are trimmed, and only from the end: "abc " keeps its space and
    // "a\rb" its inner CR. The \xE9 case guards against comparing as signed char, where that byte
    // is negative and would be cut as a control byte.
    struct Case {
        std::string bytes;
        std::string line;
    } cases[] = {
        {"abc\r\n", "abc"},
        {"abc \n", "abc "},
        {"\t\t\n", ""},
        {"ab\xE9\n", "ab\xE9"},
        {"a\rb\x01\x1f\n", "a\rb"},
        {"last", "last"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(testWriteFile(dir + "/line.txt", c.bytes));
        int handle = fileOpen((dir + "/line.txt").c_str(), "rb");
        char buffer[64];
        // A line with nothing left after trimming still answers the buffer; null is kept for when
        // no line remains.
        ASSERT_EQ(fileReadLine(buffer, sizeof buffer, handle), buffer);
        EXPECT_EQ(std::string(buffer), c.line);
        EXPECT_EQ(fileReadLine(buffer, sizeof buffer, handle), nullptr);
        fileClose(handle);
    }
}

// The flag depends on what follows the piece, not on whether the LF was consumed. After "abcde" a
// following CR LF gives 1, but a CR followed by "xy" gives 0. A line that fills the buffer exactly
// is thus reported complete and then followed by an empty complete piece, which a caller counting
// lines has to expect.
TEST_F(FileTest, LongLinesArriveInPiecesThatSayWhetherTheLineGoesOn) {
    // Buffer of 6: pieces of at most 5 bytes.
    ASSERT_TRUE(testWriteFile(dir + "/long.txt", "abcdefgh\nabcde\nabcd\r\nabcde\r\nabcde\rxy\nabcde"));
    struct Piece {
        const char* text;
        int complete;
    } expected[] = {
        {"abcde", 0}, {"fgh", 1},              // cut line
        {"abcde", 1}, {"", 1},                 // exactly five bytes: its LF is a piece of its own
        {"abcd", 1}, {"", 1},                  // four bytes and CR LF
        {"abcde", 1}, {"", 1},                 // five bytes and CR LF
        {"abcde", 0}, {"\rxy", 1},             // a CR inside the line is ordinary
        {"abcde", 1},                          // five bytes and the end of the file
    };
    int handle = fileOpen((dir + "/long.txt").c_str(), "rb");
    char buffer[6];
    for (const Piece& p : expected) {
        // Starts at a value that is neither answer, so a call that leaves the flag unset shows.
        int complete = -1;
        ASSERT_EQ(fileReadLinePiece(buffer, sizeof buffer, handle, &complete), buffer) << p.text;
        EXPECT_EQ(std::string(buffer), p.text);
        EXPECT_EQ(complete, p.complete) << p.text;
    }
    EXPECT_EQ(fileReadLine(buffer, sizeof buffer, handle), nullptr);
    EXPECT_NE(fileAtEnd(handle), 0);
}

// ---- Whole files -------------------------------------------------------------

TEST_F(FileTest, ReadAllHandlesEmptyMissingAndFolderPaths) {
    ASSERT_TRUE(testWriteFile(dir + "/empty.dat", ""));
    int size = -1;
    unsigned char* data = fileReadAll((dir + "/empty.dat").c_str(), &size);
    // An empty file gives a real pointer with size 0, which still has to be freed; null means
    // failure.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 0);
    std::free(data);

    // Set to -1 before each failing call to show that failure itself writes 0.
    size = -1;
    EXPECT_EQ(fileReadAll((dir + "/missing.dat").c_str(), &size), nullptr);
    EXPECT_EQ(size, 0);
    size = -1;
    EXPECT_EQ(fileReadAll((dir + "/Kit").c_str(), &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(fileReadAll((dir + "/Kit/state.dat").c_str(), nullptr), nullptr);
    EXPECT_EQ(fileReadAll(nullptr, &size), nullptr);
}

TEST_F(FileTest, SizeAndExistsMeanARegularFile) {
    EXPECT_EQ(fileSize((dir + "/Kit/state.dat").c_str()), 9);
    EXPECT_EQ(fileExists((dir + "/Kit/state.dat").c_str()), 1);
    // A folder, a missing name, and a path that runs through a regular file. Size 0 is also what
    // an empty file gives, so only fileExists tells them apart.
    for (const std::string& path : {dir + "/Kit", dir + "/Kit/missing", dir + "/Kit/state.dat/x"}) {
        EXPECT_EQ(fileSize(path.c_str()), 0) << path;
        EXPECT_EQ(fileExists(path.c_str()), 0) << path;
    }
    EXPECT_EQ(fileSize(nullptr), 0);
    EXPECT_EQ(fileExists(nullptr), 0);
}

TEST_F(FileTest, WriteAllReplacesTheFileAndLeavesNoTemporaryFile) {
    // The explicit length of 6 keeps the zero byte, where a plain C string would end after "a".
    std::string bytes("a\0b\xE9\r\n", 6);
    std::string target = dir + "/Kit/state.dat";
    EXPECT_EQ(fileWriteAll((dir + "\\KIT\\State.dat").c_str(), bytes.data(), bytes.size()), 1);
    EXPECT_EQ(testReadFile(target), bytes);
    EXPECT_EQ(fileWriteAll(target.c_str(), "", 0), 1);   // size 0 empties it
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
    EXPECT_EQ(fileWriteAll((dir + "/Kit/new.dat").c_str(), nullptr, 0), 1);   // and creates one
    EXPECT_EQ(fs::file_size(dir + "/Kit/new.dat"), 0u);
    auto names = entries(dir + "/Kit");
    std::sort(names.begin(), names.end());
    // Uppercase sorts before lowercase in byte order. A "State.dat" entry here would mean that the
    // differently spelled path had created a second file instead of replacing the first.
    EXPECT_EQ(names, (std::vector<std::string>{"Parts", "new.dat", "state.dat"}));
    for (int h = 0; h < FileTableSize; ++h) EXPECT_EQ(fileTableSlot(h)->inUse, 0);
}

TEST_F(FileTest, WriteAllFailsWithoutTouchingWhatIsThere) {
    struct Case {
        std::string path;
        const char* why;
    } cases[] = {
        {dir + "/nowhere/state.dat", "folder does not exist"},
        {dir + "/Kit/Parts", "target is a folder"},
        {"/dev/full", "target is a device"},
        {dir + "/Kit/state.dat/x", "folder is a file"},
    };
    for (const Case& c : cases) EXPECT_EQ(fileWriteAll(c.path.c_str(), "new", 3), 0) << c.why;
    EXPECT_TRUE(fs::is_directory(dir + "/Kit/Parts"));
    // The device must still be a device: putting a finished temporary file in the target's place
    // would turn it into a regular one.
    EXPECT_TRUE(fs::exists("/dev/full") && !fs::is_regular_file("/dev/full"));
    EXPECT_EQ(testReadFile(dir + "/Kit/state.dat"), "old state");
    EXPECT_EQ(fileWriteAll(nullptr, "x", 1), 0);
    // Null data is refused only when there are bytes to write; with size 0 it is accepted and
    // gives an empty file.
    EXPECT_EQ(fileWriteAll((dir + "/Kit/state.dat").c_str(), nullptr, 1), 0);
    EXPECT_EQ(entries(dir + "/Kit").size(), 2u);
}

// The disk "fills up" after 4 KiB: a file size limit makes writes beyond it fail, once SIGXFSZ is
// ignored as the program's start ignores it (platformIgnoreWriteSignals).
class FileSizeLimit {
public:
    // The signal has to be ignored before the limit is met, because SIGXFSZ ends the process by
    // default. Only the soft limit is lowered, so the destructor can raise it again without
    // privileges. The limit covers every file the process writes, so keep the object's scope
    // short.
    explicit FileSizeLimit(rlim_t bytes) {
        platformIgnoreWriteSignals();
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved); }
private:
    rlimit saved{};
};

TEST_F(FileTest, ShortWriteAnswersZeroAndKeepsTheOldFile) {
    std::string big(64 * 1024, 'x');
    std::string target = dir + "/Kit/state.dat";
    // Written before the limit applies, as its 65536 bytes would not fit under 4096.
    ASSERT_TRUE(testWriteFile(dir + "/big.dat", big));
    {
        FileSizeLimit limit(4096);
        EXPECT_EQ(fileWriteAll(target.c_str(), big.data(), big.size()), 0);
        EXPECT_EQ(fileCopy((dir + "/big.dat").c_str(), target.c_str()), 0);
        EXPECT_EQ(testReadFile(target), "old state");
        // Four bytes fit, so the earlier failures came from the size alone and left nothing behind
        // that blocks a later write.
        EXPECT_EQ(fileWriteAll(target.c_str(), "fits", 4), 1);
    }
    EXPECT_EQ(testReadFile(target), "fits");
    EXPECT_EQ(entries(dir + "/Kit").size(), 2u);
}

TEST_F(FileTest, CopyIsByteForByteAndFailsOnAMissingSource) {
    std::string bytes;
    // Covers all 256 byte values, among them zero, CR and LF, which text handling would change or
    // stop at.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    ASSERT_TRUE(testWriteFile(dir + "/src.tga", bytes));
    EXPECT_EQ(fileCopy((dir + "/SRC.tga").c_str(), (dir + "/kit/state.dat").c_str()), 1);
    EXPECT_EQ(testReadFile(dir + "/Kit/state.dat"), bytes);

    EXPECT_EQ(fileCopy((dir + "/missing.tga").c_str(), (dir + "/Kit/state.dat").c_str()), 0);
    EXPECT_EQ(fileCopy((dir + "/src.tga").c_str(), (dir + "/nowhere/x.tga").c_str()), 0);
    EXPECT_EQ(testReadFile(dir + "/Kit/state.dat"), bytes);
    ASSERT_TRUE(testWriteFile(dir + "/empty.tga", ""));
    EXPECT_EQ(fileCopy((dir + "/empty.tga").c_str(), (dir + "/Kit/state.dat").c_str()), 1);
    EXPECT_EQ(testReadFile(dir + "/Kit/state.dat"), "");
}

// ---- Listings ----------------------------------------------------------------

static std::vector<std::string> toVector(char** list) {
    std::vector<std::string> names;
    // The list ends with a null pointer. A null list gives an empty vector, and the names are
    // copied, so the list can be freed afterwards.
    for (char** e = list; e && *e; ++e) names.push_back(*e);
    return names;
}

TEST_F(FileTest, ListDirGivesSortedNamesWithDotEntries) {
    fs::create_directories(dir + "/empty");
    char** list = fileListDir((dir + "/empty").c_str());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(toVector(list), (std::vector<std::string>{".", ".."}));
    fileFreeList(list);

    for (const char* name : {"b.tga", "A.tga", "a.tga"}) ASSERT_TRUE(testWriteFile(dir + "/Kit/Parts/" + name, ""));
    list = fileListDir((dir + "\\kit\\parts").c_str());
    ASSERT_NE(list, nullptr);
    // Byte order again: the dots come first, then "A.tga" and "Wheel.mod", then the lowercase
    // names.
    EXPECT_EQ(toVector(list), (std::vector<std::string>{".", "..", "A.tga", "Wheel.mod", "a.tga", "b.tga"}));
    fileFreeList(list);
    fileFreeList(nullptr);
}

TEST_F(FileTest, ListDirAcceptsUpTo260Characters) {
    // A folder whose path is exactly 260 characters, and one character more.
    std::string base = dir + "/";
    // The name is sized from the temporary folder's length, so the whole path is 260 characters
    // wherever that folder is. As Linux file systems commonly allow 255 bytes in one name, the
    // base has to supply at least 5.
    std::string path = base + std::string(FileListPathMax - base.size(), 'd');
    ASSERT_EQ(path.size(), 260u);
    fs::create_directories(path);
    char** list = fileListDir(path.c_str());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(toVector(list).size(), 2u);
    fileFreeList(list);

    // The added slash still names the same existing folder, so only the length can cause the
    // refusal.
    std::string longer = path + "/";
    ASSERT_EQ(longer.size(), 261u);
    EXPECT_EQ(fileListDir(longer.c_str()), nullptr);
    EXPECT_EQ(fileListDir((dir + "/missing").c_str()), nullptr);
    EXPECT_EQ(fileListDir((dir + "/Kit/state.dat").c_str()), nullptr);
    EXPECT_EQ(fileListDir(nullptr), nullptr);
}
