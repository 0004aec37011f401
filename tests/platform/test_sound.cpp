// Platform layer: WAV sounds from memory and from files, the no-stop rule, stopping, bad images.
// The silent dummy audio driver is chosen before the first use, so the tests are quiet and keep
// real timing on any machine.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "testutil.h"

namespace fs = std::filesystem;

static const int dummyDriverChosen = setenv("SDL_AUDIODRIVER", "dummy", 1);

// ---- WAV writer ----------------------------------------------------------------

static void putU16(std::string* out, unsigned value) {
    out->push_back(static_cast<char>(value & 0xff));
    out->push_back(static_cast<char>((value >> 8) & 0xff));
}

static void putU32(std::string* out, uint32_t value) {
    putU16(out, value & 0xffff);
    putU16(out, value >> 16);
}

static void putChunk(std::string* out, const char* id, const std::string& payload) {
    out->append(id, 4);
    putU32(out, static_cast<uint32_t>(payload.size()));
    out->append(payload);
    if (payload.size() % 2) out->push_back('\0');
}

// A PCM WAV image of a square wave lasting ms milliseconds.
static std::string makeWav(unsigned rate, unsigned channels, unsigned bits, unsigned ms) {
    const unsigned frameBytes = channels * bits / 8;
    std::string format;
    putU16(&format, 1);  // PCM
    putU16(&format, channels);
    putU32(&format, rate);
    putU32(&format, rate * frameBytes);
    putU16(&format, frameBytes);
    putU16(&format, bits);
    std::string data;
    const unsigned frames = rate * ms / 1000;
    for (unsigned i = 0; i < frames; ++i) {
        const bool high = (i / 50) % 2 == 0;
        for (unsigned c = 0; c < channels; ++c) {
            if (bits == 8) {
                data.push_back(static_cast<char>(high ? 0xc0 : 0x40));
            } else {
                putU16(&data, high ? 0x2000u : 0xe000u);
            }
        }
    }
    std::string body = "WAVE";
    putChunk(&body, "fmt ", format);
    putChunk(&body, "data", data);
    std::string wav = "RIFF";
    putU32(&wav, static_cast<uint32_t>(body.size()));
    return wav + body;
}

static void setU32At(std::string* wav, size_t at, uint32_t value) {
    std::string bytes;
    putU32(&bytes, value);
    wav->replace(at, 4, bytes);
}

static size_t chunkAt(const std::string& wav, const char* id) { return wav.find(id, 12); }

// Plays from a heap copy of exactly the image's size, so a read past its end is caught by ASan.
static int playExact(const std::string& wav, int noStop) {
    if (wav.empty()) return platformSoundPlayMemory(nullptr, 0, noStop);
    void* copy = malloc(wav.size());
    memcpy(copy, wav.data(), wav.size());
    const int played = platformSoundPlayMemory(copy, wav.size(), noStop);
    free(copy);  // the sound was decoded into a buffer of its own
    return played;
}

// Plays the image and waits (up to testWaitMs) for the sound to end. How long it played, in ms:
// from before the call to its end, so a busy machine can only make it longer; -1 when the call
// failed, nothing played at once, or the sound did not end within the wait.
static long playedMs(const std::string& wav, int noStop) {
    const unsigned before = platformMilliseconds();
    if (playExact(wav, noStop) != 1 || platformSoundPlaying() != 1) return -1;
    if (!testPollUntil([] { return platformSoundPlaying() == 0; })) return -1;
    return (long)(platformMilliseconds() - before);
}

class PlatformSound : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(dummyDriverChosen, 0);
        platformSoundStop();
    }
    void TearDown() override { platformSoundStop(); }
};

// ---- Playing and timing --------------------------------------------------------

TEST_F(PlatformSound, PlaysForItsLengthThenEnds) {
    EXPECT_GE(playedMs(makeWav(44100, 2, 16, 50), 0), 50);
}

// Each sample format is converted to the device's; the length must come out the same.
TEST_F(PlatformSound, KeepsItsLengthAcrossFormats) {
    struct Format {
        unsigned rate, channels, bits;
    };
    const Format formats[] = {{8000, 1, 8}, {22050, 2, 16}, {48000, 1, 16}, {11025, 2, 8}};
    for (const Format& f : formats) {
        SCOPED_TRACE(testing::Message() << f.rate << " Hz, " << f.channels << " ch, " << f.bits << " bit");
        // Near its length (the conversion may shorten it a little), under twice it (a wrong rate or
        // sample size is off by a factor of two or more): the end is on the clock, so a busy
        // machine only notices it late, by far less than the room left.
        const long played = playedMs(makeWav(f.rate, f.channels, f.bits, 400), 0);
        EXPECT_GE(played, 300);
        EXPECT_LT(played, 750);
    }
}

TEST_F(PlatformSound, NoStopDropsANewSoundWhileOnePlaysAndAnyOtherReplacesIt) {
    const std::string longSound = makeWav(44100, 2, 16, 600);
    const std::string shortSound = makeWav(44100, 2, 16, 50);
    ASSERT_EQ(playExact(longSound, 1), 1);  // nothing plays: no-stop starts it
    EXPECT_EQ(playExact(shortSound, 1), 0);
    EXPECT_EQ(platformSoundPlaying(), 1);

    // The replacement is short: once it is over nothing plays, though the first sound would still.
    EXPECT_EQ(playExact(shortSound, 0), 1);
    EXPECT_EQ(platformSoundPlaying(), 1);
    platformSleep(150);
    EXPECT_EQ(platformSoundPlaying(), 0);
    EXPECT_EQ(playExact(shortSound, 1), 1);
}

TEST_F(PlatformSound, StopEndsTheSoundAndLetsANoStopSoundStart) {
    ASSERT_EQ(playExact(makeWav(44100, 2, 16, 600), 0), 1);
    platformSoundStop();
    EXPECT_EQ(platformSoundPlaying(), 0);
    EXPECT_EQ(playExact(makeWav(22050, 1, 16, 50), 1), 1);
    platformSoundStop();
    platformSoundStop();  // nothing plays: a no-op
    EXPECT_EQ(platformSoundPlaying(), 0);
}

// SDL's event loop comes with the audio subsystem; it must not take Ctrl+C away from the program.
// It installs its own handlers only over the default ones, and a process started in the background
// by a shell inherits SIGINT ignored: both are set to the default before any test opens the device.
const bool signalsAtDefault = [] {
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    return true;
}();

TEST_F(PlatformSound, LeavesTheProgramsSignalHandlingAlone) {
    ASSERT_TRUE(signalsAtDefault);
    ASSERT_EQ(playExact(makeWav(44100, 2, 16, 50), 0), 1);
    for (int sig : {SIGINT, SIGTERM}) {
        struct sigaction current {};
        ASSERT_EQ(sigaction(sig, nullptr, &current), 0);
        EXPECT_EQ(current.sa_handler, SIG_DFL) << "signal " << sig;
    }
}

// With a driver that does not exist, the silent driver takes over with the same timing. Runs in a
// fresh process, since the device opens once.
TEST(PlatformSoundFallback, SilentDriverTakesOverWhenNoDeviceOpens) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
            const int played = playExact(makeWav(44100, 2, 16, 300), 0);
            const int playing = platformSoundPlaying();
            platformSleep(450);
            _exit(played == 1 && playing == 1 && platformSoundPlaying() == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// ---- Bad images ----------------------------------------------------------------

TEST_F(PlatformSound, RefusesBadImagesWithoutDisturbingTheSoundPlaying) {
    const std::string good = makeWav(22050, 1, 16, 100);
    const size_t data = chunkAt(good, "data");
    const size_t format = chunkAt(good, "fmt ");
    ASSERT_NE(data, std::string::npos);
    ASSERT_NE(format, std::string::npos);

    std::string dataTooLong = good;
    setU32At(&dataTooLong, data + 4, static_cast<uint32_t>(good.size()));  // claims more than there is
    std::string dataHuge = good;
    setU32At(&dataHuge, data + 4, 0xfffffff0u);
    std::string formatTooLong = good;
    setU32At(&formatTooLong, format + 4, 0x7fffffffu);
    std::string formTooLong = good;
    setU32At(&formTooLong, 4, static_cast<uint32_t>(good.size()));
    std::string noData = good.substr(0, data);
    setU32At(&noData, 4, static_cast<uint32_t>(noData.size() - 8));
    std::string dataFirst = "RIFF";
    putU32(&dataFirst, static_cast<uint32_t>(4 + (good.size() - data) + (data - format)));
    dataFirst += "WAVE" + good.substr(data) + good.substr(format, data - format);
    std::string noChannels = good;
    noChannels[format + 10] = 0;
    noChannels[format + 11] = 0;
    std::string truncatedInData = good.substr(0, good.size() - 51);
    setU32At(&truncatedInData, 4, static_cast<uint32_t>(truncatedInData.size() - 8));  // only data lies

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"header only", good.substr(0, 12)},
        {"cut in the format chunk", good.substr(0, format + 12)},
        {"cut in the data", good.substr(0, good.size() - 51)},
        {"cut in the data, form size fitted", truncatedInData},
        {"data chunk longer than the buffer", dataTooLong},
        {"data chunk of 4 GB", dataHuge},
        {"format chunk longer than the buffer", formatTooLong},
        {"form longer than the buffer", formTooLong},
        {"no data chunk", noData},
        {"data before format", dataFirst},
        {"zero channels", noChannels},
        {"garbage", std::string(300, '\x5a')},
        {"text", "RIFF and WAVE are words, not a sound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(playExact(c.bytes, 0), 0);
        EXPECT_EQ(platformSoundPlaying(), 0);
    }
    EXPECT_EQ(platformSoundPlayMemory(nullptr, 100, 0), 0);
    EXPECT_EQ(platformSoundPlayMemory(good.data(), 0, 0), 0);

    // A failed start leaves the sound playing as it is.
    ASSERT_EQ(playExact(makeWav(44100, 2, 16, 600), 0), 1);
    EXPECT_EQ(playExact(dataTooLong, 0), 0);
    EXPECT_EQ(platformSoundPlaying(), 1);
    // The same image with a correct data size plays: the refusals above are for the fault alone.
    EXPECT_EQ(playExact(good, 0), 1);
}

// ---- Files ---------------------------------------------------------------------

TEST_F(PlatformSound, PlaysAFileWhateverTheCaseOfItsName) {
    const std::string dir = testTempDir();
    ASSERT_TRUE(fs::create_directory(dir + "/Audio"));
    ASSERT_TRUE(testWriteFile(dir + "/Audio/Done.wav", makeWav(22050, 2, 16, 50)));
    ASSERT_EQ(playExact(makeWav(44100, 2, 16, 600), 1), 1);
    EXPECT_EQ(platformSoundPlayFile((dir + "/audio/done.wav").c_str()), 1);  // interrupts
    platformSleep(150);
    EXPECT_EQ(platformSoundPlaying(), 0);
}

TEST_F(PlatformSound, MissingOrBadFilesPlayNothing) {
    const std::string dir = testTempDir();
    ASSERT_TRUE(testWriteFile(dir + "/garbage.wav", std::string(200, '\x11')));
    ASSERT_TRUE(testWriteFile(dir + "/empty.wav", ""));
    const std::string wav = makeWav(22050, 1, 16, 100);
    ASSERT_TRUE(testWriteFile(dir + "/truncated.wav", wav.substr(0, wav.size() / 2)));
    const std::string paths[] = {dir + "/missing.wav", dir + "/garbage.wav", dir + "/empty.wav",
                                 dir + "/truncated.wav", dir, ""};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(platformSoundPlayFile(path.c_str()), 0);
        EXPECT_EQ(platformSoundPlaying(), 0);
    }
    EXPECT_EQ(platformSoundPlayFile(nullptr), 0);
}
