// Small helpers the tests share: a temporary folder, whole-file writes and reads, the peak memory.
#pragma once

#include <string>

// Creates a fresh, empty temporary folder and returns its path (no trailing '/').
std::string testTempDir();
// Writes bytes to path, creating or truncating it. Returns true on success.
bool testWriteFile(const std::string& path, const std::string& bytes);
// Reads the whole file; empty when it cannot be read.
std::string testReadFile(const std::string& path);
// The process's peak resident size in KiB; with reset, the peak is first set back to what is
// resident now, where the system allows it, so a later call tells the peak since. -1 when it
// cannot be read.
long long testPeakResidentKiB(bool reset);
