// The menu's web-page buttons in the real program: each asks the browser (BROWSER, a recorder
// here) to open its own page, once a press.
#include <string>
#include <vector>

#include "helper_driver.h"
#include "helper_kit.h"
#include "testutil.h"

namespace {

// The browser recorder's log once it holds that many lines, or what it holds after the deadline.
std::vector<std::string> browserLines(E2eSession* s, size_t count, double seconds) {
    double end = e2eNowSeconds() + seconds;
    std::vector<std::string> lines;
    for (;;) {
        lines.clear();
        std::string text = testReadFile(s->browserLog), line;
        for (char c : text) {
            if (c != '\n') {
                line += c;
                continue;
            }
            lines.push_back(line);
            line.clear();
        }
        if (lines.size() >= count || e2eNowSeconds() > end) return lines;
        e2ePause(0.05);
    }
}

TEST_F(E2eTest, WebButtonsOpenTheirOwnPages) {
    // The addresses the program names its two web-page buttons by.
    struct Case {
        const char* image;
        int y;
        const char* address;
    };
    const Case cases[] = {
        {"button_tessimo", 286, "https://www.example.com/tessimo/"},
        {"button_quorbel", 424, "https://www.example.org/quorbel/"},
    };
    ASSERT_TRUE(e2eMakeKitCopy(&session));
    ASSERT_TRUE(e2eStartDisplay(&session));
    E2eKit kit = e2eKitRead(&session);
    ASSERT_TRUE(e2eStartKit(&session, kit));
    ASSERT_TRUE(e2eEnterMain(&session, kit));
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // The menu opens; the button flies into its place under the full-screen toggle.
        ASSERT_TRUE(e2eClickButton(&session, 10, 10));
        E2eImage button = e2eUiImage(&session, c.image);
        ASSERT_TRUE(e2eWaitUntil(&session, e2eWaitSeconds,
                                 [&](const E2eImage& shot) { return e2eBestMatchNear(shot, 10, c.y, button) > 0.9; }))
            << "the web-page button did not appear";
        ASSERT_TRUE(e2eClickButton(&session, 10, c.y));
        expected.push_back(c.address);
        EXPECT_EQ(expected, browserLines(&session, expected.size(), 20.0));
    }
    // No further page is opened.
    e2ePause(0.3);
    EXPECT_EQ(expected, browserLines(&session, expected.size() + 1, 0.0));
}

}  // namespace
