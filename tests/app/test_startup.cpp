// The command line: the options, compared exactly from the program path on, a later device option
// overriding an earlier one. The application's reset: every module's record back to its start, the
// scene freed and started again, the calls up the order handed over.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/actions.h"
#include "app/frame.h"
#include "app/parts.h"
#include "app/startup.h"
#include "app/state.h"
#include "helper_appkit.h"
#include "scene/scene.h"

namespace {

// Feeds argument lists to appParseCommandLine and then compares four fields of the state that
// appState() returns. That state outlives a call, so each row resets it before parsing, and a
// field no option touched must still hold its start value. A second test gives the parser a count
// smaller than its array.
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

TEST(ApplicationReset, EveryModuleAndTheSceneStartAgain) {
    // A kit whose reader ends inside an assembly: a reset that forgot the reader's current parent
    // would hang the next read's parts under it.
    std::string root = appTestMakeKit(appTestPartLine("Kit", "kit", 2) + appTestPartLine("Sub", "sub", 3) +
                                          appTestPartLine("Peg", "peg", 0),
                                      "{ spin peg 1\n{ xyz peg 90 0 0 0 0 0 }\n");
    appTestWriteKitFile(root, "peg.mod", appTestBoxModel("peg", 0, 0, 0, 1, 1, 1, 1, 1, 1));
    appTestReset(root);
    ASSERT_EQ(startupReadKitFiles(), 1);
    const size_t nodes = partsCountNodes(appState()->root);
    ASSERT_EQ(nodes, 3u);
    ASSERT_EQ(actionsRecord()->count, 1);
    int32_t model = appTestLoadKitModel("peg.mod");
    ASSERT_NE(model, 0);
    appState()->difficulty = 0;

    startupReset();
    const AppState* s = appState();
    EXPECT_EQ(s->root, nullptr);
    EXPECT_EQ(s->difficulty, DifficultyDefault);
    EXPECT_EQ(actionsRecord()->count, 0);
    EXPECT_EQ(actionsRecord()->slots[0], nullptr);
    EXPECT_EQ(actionsRecord()->currentAction, -1);
    ASSERT_NE(s->scene, nullptr);
    EXPECT_EQ(sceneFindModel(s->scene, model), nullptr);
    EXPECT_NE(s->scene->registry.elementSize, 0u);  // started again, ready for models
    EXPECT_EQ(appCalls()->redraw, frameUpdate);

    // The reader starts at the root again: a kit whose root declares no children still gets the
    // part after it hung under the root, not looked for under the first kit's "sub".
    std::string other = appTestMakeKit(appTestPartLine("Kit", "kit", 0) + appTestPartLine("Loose", "loose", 0));
    appTestReset(other);
    ASSERT_EQ(startupReadKitFiles(), 1);
    EXPECT_EQ(partsCountNodes(appState()->root), 2u);
    EXPECT_EQ(actionsRecord()->count, 0);
    std::filesystem::remove_all(other);
    std::filesystem::remove_all(root);
}

}  // namespace
