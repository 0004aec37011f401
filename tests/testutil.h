// Small helpers the tests share: a temporary folder and whole-file writes and reads.
#pragma once

#include <string>

// Creates a fresh, empty temporary folder and returns its path (no trailing '/').
std::string testTempDir();
// Writes bytes to path, creating or truncating it. Returns true on success.
bool testWriteFile(const std::string& path, const std::string& bytes);
// Reads the whole file; empty when it cannot be read.
std::string testReadFile(const std::string& path);
