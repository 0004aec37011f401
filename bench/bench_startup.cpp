// Start-up time of the program on the sample kit against a bare GLUT window, both run side by side
// on one X server that this benchmark starts (Xvfb, 1024 x 768). Each is timed from its spawn until
// its first frame is on screen, read back from the root window with XGetImage: for the bare window
// its clear colour, for the program the splash picture. Then the splash is clicked and the time
// until the root's bar shows its button (148..276, 630..758) is taken too. Several runs, medians.
//   bench_startup [runs]      (default 5)
//   bench_startup --bare      the bare window itself (started by the benchmark)
#include <GL/freeglut.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/tgaread.h"

extern char** environ;

namespace {

const int Width = 1024, Height = 768;
const unsigned char BareColour[3] = {200, 40, 160};

// ---- The bare window -----------------------------------------------------------------------------

void bareDisplay() {
    glClearColor(BareColour[0] / 255.0f, BareColour[1] / 255.0f, BareColour[2] / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
}

int bareWindow(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(Width, Height);
    glutCreateWindow("bare");
    glutFullScreen();
    glutDisplayFunc(bareDisplay);
    glutMainLoop();
    return 0;
}

// ---- Processes -----------------------------------------------------------------------------------

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

void pause(double seconds) {
    timespec t{(time_t)seconds, (long)((seconds - (double)(time_t)seconds) * 1e9)};
    nanosleep(&t, nullptr);
}

// Starts a program with DISPLAY set (when given), its output on /dev/null; it dies with us.
pid_t spawn(const std::vector<std::string>& argv, const std::string& display, const char* cwd, int keepFd = -1) {
    std::vector<std::string> env;
    for (char** e = environ; *e; e++)
        if (strncmp(*e, "DISPLAY=", 8) != 0 && strncmp(*e, "SDL_AUDIODRIVER=", 16) != 0) env.push_back(*e);
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    env.push_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    fflush(nullptr);
    pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0), dup2(null, 1), dup2(null, 2);
    for (int fd = 3; fd < 256; fd++)
        if (fd != keepFd) close(fd);
    if (cwd && chdir(cwd) != 0) _exit(127);
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Xvfb on a free display number; the number, or "" on failure.
std::string startServer(pid_t* server) {
    int fds[2];
    if (pipe(fds) != 0) return "";
    *server = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                     "-br", "-noreset"},
                    "", nullptr, fds[1]);
    close(fds[1]);
    std::string number;
    double end = now() + 15.0;
    while (now() < end) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    return number.empty() ? "" : ":" + number;
}

// ---- Reading the screen --------------------------------------------------------------------------

struct RootView {
    Display* display;
    Window root;
};

// The RGB of a rectangle of the root window (rows from the top).
bool grab(const RootView& s, int x, int y, int w, int h, std::vector<unsigned char>* rgb) {
    XImage* image = XGetImage(s.display, s.root, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    if (!image) return false;
    rgb->resize((size_t)w * h * 3);
    for (int yy = 0; yy < h; yy++)
        for (int xx = 0; xx < w; xx++) {
            unsigned long p = XGetPixel(image, xx, yy);
            unsigned char* q = &(*rgb)[((size_t)yy * w + xx) * 3];
            q[0] = (unsigned char)(p >> 16), q[1] = (unsigned char)(p >> 8), q[2] = (unsigned char)p;
        }
    XDestroyImage(image);
    return true;
}

// Mean absolute difference of the screen rectangle at (x, y) and a w x h picture sampled from
// img (width iw) at (ix, iy) with the horizontal scale sx.
double diffTo(const std::vector<unsigned char>& screen, int w, int h, const unsigned char* img, int iw, int ix, int iy,
              double sx) {
    double sum = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int px = ix + (int)(x * sx);
            const unsigned char* a = &screen[((size_t)y * w + x) * 3];
            const unsigned char* b = &img[((size_t)(iy + y) * iw + px) * 3];
            for (int c = 0; c < 3; c++) sum += std::abs(a[c] - b[c]);
        }
    return sum / (3.0 * w * h);
}

// Polls until the predicate holds; the seconds it took from t0, or -1 after the deadline.
template <typename F>
double waitFor(double t0, double seconds, F shown) {
    while (now() - t0 < seconds) {
        if (shown()) return now() - t0;
        pause(0.002);
    }
    return -1;
}

bool plainColour(const RootView& s, const unsigned char* colour) {
    std::vector<unsigned char> rgb;
    if (!grab(s, Width / 2 - 8, Height / 2 - 8, 16, 16, &rgb)) return false;
    for (size_t i = 0; i < rgb.size(); i++)
        if (std::abs(rgb[i] - colour[i % 3]) > 4) return false;
    return true;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && strcmp(argv[1], "--bare") == 0) return bareWindow(argc, argv);
    int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    VantuTGAImage* splash = vantuReadTGA(VANTU_KIT_DIR "/drummock/vantu/splash.tga", nullptr);
    VantuTGAImage* rootIcon = vantuReadTGA(VANTU_KIT_DIR "/drummock/vantu/drummock.tga", nullptr);
    if (!splash || !rootIcon || splash->width != Width || rootIcon->width != 128) {
        fprintf(stderr, "bench_startup: the sample kit is missing under %s\n", VANTU_KIT_DIR);
        return 1;
    }
    pid_t server = -1;
    std::string display = startServer(&server);
    RootView s{display.empty() ? nullptr : XOpenDisplay(display.c_str()), 0};
    if (!s.display) {
        fprintf(stderr, "bench_startup: cannot start Xvfb\n");
        stop(server);
        return 1;
    }
    s.root = DefaultRootWindow(s.display);
    const unsigned char black[3] = {0, 0, 0};
    char self[4096] = {0};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) snprintf(self, sizeof self, "%s", argv[0]);

    // The splash is drawn 1023 wide from a 1024-wide picture: sample it at that scale.
    auto splashShown = [&] {
        const int spots[3][2] = {{100, 60}, {480, 360}, {800, 600}};
        std::vector<unsigned char> rgb;
        for (const auto& p : spots) {
            if (!grab(s, p[0], p[1], 32, 32, &rgb)) return false;
            if (diffTo(rgb, 32, 32, splash->pixels, Width, (int)(p[0] * 1024.0 / 1023.0), p[1], 1024.0 / 1023.0) > 12)
                return false;
        }
        return true;
    };
    // The root's button in the bar, allowing a pixel of offset.
    auto barShown = [&] {
        std::vector<unsigned char> rgb;
        if (!grab(s, 148 + 4, 630 + 4, 120, 120, &rgb)) return false;
        for (int dy = -2; dy <= 2; dy++)
            for (int dx = -2; dx <= 2; dx++)
                if (diffTo(rgb, 120, 120, rootIcon->pixels, 128, 4 - dx, 4 - dy, 1.0) < 12) return true;
        return false;
    };

    std::vector<double> bare, program, leave;
    bool failed = false;
    for (int run = 0; run < runs && !failed; run++) {
        double t0 = now();
        pid_t p = spawn({self, "--bare"}, display, nullptr);
        double tb = waitFor(t0, 20.0, [&] { return plainColour(s, BareColour); });
        stop(p);
        waitFor(now(), 5.0, [&] { return plainColour(s, black); });

        t0 = now();
        p = spawn({VANTU_TESSIMO}, display, VANTU_KIT_DIR);
        double tp = waitFor(t0, 30.0, splashShown);
        double tl = -1;
        if (tp >= 0) {
            // Let the root's children load behind the splash, as a user would look at it first.
            pause(1.0);
            double t1 = now();
            pid_t click = spawn({"xdotool", "mousemove", "512", "384", "click", "1"}, display, nullptr);
            waitpid(click, nullptr, 0);
            tl = waitFor(t1, 20.0, barShown);
        }
        stop(p);
        waitFor(now(), 5.0, [&] { return plainColour(s, black); });

        if (tb < 0 || tp < 0 || tl < 0) {
            fprintf(stderr, "bench_startup: run %d: a first frame did not appear (bare %.3f, program %.3f, bar %.3f)\n",
                    run + 1, tb, tp, tl);
            failed = true;
            break;
        }
        printf("run %d: bare window %.1f ms, program %.1f ms, splash left to root bar %.1f ms\n", run + 1, tb * 1e3,
               tp * 1e3, tl * 1e3);
        bare.push_back(tb), program.push_back(tp), leave.push_back(tl);
    }
    XCloseDisplay(s.display);
    stop(server);
    free(splash->pixels), free(splash), free(rootIcon->pixels), free(rootIcon);
    if (failed) return 1;
    printf("median of %d runs: bare window %.1f ms, program to splash %.1f ms\n", runs, median(bare) * 1e3,
           median(program) * 1e3);
    printf("splash left to root bar: %.1f ms\n", median(leave) * 1e3);
    printf("startup vs bare window: %.2f\n", median(program) / median(bare));
    return 0;
}
