// Paths and files on POSIX: case resolution, regular-file tests, listings and safe replacement.
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// ---- Module state ------------------------------------------------------------

// The names of one folder for case resolution: lower-cased name -> the first entry (byte-wise)
// that has it.
struct FolderNames {
    bool listed;  // false when the listing failed
    std::unordered_map<std::string, std::string> byLowerName;
};
// Folders listed since the outermost platformListingCacheBegin, by resolved path.
static std::unordered_map<std::string, FolderNames> listingCache;
static int listingCacheDepth = 0;
// Names read from folders by every listing, for the tests.
static long long folderNamesRead = 0;

// ---- Helpers -----------------------------------------------------------------

static bool entryExists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

static char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

static bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

// Reads every name of an open folder; false when a read fails.
static bool readNames(DIR* dir, std::vector<std::string>* names) {
    for (;;) {
        errno = 0;
        dirent* entry = readdir(dir);
        if (!entry) return errno == 0;
        folderNamesRead++;
        names->emplace_back(entry->d_name);
    }
}

// Lists the folder at a path already resolved; false on any error.
static bool listResolved(const std::string& path, std::vector<std::string>* names) {
    names->clear();
    DIR* dir = opendir(path.c_str());
    if (!dir) return false;
    bool ok = readNames(dir, names);
    if (closedir(dir) != 0) ok = false;
    if (!ok) {
        names->clear();
        return false;
    }
    std::sort(names->begin(), names->end());
    return true;
}

static std::string lowerCopy(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) c = asciiLower(c);
    return lower;
}

// The entry of folder that equals component without regard to ASCII case (the first in byte-wise
// order); false when there is none or the folder cannot be listed. Listings are kept while the
// listing cache is on.
static bool matchInFolder(const std::string& folder, std::string* component) {
    if (listingCacheDepth > 0) {
        auto cached = listingCache.find(folder);
        if (cached == listingCache.end()) {
            FolderNames names;
            std::vector<std::string> listed;
            names.listed = listResolved(folder, &listed);
            for (const std::string& name : listed) names.byLowerName.emplace(lowerCopy(name), name);
            cached = listingCache.emplace(folder, std::move(names)).first;
        }
        if (!cached->second.listed) return false;
        auto match = cached->second.byLowerName.find(lowerCopy(*component));
        if (match == cached->second.byLowerName.end()) return false;
        *component = match->second;
        return true;
    }
    std::vector<std::string> names;
    if (!listResolved(folder, &names)) return false;
    for (const std::string& name : names) {
        if (equalsIgnoringCase(name, *component)) {
            *component = name;
            return true;
        }
    }
    return false;
}

// Case resolution into a string of any length: true when the whole path names an existing entry.
static bool resolve(const char* path, std::string* out) {
    out->assign(path);
    if (entryExists(*out)) return true;
    std::string resolved;
    bool found = true;
    size_t pos = 0;
    const size_t len = out->size();
    const std::string written = *out;
    while (pos < len) {
        size_t sep = pos;
        while (sep < len && written[sep] == '/') ++sep;
        resolved.append(written, pos, sep - pos);
        size_t end = written.find('/', sep);
        if (end == std::string::npos) end = len;
        std::string component = written.substr(sep, end - sep);
        pos = end;
        if (component.empty()) continue;
        if (found && !entryExists(resolved + component))
            found = matchInFolder(resolved.empty() ? std::string(".") : resolved, &component);
        resolved += component;
    }
    *out = resolved;
    return found && entryExists(resolved);
}

static bool statResolved(const char* path, struct stat* st) {
    if (!path) return false;
    std::string resolved;
    resolve(path, &resolved);
    return stat(resolved.c_str(), st) == 0;
}

// ---- Paths and files ---------------------------------------------------------

int platformResolvePath(const char* path, char* out, size_t outSize) {
    if (!path || !*path || !out) return -1;
    std::string resolved;
    bool found = resolve(path, &resolved);
    if (resolved.size() + 1 > outSize) return -1;
    std::memcpy(out, resolved.c_str(), resolved.size() + 1);
    return found ? 1 : 0;
}

// The open(2) flags of a stream mode ("r", "wb", "a+", "rb+", "wx", ...); false for another form.
static bool openFlags(const char* mode, int* flags) {
    int access;
    switch (mode[0]) {
    case 'r': access = O_RDONLY; *flags = 0; break;
    case 'w': access = O_WRONLY; *flags = O_CREAT | O_TRUNC; break;
    case 'a': access = O_WRONLY; *flags = O_CREAT | O_APPEND; break;
    default: return false;
    }
    for (const char* c = mode + 1; *c; ++c) {
        if (*c == '+') access = O_RDWR;
        else if (*c == 'x') *flags |= O_EXCL;
        else if (*c == 'e') *flags |= O_CLOEXEC;
    }
    *flags |= access;
    return true;
}

FILE* platformOpen(const char* path, const char* mode) {
    if (!path || !*path || !mode) return nullptr;
    std::string resolved;
    resolve(path, &resolved);
    int flags = 0;
    if (!openFlags(mode, &flags)) return nullptr;
    // Opened non-blocking, so a FIFO without a writer (or reader) or a terminal never waits here.
    int fd = open(resolved.c_str(), flags | O_NONBLOCK, 0666);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return nullptr;
    }
    // A regular file reads and writes as usual; anything else stays non-blocking.
    if (S_ISREG(st.st_mode)) {
        int status = fcntl(fd, F_GETFL);
        if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
            close(fd);
            return nullptr;
        }
    }
    FILE* file = fdopen(fd, mode);
    if (!file) close(fd);
    return file;
}

long long platformStreamSize(FILE* file) {
    if (!file) return -1;
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

int platformIsRegularFile(const char* path) {
    struct stat st;
    return statResolved(path, &st) && S_ISREG(st.st_mode) ? 1 : 0;
}

long long platformFileSize(const char* path) {
    struct stat st;
    if (!statResolved(path, &st) || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

int platformFileIdentity(const char* path, unsigned long long* device, unsigned long long* inode) {
    struct stat st;
    if (!statResolved(path, &st)) return 0;
    if (device) *device = static_cast<unsigned long long>(st.st_dev);
    if (inode) *inode = static_cast<unsigned long long>(st.st_ino);
    return 1;
}

int platformListDir(const char* path, std::vector<std::string>* names) {
    if (!path || !*path || !names) return -1;
    std::string resolved;
    resolve(path, &resolved);
    return listResolved(resolved, names) ? 0 : -1;
}

void platformListingCacheBegin() { listingCacheDepth++; }

void platformListingCacheEnd() {
    if (listingCacheDepth == 0) return;
    if (--listingCacheDepth == 0) listingCache.clear();
}

// ---- Writing files safely ----------------------------------------------------

FILE* platformCreateTemp(const char* target, char* tempOut, size_t tempSize) {
    if (!target || !*target || !tempOut || tempSize == 0) return nullptr;
    std::string resolved;
    resolve(target, &resolved);
    size_t slash = resolved.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : resolved.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? resolved : resolved.substr(slash + 1);
    if (base.empty()) return nullptr;
    std::string name = folder + ".~" + base.substr(0, 40) + "-XXXXXX";
    if (name.size() + 1 > tempSize) return nullptr;
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');

    int fd = mkstemp(buffer.data());
    if (fd < 0) return nullptr;
    // The new file gets the target's permissions, or those a plain create would give.
    mode_t mode;
    struct stat st;
    if (stat(resolved.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    FILE* file = fchmod(fd, mode) == 0 ? fdopen(fd, "wb") : nullptr;
    if (!file) {
        close(fd);
        unlink(buffer.data());
        return nullptr;
    }
    std::memcpy(tempOut, buffer.data(), buffer.size());
    return file;
}

int platformSyncFile(FILE* file) {
    if (!file) return 0;
    if (std::fflush(file) != 0) return 0;
    return fsync(fileno(file)) == 0 ? 1 : 0;
}

int platformReplaceFile(const char* from, const char* target) {
    if (!from || !*from || !target || !*target) return 0;
    std::string resolved;
    resolve(target, &resolved);
    return std::rename(from, resolved.c_str()) == 0 ? 1 : 0;
}

int platformRemoveFile(const char* path) {
    if (!path || !*path) return 0;
    std::string resolved;
    resolve(path, &resolved);
    return unlink(resolved.c_str()) == 0 ? 1 : 0;
}

// ---- Wiring for tests --------------------------------------------------------

long long platformFolderNamesRead() { return folderNamesRead; }
