// Runs a piece of work that must not hang in a forked child with an alarm, so that a fault that
// makes it wait for ever fails the test instead of stopping the suite.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

// Result of testWithinSeconds when the alarm ended the work.
enum { testHung = -1, testCrashed = -2 };

// Runs work() in a child process that an alarm ends after `seconds` (the tests give testWaitMs in
// seconds: generous, the wait ends with the child). The work's result (0 to 255)
// when it finished in time, testHung when the alarm ended it, testCrashed when it died otherwise.
template <typename F>
int testWithinSeconds(unsigned seconds, F work) {
    std::fflush(nullptr);
    pid_t child = fork();
    if (child < 0) return testCrashed;
    if (child == 0) {
        alarm(seconds);
        int result = work();
        std::fflush(nullptr);
        _exit(result & 255);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return testCrashed;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return testHung;
    return testCrashed;
}
