// Opening what is not a regular file never waits, and the listing cache of case resolution.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "testutil.h"
#include "watchdog.h"

TEST(PlatformSpecialFiles, OpeningAFifoOrADeviceNeverWaits) {
    std::string dir = testTempDir();
    std::string fifo = dir + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(testWriteFile(dir + "/plain.txt", "12345"));
    int result = testWithinSeconds(testWaitMs / 1000, [&]() {
        FILE* in = platformOpen(fifo.c_str(), "rb");  // no writer: a blocking open would wait here
        if (!in || platformStreamSize(in) != -1) return 1;
        char byte;
        if (std::fread(&byte, 1, 1, in) != 0) return 2;  // nothing to read, and no waiting
        std::fclose(in);
        if (platformOpen(fifo.c_str(), "wb") != nullptr) return 3;  // no reader: refused at once
        FILE* device = platformOpen("/dev/zero", "rb");
        if (!device || platformStreamSize(device) != -1) return 4;
        std::fclose(device);
        FILE* plain = platformOpen((dir + "/PLAIN.txt").c_str(), "rb");
        if (!plain || platformStreamSize(plain) != 5) return 5;
        std::fclose(plain);
        return platformStreamSize(nullptr) == -1 ? 0 : 6;
    });
    EXPECT_EQ(result, 0);
}

TEST(PlatformSpecialFiles, ListingsAreKeptWhileTheCacheIsOn) {
    std::string dir = testTempDir();
    ASSERT_TRUE(testWriteFile(dir + "/Wheel.mod", "w"));
    char out[1024];
    platformListingCacheBegin();
    EXPECT_EQ(platformResolvePath((dir + "/wheel.mod").c_str(), out, sizeof out), 1);
    EXPECT_EQ(std::string(out), dir + "/Wheel.mod");
    // A file made after the folder was listed is not seen by case while the cache is on ...
    ASSERT_TRUE(testWriteFile(dir + "/Tyre.mod", "t"));
    platformListingCacheBegin();  // calls nest
    platformListingCacheEnd();
    EXPECT_EQ(platformResolvePath((dir + "/tyre.mod").c_str(), out, sizeof out), 0);
    // ... but a name as written is, and the outermost end forgets the listings.
    EXPECT_EQ(platformResolvePath((dir + "/Tyre.mod").c_str(), out, sizeof out), 1);
    platformListingCacheEnd();
    EXPECT_EQ(platformResolvePath((dir + "/tyre.mod").c_str(), out, sizeof out), 1);
    EXPECT_EQ(std::string(out), dir + "/Tyre.mod");
    platformListingCacheEnd();  // an end too many does nothing
    EXPECT_EQ(platformResolvePath((dir + "/TYRE.MOD").c_str(), out, sizeof out), 1);
}
