// The top buttons as a user meets them: a web-page button leaves full screen and opens its own
// address in the browser (recorded through BROWSER), the full-screen toggle enters and leaves full
// screen, pressing the current mode's button again collapses the mode list, and the splash picture
// keeps its size and place (the factor 1.3333) at each window shape.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "app/screens.h"
#include "app/state.h"
#include "helper_appcase.h"
#include "helper_appwindow.h"
#include "platform/platform.h"
#include "testutil.h"
#include "toolkit/panel.h"

namespace {

bool visible(const char* name, const char* panel = nullptr) {
    VantuWidget* w = appWinWidget(name, panel);
    return w && w->visible;
}

}  // namespace

class AppTopButtonsGl : public AppGlCase {
protected:
    // The fixture kit outside device mode (full screen, with the web and full-screen buttons), the
    // splash left.
    void startWindowed() {
        ASSERT_TRUE(appWinStart(kit(), {}));
        appWinSettle();
        ASSERT_EQ(1, vantuPressWidget("welcome"));
        appWinSettle();
        ASSERT_EQ(1, appState()->fullScreen);
        ASSERT_TRUE(appWinFullScreenBecomes(1));
    }
    // Lets BROWSER name a recorder that appends each address it is given to a log of the kit folder.
    void recordBrowser() {
        log = root + "/browser.log";
        std::string script = root + "/browser.sh";
        ASSERT_TRUE(testWriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log + "'\n"));
        ASSERT_EQ(0, chmod(script.c_str(), 0755));
        setenv("BROWSER", script.c_str(), 1);
    }
    // The log once it holds a whole line, or what it holds after thirty seconds.
    std::string browserLog() {
        unsigned int end = platformMilliseconds() + 30000;
        std::string text = testReadFile(log);
        while ((text.empty() || text.back() != '\n') && platformMilliseconds() < end) {
            platformSleep(10);
            text = testReadFile(log);
        }
        return text;
    }
    void TearDown() override {
        unsetenv("BROWSER");
        AppGlCase::TearDown();
    }
    std::string log;
};

TEST_F(AppTopButtonsGl, WebButtonsLeaveFullScreenAndOpenTheirOwnAddress) {
    struct Case {
        int button;
        int fullScreenBefore;
    };
    const Case cases[] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("button " + std::to_string(c.button) + (c.fullScreenBefore ? " in full screen" : " windowed"));
        startWindowed();
        recordBrowser();
        AppState* s = appState();
        if (!c.fullScreenBefore) {
            ASSERT_EQ(1, vantuPressWidget("menu"));
            ASSERT_EQ(1, vantuPressWidget("fullscreen"));
            ASSERT_TRUE(appWinFullScreenBecomes(0));
        }
        ASSERT_EQ(1, vantuPressWidget("menu"));
        ASSERT_EQ(1, s->menuOpen);
        // The two pages, as the buttons are named and as the browser must be given them.
        static const char* const pages[2] = {"https://www.example.com/tessimo/", "https://www.example.org/quorbel/"};
        const char* address = pages[c.button];
        ASSERT_TRUE(visible(address, "topleft"));
        ASSERT_EQ(1, vantuPressWidget(address));
        EXPECT_EQ(std::string(address) + "\n", browserLog());
        // Full screen is left (and stays left when the window was not in it), the menu is closed.
        EXPECT_EQ(0, s->fullScreen);
        EXPECT_TRUE(appWinFullScreenBecomes(0));
        EXPECT_EQ(0, s->menuOpen);
        EXPECT_FALSE(visible(address, "topleft"));
        EXPECT_TRUE(visible("rotate", "topright"));
        unsetenv("BROWSER");
    }
}

TEST_F(AppTopButtonsGl, FullScreenButtonLeavesAndEntersFullScreen) {
    startWindowed();
    AppState* s = appState();
    ASSERT_EQ(1, vantuIsWidgetChecked("fullscreen"));
    for (int on : {0, 1, 0}) {
        SCOPED_TRACE(on ? "entering" : "leaving");
        ASSERT_EQ(1, vantuPressWidget("menu"));
        ASSERT_EQ(1, vantuPressWidget("fullscreen"));
        EXPECT_EQ(on, s->fullScreen);
        EXPECT_TRUE(appWinFullScreenBecomes(on));
        EXPECT_EQ(on, vantuIsWidgetChecked("fullscreen"));
        EXPECT_EQ(0, s->menuOpen);
        EXPECT_FALSE(visible("fullscreen"));
    }
}

TEST_F(AppTopButtonsGl, PressingTheCurrentModeAgainCollapsesTheList) {
    startKit();
    AppState* s = appState();
    ASSERT_EQ(ModeBuild, s->mode);
    ASSERT_FALSE(visible("paint", "bottom"));
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(1, vantuPressWidget("build"));
        EXPECT_TRUE(visible("paint", "bottom"));
        EXPECT_TRUE(visible("play", "bottom"));
        ASSERT_EQ(1, vantuPressWidget("build"));
        EXPECT_FALSE(visible("paint", "bottom"));
        EXPECT_FALSE(visible("play", "bottom"));
        EXPECT_TRUE(visible("build", "bottom"));
        // The mode and its bar stay as they were.
        EXPECT_EQ(ModeBuild, s->mode);
        EXPECT_TRUE(visible("asm", "bottom"));
    }
    // Another mode switches and collapses the list.
    ASSERT_EQ(1, vantuPressWidget("build"));
    ASSERT_EQ(1, vantuPressWidget("play"));
    EXPECT_EQ(ModePlay, s->mode);
    appWinSettle();
    EXPECT_TRUE(visible("play", "bottom"));
    EXPECT_FALSE(visible("build", "bottom"));
    EXPECT_FALSE(visible("paint", "bottom"));
}

TEST_F(AppTopButtonsGl, SplashPictureSizeAndPlace) {
    ASSERT_TRUE(appWinStart(kit(), {}));
    appWinSettle();
    struct Case {
        int width, height;
        const char* place;  // "x,y w x h"
    };
    // 1.3333 falls short of 4/3: the picture is 1023 wide in a 1024 x 768 window.
    // The window starts at 1024 x 768; a resize to the size it has brings no reshape.
    const Case cases[] = {
        {1024, 768, "0,0 1023x768"},
        {1280, 1024, "-42,0 1365x1024"},
        {768, 1024, "0,224 768x576"},
        {1024, 768, "0,0 1023x768"},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        if (!first) {
            ASSERT_TRUE(appWinResize(c.width, c.height));
        }
        first = false;
        VantuWidget* w = appWinWidget("welcome", "splash");
        ASSERT_NE(nullptr, w);
        EXPECT_EQ(c.place, appWinPos("welcome", "splash") + " " + std::to_string(w->width) + "x" +
                               std::to_string(w->height));
    }
}
