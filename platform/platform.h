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

// ---- Large blocks ------------------------------------------------------------

// The largest block that is tried (256 GiB with 64-bit sizes; far beyond any array here).
static const size_t PlatformLargeBlockMax = (size_t)1 << (sizeof(size_t) >= 8 ? 38 : 30);

// A zero-filled block of at least size bytes, for arrays that are written whole after they are
// made. Its memory is taken from the system page by page as it is first written, in 2 MiB pages
// where the system offers them (a few hundred times fewer page faults than 4 KiB pages), else in
// ordinary ones. NULL for size 0, a size above PlatformLargeBlockMax, or when the memory cannot
// be had.
void* platformLargeBlock(size_t size);
// Gives back a block of platformLargeBlock, with the size it was asked for. Nothing for NULL.
void platformLargeBlockFree(void* block, size_t size);

// ---- Paths and files ---------------------------------------------------------
// Paths use '/' as the separator.

// Resolves path to the name that exists on disk: as written when it exists, else component by
// component, each taken as written when it exists and else as the first entry of its folder (in
// byte-wise order) that equals it without regard to ASCII case. Writes the result into out: the
// resolved leading components followed by the rest as written. Returns 1 when the whole path
// names an existing entry, 0 when not, -1 for a NULL or empty path or when out is too small.
int platformResolvePath(const char* path, char* out, size_t outSize);
// Opens a stream after resolving the path's case (for writing, the folder's). The open never
// waits: a FIFO or a device opens at once (or fails), and a stream on anything but a regular file
// stays non-blocking, so a read from it fails instead of waiting. NULL on failure.
FILE* platformOpen(const char* path, const char* mode);
// Size in bytes, as it is now, of the regular file open on the stream; -1 for NULL or a stream
// on anything else (a folder, FIFO, device or socket).
long long platformStreamSize(FILE* file);
// 1 when path names a regular file (after case resolution), else 0.
int platformIsRegularFile(const char* path);
// Size in bytes of the regular file at path (after case resolution), or -1.
long long platformFileSize(const char* path);
// Identity of the file at path (after case resolution), for telling two names of one file apart. 1 or 0.
int platformFileIdentity(const char* path, unsigned long long* device, unsigned long long* inode);
// Lists a folder (after case resolution): every name, "." and ".." included, sorted byte-wise.
// 0, or -1 on any error (missing folder, not a folder, a failed read).
int platformListDir(const char* path, std::vector<std::string>* names);
// While a Begin is not yet matched by its End (calls nest), case resolution lists each folder
// once and keeps its names, so resolving many names in one folder (a model tree's files) costs
// one listing; the outermost End forgets them. Between the two, the folders are taken as unchanged.
void platformListingCacheBegin();
void platformListingCacheEnd();

// ---- Folders that data may not leave -----------------------------------------
// A name that data supplies (a model's child or image, a kit's part) is opened inside the folder it
// must live in. While a folder is confined, every path given to the functions of this header that
// begins with that folder, as written (ASCII case aside) and followed by '/', resolves inside it: the rest is opened
// beneath the folder, following links that stay inside; a '..' above it, an absolute link or a link
// out of it fails as a missing file does. Check and open are one step (openat2 with
// RESOLVE_BENEATH, else each component opened without following links and checked), so a link
// swapped in meanwhile does not lead out. Letter case is resolved inside the folder as everywhere.
// The folder itself is found as any path is (it may be a link). Confinements nest and are counted;
// the longest confined folder that a path begins with holds. The folders "" and "." hold every
// relative path.

// Confines the folder (a trailing '/' ignored). 1, or 0 for NULL or when 16 folders are confined.
int platformConfineBegin(const char* folder);
// Ends one confinement of the folder. 1, or 0 when it was not confined.
int platformConfineEnd(const char* folder);

// ---- Writing files safely ----------------------------------------------------
// A file is replaced by writing a temporary file beside it, syncing it and renaming it over the
// target, so a crash or a full disk never leaves a truncated file.

// Creates and opens for writing ("wb") the temporary file of target in target's folder (after case
// resolution), with the target's permissions when it is a regular file. Its name is fixed for the
// target (".~" and the target's name, cut to 200 bytes, then ".tmp"), so one left by a crash is
// replaced by the next write of that target instead of staying beside it. The file stays locked
// until platformReplaceFile or platformRemoveFile is given its path: meanwhile another writer of
// the target (another copy of the program) fails here, and those two touch only the file this
// process wrote. Writes the temporary file's path into tempOut. NULL on failure.
FILE* platformCreateTemp(const char* target, char* tempOut, size_t tempSize);
// Flushes the stream and forces its bytes to the disk. 1, or 0 on failure.
int platformSyncFile(FILE* file);
// Renames the file from over target (after case resolution), replacing it in one step; both lie in
// one folder. A link at target is replaced, not followed. 1 or 0.
int platformReplaceFile(const char* from, const char* target);
// Removes the file at path (after case resolution). 1 or 0.
int platformRemoveFile(const char* path);
// 1 when a write may replace what path names: nothing yet, a regular file, or a link (the link
// itself is replaced; where it points is neither followed nor changed). 0 for a folder, device,
// FIFO or socket, and for a path whose folder cannot be reached.
int platformIsReplaceable(const char* path);

// ---- Signals -----------------------------------------------------------------

// Ignores SIGPIPE and SIGXFSZ for the rest of the process: a write to a pipe whose reader has gone
// (the console of a launcher that ended) or past a file size limit fails with an error instead of
// ending the program, and the caller's failure path runs.
void platformIgnoreWriteSignals();

// ---- Fonts -------------------------------------------------------------------

// Finds the font file of a family through the system's font configuration. The family counts as
// found when the best match is that family or one the configuration substitutes for it ("Arial" ->
// Liberation Sans); a name answered only with the generic default counts as not found.
// Writes the file path into out. Returns 1 when found, 0 when not, -1 when out is too small.
int platformFindFont(const char* family, char* out, size_t outSize);

// ---- Sound -------------------------------------------------------------------
// WAV sounds play asynchronously on the audio device; when no device opens, on a silent device
// that keeps the same timing. Nothing here waits for a sound. A sound that cannot start leaves the
// one playing alone.

// Plays a WAV image from memory (decoded into a buffer of its own, so the bytes may go away).
// With noStop non-zero the sound is dropped while another plays; with 0 it replaces that one.
// 1 when it started, 0 when dropped or on failure (NULL, a bad or truncated WAV, no audio).
int platformSoundPlayMemory(const void* wav, size_t size, int noStop);
// Plays the WAV file at path (after case resolution), replacing the sound playing. 1, or 0 when the
// file is missing or not a valid WAV (then nothing plays: there is no default sound) or no audio.
int platformSoundPlayFile(const char* path);
// Stops the sound playing, if any.
void platformSoundStop();
// 1 while a sound is playing (until its length has passed since it started), else 0.
int platformSoundPlaying();

// ---- Web pages ---------------------------------------------------------------

// Opens an http:// or https:// address in the default browser: starts xdg-open, or the program the
// environment variable BROWSER names when it is set and not empty, with the address as its one
// argument (no shell) and the standard streams on /dev/null; does not wait for it. 1 when the
// program started, 0 for a NULL, other or malformed address (control characters, blanks) or when
// it cannot start.
int platformOpenUrl(const char* url);

// ---- Wiring: for tests ------------------------------------------------------

// With on set, opening beneath a confined folder walks the components by hand even where openat2
// is there (the form that serves systems without it).
void platformBeneathUseWalk(int on);

// Names read from folders by every listing (platformListDir and case resolution) since the
// program started: the tests compare it for inputs of n and 4n items.
long long platformFolderNamesRead();
