// The one join every path and name list of the application is built with: what it writes, and the
// empty text with failure when the result would not fit, at the exact size and one byte short.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/paths.h"

namespace {

TEST(PathJoin, JoinsWithTheSeparatorOrReportsTheCut) {
    struct Case {
        const char* label;
        std::vector<const char*> parts;
        const char* separator;
        size_t size;
        int ok;
        const char* text;
    };
    const Case cases[] = {
        {"three with slashes", {"root", "folder", "name"}, "/", 64, 1, "root/folder/name"},
        {"no separator", {"l_", "gear", ".mod"}, nullptr, 64, 1, "l_gear.mod"},
        {"empty separator", {"off_", "lines", ".tga"}, "", 64, 1, "off_lines.tga"},
        {"NULL and empty parts count as empty", {nullptr, "a", ""}, "/", 64, 1, "/a/"},
        {"one part", {"alone"}, "/", 64, 1, "alone"},
        {"no part", {}, "/", 64, 1, ""},
        {"exactly fits with its terminator", {"ab", "cd"}, "/", 6, 1, "ab/cd"},
        {"one byte short", {"ab", "cd"}, "/", 5, 0, ""},
        {"cut in the separator", {"ab", "cd"}, "//", 4, 0, ""},
        {"cut in the first part", {"abcdef", "x"}, "/", 4, 0, ""},
        {"room for the terminator only", {"a"}, "/", 1, 0, ""},
        {"the terminator alone fits an empty result", {""}, "/", 1, 1, ""},
    };
    for (const Case& c : cases) {
        std::string out(c.size + 1, '#');  // one guard byte past the given size
        EXPECT_EQ(pathJoin(&out[0], c.size, c.separator, c.parts.data(), c.parts.size()), c.ok) << c.label;
        EXPECT_STREQ(out.c_str(), c.text) << c.label;
        EXPECT_EQ(out[c.size], '#') << c.label << ": wrote past its size";
    }
    char none[4] = "xyz";
    const char* parts[1] = {"a"};
    EXPECT_EQ(pathJoin(none, 0, "/", parts, 1), 0);
    EXPECT_STREQ(none, "xyz");  // size 0: nothing written
    EXPECT_EQ(pathJoin(nullptr, 8, "/", parts, 1), 0);
}

}  // namespace
