// The sound cache: a file played once is kept whole in memory and played from there; a file that
// cannot be read is not kept and is tried again; at most 12 files are kept. Sound goes to the
// dummy audio driver. The cache lives for the process, so each case counts from what it finds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/sound.h"
#include "app/state.h"
#include "helper_appkit.h"
#include "testutil.h"

namespace {

// A short mono 16-bit PCM WAV of n samples, each sample the byte `fill`.
std::string wav(int samples, char fill) {
    auto u32 = [](uint32_t v) {
        return std::string{(char)(v & 255), (char)((v >> 8) & 255), (char)((v >> 16) & 255), (char)(v >> 24)};
    };
    auto u16 = [](uint16_t v) { return std::string{(char)(v & 255), (char)(v >> 8)}; };
    uint32_t data = (uint32_t)samples * 2;
    return "RIFF" + u32(36 + data) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(22050) + u32(44100) +
           u16(2) + u16(16) + "data" + u32(data) + std::string(data, fill);
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        root = testTempDir();
        appTestReset(root);
    }
    int32_t count() { return soundGetCache() ? soundGetCache()->count : 0; }
    // The cache entry of path, or -1.
    int entry(const std::string& path) {
        const SoundCache* c = soundGetCache();
        for (int i = 0; c && i < c->count; i++)
            if (path == c->names[i]) return i;
        return -1;
    }
    std::string cached(int i) {
        const SoundCache* c = soundGetCache();
        return std::string((const char*)c->images[i], (size_t)c->sizes[i]);
    }
    std::string file(const std::string& name, const std::string& bytes) {
        std::string path = root + "/" + name;
        EXPECT_TRUE(testWriteFile(path, bytes));
        return path;
    }
    std::string root;
};

TEST_F(SoundTest, AFilePlayedIsCachedOnce) {
    ASSERT_LT(count(), SoundCacheSize - 1);
    const std::string bytes = wav(200, 3);
    std::string path = file("click.wav", bytes);
    int32_t before = count();
    soundPlay(path.c_str(), 1);
    ASSERT_EQ(count(), before + 1);
    int i = entry(path);
    ASSERT_GE(i, 0);
    EXPECT_EQ(cached(i), bytes);
    const unsigned char* image = soundGetCache()->images[i];
    soundPlay(path.c_str(), 1);
    soundPlay(path.c_str(), 1);
    EXPECT_EQ(count(), before + 1);
    EXPECT_EQ(soundGetCache()->images[i], image);

    // Played without the cache, a new file is not kept.
    std::string other = file("other.wav", wav(10, 1));
    soundPlay(other.c_str(), 0);
    EXPECT_EQ(entry(other), -1);
    EXPECT_EQ(count(), before + 1);
    soundStop();
}

TEST_F(SoundTest, AMissingFileIsNotCachedAndIsTriedAgain) {
    ASSERT_LT(count(), SoundCacheSize);
    std::string path = root + "/late.wav";
    int32_t before = count();
    soundPlay(path.c_str(), 1);
    soundPlay(path.c_str(), 1);
    EXPECT_EQ(count(), before);
    EXPECT_EQ(entry(path), -1);
    // Once the file is there, the next play reads it.
    const std::string bytes = wav(50, 7);
    file("late.wav", bytes);
    soundPlay(path.c_str(), 1);
    ASSERT_EQ(count(), before + 1);
    EXPECT_EQ(cached(entry(path)), bytes);
    soundPlay(nullptr, 1);
    EXPECT_EQ(count(), before + 1);
}

TEST_F(SoundTest, EachEventPlaysItsFileOfTheSoundFolder) {
    ASSERT_LE(count(), SoundCacheSize - 4);
    const char* files[4] = {"select.wav", "moved.wav", "done.wav", "inplace.wav"};
    const int32_t events[4] = {SoundSelect, SoundMoved, SoundDone, SoundInPlace};
    std::filesystem::create_directories(root + "/audio");
    for (int k = 0; k < 4; k++) file("audio/" + std::string(files[k]), wav(20 + k, (char)k));
    int32_t before = count();
    soundPlayEvent(-1);
    soundPlayEvent(4);
    EXPECT_EQ(count(), before);
    for (int k = 0; k < 4; k++) {
        soundPlayEvent(events[k]);
        int i = entry(root + "/audio/" + files[k]);
        ASSERT_GE(i, 0) << files[k];
        EXPECT_EQ(cached(i), wav(20 + k, (char)k)) << files[k];
    }
    EXPECT_EQ(count(), before + 4);
    soundStop();
}

// Fills the cache past its size and exits 0 when it kept exactly the first files up to 12.
void fillPastTheLimit(const std::string& root) {
    const int32_t most = 12;  // the number of files the program keeps, not the header's constant
    const SoundCache* c = soundGetCache();
    int32_t before = c ? c->count : 0;
    std::string wrong;
    for (int k = 0; k < most + 3; k++) {
        std::string path = root + "/s" + std::to_string(k) + ".wav";
        testWriteFile(path, wav(10, (char)k));
        soundPlay(path.c_str(), 1);
        c = soundGetCache();
        int32_t expected = before + k + 1 < most ? before + k + 1 : most;
        bool kept = false;
        for (int i = 0; c && i < c->count; i++) kept = kept || path == c->names[i];
        if (!c || c->count != expected || kept != (before + k < most))
            wrong += " file " + std::to_string(k) + " count " + std::to_string(c ? c->count : -1);
    }
    fprintf(stderr, "%s\n", wrong.empty() ? "kept the first files up to 12" : wrong.c_str());
    fflush(stderr);
    std::_Exit(wrong.empty() ? 0 : 1);
}

TEST_F(SoundTest, AtMostTwelveFilesAreKept) {
    // In a child process, so that the cache keeps room for the other cases.
    EXPECT_EXIT(fillPastTheLimit(root), testing::ExitedWithCode(0), "kept the first files up to 12");
}

}  // namespace
