// Small helpers the tests share: a temporary folder, whole-file writes and reads, the peak memory.
#pragma once

#include <functional>
#include <string>

// How long a test waits at most for the window system, a child process or a device: generous, so
// a machine with every core busy passes; a wait ends as soon as its condition holds.
enum { testWaitMs = 30000 };

// Calls done() about every 10 ms until it answers true or timeoutMs have passed; answers what
// done() answered last.
bool testPollUntil(const std::function<bool()>& done, int timeoutMs = testWaitMs);

// Creates a fresh, empty temporary folder and returns its path (no trailing '/'). The folder goes
// with everything in it when the test that made it ends (when the test suite ends for one made by
// a suite's set-up, when the program ends for one made outside any test).
std::string testTempDir();
// Removes the file or folder at path with everything below it, read-only folders included.
void testRemoveTree(const std::string& path);
// Growth by counted work: a count the code under test keeps (points visited, slots walked, ...)
// taken for n items and for 4n. Linear work gives about 4 times the count, quadratic about 16:
// true when the larger count is at most 5 times the smaller one (a smaller count below n is taken
// as n, so that work of a few steps per item passes). Prints both counts, for the record.
bool testGrowsLinearly(const char* what, long long n, long long countOfN, long long countOf4N);
// Writes bytes to path, creating or truncating it. Returns true on success.
bool testWriteFile(const std::string& path, const std::string& bytes);
// Reads the whole file; empty when it cannot be read.
std::string testReadFile(const std::string& path);
// The process's peak resident size in KiB; with reset, the peak is first set back to what is
// resident now, where the system allows it, so a later call tells the peak since. -1 when it
// cannot be read.
long long testPeakResidentKiB(bool reset);
