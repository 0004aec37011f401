/*
 * Runs a program under test on an X server of its own and judges it by what appears on the screen.
 * An E2eSession carries the state: the folder with the kit copy, the child processes, the display
 * name and the last screenshot. The launch copies the kit, starts the server and then the program,
 * in that order because each step uses what the one before left in the session. Input goes out
 * through xdotool, and screenshots come back as raw RGB that the comparing functions measure
 * against the kit's pictures. On top of these, the axis code finds a part's handles by colour and
 * drags them until they disappear.
 */
#include "helper_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testutil.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// ---- Processes ---------------------------------------------------------------------------------

struct SpawnSetup {
    // Null leaves the child in the test's own folder. The pointers here are borrowed, so their
    // strings must live until spawn returns.
    const char* cwd = nullptr;
    const char* outPath = nullptr;  // stdout (and stderr unless errPath) to this file; else /dev/null
    const char* errPath = nullptr;
    int keepFd = -1;                // a descriptor the child keeps open
    bool closedOut = false;         // stdout a pipe without a reader (outPath then unused)
    long long fileSizeLimit = -1;   // RLIMIT_FSIZE of the child in bytes; -1: unchanged
    std::vector<std::string> env;   // NAME=value entries added to (or replacing) the environment
    // Libraries preloaded for the tests (the sanitizer run's) reach the program under test only:
    // the X server and the tools around it are not built for them.
    bool keepPreload = false;
};

// Entries in extra win over inherited ones of the same name. With extra holding "DISPLAY=:7", an
// inherited "DISPLAY=:0" is dropped and the new entry is appended, so the child does not see the
// name twice.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra, bool keepPreload) {
    std::vector<std::string> out;
    for (char** e = environ; e && *e; e++) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = !keepPreload && name == "LD_PRELOAD";
        // The comparison takes in the '=', so an entry for DISPLAY does not replace a variable
        // whose name merely starts with DISPLAY.
        for (const std::string& x : extra)
            if (x.compare(0, name.size() + 1, name + "=") == 0) replaced = true;
        if (!replaced) out.push_back(entry);
    }
    for (const std::string& x : extra) out.push_back(x);
    return out;
}

// Starts a program; the child dies with the test process (PR_SET_PDEATHSIG), so a test killed
// by its timeout leaves no server or program behind. -1 on failure.
pid_t spawn(const std::vector<std::string>& argv, const SpawnSetup& setup) {
    // The pointer arrays below borrow their characters from env and argv, so neither may change
    // before the exec. They are built ahead of the fork, which leaves the child little to do but
    // system calls.
    std::vector<std::string> env = mergedEnvironment(setup.env, setup.keepPreload);
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // Taken before the fork so that the child can tell whether its parent is still the same
    // process.
    pid_t parent = getpid();
    int pipeFds[2] = {-1, -1};
    if (setup.closedOut && pipe(pipeFds) != 0) return -1;
    // Empties the stdio buffers so that the child does not start with a copy of output not yet
    // written.
    fflush(nullptr);
    pid_t pid = fork();
    // A failed fork passes here too: the pipe is closed and the -1 goes back to the caller.
    if (pid != 0) {
        // The pipe's reader goes at once: every write the child makes to it finds no reader.
        if (setup.closedOut) {
            close(pipeFds[0]);
            close(pipeFds[1]);
        }
        return pid;
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent ended between the fork and the prctl, its death signal will not come any more.
    // The child then has another parent and leaves by itself.
    if (getppid() != parent) _exit(127);
    // Lowers the soft limit and keeps the hard one. The limit survives the exec, so it holds for
    // the program, and a value above the hard limit ends the child with 127.
    if (setup.fileSizeLimit >= 0) {
        rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = (rlim_t)setup.fileSizeLimit;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    int in = open("/dev/null", O_RDONLY);
    int out = setup.closedOut ? dup(pipeFds[1])
                              : open(setup.outPath ? setup.outPath : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (setup.closedOut) {
        close(pipeFds[0]);
        close(pipeFds[1]);
    }
    // Without an errPath both streams share one open file and so one write position. Opening the
    // same file twice would let stdout and stderr overwrite each other.
    int err = setup.errPath ? open(setup.errPath, O_WRONLY | O_CREAT | O_TRUNC, 0644) : out;
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Closes descriptors 3 to 255 apart from keepFd, among them the originals just copied to 0, 1
    // and 2 and whatever the test process had open. A pipe end left open here would keep its
    // reader from seeing the end of the data.
    for (int fd = 3; fd < 256; fd++)
        if (fd != setup.keepFd) close(fd);
    if (setup.cwd && chdir(setup.cwd) != 0) _exit(127);
    // Takes the name as a path first, relative to the new working folder. An exec returns only
    // when it fails, so execvpe then looks the name up in PATH, and 127 says that neither worked.
    execve(args[0], args.data(), envp.data());
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
}

// Waits up to seconds for a child; its exit code (128 + signal when killed), or -1 on timeout.
int waitChild(pid_t pid, double seconds) {
    double end = e2eNowSeconds() + seconds;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        // A child killed by SIGKILL, signal 9, gives 137.
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // No such child, or one already reaped: -2 keeps this apart from a timeout, because
        // runTool kills on -1 alone.
        if (r < 0) return -2;
        // Tested after waitpid, so even a wait of 0 seconds looks at the child once.
        if (e2eNowSeconds() > end) return -1;
        e2ePause(0.005);
    }
}

void killChild(pid_t* pid) {
    // This guard matters: kill with 0 or -1 would signal the whole process group or every process
    // it may reach. Setting the pid to -1 at the end turns a second call into a no-op.
    if (*pid <= 0) return;
    kill(*pid, SIGKILL);
    // Collects the killed child so that it does not stay behind as a zombie.
    waitChild(*pid, e2eWaitSeconds);
    *pid = -1;
}

// Runs a short helper (xdotool, import, convert) to its end, within e2eWaitSeconds.
bool runTool(const std::vector<std::string>& argv, const std::string& display) {
    // The display travels in the environment. With an empty display the tool keeps the inherited
    // one, as for import, which gets its display as an argument, and convert.
    SpawnSetup setup;
    if (!display.empty()) setup.env.push_back("DISPLAY=" + display);
    pid_t pid = spawn(argv, setup);
    if (pid < 0) return false;
    int code = waitChild(pid, e2eWaitSeconds);
    // A tool that hangs is killed and then reaped, and the run counts as failed like one with a
    // nonzero exit code.
    if (code == -1) {
        kill(pid, SIGKILL);
        waitChild(pid, e2eWaitSeconds);
    }
    return code == 0;
}

std::string readFile(const std::string& path) { return testReadFile(path); }

// ---- Handles -----------------------------------------------------------------------------------

const char* const HandleImages[3] = {"button_move_red", "button_move_green", "button_move_blue"};
// Share of the handle's own colour in a faded handle: the screen shows 0.45 of the colour plus
// 0.55 of what lies behind it.
const double InactiveAlpha = 0.45;

// The two most frequent colours of a button picture other than its transparent black.
std::vector<E2eRgb> pictureColours(const E2eImage& picture) {
    // Pairs of count and colour packed as 0xRRGGBB. The list is searched from its start for each
    // pixel, which suits pictures with few colours.
    std::vector<std::pair<int, unsigned>> counts;
    for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3) {
        unsigned c = (unsigned)picture.rgb[i] << 16 | (unsigned)picture.rgb[i + 1] << 8 | picture.rgb[i + 2];
        if (c == 0) continue;
        auto it = std::find_if(counts.begin(), counts.end(), [c](const auto& p) { return p.second == c; });
        if (it == counts.end())
            counts.push_back({1, c});
        else
            it->first++;
    }
    std::sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<E2eRgb> out;
    // Gives fewer than two entries when the picture has fewer colours and none for a picture that
    // could not be read. e2eFindHandles then reports no handles.
    for (size_t i = 0; i < counts.size() && i < 2; i++)
        out.push_back({(int)(counts[i].second >> 16), (int)(counts[i].second >> 8 & 255), (int)(counts[i].second & 255)});
    return out;
}

// 2 when the pixel shows colour c drawn fully, 1 when drawn faded over a grey background, else 0.
int handlePixel(const unsigned char* p, const std::vector<E2eRgb>& colours) {
    for (const E2eRgb& c : colours) {
        int cc[3] = {c.r, c.g, c.b};
        bool full = true;
        for (int i = 0; i < 3; i++)
            if (std::abs(p[i] - cc[i]) > 10) full = false;
        if (full) return 2;
        double bg[3];
        // Works out which background would give this pixel under a faded handle. For colour (200,
        // 40, 40) and pixel (145, 73, 73) it is (145 - 90) / 0.55 = 100 in red and (73 - 18) /
        // 0.55 = 100 in the others: a plain grey, so the pixel counts as faded.
        for (int i = 0; i < 3; i++) bg[i] = (p[i] - InactiveAlpha * cc[i]) / (1.0 - InactiveAlpha);
        double lo = std::min({bg[0], bg[1], bg[2]}), hi = std::max({bg[0], bg[1], bg[2]});
        // Dividing by 0.55 nearly doubles rounding errors, so the background may lie 12 outside 0
        // to 255 and its channels may differ by just under 24 and still pass as grey.
        if (lo > -12 && hi < 267 && hi - lo < 24) return 1;
    }
    return 0;
}

}  // namespace

// ---- Time --------------------------------------------------------------------------------------

double e2eNowSeconds() {
    // The monotonic clock does not jump when the system time is set, so deadlines built on it
    // hold.
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

void e2ePause(double seconds) {
    timespec t{};
    // Splits the time into whole seconds and the rest: 1.25 gives 1 second and 250000000
    // nanoseconds.
    t.tv_sec = (time_t)seconds;
    t.tv_nsec = (long)((seconds - (double)t.tv_sec) * 1e9);
    // When a signal interrupts the sleep, nanosleep writes the time left into t, and the loop
    // sleeps just that.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

// ---- Session -----------------------------------------------------------------------------------

bool e2eMakeKitCopy(E2eSession* s) {
    // Stored before the copying starts, so that e2eEnd removes a half-made copy as well.
    s->kitDir = testTempDir();
    std::error_code ec;
    for (const char* folder : {"drummock", "ui", "ui64", "audio"}) {
        fs::copy(fs::path(VANTU_KIT_DIR) / folder, fs::path(s->kitDir) / folder, fs::copy_options::recursive, ec);
        if (ec) return false;
    }
    s->outPath = s->kitDir + "/stdout.txt";
    s->errPath = s->kitDir + "/stderr.txt";
    s->browserLog = s->kitDir + "/browser.txt";
    std::string recorder = s->kitDir + "/browser.sh";
    if (!testWriteFile(recorder, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + s->browserLog + "'\n")) return false;
    return chmod(recorder.c_str(), 0755) == 0;
}

bool e2eStartDisplay(E2eSession* s) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    SpawnSetup setup;
    // The child must inherit the pipe's write end, since Xvfb reports its display number through
    // it.
    setup.keepFd = fds[1];
    const std::string screen = std::to_string(s->width) + "x" + std::to_string(s->height) + "x24";
    // With -displayfd the server picks a free display number itself, so tests running side by side
    // do not collide. With -noreset it keeps its state when its last client disconnects, as short
    // tools do.
    s->server = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp",
                       "-noreset"},
                      setup);
    // With the test's own write end closed, a server that dies ends the pipe and the loop below
    // stops at once instead of waiting out its 30 seconds.
    close(fds[1]);
    std::string number;
    double end = e2eNowSeconds() + 30.0;
    while (s->server > 0 && e2eNowSeconds() < end) {
        pollfd p{fds[0], POLLIN, 0};
        // Waits at most a tenth of a second at a time, so that the deadline is looked at again
        // while the server is silent.
        if (poll(&p, 1, 100) <= 0) continue;
        char c = 0;
        // The number comes as digits and a newline: "99\n" becomes the display ":99". The end of
        // the pipe stops the reading too, and if no digit came the start has failed.
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) return false;
    s->display = ":" + number;
    return true;
}

bool e2eStartProgram(E2eSession* s, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {VANTU_TESSIMO};
    argv.insert(argv.end(), args.begin(), args.end());
    SpawnSetup setup;
    setup.cwd = s->kitDir.c_str();
    setup.outPath = s->outPath.c_str();
    setup.errPath = s->errPath.c_str();
    // SDL's dummy driver lets the program run its sound code on a machine without a sound device.
    setup.env = {"DISPLAY=" + s->display, "SDL_AUDIODRIVER=dummy", "BROWSER=" + s->kitDir + "/browser.sh"};
    setup.closedOut = s->consoleClosed;
    setup.fileSizeLimit = s->fileSizeLimit;
    // The program itself keeps LD_PRELOAD, unlike the server and the tools.
    setup.keepPreload = true;
    // Forgets the result of an earlier run, so that e2eWaitExit cannot report it for this one.
    s->exitCode = -1;
    s->program = spawn(argv, setup);
    // Tells that the fork worked. A program that could not be executed still gets a pid and then
    // exits with 127.
    return s->program > 0;
}

bool e2eLaunch(E2eSession* s, const std::vector<std::string>& args) {
    if (!e2eMakeKitCopy(s)) {
        ADD_FAILURE() << "cannot copy the kit from " << VANTU_KIT_DIR;
        return false;
    }
    if (!e2eStartDisplay(s)) {
        ADD_FAILURE() << "Xvfb did not start";
        return false;
    }
    if (!e2eStartProgram(s, args)) {
        ADD_FAILURE() << "cannot start " << VANTU_TESSIMO;
        return false;
    }
    // With -ipad among the arguments, success is the root picture in the bar's first place.
    // Otherwise it is the splash.
    bool device = std::find(args.begin(), args.end(), "-ipad") != args.end();
    E2eImage root = e2eKitImage(s, "drummock");
    bool shown = e2eWaitUntil(s, 30.0, [&](const E2eImage& shot) {
        return device ? e2eBarShows(shot, 0, root) : e2eSplashShown(s, shot);
    });
    if (!shown) ADD_FAILURE() << (device ? "the main screen" : "the splash") << " did not appear";
    return shown;
}

bool e2eWaitExit(E2eSession* s, double seconds) {
    // Once an exit was seen the pid is gone, and later calls answer from the stored code. A
    // program that was not started, or was killed by e2eStopProgram while running, has -1 there
    // and gives false.
    if (s->program <= 0) return s->exitCode >= 0;
    int code = waitChild(s->program, seconds);
    // Covers the timeout as well as a failed waitpid. The pid stays in the session, so e2eEnd
    // still kills a program that is running.
    if (code < 0) return false;
    s->exitCode = code;
    s->program = -1;
    return true;
}

void e2eStopProgram(E2eSession* s) { killChild(&s->program); }

void e2eEnd(E2eSession* s) {
    // The program goes before its display, and the folder last, when neither process can write
    // into it any more. Clearing kitDir makes a second call harmless.
    killChild(&s->program);
    killChild(&s->server);
    if (!s->kitDir.empty()) {
        std::error_code ec;
        fs::remove_all(s->kitDir, ec);
        s->kitDir.clear();
    }
}

std::vector<std::string> e2eListOutsideKit(const E2eSession* s) {
    std::vector<std::string> lines;
    const fs::path root(s->kitDir);
    // Files this driver puts into the copy itself. They would otherwise show up as changes made by
    // the program.
    const std::vector<std::string> own = {"stdout.txt", "stderr.txt", "browser.txt", "browser.sh", "shot.rgb"};
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string rel = it->path().lexically_relative(root).generic_string();
        if (rel == "drummock") {
            // Leaves out the kit folder with all it holds, so the list covers what lies beside it.
            it.disable_recursion_pending();
            continue;
        }
        if (std::find(own.begin(), own.end(), rel) != own.end()) continue;
        struct stat st {};
        // lstat describes a symbolic link itself and not its target. A file that vanished since it
        // was listed is skipped.
        if (lstat(it->path().c_str(), &st) != 0) continue;
        // Path, size and modification time in one line, so that comparing two lists shows files
        // that were added, removed or rewritten.
        lines.push_back(rel + " " + std::to_string(static_cast<long long>(st.st_size)) + " " +
                        std::to_string(static_cast<long long>(st.st_mtim.tv_sec)) + "." +
                        std::to_string(static_cast<long long>(st.st_mtim.tv_nsec)));
    }
    // A failed listing adds a line of its own, so it does not pass for a complete list.
    if (ec) lines.push_back("(listing failed: " + ec.message() + ")");
    // Directory order is not defined. Sorting makes two lists comparable.
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<std::string> e2eOutputLines(const E2eSession* s) {
    std::vector<std::string> lines;
    std::istringstream in(readFile(s->outPath));
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

bool e2eWaitLine(E2eSession* s, const std::string& line, double seconds) {
    double end = e2eNowSeconds() + seconds;
    for (;;) {
        std::vector<std::string> lines = e2eOutputLines(s);
        // The whole line must be equal, not just a part of it. The file is read afresh each round
        // and looked at once before the deadline counts.
        if (std::find(lines.begin(), lines.end(), line) != lines.end()) return true;
        if (e2eNowSeconds() > end) return false;
        e2ePause(0.02);
    }
}

// ---- Input -------------------------------------------------------------------------------------

bool e2eXdotool(E2eSession* s, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runTool(argv, s->display);
}

bool e2eClick(E2eSession* s, int x, int y) {
    // Moving and clicking go into one xdotool run, which carries them out in this order.
    return e2eXdotool(s, {"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

bool e2eKey(E2eSession* s, const std::string& key) { return e2eXdotool(s, {"key", key}); }

// Places in the bar count from 0 at the left and lie e2eBarStep pixels apart.
bool e2eClickBar(E2eSession* s, int k) { return e2eClickButton(s, e2eBarX + e2eBarStep * k, e2eBarY); }

// Aims at the middle: a button of size 64 at (100, 50) is clicked at (132, 82).
bool e2eClickButton(E2eSession* s, int x, int y, int size) { return e2eClick(s, x + size / 2, y + size / 2); }

// ---- Screenshots -------------------------------------------------------------------------------

bool e2eShot(E2eSession* s, E2eImage* out) {
    std::string path = s->kitDir + "/shot.rgb";
    if (!runTool({"import", "-display", s->display, "-window", "root", "-depth", "8", "rgb:" + path}, "")) return false;
    std::string bytes = readFile(path);
    // Raw RGB has no header, so the length is the one check that the picture is complete: 1024 x
    // 768 needs 2359296 bytes. On failure s->last keeps the previous screenshot.
    if (bytes.size() != (size_t)s->width * s->height * 3) return false;
    s->last.width = s->width;
    s->last.height = s->height;
    s->last.rgb.assign(bytes.begin(), bytes.end());
    if (out) *out = s->last;
    return true;
}

bool e2eSavePng(const E2eImage& image, const std::string& path) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::string raw = path + ".rgb";
    if (!testWriteFile(raw, std::string(image.rgb.begin(), image.rgb.end()))) return false;
    // The raw file does not tell its own measures, so convert is given them on the command line.
    std::string size = std::to_string(image.width) + "x" + std::to_string(image.height);
    bool ok = runTool({"convert", "-size", size, "-depth", "8", "rgb:" + raw, path}, "");
    fs::remove(raw, ec);
    return ok;
}

bool e2eReadTga(const std::string& path, E2eImage* out) {
    std::string d = readFile(path);
    // Accepts image type 2, uncompressed true colour, behind the 18-byte header. Since out is
    // written after the checks, a refused file leaves it as it was.
    if (d.size() < 18 || d[2] != 2) return false;
    const unsigned char* h = (const unsigned char*)d.data();
    // Sizes are stored low byte first: bytes 0 and 4 give 0 + 4 * 256 = 1024.
    int w = h[12] | h[13] << 8, ht = h[14] | h[15] << 8, bpp = h[16], bytes = bpp / 8;
    bool topFirst = (h[17] & 0x20) != 0;
    // The header's first byte is the length of an id field that sits before the pixels.
    size_t start = 18 + (size_t)h[0];
    if ((bpp != 24 && bpp != 32) || d.size() < start + (size_t)w * ht * bytes) return false;
    out->width = w;
    out->height = ht;
    out->rgb.assign((size_t)w * ht * 3, 0);
    for (int y = 0; y < ht; y++)
        for (int x = 0; x < w; x++) {
            // Rows come out top first. In a file stored bottom row first with 64 rows, row 0 is
            // read from stored row 63.
            const unsigned char* p = h + start + ((size_t)(topFirst ? y : ht - 1 - y) * w + x) * bytes;
            unsigned char* q = &out->rgb[((size_t)y * w + x) * 3];
            // TGA keeps blue, green, red. A fourth byte, the alpha, is dropped.
            q[0] = p[2], q[1] = p[1], q[2] = p[0];
        }
    return true;
}

E2eImage e2eScaled(const E2eImage& image, int w, int h) {
    E2eImage out;
    out.width = w;
    out.height = h;
    out.rgb.assign((size_t)w * h * 3, 0);
    // A picture without pixels gives a black one of the requested size.
    if (image.width == 0 || image.height == 0) return out;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // Each target pixel averages the source pixels it covers. From 1024 to 256 columns,
            // column 1 covers 4 to 7. From 64 to 128, column 3 would cover 1 to 1, so the maximum
            // keeps at least one pixel and the division below has no zero.
            int x0 = x * image.width / w, x1 = std::max(x0 + 1, (x + 1) * image.width / w);
            int y0 = y * image.height / h, y1 = std::max(y0 + 1, (y + 1) * image.height / h);
            for (int c = 0; c < 3; c++) {
                long sum = 0;
                for (int yy = y0; yy < y1; yy++)
                    for (int xx = x0; xx < x1; xx++) sum += image.rgb[((size_t)yy * image.width + xx) * 3 + c];
                out.rgb[((size_t)y * w + x) * 3 + c] = (unsigned char)(sum / ((x1 - x0) * (y1 - y0)));
            }
        }
    return out;
}

E2eRgb e2eAt(const E2eImage& image, int x, int y) {
    // The value -1 does not occur in a picture, so a caller can tell a point outside from a black
    // pixel.
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return {-1, -1, -1};
    const unsigned char* p = &image.rgb[((size_t)y * image.width + x) * 3];
    return {p[0], p[1], p[2]};
}

namespace {

E2eRect clip(const E2eImage& image, E2eRect r) {
    // Cuts the rectangle to the picture: {-5, 10, 20, 20} becomes {0, 10, 15, 20}. A rectangle
    // wholly outside ends with width or height 0, and the loops over it do nothing.
    int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
    int x1 = std::min(image.width, r.x + r.w), y1 = std::min(image.height, r.y + r.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

double e2eDiff(const E2eImage& a, const E2eImage& b, E2eRect r) {
    r = clip(a, r);
    // Nothing to compare counts as the greatest possible difference, so a missing picture cannot
    // pass for an equal one. Otherwise the result is the mean difference per channel, 0 to 255.
    if (r.w == 0 || r.h == 0 || a.width != b.width || a.height != b.height) return 255.0;
    double sum = 0;
    for (int y = r.y; y < r.y + r.h; y++)
        for (int x = r.x; x < r.x + r.w; x++)
            for (int c = 0; c < 3; c++) {
                size_t i = ((size_t)y * a.width + x) * 3 + c;
                sum += std::abs(a.rgb[i] - b.rgb[i]);
            }
    return sum / (3.0 * r.w * r.h);
}

double e2eDiffAt(const E2eImage& screen, int x, int y, const E2eImage& reference) {
    if (reference.width == 0 || x < 0 || y < 0 || x + reference.width > screen.width ||
        y + reference.height > screen.height)
        return 255.0;
    double sum = 0;
    for (int yy = 0; yy < reference.height; yy++)
        for (int xx = 0; xx < reference.width; xx++)
            for (int c = 0; c < 3; c++)
                sum += std::abs(screen.rgb[((size_t)(y + yy) * screen.width + x + xx) * 3 + c] -
                                reference.rgb[((size_t)yy * reference.width + xx) * 3 + c]);
    return sum / (3.0 * reference.width * reference.height);
}

double e2eBestDiffNear(const E2eImage& screen, int x, int y, const E2eImage& reference, int radius) {
    double best = 255.0;
    // Radius 2 tries 25 positions. Those where the reference would leave the screen score 255 and
    // so cannot win.
    for (int dy = -radius; dy <= radius; dy++)
        for (int dx = -radius; dx <= radius; dx++) best = std::min(best, e2eDiffAt(screen, x + dx, y + dy, reference));
    return best;
}

double e2eBestMatchNear(const E2eImage& screen, int x, int y, const E2eImage& reference, int radius) {
    double best = -1.0;
    for (int dy = -radius; dy <= radius; dy++)
        for (int dx = -radius; dx <= radius; dx++) best = std::max(best, e2eMatchAt(screen, x + dx, y + dy, reference));
    return best;
}

double e2eMatchAt(const E2eImage& screen, int x, int y, const E2eImage& reference) {
    if (reference.width == 0 || x < 0 || y < 0 || x + reference.width > screen.width ||
        y + reference.height > screen.height)
        return -1.0;
    // Sums for the correlation of the two pictures over all pixels and channels. It ignores
    // overall brightness and contrast: a reference drawn at half strength on a plain grey still
    // scores 1, where e2eDiffAt would see a large difference.
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0, n = 0;
    for (int yy = 0; yy < reference.height; yy++)
        for (int xx = 0; xx < reference.width; xx++)
            for (int c = 0; c < 3; c++) {
                double a = screen.rgb[((size_t)(y + yy) * screen.width + x + xx) * 3 + c];
                double b = reference.rgb[((size_t)yy * reference.width + xx) * 3 + c];
                sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b, n += 1;
            }
    double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    // An area of one single value has no variation to compare and would divide by zero. It counts
    // as no likeness.
    if (va <= 0 || vb <= 0) return 0.0;
    return (sab - sa * sb / n) / std::sqrt(va * vb);
}

int e2eCountNear(const E2eImage& image, E2eRect r, E2eRgb colour, int tol) {
    r = clip(image, r);
    int count = 0;
    for (int y = r.y; y < r.y + r.h; y++)
        for (int x = r.x; x < r.x + r.w; x++) {
            E2eRgb p = e2eAt(image, x, y);
            if (std::abs(p.r - colour.r) <= tol && std::abs(p.g - colour.g) <= tol && std::abs(p.b - colour.b) <= tol)
                count++;
        }
    return count;
}

int e2eCountChanged(const E2eImage& a, const E2eImage& b, E2eRect r, int tol) {
    r = clip(a, r);
    // Pictures of different size count as changed all over the rectangle.
    if (a.width != b.width || a.height != b.height) return r.w * r.h;
    int count = 0;
    for (int y = r.y; y < r.y + r.h; y++)
        for (int x = r.x; x < r.x + r.w; x++) {
            E2eRgb p = e2eAt(a, x, y), q = e2eAt(b, x, y);
            if (std::abs(p.r - q.r) > tol || std::abs(p.g - q.g) > tol || std::abs(p.b - q.b) > tol) count++;
        }
    return count;
}

// ---- The kit ------------------------------------------------------------------------------------

std::vector<E2eNode> e2eReadTree(const E2eSession* s) {
    std::vector<E2eNode> tree;
    // Runs parallel to tree: the number of children each node announces.
    std::vector<int> declared;
    std::istringstream in(readFile(s->kitDir + "/drummock/database.tcl"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        std::string word;
        while (words >> word) w.push_back(word);
        // A node's line starts with a lone brace followed by a word that opens a group. Other
        // lines are passed over.
        if (w.size() < 3 || w[0] != "{" || w[1][0] != '{') continue;
        size_t k = 1;
        while (k < w.size() && w[k].back() != '}') k++;
        // Now just behind the group. In "{ {a b} id ..." the group ends at word 2, so k is 3 and
        // points to the id.
        k++;
        // The child count stands 13 words after the id, so shorter lines are skipped.
        if (k + 13 >= w.size()) continue;
        E2eNode node{w[k], -1, {}};
        int count = std::atoi(w[k + 13].c_str());
        // The parent is the nearest earlier node that still expects children.
        for (int p = (int)tree.size() - 1; p >= 0 && !tree.empty(); p--)
            if ((int)tree[p].children.size() < declared[p]) {
                node.parent = p;
                break;
            }
        // With no place free anywhere, the node is hung under the root. The first node alone keeps
        // -1.
        if (!tree.empty() && node.parent < 0) node.parent = 0;
        if (node.parent >= 0) tree[node.parent].children.push_back((int)tree.size());
        tree.push_back(node);
        declared.push_back(count);
    }
    return tree;
}

std::vector<int> e2ePostOrder(const std::vector<E2eNode>& tree) {
    std::vector<int> order;
    if (tree.empty()) return order;
    // Iterative walk: a node is emitted after all its children.
    std::vector<std::pair<int, size_t>> stack = {{0, 0}};
    while (!stack.empty()) {
        auto& top = stack.back();
        if (top.second < tree[top.first].children.size()) {
            // The child is copied and the counter advanced before the push, because growing the
            // stack may move its storage and leave top dangling.
            int child = tree[top.first].children[top.second++];
            stack.push_back({child, 0});
        } else {
            order.push_back(top.first);
            stack.pop_back();
        }
    }
    return order;
}

E2eImage e2eKitImage(const E2eSession* s, const std::string& name) {
    E2eImage image;
    // A picture that cannot be read stays at width 0, which the comparing functions score as no
    // match.
    e2eReadTga(s->kitDir + "/drummock/vantu/" + name + ".tga", &image);
    return image;
}

E2eImage e2eUiImage(const E2eSession* s, const std::string& name) {
    E2eImage image;
    e2eReadTga(s->kitDir + "/ui/" + name + ".tga", &image);
    return image;
}

bool e2eBarShows(const E2eImage& screen, int k, const E2eImage& picture) {
    int x = e2eBarX + e2eBarStep * k;
    // Either measure is enough: a small difference for a picture drawn as it is, or a high
    // correlation for one that is drawn lighter or darker.
    return e2eBestDiffNear(screen, x, e2eBarY, picture, 2) < 12.0 || e2eBestMatchNear(screen, x, e2eBarY, picture, 2) > 0.9;
}

int e2eBarPicture(const E2eImage& screen, int k, const std::vector<E2eImage>& pictures, double* score) {
    int x = e2eBarX + e2eBarStep * k, best = -1;
    double first = -1.0, second = -1.0;
    for (size_t i = 0; i < pictures.size(); i++) {
        double m = e2eBestMatchNear(screen, x, e2eBarY, pictures[i], 2);
        if (m > first) {
            // The former best becomes the runner-up, whose score is needed for the margin.
            second = first, first = m, best = (int)i;
        } else if (m > second) {
            second = m;
        }
    }
    if (score) *score = first;
    // The winner must also stand out: 0.90 against 0.80 gives its index, 0.90 against 0.88 gives
    // -1. Two like pictures in the list therefore cancel each other.
    return first > 0.6 && first - second > 0.04 ? best : -1;
}

std::vector<std::string> e2eBarIds(const E2eImage& screen, const std::vector<E2eNode>& tree,
                                   const std::vector<E2eImage>& pictures) {
    std::vector<std::string> ids;
    for (int k = 0; k < 6; k++) {
        int i = e2eBarPicture(screen, k, pictures);
        // The index found in pictures is used on tree, so both must be in the same order, as
        // e2eNodePictures makes them. An empty string stands for a place that was not recognised.
        ids.push_back(i >= 0 ? tree[i].id : "");
    }
    return ids;
}

std::vector<E2eImage> e2eNodePictures(const E2eSession* s, const std::vector<E2eNode>& tree) {
    std::vector<E2eImage> out;
    for (const E2eNode& node : tree) out.push_back(e2eKitImage(s, node.id));
    return out;
}

bool e2eSplashShown(const E2eSession* s, const E2eImage& screen) {
    // Kept per copy: a test may have changed its copy's splash.
    static std::string copy;
    static E2eImage splash;
    if (copy != s->kitDir) {
        splash = e2eScaled(e2eKitImage(s, "splash"), 256, 192);
        copy = s->kitDir;
    }
    // Both pictures are brought down to 256 x 192, which makes the test independent of the
    // window's size and evens out small differences in drawing.
    E2eImage small = e2eScaled(screen, 256, 192);
    return e2eDiffAt(small, 0, 0, splash) < 10.0;
}

// ---- Axis handles -------------------------------------------------------------------------------

E2eHandles e2eFindHandles(const E2eSession* s, const E2eImage& screen, int axis, bool activeOnly) {
    E2eHandles found;
    std::vector<E2eRgb> colours = pictureColours(e2eUiImage(s, HandleImages[axis]));
    if (colours.empty() || screen.width == 0) return found;
    int w = screen.width, h = screen.height;
    // Per pixel 0 for no handle, 1 for faded and 2 for full. The sign is turned once a pixel is
    // taken into a group.
    std::vector<signed char> mark((size_t)w * h, 0);
    for (int i = 0; i < w * h; i++) {
        mark[i] = (signed char)handlePixel(&screen.rgb[(size_t)i * 3], colours);
        if (activeOnly && mark[i] == 1) mark[i] = 0;
    }
    // Connected groups of handle pixels the size of a handle's round grip; larger groups are the
    // top row's move buttons (twice the size) or parts of the scene.
    std::vector<int> stack;
    for (int start = 0; start < w * h; start++) {
        if (mark[start] <= 0) continue;
        int x0 = w, y0 = h, x1 = -1, y1 = -1, count = 0, full = 0;
        stack.assign(1, start);
        full += mark[start] == 2;
        // Marked when it goes onto the stack, not when it comes off, so that a pixel is not pushed
        // twice and counted twice.
        mark[start] = -mark[start];
        while (!stack.empty()) {
            int i = stack.back();
            stack.pop_back();
            int x = i % w, y = i / w;
            count++;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) {
                    int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    int j = ny * w + nx;
                    if (mark[j] <= 0) continue;
                    full += mark[j] == 2;
                    mark[j] = -mark[j];
                    stack.push_back(j);
                }
        }
        int bw = x1 - x0 + 1, bh = y1 - y0 + 1;
        // Besides the size, the group needs 250 pixels, which thin lines and outlines of the same
        // extent do not reach.
        if (bw < 30 || bw > 60 || bh < 30 || bh > 60 || count < 250) continue;
        if (found.count == 2) {
            found.count = 3;  // more than a pair: not trusted
            break;
        }
        // The middle of the surrounding box: columns 100 to 139 give 119.5.
        found.at[found.count] = {(x0 + x1) / 2.0, (y0 + y1) / 2.0};
        // Counts as active when more than half of its pixels are fully drawn. Single pixels may be
        // misjudged at the edges.
        found.active[found.count] = full * 2 > count;
        found.count++;
    }
    if (found.count > 2) found.count = 0;
    return found;
}

namespace {

// The top-left corner and size of the sticky move button of the axis: from the right of the top
// row, zoom, pan, rotate, then the blue, green and red sticky buttons.
void stickyButton(const E2eSession* s, int axis, int* x, int* y, int* size) {
    // For a width of 1024 the buttons are 128 wide with a margin of 10. The rightmost starts at
    // 886, and steps of 138 lead to 472 for axis 2, 334 for axis 1 and 196 for axis 0.
    double scale = s->width / 1024.0, m = scale * 10.0;
    int big = std::min(128, std::max(64, (int)(scale * 128.0)));
    int at = (int)(s->width - (big + m));
    for (int i = 0; i < 5 - axis; i++) at = (int)(at - (big + m));
    *x = at, *y = (int)m, *size = big;
}

}  // namespace

bool e2eStickyShown(const E2eSession* s, const E2eImage& screen, int axis) {
    int x = 0, y = 0, size = 0;
    stickyButton(s, axis, &x, &y, &size);
    E2eImage whole = e2eScaled(e2eUiImage(s, HandleImages[axis]), size, size);
    // Its round grip only: the scene may show through the keyed corners.
    const int inset = size / 5, side = size - 2 * inset;
    E2eImage grip;
    grip.width = grip.height = side;
    for (int row = 0; row < side; row++)
        grip.rgb.insert(grip.rgb.end(), whole.rgb.begin() + ((size_t)(row + inset) * size + inset) * 3,
                        whole.rgb.begin() + ((size_t)(row + inset) * size + inset + side) * 3);
    // Compared by correlation within 2 pixels, so a lighter or darker drawing and a small shift do
    // not matter.
    return e2eBestMatchNear(screen, x + inset, y + inset, grip, 2) > 0.8;
}

namespace {

// Where the part's place is on screen: the camera looks at it, so it is the window's centre.
const E2ePoint Place = {e2eWidth / 2.0, e2eHeight / 2.0};

// The centre of a part's handles and the screen image of each axis (half the handle distance
// vector), from the handles that can be seen.
struct HandleView {
    bool hasCentre = false;
    E2ePoint centre{};
    bool hasAxis[3] = {false, false, false};
    // Which way a vector points depends on which handle was found first. The factor that remaining
    // returns has the matching sign, so their product still leads to the place.
    E2ePoint axisVec[3]{};
};

// The colours of the move handle's arms as axis.mod gives them ("layer xarm r g b ..."); the
// handle is drawn unlit, so its arms show exactly these.
std::vector<E2eRgb> armColours(const E2eSession* s) {
    // Far outside 0 to 255, so an arm that the file does not name matches no pixel in armPixels.
    std::vector<E2eRgb> out(3, E2eRgb{-100, -100, -100});
    std::istringstream in(readFile(s->kitDir + "/drummock/axis.mod"));
    std::string line;
    const char* const names[3] = {"xarm", "yarm", "zarm"};
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string keyword, name;
        double r = 0, g = 0, b = 0;
        // Lines without a word, a name and three numbers fail to parse and are skipped.
        if (!(words >> keyword >> name >> r >> g >> b) || keyword != "layer") continue;
        for (int a = 0; a < 3; a++)
            if (name == names[a]) out[a] = {(int)std::lround(r * 255), (int)std::lround(g * 255), (int)std::lround(b * 255)};
    }
    return out;
}

// The visible pixels of one arm of the move handle: their mean and, when they form a long thin
// line, its direction.
struct ArmPixels {
    int count = 0;
    E2ePoint mean{};
    bool isLine = false;
    E2ePoint dir{};
};

ArmPixels armPixels(const E2eImage& screen, E2eRgb colour) {
    ArmPixels arm;
    // Sums of the coordinates and their products. The spread of the pixels follows from them
    // without keeping the pixels.
    double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int y = 0; y < screen.height; y++)
        for (int x = 0; x < screen.width; x++) {
            E2eRgb p = e2eAt(screen, x, y);
            if (std::abs(p.r - colour.r) > 8 || std::abs(p.g - colour.g) > 8 || std::abs(p.b - colour.b) > 8) continue;
            n++, sx += x, sy += y, sxx += (double)x * x, syy += (double)y * y, sxy += (double)x * y;
        }
    arm.count = (int)n;
    // With fewer than 20 pixels the count is set but the mean is not, so callers must look at the
    // count first.
    if (n < 20) return arm;
    double mx = sx / n, my = sy / n, cxx = sxx / n - mx * mx, cyy = syy / n - my * my, cxy = sxy / n - mx * my;
    arm.mean = {mx, my};
    // The two eigenvalues of the covariance matrix: l1 is the variance along the pixels' longest
    // direction and l2 the one across it.
    double tr = cxx + cyy, det = cxx * cyy - cxy * cxy, l1 = tr / 2 + std::sqrt(std::max(0.0, tr * tr / 4 - det));
    double l2 = tr - l1;
    // A variance of 100 means an even line about 35 pixels long, since length squared / 12 is the
    // variance. It must also be 8 times the one across, or the direction would be a guess.
    if (l1 < 100 || l1 < 8 * std::max(l2, 0.5)) return arm;
    // The eigenvector belonging to l1. With no slant it could come out as zero, so the larger of
    // the two variances decides between level and upright.
    E2ePoint d = std::fabs(cxy) > 1e-9 ? E2ePoint{l1 - cyy, cxy} : (cxx >= cyy ? E2ePoint{1, 0} : E2ePoint{0, 1});
    double len = std::sqrt(d.x * d.x + d.y * d.y);
    arm.dir = {d.x / len, d.y / len};
    arm.isLine = true;
    return arm;
}

struct Line {
    // The direction has length 1, which crossing relies on for its limit.
    E2ePoint at, dir;
};

bool crossing(const Line& a, const Line& b, E2ePoint* out) {
    double det = a.dir.x * -b.dir.y + b.dir.x * a.dir.y;
    // For unit directions this is the sine of the angle between the lines. Below 0.2, about 11.5
    // degrees, a small error would throw the crossing far off.
    if (std::fabs(det) < 0.2) return false;
    double ex = b.at.x - a.at.x, ey = b.at.y - a.at.y;
    // Distance along a to the crossing. With a from (0, 0) along x and b from (50, -20) along y it
    // is 50, so the point is (50, 0).
    double t = (ex * -b.dir.y + b.dir.x * ey) / det;
    *out = {a.at.x + t * a.dir.x, a.at.y + t * a.dir.y};
    return true;
}

// The part's displaced centre when no axis shows both handles: each axis's screen line is known
// from its handles and arm (the handles lie on the arm's line, beyond its ends), and the centre
// is where two of them cross.
bool lineCentre(const E2eSession* s, const E2eImage& screen, const E2eHandles h[3], E2ePoint* centre) {
    std::vector<E2eRgb> colours = armColours(s);
    std::vector<Line> lines;
    for (int a = 0; a < 3; a++) {
        ArmPixels arm = armPixels(screen, colours[a]);
        // A handle and the middle of its arm give a line even when little of the arm shows and its
        // own direction is unclear.
        if (h[a].count == 1 && arm.count >= 20) {
            E2ePoint d = {arm.mean.x - h[a].at[0].x, arm.mean.y - h[a].at[0].y};
            double len = std::sqrt(d.x * d.x + d.y * d.y);
            // Two points closer than this would give a poor direction. The arm alone is tried
            // instead.
            if (len > 20) {
                lines.push_back({h[a].at[0], {d.x / len, d.y / len}});
                continue;
            }
        }
        if (arm.isLine) lines.push_back({arm.mean, arm.dir});
    }
    for (size_t i = 0; i < lines.size(); i++)
        for (size_t j = i + 1; j < lines.size(); j++)
            if (crossing(lines[i], lines[j], centre)) return true;
    return false;
}

HandleView viewHandles(const E2eSession* s, const E2eImage& screen, const E2eHandles h[3]) {
    HandleView v;
    for (int a = 0; a < 3; a++)
        if (h[a].count == 2) {
            v.hasCentre = true;
            v.centre = {(h[a].at[0].x + h[a].at[1].x) / 2, (h[a].at[0].y + h[a].at[1].y) / 2};
        }
    // Crossing lines are the second choice, used when no axis shows both handles.
    if (!v.hasCentre) v.hasCentre = lineCentre(s, screen, h, &v.centre);
    for (int a = 0; a < 3; a++) {
        if (h[a].count == 2) {
            v.hasAxis[a] = true;
            v.axisVec[a] = {(h[a].at[1].x - h[a].at[0].x) / 2, (h[a].at[1].y - h[a].at[0].y) / 2};
        } else if (h[a].count == 1 && v.hasCentre) {
            v.hasAxis[a] = true;
            // A lone handle gives the same half vector as a pair would, but needs a centre found
            // by other means.
            v.axisVec[a] = {h[a].at[0].x - v.centre.x, h[a].at[0].y - v.centre.y};
        }
    }
    return v;
}

// How far along the axis image the part stands from its place: solves place - centre =
// a e_axis + b e_other for the other axis that shows, or projects onto e_axis alone.
bool remaining(const HandleView& v, int axis, double* a) {
    if (!v.hasCentre || !v.hasAxis[axis]) return false;
    E2ePoint d = {Place.x - v.centre.x, Place.y - v.centre.y}, e = v.axisVec[axis];
    for (int o = 0; o < 3; o++) {
        if (o == axis || !v.hasAxis[o]) continue;
        E2ePoint f = v.axisVec[o];
        // Cramer's rule for the two unknowns. With e = (100, 0), f = (0, 50) and d = (40, 10), det
        // is 5000 and a is 40 * 50 / 5000 = 0.4: the part has 0.4 of the vector e still to go.
        double det = e.x * f.y - e.y * f.x;
        // The two axes look nearly parallel on the screen, so the solution would be unstable and
        // the next axis is tried.
        if (std::fabs(det) < 1e-3 * (e.x * e.x + e.y * e.y + f.x * f.x + f.y * f.y)) continue;
        *a = (d.x * f.y - d.y * f.x) / det;
        return true;
    }
    double len2 = e.x * e.x + e.y * e.y;
    // An axis seen end-on has no usable direction on the screen.
    if (len2 < 1.0) return false;
    *a = (d.x * e.x + d.y * e.y) / len2;
    return true;
}

// Keeps 20 pixels from the sides, below the top row of buttons and 10 pixels above the bar, where
// a press would hit something else.
bool insideDragArea(E2ePoint p) { return p.x >= 20 && p.x <= e2eWidth - 20 && p.y >= 150 && p.y <= e2eBarY - 10; }

}  // namespace

bool e2eSnapAxis(E2eSession* s, int axis, std::string* why) {
    static const char* const names[3] = {"x", "y", "z"};
    auto fail = [&](const std::string& text) {
        *why = std::string("axis ") + names[axis] + ": " + text;
        return false;
    };
    // One limit for all attempts together. An attempt finds a handle, presses it, drags in small
    // steps and releases, and a new one starts if the axis has not snapped by then.
    double end = e2eNowSeconds() + 30.0;
    int grabs = 0;
    while (e2eNowSeconds() < end) {
        // Grab a handle of the axis, away from the top buttons and the bar, once the handles
        // have ended their fly-in (two readings alike).
        E2eHandles h, before;
        // The result of the wait is not needed: h holds the last reading, and a handle that has
        // not come to rest within 3 seconds is used as it is.
        e2eWaitUntil(s, 3.0, [&](const E2eImage& shot) {
            h = e2eFindHandles(s, shot, axis);
            bool still = h.count > 0 && h.count == before.count;
            for (int i = 0; still && i < h.count; i++)
                still = std::fabs(h.at[i].x - before.at[i].x) < 1.5 && std::fabs(h.at[i].y - before.at[i].y) < 1.5;
            before = h;
            return still;
        });
        if (h.count == 0 && e2eStickyShown(s, s->last, axis)) {
            // Faded over a part of like colour the handles are not told apart: the axis's sticky
            // button makes it the one being moved, which draws them fully.
            int bx = 0, by = 0, size = 0;
            stickyButton(s, axis, &bx, &by, &size);
            if (!e2eClickButton(s, bx, by, size)) return fail("xdotool failed");
            // Forgets the earlier reading, so that rest is judged by two readings taken after the
            // click.
            before = E2eHandles();
            e2eWaitUntil(s, e2eWaitSeconds, [&](const E2eImage& shot) {
                h = e2eFindHandles(s, shot, axis, true);
                bool still = h.count > 0 && h.count == before.count;
                for (int i = 0; still && i < h.count; i++)
                    still = std::fabs(h.at[i].x - before.at[i].x) < 1.5 && std::fabs(h.at[i].y - before.at[i].y) < 1.5;
                before = h;
                return still;
            });
        }
        if (h.count == 0) return fail("no handles found");
        int pick = -1;
        for (int i = 0; i < h.count; i++)
            if (insideDragArea(h.at[i])) pick = i;
        if (pick < 0) return fail("no handle away from the buttons");
        // Six grabs are allowed and the seventh gives up.
        if (++grabs > 6) return fail("kept losing the handle");
        // The exact position is kept beside the whole pixels sent to xdotool, so the rounding of
        // slanted steps does not add up.
        E2ePoint mouse = h.at[pick];
        int mx = (int)std::lround(mouse.x), my = (int)std::lround(mouse.y);
        if (!e2eXdotool(s, {"mousemove", std::to_string(mx), std::to_string(my), "mousedown", "1"}))
            return fail("xdotool failed");
        // The pressed handle's axis becomes the one being moved: its handles are drawn fully.
        bool grabbed = e2eWaitUntil(s, e2eWaitSeconds, [&](const E2eImage& shot) {
            E2eHandles g = e2eFindHandles(s, shot, axis, true);
            return g.count > 0;
        });
        if (!grabbed) {
            // Releases the button before giving up, or the next mouse move would go on dragging.
            e2eXdotool(s, {"mouseup", "1"});
            return fail("pressing the handle did not select the axis");
        }
        // A handle seen alone keeps its place relative to the centre while the part moves, so
        // once the centre was found it follows from that handle.
        bool related = false;
        E2ePoint relative{};
        for (int step = 0; step < 400 && e2eNowSeconds() < end; step++) {
            E2eHandles all[3];
            // The moving axis's handles are drawn fully: only those count for it.
            for (int a = 0; a < 3; a++) all[a] = e2eFindHandles(s, s->last, a, a == axis);
            // The axis's handles are drawn fully while it is the one being moved; when none is,
            // it has snapped (and the drag must stop before it turns the view instead).
            bool moving = false;
            for (int i = 0; i < all[axis].count; i++) moving = moving || all[axis].active[i];
            if (!moving) break;
            double a = 0;
            HandleView v = viewHandles(s, s->last, all);
            if (all[axis].count == 1) {
                E2ePoint hp = all[axis].at[0];
                if (v.hasCentre) {
                    related = true;
                    relative = {hp.x - v.centre.x, hp.y - v.centre.y};
                } else if (related) {
                    v.hasCentre = true;
                    v.centre = {hp.x - relative.x, hp.y - relative.y};
                    v.hasAxis[axis] = true;
                    v.axisVec[axis] = relative;
                }
            }
            if (!remaining(v, axis, &a)) break;  // lost sight of a handle: grab again
            E2ePoint e = v.axisVec[axis];
            double len = std::sqrt(e.x * e.x + e.y * e.y);
            // A drag pixel moves the part by about two screen pixels; go a third of the way.
            double go = std::min(30.0, std::max(1.0, std::fabs(a) * len * 0.35));
            double sx = e.x / len * go * (a < 0 ? -1 : 1), sy = e.y / len * go * (a < 0 ? -1 : 1);
            int nx = (int)std::lround(mouse.x + sx), ny = (int)std::lround(mouse.y + sy);
            // Rounding can land on the pixel where the mouse already is. Sending that would move
            // nothing, and the next reading would be the same again.
            if (nx == mx && ny == my) {
                // At least one pixel along the axis's larger screen component.
                if (std::fabs(sx) >= std::fabs(sy))
                    nx += sx < 0 ? -1 : 1;
                else
                    ny += sy < 0 ? -1 : 1;
            }
            if (nx < 1 || ny < 1 || nx > e2eWidth - 2 || ny > e2eHeight - 2) break;  // re-grab
            mouse = {mouse.x + sx, mouse.y + sy};
            mx = nx, my = ny;
            if (!e2eXdotool(s, {"mousemove", std::to_string(mx), std::to_string(my)})) return fail("xdotool failed");
            // Let a frame show the move before reading the handles again.
            e2ePause(0.05);
            if (!e2eShot(s)) return fail("no screenshot");
        }
        e2eXdotool(s, {"mouseup", "1"});
        e2ePause(0.1);
        // Both signs are needed: handles can be missing from a picture while the axis is still
        // free, but then its sticky button is still shown and another attempt follows.
        if (e2eShot(s) && e2eFindHandles(s, s->last, axis).count == 0 && !e2eStickyShown(s, s->last, axis))
            return true;
    }
    return fail("did not snap in time");
}

bool e2eSnapAll(E2eSession* s, const std::vector<int>& axes, std::string* why) {
    for (int axis : axes) {
        // A new picture for each axis, because snapping one may have changed the state of the
        // others.
        if (!e2eShot(s)) {
            *why = "no screenshot";
            return false;
        }
        // An axis whose handles have gone was snapped (or the part glued) meanwhile.
        if (e2eFindHandles(s, s->last, axis).count == 0 && !e2eStickyShown(s, s->last, axis)) continue;
        if (!e2eSnapAxis(s, axis, why)) return false;
    }
    return true;
}

// ---- Fixture ------------------------------------------------------------------------------------

std::string e2eScreenshotDir() { return VANTU_SCREENSHOT_DIR; }

void E2eTest::TearDown() {
    // Width 0 means that no screenshot was taken, as when the launch failed early.
    if (HasFailure() && session.last.width > 0) {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // Names of parameterized tests contain slashes, which would be read as folders in the
        // path.
        std::replace(name.begin(), name.end(), '/', '_');
        std::string path = e2eScreenshotDir() + "/failed-" + name + ".png";
        if (e2eSavePng(session.last, path)) printf("last screenshot: %s\n", path.c_str());
    }
    // Runs for passed and failed tests alike, also after a launch that stopped halfway, and leaves
    // no process or folder of the session behind.
    e2eEnd(&session);
}
