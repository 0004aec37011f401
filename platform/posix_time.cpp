// Clock and sleep on POSIX: CLOCK_MONOTONIC and nanosleep.
#include "platform/platform.h"

#include <cerrno>
#include <ctime>

// ---- Module state ------------------------------------------------------------

// Monotonic time of the first clock query, in milliseconds; the clock counts from there.
static long long clockStartMs = -1;

// ---- Clock and sleep ---------------------------------------------------------

static long long monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Runs before main, so the count starts at process start rather than at the first query.
static const int clockStarted = (clockStartMs = monotonicMs(), 1);

unsigned int platformMilliseconds() {
    (void)clockStarted;
    if (clockStartMs < 0) clockStartMs = monotonicMs();
    // Counted from 1: 0 stands for "no time yet" with the callers.
    return static_cast<unsigned int>(monotonicMs() - clockStartMs + 1);
}

void platformSleep(unsigned int ms) {
    timespec left{};
    left.tv_sec = static_cast<time_t>(ms / 1000);
    left.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    timespec rest{};
    while (nanosleep(&left, &rest) != 0 && errno == EINTR) left = rest;
}
