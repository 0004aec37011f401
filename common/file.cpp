// File handle table and whole-file utilities.
#include "common/file.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/sizes.h"
#include "common/strings.h"
#include "platform/platform.h"

// ---- Module state ------------------------------------------------------------

// The process's one table of open files; zero (all slots free) until the first use.
static FileTable fileTable;

// ---- Helpers -----------------------------------------------------------------

// Copies path into out with every '\' turned into '/'; false when it does not fit.
static bool convertPath(const char* path, char (&out)[FilePathMax]) {
    if (!path || !vantuStrCopyN(path, out, sizeof out)) return false;
    fileFixSlashes(out);
    return true;
}

// The slot of a handle whose file is open; NULL for a bad handle.
static FileSlot* openSlot(int handle) {
    FileSlot* slot = fileTableSlot(handle);
    return slot && slot->inUse ? slot : nullptr;
}

// Puts an open stream into the lowest free slot; with boundReads its reads stop at the size a
// regular file has now. The handle, or -1 when the table is full.
static int takeSlot(FILE* file, bool boundReads) {
    for (int i = 0; i < FileTableSize; ++i) {
        FileSlot& slot = fileTable.slots[i];
        if (!slot.inUse) {
            slot.inUse = 1;
            slot.file = file;
            slot.openSize = platformStreamSize(file);
            slot.remaining = boundReads ? slot.openSize : -1;
            slot.limitMet = 0;
            fileTable.openCount++;
            return i;
        }
    }
    return -1;
}

// Bytes a read of `wanted` bytes may take from the slot: all of them when reads are not bounded.
static size_t allowedBytes(const FileSlot* slot, size_t wanted) {
    if (slot->remaining < 0 || static_cast<unsigned long long>(slot->remaining) >= wanted) return wanted;
    return static_cast<size_t>(slot->remaining);
}

// Counts bytes a read took against the slot's bound.
static void takeBytes(FileSlot* slot, size_t bytes) {
    if (slot->remaining < 0) return;
    slot->remaining = static_cast<unsigned long long>(slot->remaining) > bytes
                          ? slot->remaining - static_cast<long long>(bytes) : 0;
}

// Closes the handle's stream and frees its slot; false when the handle is bad or the close failed.
static bool closeChecked(int handle) {
    FileSlot* slot = openSlot(handle);
    if (!slot) return false;
    bool closed = std::fclose(slot->file) == 0;
    slot->inUse = 0;
    slot->file = nullptr;
    fileTable.openCount--;
    return closed;
}

static bool tableFull() {
    fileTableInit();
    return fileTable.openCount >= FileTableSize;
}

// ---- Handle table and streams ------------------------------------------------

int fileTableInit() {
    if (!fileTable.initialised) {
        for (FileSlot& slot : fileTable.slots) slot = FileSlot{0, nullptr, -1, -1, 0};
        fileTable.openCount = 0;
        fileTable.initialised = 1;
    }
    return 1;
}

FileSlot* fileTableSlot(int handle) {
    if (handle < 0 || handle >= FileTableSize) return nullptr;
    return &fileTable.slots[handle];
}

int fileOpen(const char* path, const char* mode) {
    if (!path || !mode) return -1;
    if (tableFull()) return -1;
    char converted[FilePathMax];
    if (!convertPath(path, converted)) return -1;
    FILE* file = platformOpen(converted, mode);
    if (!file) return -1;
    bool readOnly = mode[0] == 'r' && !std::strchr(mode, '+');
    return takeSlot(file, readOnly);
}

size_t fileRead(int handle, void* buffer, size_t size, size_t count) {
    FileSlot* slot = openSlot(handle);
    if (!slot || !buffer) return 0;
    if (slot->remaining < 0) return std::fread(buffer, size, count, slot->file);
    if (size == 0 || count == 0) return 0;
    size_t wanted = SIZE_MAX;
    sizeProduct(size, count, &wanted);  // a product beyond size_t asks for everything there is
    size_t allowed = allowedBytes(slot, wanted);
    size_t read = std::fread(buffer, 1, allowed, slot->file);
    takeBytes(slot, read);
    if (allowed < wanted) slot->limitMet = 1;
    return read / size;
}

size_t fileWrite(int handle, const void* buffer, size_t size, size_t count) {
    FileSlot* slot = openSlot(handle);
    if (!slot || !buffer) return 0;
    return std::fwrite(buffer, size, count, slot->file);
}

int fileAtEnd(int handle) {
    FileSlot* slot = openSlot(handle);
    if (!slot) return 0;
    return slot->limitMet ? 1 : std::feof(slot->file);
}

long long fileOpenSize(int handle) {
    FileSlot* slot = openSlot(handle);
    return slot ? slot->openSize : -1;
}

int fileClose(int handle) {
    if (!openSlot(handle)) return 0;
    closeChecked(handle);
    return 1;
}

// After a piece that filled its buffer without a LF: true when the line goes on past the piece,
// false when only its line end (LF, CR LF or the end of the file, or of the bytes the slot may
// still read) follows. The stream's position is kept.
static bool lineGoesOn(const FileSlot* slot) {
    FILE* file = slot->file;
    if (slot->remaining == 0) return false;
    long position = std::ftell(file);
    int next = std::getc(file);
    if (next == EOF) return false;
    bool goesOn = next != '\n';
    if (next == '\r' && position >= 0) {
        int after = slot->remaining == 1 ? EOF : std::getc(file);
        goesOn = !(after == EOF || after == '\n');
    }
    if (position >= 0)
        std::fseek(file, position, SEEK_SET);
    else
        std::ungetc(next, file);
    return goesOn;
}

char* fileReadLinePiece(char* buffer, int n, int handle, int* complete) {
    FileSlot* slot = openSlot(handle);
    if (!slot || !buffer || n < 1) return nullptr;
    // fgets writes its terminator into the last byte only when it filled the buffer, so that
    // byte, set first, tells a full piece (whose last character is then the LF, if any) from one
    // that ended at a LF or at the end of the file, also for lines that hold NUL bytes.
    // A bounded slot reads at most the bytes it has left: a piece that stops there ends its line.
    size_t wanted = static_cast<size_t>(n) - 1;
    size_t allowed = allowedBytes(slot, wanted);
    if (allowed == 0 && wanted > 0) {
        slot->limitMet = 1;
        buffer[0] = '\0';
        return nullptr;
    }
    int size = static_cast<int>(allowed) + 1;
    buffer[size - 1] = 1;
    if (!std::fgets(buffer, size, slot->file)) {
        buffer[0] = '\0';
        return nullptr;
    }
    bool full = buffer[size - 1] == '\0';
    if (slot->remaining >= 0) {
        // Bytes taken: the whole piece when full, else up to its LF, or the rest at the end of file.
        const void* lf = full ? nullptr : std::memchr(buffer, '\n', allowed);
        if (full) takeBytes(slot, allowed);
        else if (std::feof(slot->file) || !lf) slot->remaining = 0;
        else takeBytes(slot, static_cast<size_t>(static_cast<const char*>(lf) - buffer) + 1);
    }
    if (complete) {
        bool endsInLF = full && size >= 2 && buffer[size - 2] == '\n';
        bool cut = full && allowed < wanted;  // stopped at the bound: nothing follows
        *complete = !full || endsInLF || cut || !lineGoesOn(slot) ? 1 : 0;
    }
    size_t length = std::strlen(buffer);
    while (length > 0 && static_cast<unsigned char>(buffer[length - 1]) < 32) buffer[--length] = '\0';
    return buffer;
}

char* fileReadLine(char* buffer, int n, int handle) {
    return fileReadLinePiece(buffer, n, handle, nullptr);
}

int fileHasError(int handle) {
    FileSlot* slot = openSlot(handle);
    return slot && std::ferror(slot->file) ? 1 : 0;
}

// ---- Whole files -------------------------------------------------------------

int fileSize(const char* path) {
    char converted[FilePathMax];
    if (!convertPath(path, converted)) return 0;
    long long size = platformFileSize(converted);
    return size < 0 || size > INT_MAX ? 0 : static_cast<int>(size);
}

int fileWriteAll(const char* path, const void* buffer, size_t size) {
    if (!path || (!buffer && size > 0)) return 0;
    if (tableFull()) return 0;
    char converted[FilePathMax];
    char target[FilePathMax];
    char temp[FilePathMax];
    if (!convertPath(path, converted)) return 0;
    int found = platformResolvePath(converted, target, sizeof target);
    if (found < 0) return 0;
    // Only a regular file (or a link, which is replaced itself) is replaced: never a folder, a
    // device or a pipe.
    if (!platformIsReplaceable(target)) return 0;

    FILE* file = platformCreateTemp(target, temp, sizeof temp);
    if (!file) return 0;
    int handle = takeSlot(file, false);
    bool ok = size == 0 || fileWrite(handle, buffer, size, 1) == 1;
    ok = platformSyncFile(file) && ok;
    ok = closeChecked(handle) && ok;
    if (ok && platformReplaceFile(temp, target)) return 1;
    platformRemoveFile(temp);
    return 0;
}

int fileExists(const char* path) {
    char converted[FilePathMax];
    if (!convertPath(path, converted) || !platformIsRegularFile(converted)) return 0;
    int handle = fileOpen(converted, "r");
    if (handle < 0) return 0;
    fileClose(handle);
    return 1;
}

unsigned char* fileReadAll(const char* path, int* size) {
    if (!size) return nullptr;
    *size = fileSize(path);
    char converted[FilePathMax];
    if (!convertPath(path, converted)) return nullptr;
    long long fullSize = platformFileSize(converted);
    if (fullSize < 0 || fullSize > INT_MAX) return nullptr;
    size_t bytes = static_cast<size_t>(*size);
    int handle = fileOpen(converted, "rb");
    if (handle < 0) return nullptr;
    // What was opened must still be a regular file (the name may have changed meanwhile).
    if (fileOpenSize(handle) < 0) {
        fileClose(handle);
        return nullptr;
    }
    // One byte more than needed, so an empty file still gets a valid buffer.
    unsigned char* data = static_cast<unsigned char*>(std::malloc(bytes + 1));
    size_t read = data ? fileRead(handle, data, 1, bytes) : 0;
    fileClose(handle);
    if (data && read < bytes) {
        std::free(data);
        return nullptr;
    }
    return data;
}

long long fileReadPrefix(const char* path, void* buffer, size_t capacity) {
    if (!path || !buffer) return -1;
    int handle = fileOpen(path, "rb");
    if (handle < 0) return -1;
    if (fileOpenSize(handle) < 0) {
        fileClose(handle);
        return -1;
    }
    size_t read = capacity > 0 ? fileRead(handle, buffer, 1, capacity) : 0;
    fileClose(handle);
    return static_cast<long long>(read);
}

int fileCopy(const char* source, const char* destination) {
    int size = 0;
    unsigned char* data = fileReadAll(source, &size);
    if (!data) return 0;
    int result = fileWriteAll(destination, data, static_cast<size_t>(size));
    std::free(data);
    return result;
}

char** fileListDir(const char* path) {
    if (!path || std::strlen(path) > FileListPathMax) return nullptr;
    char converted[FilePathMax];
    if (!convertPath(path, converted)) return nullptr;
    std::vector<std::string> names;
    if (platformListDir(converted, &names) != 0 || names.empty()) return nullptr;
    size_t slots, bytes;
    if (!sizeSum(names.size(), 1, &slots) || !sizeProduct(slots, sizeof(char*), &bytes)) return nullptr;
    char** list = static_cast<char**>(std::calloc(slots, sizeof(char*)));
    if (!list) return nullptr;
    for (size_t i = 0; i < names.size(); ++i) {
        list[i] = vantuStrDup(names[i].c_str());
        if (!list[i]) {
            fileFreeList(list);
            return nullptr;
        }
    }
    return list;
}

void fileFreeList(char** list) {
    if (!list) return;
    for (char** entry = list; *entry; ++entry) {
        std::free(*entry);
        *entry = nullptr;
    }
    std::free(list);
}

int fileIsRelativeName(const char* name, int plainName) {
    if (!name || !name[0]) return 0;
    if (name[0] == '/' || name[0] == '\\') return 0;
    bool letter = (name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z');
    if (letter && name[1] == ':') return 0;
    if (plainName && (name[0] == '.' || std::strchr(name, '/') || std::strchr(name, '\\'))) return 0;
    for (const char* c = name; *c;) {
        const char* end = c;
        while (*end && *end != '/' && *end != '\\') end++;
        if (end - c == 2 && c[0] == '.' && c[1] == '.') return 0;
        // ".~<name>.tmp" is the program's own temporary file beside a file it writes: data may not
        // name it, so nothing a kit reads or paints is ever taken for one.
        if (end - c >= 6 && c[0] == '.' && c[1] == '~' && std::memcmp(end - 4, ".tmp", 4) == 0) return 0;
        c = *end ? end + 1 : end;
    }
    return 1;
}

char* fileFixSlashes(char* text) {
    if (!text) return nullptr;
    for (char* c = text; *c; ++c)
        if (*c == '\\') *c = '/';
    return text;
}
