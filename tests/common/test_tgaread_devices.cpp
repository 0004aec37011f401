// The TGA reader reads only regular files: a FIFO or a device is refused at once.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "testutil.h"
#include "common/tgaread.h"
#include "watchdog.h"

TEST(TGASpecialFiles, FifosDevicesAndFoldersAreRefusedWithoutWaiting) {
    std::string dir = testTempDir();
    std::string fifo = dir + "/pipe.tga";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string paths[] = {fifo, "/dev/zero", "/dev/urandom", dir};
    for (const std::string& path : paths) {
        int result = testWithinSeconds(testWaitMs / 1000, [&]() {
            const char* message = nullptr;
            if (vantuReadTGA(path.c_str(), &message) != nullptr || !message) return 1;
            return std::string(message) == "cannot open TGA file: " + path ? 0 : 2;
        });
        EXPECT_EQ(result, 0) << path;
    }
}
