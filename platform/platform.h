// The operating-system services the system needs, behind one interface.
// posix_*.cpp implement them here; nothing outside platform/ includes OS headers.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// ---- Clock and sleep ---------------------------------------------------------

// Milliseconds on a monotonic clock counted from process start; the first value is at least 1.
unsigned int platformMilliseconds();
// Pauses the calling thread for ms milliseconds (resumed after signals).
void platformSleep(unsigned int ms);

// ---- Paths and files ---------------------------------------------------------
// Paths use '/' as the separator.

// Resolves path to the name that exists on disk: as written when it exists, else component by
// component without regard to ASCII case. Writes the result (the path unchanged when nothing
// matches) into out. Returns 1 when an existing entry was found, 0 when not, -1 when out is too small.
int platformResolvePath(const char* path, char* out, size_t outSize);
// Opens a stream after resolving the path's case (for writing, the folder's). NULL on failure.
FILE* platformOpen(const char* path, const char* mode);
// 1 when path names a regular file (after case resolution), else 0.
int platformIsRegularFile(const char* path);
// Size in bytes of the regular file at path (after case resolution), or -1.
long long platformFileSize(const char* path);
// Identity of the file at path (after case resolution), for telling two names of one file apart. 1 or 0.
int platformFileIdentity(const char* path, unsigned long long* device, unsigned long long* inode);
// Lists a folder: every name, "." and ".." included, sorted byte-wise. 0, or -1 on any error.
int platformListDir(const char* path, std::vector<std::string>* names);
