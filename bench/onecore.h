// Keeps a benchmark on the core it started on, so that the runs it sets against each other all
// meet the same core: on a shared machine cores differ in speed from minute to minute, and a
// ratio of two timings taken on two cores measures the cores, not the code.
#pragma once

#include <sched.h>

#include <cstdio>

// Pins the process to the core it runs on now; prints which, or why it could not.
inline void benchStayOnOneCore() {
    int cpu = sched_getcpu();
    cpu_set_t set;
    CPU_ZERO(&set);
    if (cpu >= 0) CPU_SET(cpu, &set);
    if (cpu < 0 || sched_setaffinity(0, sizeof set, &set) != 0) {
        std::printf("runs on any core (could not stay on one)\n");
        return;
    }
    std::printf("runs on core %d only\n", cpu);
}
