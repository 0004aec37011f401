// File handle table and whole-file utilities: five open files addressed by handles 0 to 4,
// stream operations on a handle, and functions that read, write, copy, test and list by path.
// Paths use '/' as the separator; '\' in a path is turned into '/' on a private copy before use.
// Nothing is printed: every failure is the return value.
#pragma once

#include <cstddef>
#include <cstdio>

// ---- Records -----------------------------------------------------------------

// One entry of the table: inUse 1 while a file is open in it; the stream is owned until fileClose.
// A regular file opened for reading only is read no further than the size it had when opened, so
// a file that grows while it is read (or a size-less special file) cannot keep a reader going.
struct FileSlot {
    int inUse;
    FILE* file;
    long long openSize;   // size of the regular file when opened; -1 when it is not a regular file
    long long remaining;  // bytes reads may still deliver; -1 when reads are not bounded
    int limitMet;         // 1 once a read stopped at the size the file had when opened
};

// The process's table of open files.
enum { FileTableSize = 5, FilePathMax = 1024, FileListPathMax = 260 };
struct FileTable {
    FileSlot slots[FileTableSize];
    int openCount;    // number of slots in use, 0 to 5
    int initialised;
};

// ---- Handle table and streams ------------------------------------------------

// Marks all slots free on the first call; later calls leave open files untouched. Returns 1.
int fileTableInit();
// Slot record of handle 0 to 4; NULL for any other value.
FileSlot* fileTableSlot(int handle);
// Opens path (at most 1023 characters, '\' read as '/', letter case resolved) with the stream
// mode given ("rb", "wb", "r", ...) in the lowest free slot, without waiting (a FIFO or a device
// never blocks the open or a read). Handle 0 to 4; -1 when the path or mode is NULL, the path is
// too long, five files are open or the open fails.
int fileOpen(const char* path, const char* mode);
// Reads count elements of size bytes. Number of whole elements read; 0 for a bad handle.
size_t fileRead(int handle, void* buffer, size_t size, size_t count);
// Writes count elements of size bytes. Number of whole elements written; 0 for a bad handle.
size_t fileWrite(int handle, const void* buffer, size_t size, size_t count);
// Non-zero once a read on the handle met the end of the file (or the size the file had when
// opened); 0 otherwise and for a bad handle.
int fileAtEnd(int handle);
// Size the file had when the handle opened it, when it is a regular file; -1 for anything else
// (a folder, FIFO, device or socket) and for a bad handle. Readers refuse the -1 ones.
long long fileOpenSize(int handle);
// Closes the handle's stream and frees its slot. 1; 0 for a bad handle.
int fileClose(int handle);
// Reads one line (at most n - 1 bytes, up to and including LF) into buffer and overwrites every
// trailing byte below 32 with NUL. The buffer; NULL at end of file with nothing read, on a read
// error, for a bad handle, a NULL buffer or n < 1. A longer line arrives in pieces.
char* fileReadLine(char* buffer, int n, int handle);
// Reads like fileReadLine and, when complete is not NULL, sets it to 1 when the piece reaches its
// line's end (a LF, a CR LF or the end of the file follows it or ends it) and 0 when the line goes
// on in the next piece. Same result as fileReadLine.
char* fileReadLinePiece(char* buffer, int n, int handle, int* complete);
// 1 when a read on the handle failed for a reason other than the end of the file (reading a
// folder, a device error); 0 otherwise and for a bad handle.
int fileHasError(int handle);

// ---- Whole files -------------------------------------------------------------

// Size in bytes of the regular file at path (same path handling as fileOpen); 0 for a NULL path,
// a path that cannot be examined, a non-regular file or a size beyond the 32-bit range.
int fileSize(const char* path);
// Writes size bytes as the file at path, replacing it: the bytes go to a temporary file in the
// same folder, which is flushed, synced and renamed over the target. 1 only when every byte was
// written and the file closed cleanly; 0 otherwise (the old file stays as it was). Needs a free slot.
int fileWriteAll(const char* path, const void* buffer, size_t size);
// 1 when path is a regular file that opens for reading; else 0 (also with five files open).
int fileExists(const char* path);
// New buffer (release with free()) holding the whole regular file at path; its size is stored
// through size (0 for a missing file) before reading. NULL for a NULL size pointer, a file that
// cannot be opened or is not a regular file, a short read or a failed allocation. An empty file
// gives a valid buffer of size 0.
unsigned char* fileReadAll(const char* path, int* size);
// Reads at most capacity bytes from the start of the regular file at path into buffer: a file
// however large costs no more than the buffer. The number of bytes read (0 to capacity); -1 for a
// NULL argument or a file that cannot be opened or is not a regular file.
long long fileReadPrefix(const char* path, void* buffer, size_t capacity);
// Copies the source file byte for byte over the destination (as fileWriteAll writes). 1 when every
// byte was written and the file closed cleanly; 0 otherwise (the old destination stays).
int fileCopy(const char* source, const char* destination);
// Names in the folder at path (at most 260 characters), "." and ".." included, sorted byte-wise,
// as a NULL-ended array of separately allocated names; release with fileFreeList. NULL for a NULL
// or too long path, a missing folder, a read error or a failed allocation.
char** fileListDir(const char* path);
// Releases a list from fileListDir; NULL does nothing.
void fileFreeList(char** list);
// 1 when a name read from data may be joined below a folder: not empty, not absolute (neither '/'
// nor '\' first, nor a drive letter: an ASCII letter and ':', as in "C:x" or "a:1") and without a
// ".." component (either separator), and with no component named as the program's temporary
// files are (".~" first and ".tmp" last). With plainName set, also without '/', '\' or a leading '.'
// (a single file name). 0 otherwise. Where the name leads through links is checked when it is
// opened, inside the folder confined for it (platform/platform.h).
int fileIsRelativeName(const char* name, int plainName);
// Turns every '\' of text into '/' in place. The text; NULL for NULL.
char* fileFixSlashes(char* text);
