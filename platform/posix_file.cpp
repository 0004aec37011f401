// Paths and files on POSIX: case resolution, confined folders, regular-file tests, listings and
// safe replacement.
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// The confined folders, as written (without a trailing '/'), each with its count of confinements.
struct ConfinedFolder {
    std::string folder;
    int count;
};
static std::vector<ConfinedFolder> confinedFolders;
static const size_t ConfinedMax = 16;
// Set once openat2 has answered that the system lacks it; the walk by components then serves.
static bool openat2Missing = false;
// When set (by tests), the walk by components serves even where openat2 is there.
static bool beneathForceWalk = false;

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

// ---- Confined folders: opening beneath a folder ------------------------------

// The confined folder a path lies in (the longest that holds it), as the path spells it, and the
// rest of the path after it; false when the path lies in none. The folder is compared without regard
// to ASCII case, so a path whose case was resolved stays in the folder it was resolved in.
static bool confinedPart(const std::string& path, std::string* folder, std::string* rest) {
    size_t best = 0;
    bool found = false;
    for (const ConfinedFolder& c : confinedFolders) {
        const std::string& f = c.folder;
        bool current = f.empty() || f == ".";
        bool holds = current ? !path.empty() && path[0] != '/'
                             : path.size() > f.size() && equalsIgnoringCase(path.substr(0, f.size()), f) &&
                                   path[f.size()] == '/';
        if (!holds || (found && f.size() < best)) continue;
        best = f.size();
        found = true;
        *folder = current ? std::string(".") : path.substr(0, f.size());
        *rest = current ? path : path.substr(f.size() + 1);
    }
    return found;
}

static void splitInto(const std::string& text, std::deque<std::string>* parts, bool front) {
    std::vector<std::string> pieces;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('/', pos);
        if (end == std::string::npos) end = text.size();
        if (end > pos) pieces.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    if (front) parts->insert(parts->begin(), pieces.begin(), pieces.end());
    else parts->insert(parts->end(), pieces.begin(), pieces.end());
}

// The text of the link at (dir, name); false when it is not a link or cannot be read.
static bool readLinkAt(int dir, const char* name, std::string* target) {
    char buffer[4096];
    ssize_t n = readlinkat(dir, name, buffer, sizeof buffer);
    if (n < 0 || (size_t)n >= sizeof buffer) return false;
    target->assign(buffer, (size_t)n);
    return true;
}

// Opens rest beneath the folder open on root by hand: every component is opened without following
// links; a link's text is walked in its place (an absolute one, or one that climbs above root, fails
// with EXDEV), at most 40 links. The descriptor, or -1 with errno set.
static int walkBeneath(int root, const std::string& rest, int flags, mode_t mode) {
    std::deque<std::string> parts;
    splitInto(rest, &parts, false);
    std::vector<int> folders;  // folders[0] is root (not owned); the others are owned
    folders.push_back(root);
    int links = 0;
    int result = -1;
    int error = 0;
    auto closeAll = [&]() {
        for (size_t i = 1; i < folders.size(); ++i) close(folders[i]);
    };
    for (;;) {
        if (parts.empty()) {
            // The name ends in a folder: open it as it is.
            result = openat(folders.back(), ".", flags & ~(O_CREAT | O_EXCL), mode);
            if (result < 0) error = errno;
            break;
        }
        std::string part = parts.front();
        parts.pop_front();
        if (part == ".") continue;
        if (part == "..") {
            if (folders.size() == 1) {
                error = EXDEV;
                break;
            }
            close(folders.back());
            folders.pop_back();
            continue;
        }
        int here = folders.back();
        bool last = parts.empty();
        if (last && (flags & O_CREAT)) {
            // Only a new file is made here: a link in its place fails.
            result = openat(here, part.c_str(), flags | O_NOFOLLOW, mode);
            if (result < 0) error = errno;
            break;
        }
        int probe = openat(here, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (probe < 0) {
            error = errno;
            break;
        }
        struct stat st;
        if (fstat(probe, &st) != 0) {
            error = errno;
            close(probe);
            break;
        }
        if (S_ISLNK(st.st_mode)) {
            std::string target;
            bool read = readLinkAt(here, part.c_str(), &target);
            close(probe);
            if (!read || ++links > 40) {
                error = read ? ELOOP : ENOENT;
                break;
            }
            if (!target.empty() && target[0] == '/') {
                error = EXDEV;
                break;
            }
            splitInto(target, &parts, true);
            continue;
        }
        if (!last) {
            if (!S_ISDIR(st.st_mode)) {
                close(probe);
                error = ENOTDIR;
                break;
            }
            folders.push_back(probe);
            continue;
        }
        close(probe);
        // A link swapped in since the probe is not followed.
        result = openat(here, part.c_str(), flags | O_NOFOLLOW, mode);
        if (result < 0) error = errno;
        break;
    }
    closeAll();
    if (result < 0) errno = error ? error : ENOENT;
    return result;
}

// Opens rest (a relative name) beneath the folder open on root, following links that stay inside.
// The descriptor, or -1 with errno set (EXDEV for a name that leaves).
static int openBeneath(int root, const std::string& rest, int flags, mode_t mode) {
    if (!beneathForceWalk && !openat2Missing) {
        open_how how;
        std::memset(&how, 0, sizeof how);
        how.flags = (unsigned long long)(flags | O_CLOEXEC);
        how.mode = (flags & O_CREAT) ? mode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        long fd = syscall(SYS_openat2, root, rest.empty() ? "." : rest.c_str(), &how, sizeof how);
        if (fd >= 0) return (int)fd;
        if (errno != ENOSYS && errno != EPERM) return -1;
        openat2Missing = true;
    }
    return walkBeneath(root, rest, flags | O_CLOEXEC, mode);
}

// Opens a path with open(2) flags: beneath its confined folder when it lies in one, else as
// written after case resolution. The descriptor, or -1.
static int openPath(const char* path, int flags, mode_t mode) {
    std::string folder, rest;
    if (!confinedPart(path, &folder, &rest)) {
        std::string resolved;
        resolve(path, &resolved);
        return open(resolved.c_str(), flags | O_CLOEXEC, mode);
    }
    std::string folderResolved;
    resolve(folder.c_str(), &folderResolved);
    int root = open(folderResolved.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) return -1;
    // Letter case is resolved by name; the open beneath the folder then decides.
    std::string whole = folderResolved + "/" + rest, resolved;
    resolve(whole.c_str(), &resolved);
    if (resolved.size() > folderResolved.size() && resolved.compare(0, folderResolved.size(), folderResolved) == 0 &&
        resolved[folderResolved.size()] == '/')
        rest = resolved.substr(folderResolved.size() + 1);
    int fd = openBeneath(root, rest, flags, mode);
    int error = errno;
    close(root);
    errno = error;
    return fd;
}

// The folder of a path and its last name: the folder opened (O_PATH) as openPath opens paths, the
// name after case resolution. The folder's descriptor, or -1.
static int openFolderOf(const char* path, std::string* name, std::string* folderText) {
    std::string resolved;
    resolve(path, &resolved);
    std::string written = path;
    size_t slash = written.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : written.substr(0, slash);
    if (slash == 0) folder = "/";
    size_t resolvedSlash = resolved.rfind('/');
    *name = resolvedSlash == std::string::npos ? resolved : resolved.substr(resolvedSlash + 1);
    if (name->empty() || *name == "." || *name == "..") return -1;
    if (folderText) *folderText = resolvedSlash == std::string::npos ? std::string() : resolved.substr(0, resolvedSlash + 1);
    return openPath(folder.c_str(), O_PATH | O_DIRECTORY, 0);
}

static bool statPath(const char* path, struct stat* st) {
    if (!path || !*path) return false;
    int fd = openPath(path, O_PATH, 0);
    if (fd < 0) return false;
    bool ok = fstat(fd, st) == 0;
    close(fd);
    return ok;
}

int platformConfineBegin(const char* folder) {
    if (!folder) return 0;
    std::string text = folder;
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    for (ConfinedFolder& c : confinedFolders)
        if (c.folder == text) {
            c.count++;
            return 1;
        }
    if (confinedFolders.size() >= ConfinedMax) return 0;
    confinedFolders.push_back(ConfinedFolder{text, 1});
    return 1;
}

void platformBeneathUseWalk(int on) { beneathForceWalk = on != 0; }

int platformConfineEnd(const char* folder) {
    if (!folder) return 0;
    std::string text = folder;
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    for (size_t i = 0; i < confinedFolders.size(); ++i)
        if (confinedFolders[i].folder == text) {
            if (--confinedFolders[i].count == 0) confinedFolders.erase(confinedFolders.begin() + (long)i);
            return 1;
        }
    return 0;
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
    int flags = 0;
    if (!openFlags(mode, &flags)) return nullptr;
    // Opened non-blocking, so a FIFO without a writer (or reader) or a terminal never waits here.
    int fd = openPath(path, flags | O_NONBLOCK, 0666);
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
    return statPath(path, &st) && S_ISREG(st.st_mode) ? 1 : 0;
}

long long platformFileSize(const char* path) {
    struct stat st;
    if (!statPath(path, &st) || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

int platformFileIdentity(const char* path, unsigned long long* device, unsigned long long* inode) {
    struct stat st;
    if (!statPath(path, &st)) return 0;
    if (device) *device = static_cast<unsigned long long>(st.st_dev);
    if (inode) *inode = static_cast<unsigned long long>(st.st_ino);
    return 1;
}

int platformListDir(const char* path, std::vector<std::string>* names) {
    if (!path || !*path || !names) return -1;
    int fd = openPath(path, O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0) return -1;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return -1;
    }
    names->clear();
    bool ok = readNames(dir, names);
    if (closedir(dir) != 0) ok = false;
    if (!ok) {
        names->clear();
        return -1;
    }
    std::sort(names->begin(), names->end());
    return 0;
}

void platformListingCacheBegin() { listingCacheDepth++; }

void platformListingCacheEnd() {
    if (listingCacheDepth == 0) return;
    if (--listingCacheDepth == 0) listingCache.clear();
}

// ---- Writing files safely ----------------------------------------------------

// The fixed temporary name of a target name.
static std::string temporaryName(const std::string& name) { return ".~" + name.substr(0, 200) + ".tmp"; }

// The temporary files this process is writing, by path, each with a descriptor of its own that
// holds an exclusive lock on it until it is renamed over its target or removed: a second writer of
// the same target (another copy of the program) finds the lock and fails instead of writing into
// the same file.
static std::unordered_map<std::string, int> tempLocks;

// Whether the name in the folder still holds the temporary file locked at path (no other writer
// has put one of its own there); true for a path this process is not writing.
static bool tempStillHeld(const std::string& path, int folder, const std::string& name) {
    auto it = tempLocks.find(path);
    if (it == tempLocks.end()) return true;
    struct stat held, named;
    return fstat(it->second, &held) == 0 && fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Lets go of the lock on the temporary file at path, when this process holds one.
static void dropTempLock(const std::string& path) {
    auto it = tempLocks.find(path);
    if (it == tempLocks.end()) return;
    close(it->second);
    tempLocks.erase(it);
}

FILE* platformCreateTemp(const char* target, char* tempOut, size_t tempSize) {
    if (!target || !*target || !tempOut || tempSize == 0) return nullptr;
    std::string name, folderText;
    int folder = openFolderOf(target, &name, &folderText);
    if (folder < 0) return nullptr;
    std::string temp = temporaryName(name);
    std::string path = folderText + temp;
    if (path.size() + 1 > tempSize) {
        close(folder);
        return nullptr;
    }
    // One left by a crash is this program's own and is taken over; one another writer holds
    // locked is left to it, and this write fails.
    if (tempLocks.count(path)) {
        close(folder);
        return nullptr;
    }
    int fd = openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat own;
    if (fd >= 0 && (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &own) != 0 || !S_ISREG(own.st_mode) ||
                    own.st_nlink != 1 || ftruncate(fd, 0) != 0)) {
        close(fd);
        fd = -1;
    }
    int lock = fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (lock < 0) {
        if (fd >= 0) close(fd);
        close(folder);
        return nullptr;
    }
    // The new file gets the target's permissions, or those a plain create would give.
    mode_t mode;
    struct stat st;
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    FILE* file = fchmod(fd, mode) == 0 ? fdopen(fd, "wb") : nullptr;
    if (!file) {
        close(fd);
        unlinkat(folder, temp.c_str(), 0);
        close(lock);
        close(folder);
        return nullptr;
    }
    close(folder);
    tempLocks[path] = lock;
    std::memcpy(tempOut, path.c_str(), path.size() + 1);
    return file;
}

int platformSyncFile(FILE* file) {
    if (!file) return 0;
    if (std::fflush(file) != 0) return 0;
    return fsync(fileno(file)) == 0 ? 1 : 0;
}

int platformReplaceFile(const char* from, const char* target) {
    if (!from || !*from || !target || !*target) return 0;
    std::string fromName, targetName;
    int fromFolder = openFolderOf(from, &fromName, nullptr);
    int targetFolder = openFolderOf(target, &targetName, nullptr);
    // A temporary file of this process's is renamed only while its name still holds the file
    // written; its lock is let go after the rename.
    bool ok = fromFolder >= 0 && targetFolder >= 0 && tempStillHeld(from, fromFolder, fromName) &&
              renameat(fromFolder, fromName.c_str(), targetFolder, targetName.c_str()) == 0;
    dropTempLock(from);
    if (fromFolder >= 0) close(fromFolder);
    if (targetFolder >= 0) close(targetFolder);
    return ok ? 1 : 0;
}

int platformRemoveFile(const char* path) {
    if (!path || !*path) return 0;
    std::string name;
    int folder = openFolderOf(path, &name, nullptr);
    if (folder < 0) {
        dropTempLock(path);
        return 0;
    }
    // A temporary file of this process's is removed only while its name still holds the file
    // written: never one another writer has put there since.
    bool ok = tempStillHeld(path, folder, name) && unlinkat(folder, name.c_str(), 0) == 0;
    dropTempLock(path);
    close(folder);
    return ok ? 1 : 0;
}

int platformIsReplaceable(const char* path) {
    if (!path || !*path) return 0;
    std::string name;
    int folder = openFolderOf(path, &name, nullptr);
    if (folder < 0) return 0;
    struct stat st;
    bool ok;
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) ok = errno == ENOENT;
    else ok = S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
    close(folder);
    return ok ? 1 : 0;
}

// ---- Wiring for tests --------------------------------------------------------

long long platformFolderNamesRead() { return folderNamesRead; }
