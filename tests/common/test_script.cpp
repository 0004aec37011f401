// Line-and-word reader.
#include "common/script.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/file.h"
#include "testutil.h"

namespace fs = std::filesystem;

namespace {

struct Word {
    std::string text;
    int type;
    int intValue;
    float floatValue;
};

struct Line {
    int number;
    int truncated;
    std::vector<Word> words;
};

struct Collected {
    std::vector<Line> lines;
    int stopAtLine = 0;   // scriptStop from the callback of this line
};

void collect(void* userData) {
    Collected* c = static_cast<Collected*>(userData);
    Line line{scriptLineNumber(), scriptLineTruncated(), {}};
    for (int i = 0; i < scriptArgCount(); ++i) {
        int type = scriptArgIsInt(i) ? ScriptTokenInt : scriptArgIsFloat(i) ? ScriptTokenFloat : 0;
        if (scriptArgIsString(i)) type = ScriptTokenString;
        line.words.push_back({scriptArg(i), type, scriptArgInt(i), scriptArgFloat(i)});
    }
    c->lines.push_back(line);
    if (c->stopAtLine && line.number == c->stopAtLine) scriptStop();
}

std::vector<std::string> texts(const Line& line) {
    std::vector<std::string> out;
    for (const Word& w : line.words) out.push_back(w.text);
    return out;
}

}  // namespace

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override { dir = testTempDir(); }
    void TearDown() override {
        for (int h = 0; h < FileTableSize; ++h) fileClose(h);
        fs::remove_all(dir);
    }
    // Writes bytes as a file and reads it with '#' as the comment character.
    int read(const std::string& bytes, Collected* out) {
        std::string path = dir + "/data.tcl";
        EXPECT_TRUE(testWriteFile(path, bytes));
        return scriptRead(path.c_str(), "#", 1, collect, out);
    }
    std::string dir;
};

// ---- Lines -------------------------------------------------------------------

TEST_F(ScriptTest, CommentsBlankLinesAndLineEnds) {
    Collected c;
    ASSERT_EQ(read("# comment\n #\n \t \r\nfirst\tsecond \r\n\nx#y\x01z \t\nlast", &c), 1);
    ASSERT_EQ(c.lines.size(), 4u);
    EXPECT_EQ(c.lines[0].number, 2);
    EXPECT_EQ(texts(c.lines[0]), (std::vector<std::string>{"#"}));
    EXPECT_EQ(c.lines[1].number, 4);   // the blank line 3 counts
    EXPECT_EQ(texts(c.lines[1]), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(c.lines[2].number, 6);
    EXPECT_EQ(texts(c.lines[2]), (std::vector<std::string>{"x#y\x01z"}));
    EXPECT_EQ(c.lines[3].number, 7);   // no final LF
    EXPECT_EQ(texts(c.lines[3]), (std::vector<std::string>{"last"}));
    for (const Line& l : c.lines) EXPECT_EQ(l.truncated, 0);
}

TEST_F(ScriptTest, CommentCharactersAreTheCallersChoice) {
    std::string path = dir + "/data.tcl";
    ASSERT_TRUE(testWriteFile(path, "#a\n;b\nc\n"));
    Collected none, two;
    EXPECT_EQ(scriptRead(path.c_str(), nullptr, 0, collect, &none), 1);
    EXPECT_EQ(none.lines.size(), 3u);
    EXPECT_EQ(scriptRead(path.c_str(), "#;", 2, collect, &two), 1);
    ASSERT_EQ(two.lines.size(), 1u);
    EXPECT_EQ(texts(two.lines[0]), (std::vector<std::string>{"c"}));
}

TEST_F(ScriptTest, ALineEndsAtItsFirstNul) {
    Collected c;
    ASSERT_EQ(read(std::string("a b\0c d\ne", 9), &c), 1);
    ASSERT_EQ(c.lines.size(), 2u);
    EXPECT_EQ(texts(c.lines[0]), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(texts(c.lines[1]), (std::vector<std::string>{"e"}));
}

TEST_F(ScriptTest, LongLineArrivesInPiecesMarkedTruncated) {
    std::string line;
    for (int i = 0; i < 150; ++i) line += "abcdefghi ";   // 1500 bytes; the cut at 1023 splits word 103
    Collected c;
    ASSERT_EQ(read("first\n" + line + "\nnext\n", &c), 1);
    ASSERT_EQ(c.lines.size(), 4u);
    EXPECT_EQ(c.lines[1].number, 2);
    EXPECT_EQ(c.lines[2].number, 3);
    EXPECT_EQ(c.lines[1].words.size(), 103u);
    EXPECT_EQ(c.lines[1].words.back().text, "abc");
    EXPECT_EQ(c.lines[2].words.front().text, "defghi");
    EXPECT_EQ(c.lines[2].words.size(), 48u);
    EXPECT_EQ(c.lines[1].truncated, 1);
    EXPECT_EQ(c.lines[2].truncated, 1);
    EXPECT_EQ(c.lines[0].truncated, 0);
    EXPECT_EQ(c.lines[3].truncated, 0);
    EXPECT_EQ(c.lines[3].number, 4);
}

TEST_F(ScriptTest, LineOfExactlyTheLimitIsNotTruncatedButItsEndCounts) {
    struct Case {
        size_t length;
        const char* end;
    } cases[] = {{1023, "\n"}, {1022, "\r\n"}, {1023, "\r\n"}, {1021, "\r\n"}};
    for (const Case& k : cases) {
        std::string line(k.length, 'w');
        Collected c;
        ASSERT_EQ(read(line + k.end + "next" + k.end, &c), 1);
        ASSERT_EQ(c.lines.size(), 2u);
        EXPECT_EQ(c.lines[0].number, 1);
        EXPECT_EQ(c.lines[0].truncated, 0) << k.length;
        EXPECT_EQ(c.lines[0].words[0].text.size(), 255u);   // a longer word is cut to its slot
        int expectedNext = k.length + std::string(k.end).size() > 1023 ? 3 : 2;
        EXPECT_EQ(c.lines[1].number, expectedNext) << k.length;
        EXPECT_EQ(c.lines[1].truncated, 0);
    }
}

// The file is read in blocks of 256 KiB: lines, long-line pieces and CR LF ends that straddle a
// block's end read as they would anywhere else.
TEST_F(ScriptTest, LinesAcrossReadBlocksReadAsAnywhereElse) {
    const size_t block = 256 * 1024;
    struct Case {
        const char* name;
        size_t at;          // where the special line starts, relative to the first block's end
        std::string line;   // followed by "tail\n"
        int pieces;         // lines it arrives as
    } cases[] = {
        {"short line across the end", 3, "x 12 3.5\n", 1},
        {"LF as the block's last byte", 1, "x\n", 1},
        {"long line cut across the end", 500, std::string(1500, 'w') + "\n", 2},
        {"full piece, CR LF across the end", 1024, std::string(1023, 'v') + "\r\n", 1},
        {"full piece, LF just past the end", 1023, std::string(1023, 'u') + "\n", 1},
    };
    for (const Case& k : cases) {
        // Filler lines of 10 bytes ("f 0000000\n") up to the special line.
        std::string bytes;
        size_t start = block - k.at;
        int fillers = 0;
        while (bytes.size() + 10 < start) {
            char filler[16];
            std::snprintf(filler, sizeof filler, "f %07d\n", fillers++);
            bytes += filler;
        }
        bytes += std::string(start - bytes.size() - 1, ' ') + "\n";  // a blank line pads to the exact spot
        bytes += k.line + "tail\n";
        Collected c;
        ASSERT_EQ(read(bytes, &c), 1) << k.name;
        ASSERT_EQ(c.lines.size(), static_cast<size_t>(fillers + k.pieces + 1)) << k.name;
        for (int i = 0; i < fillers; ++i) ASSERT_EQ(c.lines[i].words.at(1).intValue, i) << k.name;
        const Line& first = c.lines[fillers];
        EXPECT_EQ(first.number, fillers + 2) << k.name;
        EXPECT_EQ(first.truncated, k.line.size() > 1025 ? 1 : 0) << k.name;
        const Line& last = c.lines.back();
        EXPECT_EQ(texts(last), (std::vector<std::string>{"tail"})) << k.name;
        // An exact-limit line's end reads as an empty line of its own, and it counts.
        int extra = k.line.size() > 1023 && k.line.size() <= 1025 ? 1 : 0;
        EXPECT_EQ(last.number, fillers + 2 + k.pieces + extra) << k.name;
    }
}

// A line ends at its own first NUL and only there, wherever the NUL stands: kept in the block
// across a refill, the first byte a refill reads, two lines with NULs or two NULs in one line, in
// either piece of a cut line, or as the file's last byte. The \x01 before each NUL shows where the
// line ended: as a trailing byte below 32 it goes, while inside a line it is part of a word.
TEST_F(ScriptTest, ANulEndsOnlyItsOwnLineWhereverItStands) {
    const size_t block = 256 * 1024;
    struct Expect {
        int number;   // counted from the first line of `bytes`
        int truncated;
        std::vector<std::string> words;
    };
    struct Case {
        const char* name;
        size_t at;           // where bytes start, back from the first block's end; 0: the file's start
        std::string bytes;   // the rest of the file
        std::vector<Expect> lines;
    } cases[] = {
        {"NUL read before a refill, taken after it", 500,
         std::string("ab\x01\0cd\n", 7) + std::string(600, ' ') + "\ntail\n", {{1, 0, {"ab"}}, {3, 0, {"tail"}}}},
        {"NUL as the block's last byte", 4, std::string("ab\x01\0cd\ntail\n", 12),
         {{1, 0, {"ab"}}, {2, 0, {"tail"}}}},
        {"NUL as the first byte a refill reads", 3, std::string("ab\x01\0de\ntail\n", 12),
         {{1, 0, {"ab"}}, {2, 0, {"tail"}}}},
        {"two NULs in a line, then a line with one", 0, std::string("a\x01\0b\x01\0c\nd e\x01\0f\ng\n", 18),
         {{1, 0, {"a"}}, {2, 0, {"d", "e"}}, {3, 0, {"g"}}}},
        {"NUL in a cut line's first piece", 0, std::string("x\x01\0", 3) + std::string(1020, ' ') + "yz\nnext\n",
         {{1, 1, {"x"}}, {2, 1, {"yz"}}, {3, 0, {"next"}}}},
        {"NUL in a cut line's second piece", 0, std::string(1023, ' ') + std::string("ab\x01\0cd\nnext\n", 12),
         {{2, 1, {"ab"}}, {3, 0, {"next"}}}},
        {"NUL as the file's last byte", 0, std::string("a b\nlast\x01\0", 10), {{1, 0, {"a", "b"}}, {2, 0, {"last"}}}},
    };
    for (const Case& k : cases) {
        // Filler lines of 10 bytes ("f 0000000\n") and a blank line up to where bytes start.
        std::string file;
        int fillers = 0;
        if (k.at > 0) {
            size_t start = block - k.at;
            while (file.size() + 10 < start) {
                char filler[16];
                std::snprintf(filler, sizeof filler, "f %07d\n", fillers++);
                file += filler;
            }
            file += std::string(start - file.size() - 1, ' ') + "\n";
        }
        int before = k.at > 0 ? fillers + 1 : 0;   // lines ahead of bytes
        Collected c;
        ASSERT_EQ(read(file + k.bytes, &c), 1) << k.name;
        ASSERT_EQ(c.lines.size(), static_cast<size_t>(fillers) + k.lines.size()) << k.name;
        for (int i = 0; i < fillers; ++i) ASSERT_EQ(c.lines[i].words.at(1).intValue, i) << k.name;
        for (size_t i = 0; i < k.lines.size(); ++i) {
            const Line& got = c.lines[fillers + i];
            EXPECT_EQ(got.number, before + k.lines[i].number) << k.name << " line " << i;
            EXPECT_EQ(got.truncated, k.lines[i].truncated) << k.name << " line " << i;
            EXPECT_EQ(texts(got), k.lines[i].words) << k.name << " line " << i;
        }
    }
}

TEST_F(ScriptTest, ShortLastLineLeavesNothingOfALongerEarlierLine) {
    Collected c;
    ASSERT_EQ(read("alpha beta gamma delta\n# skipped line that is long\nz", &c), 1);
    ASSERT_EQ(c.lines.size(), 2u);
    EXPECT_EQ(texts(c.lines[1]), (std::vector<std::string>{"z"}));
}

// ---- Words -------------------------------------------------------------------

TEST_F(ScriptTest, QuotedWords) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"name \"two  words\" end", {"name", "two  words", "end"}},
        {"open \"runs to the end", {"open", "runs to the end"}},
        {"\"quoted\"letters", {"quoted", "letters"}},
        {"in\"side x", {"in\"side", "x"}},
        {"word \"\" 5", {"word"}},
        {"\"\" word", {}},
        {"\t\t lead", {"lead"}},
    };
    for (const Case& k : cases) {
        Collected c;
        ASSERT_EQ(read(std::string(k.line) + "\nsentinel\n", &c), 1);
        ASSERT_FALSE(c.lines.empty());
        if (k.words.empty()) {
            ASSERT_EQ(c.lines.size(), 1u) << k.line;   // only the sentinel: the line had no words
            EXPECT_EQ(c.lines[0].number, 2);
        } else {
            EXPECT_EQ(texts(c.lines[0]), k.words) << k.line;
        }
    }
}

TEST_F(ScriptTest, WordsAreTypedAndReadByTheirCharacters) {
    struct Case {
        const char* word;
        int type;
        int intValue;
        float floatValue;
    } cases[] = {
        {"42", ScriptTokenInt, 42, 42.0f},
        {"-17", ScriptTokenInt, -17, -17.0f},
        {"-", ScriptTokenInt, 0, 0.0f},
        {"--5", ScriptTokenInt, 0, 0.0f},
        {"12-3", ScriptTokenInt, 12, 12.0f},
        {"007", ScriptTokenInt, 7, 7.0f},
        {"2147483647", ScriptTokenInt, INT_MAX, 2147483647.0f},
        {"2147483648", ScriptTokenInt, INT_MAX, 2147483647.0f},
        {"99999999999999999999", ScriptTokenInt, INT_MAX, 2147483647.0f},
        {"-2147483648", ScriptTokenInt, INT_MIN, -2147483648.0f},
        {"-99999999999999999999", ScriptTokenInt, INT_MIN, -2147483648.0f},
        {"-2.7", ScriptTokenFloat, 0, -2.7f},
        {".", ScriptTokenFloat, 0, 0.0f},
        {"-.5", ScriptTokenFloat, 0, -0.5f},
        {"5.", ScriptTokenFloat, 0, 5.0f},
        {"1.5-2", ScriptTokenFloat, 0, 1.5f},
        {"--1.5", ScriptTokenFloat, 0, 0.0f},
        {"0.1", ScriptTokenFloat, 0, 0.1f},
        {"1.2.3", ScriptTokenString, 0, 0.0f},
        {"1e5", ScriptTokenString, 0, 0.0f},
        {"+3", ScriptTokenString, 0, 0.0f},
        {"abc", ScriptTokenString, 0, 0.0f},
        {"\xE9t\xE9", ScriptTokenString, 0, 0.0f},
    };
    std::string file;
    for (const Case& k : cases) file += std::string("w ") + k.word + "\n";
    Collected c;
    ASSERT_EQ(read(file, &c), 1);
    ASSERT_EQ(c.lines.size(), sizeof cases / sizeof cases[0]);
    for (size_t i = 0; i < c.lines.size(); ++i) {
        const Word& w = c.lines[i].words.at(1);
        EXPECT_EQ(w.text, cases[i].word);
        EXPECT_EQ(w.type, cases[i].type) << cases[i].word;
        EXPECT_EQ(w.intValue, cases[i].intValue) << cases[i].word;
        EXPECT_FLOAT_EQ(w.floatValue, cases[i].floatValue) << cases[i].word;
    }
}

TEST_F(ScriptTest, FloatsBeyondTheF32RangeSaturate) {
    std::string huge = "1" + std::string(60, '0') + ".5";
    std::string tiny = "-0." + std::string(60, '0') + "1";
    Collected c;
    ASSERT_EQ(read(huge + " -" + huge + " " + tiny + "\n", &c), 1);
    ASSERT_EQ(c.lines.size(), 1u);
    EXPECT_EQ(c.lines[0].words[0].floatValue, FLT_MAX);
    EXPECT_EQ(c.lines[0].words[1].floatValue, -FLT_MAX);
    EXPECT_EQ(c.lines[0].words[2].floatValue, 0.0f);
}

// A Float word is its decimal rounded once to f32: bit for bit what strtof gives, whether the
// word is short (at most 7 digits, read the quick way) or longer, and with the sign of zero kept.
TEST_F(ScriptTest, FloatWordsAreTheirDecimalRoundedOnceToF32) {
    std::vector<std::string> words = {
        "0.1", "-0.1", "0.3", "1.1", "3.4028235", "0.0000001", "9999999.", ".9999999", "1677721.6",
        "16777217.", "16777216.5", "0.33333334", "-0.0", "-.0", "0.", ".", "-.", "123456.78",
        "0.0000000000000000000000000000000000000000000014",   // the smallest subnormal
    };
    uint32_t state = 12345;
    auto next = [&state](uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    for (int i = 0; i < 4000; ++i) {
        std::string w = next(2) ? "-" : "";
        for (uint32_t k = next(10); k > 0; --k) w += static_cast<char>('0' + next(10));
        w += '.';
        for (uint32_t k = next(10); k > 0; --k) w += static_cast<char>('0' + next(10));
        words.push_back(w);
    }
    std::string file;
    for (size_t i = 0; i < words.size(); ++i) file += words[i] + (i % 16 == 15 ? "\n" : " ");   // lines well below the limit
    Collected c;
    ASSERT_EQ(read(file + "\n", &c), 1);
    std::vector<Word> got;
    for (const Line& l : c.lines) got.insert(got.end(), l.words.begin(), l.words.end());
    ASSERT_EQ(got.size(), words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        ASSERT_EQ(got[i].type, ScriptTokenFloat) << words[i];
        float expected = std::strtof(words[i].c_str(), nullptr);
        uint32_t expectedBits, gotBits;
        std::memcpy(&expectedBits, &expected, 4);
        std::memcpy(&gotBits, &got[i].floatValue, 4);
        EXPECT_EQ(gotBits, expectedBits) << words[i] << " read as " << got[i].floatValue;
    }
}

// Numbers are read as they are scanned, wherever they stand: first, between or last on a line,
// after blanks or tabs, before a CR LF, a cut-off tab or a NUL, on lines read where they stand in
// the file's block and on a last line without its line end (read from a copy). An Int reads as
// its decimal saturated to the 32-bit range, a Float as its decimal rounded once to f32.
TEST_F(ScriptTest, NumbersReadTheSameWhereverTheyStand) {
    uint32_t state = 777;
    auto next = [&state](uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    auto digits = [&next](uint32_t n) {
        std::string d;
        for (uint32_t k = 0; k < n; ++k) d += static_cast<char>('0' + next(10));
        return d;
    };
    const char* separators[] = {" ", "\t", "  ", " \t "};
    std::vector<std::string> endings = {"\n", "\r\n", "\t\n", " \n", std::string("\0 99\n", 5)};
    std::vector<std::vector<std::string>> lines;
    std::string file;
    for (int i = 0; i < 3000; ++i) {
        std::vector<std::string> words;
        for (uint32_t w = 1 + next(6); w > 0; --w) {
            std::string word = next(3) == 0 ? "-" : "";
            if (next(2)) word += digits(1 + next(12));                       // an Int of 1 to 12 digits
            else word += digits(next(6)) + "." + digits(next(7));            // a Float, short or long
            if (word == "." || word == "-.") word = "0";
            words.push_back(word);
        }
        for (size_t w = 0; w < words.size(); ++w) file += (w ? separators[next(4)] : "") + words[w];
        bool last = i == 2999;
        file += last ? "" : endings[next(5)];
        lines.push_back(words);
    }
    Collected c;
    ASSERT_EQ(read(file, &c), 1);
    ASSERT_EQ(c.lines.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(texts(c.lines[i]), lines[i]) << "line " << i + 1;
        for (size_t w = 0; w < lines[i].size(); ++w) {
            const std::string& text = lines[i][w];
            const Word& got = c.lines[i].words[w];
            if (text.find('.') == std::string::npos) {
                long long wide = std::strtoll(text.c_str(), nullptr, 10);
                int expected = wide > INT_MAX ? INT_MAX : wide < INT_MIN ? INT_MIN : static_cast<int>(wide);
                ASSERT_EQ(got.type, ScriptTokenInt) << text;
                ASSERT_EQ(got.intValue, expected) << text;
                ASSERT_EQ(got.floatValue, static_cast<float>(expected)) << text;
            } else {
                float expected = std::strtof(text.c_str(), nullptr);
                uint32_t expectedBits, gotBits;
                std::memcpy(&expectedBits, &expected, 4);
                std::memcpy(&gotBits, &got.floatValue, 4);
                ASSERT_EQ(got.type, ScriptTokenFloat) << text;
                ASSERT_EQ(got.intValue, 0) << text;
                ASSERT_EQ(gotBits, expectedBits) << text << " read as " << got.floatValue;
            }
        }
    }
}

namespace {
// Checks, for every line, that the array accessor answers what the single ones do.
void compareArrays(void* userData) {
    int* mismatches = static_cast<int*>(userData);
    const ScriptTokenType* types = nullptr;
    const int* ints = nullptr;
    const float* floats = nullptr;
    int n = scriptArgValues(&types, &ints, &floats);
    if (n != scriptArgCount() || !types || !ints || !floats) ++*mismatches;
    for (int i = 0; i < n && types; ++i) {
        int type = scriptArgIsInt(i) ? ScriptTokenInt : scriptArgIsFloat(i) ? ScriptTokenFloat : ScriptTokenString;
        if (types[i] != type || ints[i] != scriptArgInt(i) || floats[i] != scriptArgFloat(i)) ++*mismatches;
    }
    if (scriptArgValues(nullptr, nullptr, nullptr) != n) ++*mismatches;
}
}  // namespace

TEST_F(ScriptTest, ArrayAccessorAnswersWhatTheSingleOnesDo) {
    std::string path = dir + "/data.tcl";
    ASSERT_TRUE(testWriteFile(path, "7 -2.5 abc \"q 1\" 3. -\n12345678901 0.000000001 1.2.3 x9\n"));
    int mismatches = 0;
    ASSERT_EQ(scriptRead(path.c_str(), "#", 1, compareArrays, &mismatches), 1);
    EXPECT_EQ(mismatches, 0);
    const ScriptTokenType* types = reinterpret_cast<const ScriptTokenType*>(&mismatches);
    const int* ints = &mismatches;
    const float* floats = reinterpret_cast<const float*>(&mismatches);
    EXPECT_EQ(scriptArgValues(&types, &ints, &floats), 0);  // no read active
    EXPECT_EQ(types, nullptr);
    EXPECT_EQ(ints, nullptr);
    EXPECT_EQ(floats, nullptr);
}

namespace {
void noteBytesLeft(void* userData) {
    static_cast<std::vector<long long>*>(userData)->push_back(scriptBytesLeft());
}
}  // namespace

TEST_F(ScriptTest, BytesLeftCountsWhatTheFileStillHolds) {
    // Each line is taken with its line end; the empty line and the comment give no call.
    const std::string bytes = "a b\n\n# note\ncc 1\r\n" + std::string(1500, 'w') + "\nlast";
    std::string path = dir + "/data.tcl";
    ASSERT_TRUE(testWriteFile(path, bytes));
    std::vector<long long> left;
    ASSERT_EQ(scriptRead(path.c_str(), "#", 1, noteBytesLeft, &left), 1);
    long long size = static_cast<long long>(bytes.size());
    std::vector<long long> expected = {size - 4, size - 18, size - 18 - 1023, size - 18 - 1501, 0};
    EXPECT_EQ(left, expected);
    EXPECT_EQ(scriptBytesLeft(), 0);  // no read active
}

namespace {
void noteDropped(void* userData) {
    static_cast<std::vector<int>*>(userData)->push_back(scriptLineWordsDropped());
}
}  // namespace

TEST_F(ScriptTest, AtMost256WordsALineAndTheReaderSaysWhenMoreWereDropped) {
    auto words = [](int n) {
        std::string line;
        for (int i = 0; i < n; ++i) line += (i % 2 ? "a " : "b\t");
        return line;
    };
    Collected c;
    ASSERT_EQ(read(words(300) + "\n", &c), 1);
    ASSERT_EQ(c.lines.size(), 1u);
    EXPECT_EQ(c.lines[0].words.size(), 256u);

    // 300 words: dropped; exactly 256 (trailing blanks too): not; 256 and an empty word: not,
    // since the empty word ends the list anyway; a short line after a long one: not.
    std::vector<int> dropped;
    std::string path = dir + "/words.tcl";
    ASSERT_TRUE(testWriteFile(path, words(300) + "\n" + words(256) + "  \n" + words(256) + "\"\" x\nshort\n"));
    ASSERT_EQ(scriptRead(path.c_str(), "#", 1, noteDropped, &dropped), 1);
    EXPECT_EQ(dropped, (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(scriptLineWordsDropped(), 0);  // no read active
}

TEST_F(ScriptTest, AccessorsAnswerNothingOutsideARead) {
    EXPECT_EQ(scriptArgCount(), 0);
    EXPECT_EQ(scriptArg(0), nullptr);
    EXPECT_EQ(scriptArgIs("x", 0), 0);
    EXPECT_EQ(scriptArgIsString(0), 0);
    EXPECT_EQ(scriptArgIsInt(0), 0);
    EXPECT_EQ(scriptArgIsFloat(0), 0);
    EXPECT_EQ(scriptArgInt(0), 0);
    EXPECT_EQ(scriptArgFloat(0), 0.0f);
    EXPECT_EQ(scriptLineNumber(), 0);
    EXPECT_EQ(scriptLineTruncated(), 0);
    EXPECT_EQ(scriptFileName(), nullptr);
    scriptStop();   // does nothing
}

namespace {
struct IndexProbe {
    int results[8];
    const char* fileName;
};
void probeIndexes(void* userData) {
    IndexProbe* p = static_cast<IndexProbe*>(userData);
    p->results[0] = scriptArgIs("Word", 0);
    p->results[1] = scriptArgIs("word", 0);
    p->results[2] = scriptArgIs(nullptr, 0);
    p->results[3] = scriptArg(-1) == nullptr;
    p->results[4] = scriptArg(2) == nullptr;
    p->results[5] = scriptArgInt(2) == 0 && scriptArgFloat(-1) == 0.0f && scriptArgIsInt(2) == 0;
    p->results[6] = scriptArgInt(1);
    p->results[7] = scriptArgIs("7", 1);
    p->fileName = scriptFileName();
}
}  // namespace

TEST_F(ScriptTest, AccessorsCheckIndexesAndCompareExactly) {
    std::string path = dir + "/data.tcl";
    ASSERT_TRUE(testWriteFile(path, "Word 7\n"));
    IndexProbe p{};
    std::string asked = path;   // the path is kept as given, slashes unconverted
    ASSERT_EQ(scriptRead(asked.c_str(), "#", 1, probeIndexes, &p), 1);
    int expected[8] = {1, 0, 0, 1, 1, 1, 7, 1};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p.results[i], expected[i]) << i;
    EXPECT_EQ(scriptFileName(), nullptr);
}

// ---- Reads -------------------------------------------------------------------

TEST_F(ScriptTest, StopEndsTheReadAfterTheCurrentLine) {
    Collected c;
    c.stopAtLine = 3;
    EXPECT_EQ(read("1\n2\n3\n4\n5\n", &c), 0);
    ASSERT_EQ(c.lines.size(), 3u);
    EXPECT_EQ(c.lines.back().number, 3);
}

TEST_F(ScriptTest, BadArgumentsMissingFilesAndFullTablesAnswerZero) {
    std::string path = dir + "/data.tcl";
    ASSERT_TRUE(testWriteFile(path, "a\n"));
    Collected c;
    EXPECT_EQ(scriptRead(nullptr, "#", 1, collect, &c), 0);
    EXPECT_EQ(scriptRead(path.c_str(), "#", 1, nullptr, &c), 0);
    EXPECT_EQ(scriptRead(path.c_str(), nullptr, 1, collect, &c), 0);
    EXPECT_EQ(scriptRead((dir + "/missing.tcl").c_str(), "#", 1, collect, &c), 0);
    for (int i = 0; i < FileTableSize; ++i) ASSERT_GE(fileOpen(path.c_str(), "rb"), 0);
    EXPECT_EQ(scriptRead(path.c_str(), "#", 1, collect, &c), 0);
    EXPECT_TRUE(c.lines.empty());
    EXPECT_EQ(scriptArgCount(), 0);
}

TEST_F(ScriptTest, ReadingAFolderEndsWithZero) {
    fs::create_directories(dir + "/folder.tcl");
    Collected c;
    EXPECT_EQ(scriptRead((dir + "/folder.tcl").c_str(), "#", 1, collect, &c), 0);
    EXPECT_TRUE(c.lines.empty());
    for (int h = 0; h < FileTableSize; ++h) EXPECT_EQ(fileTableSlot(h)->inUse, 0);   // handle closed
}

TEST_F(ScriptTest, EmptyFileIsReadToItsEnd) {
    Collected c;
    EXPECT_EQ(read("", &c), 1);
    EXPECT_TRUE(c.lines.empty());
}

namespace {
struct Nested {
    std::string childPath;
    std::vector<std::string> seen;
    int afterNested = -1;
    int childResult = -1;
};
void nestedChild(void*) {
    if (scriptArgIs("stop", 0)) scriptStop();
}
void nestedOuter(void* userData) {
    Nested* n = static_cast<Nested*>(userData);
    n->seen.push_back(std::to_string(scriptLineNumber()) + ":" + scriptArg(0));
    if (scriptArgIs("include", 0)) {
        n->childResult = scriptRead(n->childPath.c_str(), "#", 1, nestedChild, nullptr);
        n->afterNested = scriptArgCount();   // no reader until this callback returns
    }
}
}  // namespace

TEST_F(ScriptTest, NestedReadReplacesTheActiveReaderAndStopsOnlyItself) {
    Nested n;
    n.childPath = dir + "/child.tcl";
    ASSERT_TRUE(testWriteFile(n.childPath, "one\nstop\nthree\n"));
    ASSERT_TRUE(testWriteFile(dir + "/outer.tcl", "a\ninclude child\nb\n"));
    EXPECT_EQ(scriptRead((dir + "/outer.tcl").c_str(), "#", 1, nestedOuter, &n), 1);
    EXPECT_EQ(n.seen, (std::vector<std::string>{"1:a", "2:include", "3:b"}));
    EXPECT_EQ(n.childResult, 0);
    EXPECT_EQ(n.afterNested, 0);
}
