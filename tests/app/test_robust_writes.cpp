// The program's two writes, the saved state and a painted texture, with an error at each step of
// the safe write: the call answers failure, the file on disk stays as it was (or absent when there
// was none), no temporary file and no open file is left behind, and the next start reads what is on
// disk. The errors come from the C library stand-ins of faultinject.h, and "disk full" from a file
// size limit.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "faultinject.h"
#include "helper_appkit.h"
#include "testutil.h"
#include "app/paint.h"
#include "app/parts.h"
#include "app/savestate.h"
#include "app/startup.h"
#include "app/state.h"
#include "common/file.h"
#include "platform/platform.h"
#include "toolkit/tga.h"

namespace {

namespace fs = std::filesystem;

// One failing step: a fault of the stand-ins, or a file size limit of that share of the file
// (0: nothing more fits, the disk is full; 50: it fills up half-way through the file).
struct FaultCase {
    const char* what;
    FaultStep step;
    int limitPercent;  // -1: no limit
};

const FaultCase Faults[] = {
    {"the temporary file is not created", FaultCreate, -1},
    {"its permissions cannot be set", FaultPermissions, -1},
    {"its stream cannot be opened", FaultOpenStream, -1},
    {"a short write", FaultWrite, -1},
    {"the flush fails", FaultFlush, -1},
    {"the sync fails", FaultSync, -1},
    {"the close reports an error", FaultClose, -1},
    {"the rename fails", FaultRename, -1},
    {"the disk is full", FaultNone, 0},
    {"the disk fills up part-way", FaultNone, 50},
};

// A file size limit for the process while it lives: writes past it fail (SIGXFSZ is ignored by
// the program's own start, which the fixture runs).
class SizeLimit {
public:
    explicit SizeLimit(long long bytes) : active(bytes >= 0) {
        if (!active) return;
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        limit.rlim_cur = (rlim_t)bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~SizeLimit() {
        if (active) setrlimit(RLIMIT_FSIZE, &saved);
    }

private:
    bool active;
    rlimit saved{};
};

// Every path below root, relative to it.
std::set<std::string> listing(const std::string& root) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        names.insert(fs::relative(entry.path(), root).string());
    return names;
}

bool noOpenFiles() {
    for (int h = 0; h < FileTableSize; ++h)
        if (fileTableSlot(h)->inUse) return false;
    return true;
}

// Runs write with the case's fault armed; expects it to fail with the fault met and to leave the
// kit folder as it was.
template <class Write>
void expectFailedWrite(const FaultCase& fault, const std::string& root, size_t fileSize, Write write) {
    SCOPED_TRACE(fault.what);
    std::set<std::string> before = listing(root);
    int result;
    {
        SizeLimit limit(fault.limitPercent < 0 ? -1 : (long long)fileSize * fault.limitPercent / 100);
        faultArm(fault.step);
        result = write();
        if (fault.step != FaultNone) {
            EXPECT_EQ(faultFired(), 1) << "the fault was never met";
        }
        faultArm(FaultNone);
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(listing(root), before);
    EXPECT_TRUE(noOpenFiles());
}

// A kit of three parts: the root "kit" with the parts "arm" and "leg" (post-order arm, leg, kit).
class RobustWrites : public ::testing::Test {
protected:
    void SetUp() override {
        // What the program's start (startupMain) does first: a write past the limit fails, no signal.
        platformIgnoreWriteSignals();
        root = appTestMakeKit(appTestPartLine("Kit", "kit", 2) + appTestPartLine("Arm", "arm", 0) +
                              appTestPartLine("Leg", "leg", 0));
        start();
    }
    void TearDown() override { appTestReset(root); }

    // A fresh start of the program on the kit folder: kit files, then the saved state.
    void start() {
        appTestReset(root);
        ASSERT_EQ(startupReadKitFiles(), 1);
        saveStateRead();
    }
    void setProgress(int32_t difficulty, int arm, int leg) {
        appState()->difficulty = difficulty;
        partsFind(appState(), "arm")->built = arm;
        partsFind(appState(), "leg")->built = leg;
    }
    void expectProgress(int32_t difficulty, int arm, int leg) {
        EXPECT_EQ(appState()->difficulty, difficulty);
        EXPECT_EQ(partsFind(appState(), "arm")->built, arm);
        EXPECT_EQ(partsFind(appState(), "leg")->built, leg);
    }
    std::string kitFile(const std::string& name) const { return root + "/drummock/" + name; }

    std::string root;
};

TEST_F(RobustWrites, AFailedSaveKeepsTheSavedProgressAndTheNextStartReadsIt) {
    setProgress(1, 1, 0);
    ASSERT_EQ(saveStateWrite(), 1);
    const std::string saved = testReadFile(kitFile("saved_state.dat"));
    ASSERT_EQ(saved, std::string("\x01\x02\x01\x01\x00\x00", 6));

    for (const FaultCase& fault : Faults) {
        start();
        setProgress(3, 1, 1);
        expectFailedWrite(fault, root, saved.size(), [] { return saveStateWrite(); });
        EXPECT_EQ(testReadFile(kitFile("saved_state.dat")), saved) << fault.what;
        start();
        expectProgress(1, 1, 0);
    }

    // The write works again once the fault is gone.
    setProgress(3, 1, 1);
    EXPECT_EQ(saveStateWrite(), 1);
    start();
    expectProgress(3, 1, 1);
    EXPECT_EQ(listing(root).count("drummock/saved_state.dat"), 1u);
}

TEST_F(RobustWrites, AFailedFirstSaveLeavesNoFileAndTheNextStartBeginsAfresh) {
    for (const FaultCase& fault : Faults) {
        start();
        setProgress(0, 1, 1);
        expectFailedWrite(fault, root, 6, [] { return saveStateWrite(); });
        EXPECT_FALSE(fs::exists(kitFile("saved_state.dat"))) << fault.what;
        start();
        expectProgress(DifficultyDefault, 0, 0);
    }
}

TEST_F(RobustWrites, AFailedPaintKeepsTheTextureWholeAndItStillReads) {
    // 64 x 64 pixels: larger than a stream buffer, so the bytes reach the file in more than one write.
    const std::string blue = appTestTGA(64, 64, 0x0000FF), red = appTestTGA(64, 64, 0xFF0000);
    ASSERT_TRUE(appTestWriteKitFile(root, "skin.tga", blue));
    fs::create_directory(kitFile("textures"));
    ASSERT_TRUE(appTestWriteKitFile(root, "textures/red.tga", red));

    auto firstPixel = [&](const std::string& path) {
        VantuTGAImage* image = vantuReadTGA(path.c_str(), nullptr);
        if (!image) return -1;
        int rgb = image->pixels[0] << 16 | image->pixels[1] << 8 | image->pixels[2];
        std::free(image->pixels);
        std::free(image);
        return rgb;
    };
    for (const FaultCase& fault : Faults) {
        expectFailedWrite(fault, root, red.size(),
                          [] { return paintCopyImage("textures", "red.tga", nullptr, "skin.tga"); });
        EXPECT_EQ(testReadFile(kitFile("skin.tga")), blue) << fault.what;
        EXPECT_EQ(firstPixel(kitFile("skin.tga")), 0x0000FF) << fault.what;
    }

    EXPECT_EQ(paintCopyImage("textures", "red.tga", nullptr, "skin.tga"), 1);
    EXPECT_EQ(firstPixel(kitFile("skin.tga")), 0xFF0000);
}

}  // namespace
