// Web pages on POSIX: the browser starter (xdg-open, or the program BROWSER names) is spawned
// directly with the address as its one argument, never through a shell. The program does not wait
// for it: a small detached thread of its own waits, so the child is reaped as soon as it ends and
// never lingers as a zombie. Should that thread not start, the child is listed and reaped, without
// blocking, on a later call.
#include "platform/platform.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// ---- Module state --------------------------------------------------------------

enum { browserChildMax = 32 };
static pid_t browserChildren[browserChildMax];  // started, without a waiter, not yet reaped
static int browserChildCount = 0;

// ---- Helpers -------------------------------------------------------------------

// Reaps the children that have ended; those still running stay listed.
static void reapBrowsers() {
    int kept = 0;
    for (int i = 0; i < browserChildCount; ++i) {
        const pid_t result = waitpid(browserChildren[i], nullptr, WNOHANG);
        // 0: still running. ECHILD: already reaped elsewhere (SIGCHLD ignored): forget it.
        if (result == 0 || (result < 0 && errno == EINTR)) browserChildren[kept++] = browserChildren[i];
    }
    browserChildCount = kept;
}

// The waiter thread of one child: blocks until the child ends and reaps it.
static void* waitForBrowser(void* argument) {
    const pid_t child = static_cast<pid_t>(reinterpret_cast<intptr_t>(argument));
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return nullptr;
}

// Starts a detached waiter thread for the child; 0 when it could not start.
static int startWaiter(pid_t child) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return 0;
    pthread_t thread;
    int ok = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
             pthread_create(&thread, &attributes, waitForBrowser,
                            reinterpret_cast<void*>(static_cast<intptr_t>(child))) == 0;
    pthread_attr_destroy(&attributes);
    return ok;
}

// 1 for an http:// or https:// address with something after the scheme and no control
// characters or blanks.
static int urlAccepted(const char* url) {
    size_t prefix = 0;
    if (strncmp(url, "http://", 7) == 0) {
        prefix = 7;
    } else if (strncmp(url, "https://", 8) == 0) {
        prefix = 8;
    } else {
        return 0;
    }
    if (url[prefix] == '\0') return 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(url); *p; ++p)
        if (*p <= 0x20 || *p == 0x7f) return 0;
    return 1;
}

// Starts program with url as its one argument, the standard streams on /dev/null and the signal
// mask and dispositions at their defaults. The child's id, or -1 when it could not start.
static pid_t spawnBrowser(const char* program, const char* url) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    int ok = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
             posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
             posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0) == 0 &&
             posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
             posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
             posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    pid_t child = -1;
    if (ok) {
        char* argv[] = {const_cast<char*>(program), const_cast<char*>(url), nullptr};
        if (posix_spawnp(&child, program, &actions, &attributes, argv, environ) != 0) child = -1;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// ---- Web pages -----------------------------------------------------------------

int platformOpenUrl(const char* url) {
    reapBrowsers();
    if (!url || !urlAccepted(url)) return 0;
    if (browserChildCount == browserChildMax) return 0;  // that many still starting: something hangs
    const char* program = getenv("BROWSER");
    if (!program || !program[0]) program = "xdg-open";
    const pid_t child = spawnBrowser(program, url);
    if (child < 0) return 0;
    if (!startWaiter(child)) browserChildren[browserChildCount++] = child;
    return 1;
}
