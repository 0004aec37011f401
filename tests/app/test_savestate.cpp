// The saved progress: the record's bytes (version, checksum, difficulty, post-order flags), what a
// reader accepts and ignores, the tree too large for the record, and the file written and read
// through a real kit folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/parts.h"
#include "app/savestate.h"
#include "app/startup.h"
#include "app/state.h"
#include "common/file.h"
#include "helper_appkit.h"
#include "testutil.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::string part(const std::string& id, int children) { return appTestPartLine(id, id, children); }

// The record with its checksum filled in: version, checksum, then body (difficulty and flags).
Bytes record(const Bytes& body, unsigned char version = 1) {
    Bytes out{version, 0};
    unsigned sum = 0;
    for (unsigned char b : body) {
        out.push_back(b);
        sum += b;
    }
    out[1] = (unsigned char)(sum & 255);
    return out;
}

class SavedStateTest : public ::testing::Test {
protected:
    void SetUp() override { readKit(part("R", 2) + part("A", 1) + part("A1", 0) + part("B", 0)); }
    void readKit(const std::string& database) {
        root = appTestMakeKit(database);
        appTestReset(root);
        ASSERT_EQ(startupReadKitFiles(), 1);
    }
    PartNode* find(const char* id) { return partsFind(appState(), id); }
    // The built flags in post-order A1, A, B, R.
    Bytes flags() {
        Bytes out;
        for (const char* id : {"A1", "A", "B", "R"}) out.push_back((unsigned char)find(id)->built);
        return out;
    }
    void setFlags(const Bytes& f) {
        const char* ids[4] = {"A1", "A", "B", "R"};
        for (int i = 0; i < 4; i++) find(ids[i])->built = f[i];
    }
    std::string statePath() { return root + "/drummock/saved_state.dat"; }
    std::string root;
};

TEST_F(SavedStateTest, WorkedExampleEncodesToSevenBytes) {
    setFlags({1, 0, 1, 0});
    unsigned char out[SaveStateRecordSize];
    ASSERT_EQ(saveStateEncode(appState()->root, 2, out, sizeof out), 7u);
    EXPECT_EQ(Bytes(out, out + 7), (Bytes{1, 4, 2, 1, 0, 1, 0}));

    // The checksum wraps at 256; only the low byte of the difficulty is kept.
    setFlags({1, 1, 1, 0});
    ASSERT_EQ(saveStateEncode(appState()->root, 255, out, sizeof out), 7u);
    EXPECT_EQ(Bytes(out, out + 7), (Bytes{1, 2, 255, 1, 1, 1, 0}));
    ASSERT_EQ(saveStateEncode(appState()->root, 256 + 3, out, sizeof out), 7u);
    EXPECT_EQ(out[2], 3);

    EXPECT_EQ(saveStateEncode(appState()->root, 2, out, 6), 0u);  // no room for the four flags
    EXPECT_EQ(saveStateEncode(appState()->root, 2, out, 2), 0u);
    EXPECT_EQ(saveStateEncode(appState()->root, 2, nullptr, 100), 0u);
}

TEST_F(SavedStateTest, DecodeAcceptsAndIgnoresRecords) {
    struct Case {
        const char* label;
        Bytes bytes;
        int accepted;
        int32_t difficulty;
        Bytes flags;  // A1, A, B, R after the decode
    };
    const Bytes before{0, 1, 0, 1};  // the flags each case starts from
    const Bytes good = record({0, 1, 0, 1, 0});
    Bytes checksumUp = good, checksumDown = good;
    checksumUp[1]++;
    checksumDown[1]--;
    const Case cases[] = {
        {"worked example", {1, 4, 2, 1, 0, 1, 0}, 1, 2, {1, 0, 1, 0}},
        {"difficulty 0, other flags", record({0, 0, 1, 1, 0}), 1, 0, {0, 1, 1, 0}},
        {"N + 2 bytes: the root keeps its flag", record({3, 1, 1, 1}), 1, 3, {1, 1, 1, 1}},
        {"only the difficulty", record({1}), 1, 1, before},
        {"extra bytes ignored", record({1, 1, 0, 0, 0, 1, 1, 1}), 1, 1, {1, 0, 0, 0}},
        {"difficulty 7 kept", record({7, 1, 1, 1, 1}), 1, 7, {1, 1, 1, 1}},
        {"difficulty 255 unsigned", record({255, 0, 0, 0, 0}), 1, 255, {0, 0, 0, 0}},
        {"any non-zero flag is built", record({2, 9, 0, 200, 0}), 1, 2, {1, 0, 1, 0}},
        {"version 2", record({0, 1, 0, 1, 0}, 2), 0, 5, before},
        {"version 0", record({0, 1, 0, 1, 0}, 0), 0, 5, before},
        {"checksum one too high", checksumUp, 0, 5, before},
        {"checksum one too low", checksumDown, 0, 5, before},
        {"two bytes", {1, 0}, 0, 5, before},
        {"one byte", {1}, 0, 5, before},
        {"empty", {}, 0, 5, before},
    };
    for (const Case& c : cases) {
        setFlags(before);
        int32_t difficulty = 5;
        EXPECT_EQ(saveStateDecode(appState()->root, &difficulty, c.bytes.data(), c.bytes.size()), c.accepted)
            << c.label;
        EXPECT_EQ(difficulty, c.difficulty) << c.label;
        EXPECT_EQ(flags(), c.flags) << c.label;
    }
}

TEST_F(SavedStateTest, SaveAndLoadRoundTripThroughTheKitFolder) {
    AppState* s = appState();
    s->difficulty = 1;
    setFlags({1, 1, 0, 0});
    ASSERT_EQ(saveStateWrite(), 1);
    EXPECT_EQ(testReadFile(statePath()), std::string("\x01\x03\x01\x01\x01\x00\x00", 7));

    partsClearBuilt(s->root);
    s->difficulty = 2;
    saveStateRead();
    EXPECT_EQ(s->difficulty, 1);
    EXPECT_EQ(flags(), (Bytes{1, 1, 0, 0}));

    // A bad file on disk changes nothing.
    partsClearBuilt(s->root);
    s->difficulty = 2;
    Bytes bad = record({0, 1, 1, 1, 1});
    bad[1] ^= 1;
    ASSERT_TRUE(testWriteFile(statePath(), std::string(bad.begin(), bad.end())));
    saveStateRead();
    EXPECT_EQ(s->difficulty, 2);
    EXPECT_EQ(flags(), (Bytes{0, 0, 0, 0}));

    // No file: nothing either.
    ASSERT_EQ(remove(statePath().c_str()), 0);
    saveStateRead();
    EXPECT_EQ(s->difficulty, 2);
}

// At most the record's 1,024 bytes are read: a longer file counts as what they say, whatever
// follows them, however large the file (a sparse one of 2 GiB and more costs no more memory).
TEST_F(SavedStateTest, ALongFileIsReadAsItsFirstRecordSizeOfBytes) {
    AppState* s = appState();
    const Bytes valid = record({1, 1, 0, 1, 0});  // difficulty 1, A1 and B built
    struct Case {
        const char* what;
        uintmax_t size;     // the file's size, zeros after the record
        bool junkAfter;     // bytes beyond the first 1,024 that would break a whole-file checksum
        bool applied;
    } cases[] = {
        {"the record alone", valid.size(), false, true},
        {"padded with zeros to 1,024 bytes", 1024, false, true},
        {"junk after the first 1,024 bytes", 4096, true, true},
        {"a sparse file beyond 2 GiB", ((uintmax_t)1 << 31) + 7, false, true},
        {"a record cut short", 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        partsClearBuilt(s->root);
        s->difficulty = 2;
        std::string bytes(valid.begin(), valid.end());
        bytes.resize(std::min<uintmax_t>(c.size, valid.size()));
        ASSERT_TRUE(testWriteFile(statePath(), bytes));
        std::error_code ec;
        std::filesystem::resize_file(statePath(), c.size, ec);
        ASSERT_FALSE(ec) << ec.message();
        if (c.junkAfter) {
            FILE* file = std::fopen(statePath().c_str(), "r+b");
            ASSERT_TRUE(file);
            std::fseek(file, 2000, SEEK_SET);
            std::fputs("junk", file);
            std::fclose(file);
        }
        saveStateRead();
        EXPECT_EQ(s->difficulty, c.applied ? 1 : 2);
        EXPECT_EQ(flags(), c.applied ? (Bytes{1, 0, 1, 0}) : (Bytes{0, 0, 0, 0}));
    }
    std::filesystem::remove(statePath());
}

TEST_F(SavedStateTest, TheWriteReplacesTheFileWhole) {
    ASSERT_TRUE(testWriteFile(statePath(), std::string(3000, 'x')));
    setFlags({0, 0, 1, 0});
    appState()->difficulty = 3;
    ASSERT_EQ(saveStateWrite(), 1);
    EXPECT_EQ(testReadFile(statePath()), std::string("\x01\x04\x03\x00\x00\x01\x00", 7));
    // Nothing else is left in the kit folder (no temporary file).
    char** list = fileListDir((root + "/drummock").c_str());
    ASSERT_NE(list, nullptr);
    std::vector<std::string> names;
    for (char** p = list; *p; p++) names.push_back(*p);
    fileFreeList(list);
    for (const std::string& n : names)
        EXPECT_TRUE(n == "." || n == ".." || n == "database.tcl" || n == "vantu" || n == "saved_state.dat") << n;
}

TEST_F(SavedStateTest, AFailedWriteAnswersZero) {
    appTestReset(root + "/missing");  // no kit folder there
    EXPECT_EQ(saveStateWrite(), 0);
}

TEST_F(SavedStateTest, ATreeTooLargeForTheRecordIsNotWritten) {
    // R and 1020 children: 1021 flags fill the record of 1024 bytes exactly.
    std::string db = part("R", 1020);
    for (int i = 0; i < 1020; i++) db += part("p" + std::to_string(i), 0);
    readKit(db);
    unsigned char out[SaveStateRecordSize];
    ASSERT_EQ(saveStateEncode(appState()->root, 2, out, sizeof out), (size_t)SaveStateRecordSize);
    partsFind(appState(), "p1019")->built = 1;
    ASSERT_EQ(saveStateWrite(), 1);
    std::string saved = testReadFile(statePath());
    ASSERT_EQ(saved.size(), (size_t)SaveStateRecordSize);
    EXPECT_EQ(saved[SaveStateRecordSize - 2], 1);  // the last child, just before the root

    // One node more: nothing is encoded, and the file on disk stays as it was.
    db = part("R", 1021);
    for (int i = 0; i < 1021; i++) db += part("p" + std::to_string(i), 0);
    std::string kit = root;
    root = appTestMakeKit(db);
    ASSERT_TRUE(testWriteFile(statePath(), saved));
    appTestReset(root);
    ASSERT_EQ(startupReadKitFiles(), 1);
    ASSERT_EQ(partsCountNodes(appState()->root), 1022u);
    EXPECT_EQ(saveStateEncode(appState()->root, 2, out, sizeof out), 0u);
    partsFind(appState(), "p0")->built = 1;
    EXPECT_EQ(saveStateWrite(), 0);
    EXPECT_EQ(testReadFile(statePath()), saved);
}

}  // namespace
