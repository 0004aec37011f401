// The command line: the options, compared exactly from the program path on, a later device option
// overriding an earlier one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "app/state.h"
#include "helper_appkit.h"

namespace {

struct CommandLineCase {
    const char* label;
    std::vector<const char*> argv;
    int32_t fullScreen, deviceMode, width, height;
};

TEST(CommandLine, OptionsTable) {
    // Full screen starts at 0 here so that an option that sets it shows.
    const CommandLineCase cases[] = {
        {"no arguments", {}, 0, 0, 1024, 768},
        {"program path only", {"./tessimo"}, 0, 0, 1024, 768},
        {"-window sets full screen", {"./tessimo", "-window"}, 1, 0, 1024, 768},
        {"-fullscreen", {"./tessimo", "-fullscreen"}, 1, 0, 1024, 768},
        {"-ipad", {"./tessimo", "-ipad"}, 0, 1, 1024, 768},
        {"-iphone", {"./tessimo", "-iphone"}, 0, 1, 480, 320},
        {"-iphone4s", {"./tessimo", "-iphone4s"}, 0, 1, 960, 640},
        {"-iphone5", {"./tessimo", "-iphone5"}, 0, 1, 1136, 640},
        {"-iphone then -ipad", {"./tessimo", "-iphone", "-ipad"}, 0, 1, 1024, 768},
        {"-ipad then -iphone5", {"./tessimo", "-ipad", "-iphone5"}, 0, 1, 1136, 640},
        {"device mode stays after other arguments", {"./tessimo", "-iphone", "-window", "x"}, 1, 1, 480, 320},
        {"case differs", {"./tessimo", "-IPAD", "-Window", "-iPhone"}, 0, 0, 1024, 768},
        {"prefix or longer word", {"./tessimo", "-iphone4", "-ipad2", "-iphone ", " -ipad"}, 0, 0, 1024, 768},
        {"program path compared too", {"-iphone"}, 0, 1, 480, 320},
        {"empty and missing arguments skipped", {"", nullptr, "-iphone5"}, 0, 1, 1136, 640},
    };
    for (const CommandLineCase& c : cases) {
        appTestReset("/kits");
        appState()->fullScreen = 0;
        std::vector<char*> argv;
        for (const char* a : c.argv) argv.push_back(const_cast<char*>(a));
        startupParseCommandLine((int)argv.size(), argv.empty() ? nullptr : argv.data());
        const AppState* s = appState();
        EXPECT_EQ(s->fullScreen, c.fullScreen) << c.label;
        EXPECT_EQ(s->deviceMode, c.deviceMode) << c.label;
        EXPECT_EQ(s->width, c.width) << c.label;
        EXPECT_EQ(s->height, c.height) << c.label;
    }
}

TEST(CommandLine, ArgcBoundsTheArguments) {
    appTestReset("/kits");
    char* argv[] = {const_cast<char*>("./tessimo"), const_cast<char*>("-iphone")};
    startupParseCommandLine(1, argv);
    EXPECT_EQ(appState()->deviceMode, 0);
    EXPECT_EQ(appState()->width, 1024);
}

}  // namespace
