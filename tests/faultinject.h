// Fault injection for the safe file write (temporary file, write, flush, sync, close, rename): the
// test binary itself defines the C library functions those steps call, so every call lands here
// first and goes on to the C library unless a fault is armed for that step. Only the temporary
// files of the write are touched: a temporary file is one that openat opened to create (O_CREAT)
// under a name that starts with ".~", and its descriptor, stream and name are followed
// until it is closed, renamed or removed; every other file, stream and call passes through
// unchanged.
//
// Include this header in exactly one source file of a test binary: it defines those functions.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

// The step of the write that fails.
enum FaultStep {
    FaultNone,
    FaultCreate,       // openat: the temporary file is not created (no permission)
    FaultPermissions,  // fchmod on the new temporary file fails
    FaultOpenStream,   // fdopen of the temporary file fails (no memory)
    FaultWrite,        // fwrite writes half the bytes and fails (no space)
    FaultFlush,        // fflush of the temporary file fails (an I/O error)
    FaultSync,         // fsync of the temporary file fails (an I/O error)
    FaultClose,        // fclose closes, then reports an error (a delayed write error)
    FaultRename,       // rename of the temporary file over the target fails
};

namespace faultinject {

struct State {
    std::mutex lock;
    FaultStep armed = FaultNone;
    int fired = 0;
    std::set<int> fds;             // descriptors of the temporary files
    std::set<FILE*> streams;       // their streams
    std::set<std::string> names;   // their names in their folder
};

// Never destroyed: streams are still closed after static destructors have run.
inline State& state() {
    static State* s = new State;
    return *s;
}

// True (and counted) when the armed fault is this step; the caller then fails the call.
inline bool fires(FaultStep step) {
    State& s = state();
    if (s.armed != step) return false;
    s.fired++;
    return true;
}

template <class Function>
Function real(const char* name) {
    void* symbol = dlsym(RTLD_NEXT, name);
    if (!symbol) std::abort();
    return reinterpret_cast<Function>(symbol);
}

}  // namespace faultinject

// Arms the fault for the next calls of that step (FaultNone: none) and clears the count.
inline void faultArm(FaultStep step) {
    std::lock_guard<std::mutex> guard(faultinject::state().lock);
    faultinject::state().armed = step;
    faultinject::state().fired = 0;
}

// How often the armed fault made a call fail since it was armed.
inline int faultFired() {
    std::lock_guard<std::mutex> guard(faultinject::state().lock);
    return faultinject::state().fired;
}

// ---- The stand-ins -------------------------------------------------------------

// A temporary file of the write: made new, under a name that starts with ".~".
inline bool isTemporaryCreate(const char* name, int flags) {
    return (flags & O_CREAT) && name && std::strncmp(name, ".~", 2) == 0;
}

extern "C" int openat(int dirfd, const char* name, int flags, ...) {
    using namespace faultinject;
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = (mode_t)va_arg(args, int);
        va_end(args);
    }
    auto realOpenat = real<int (*)(int, const char*, int, ...)>("openat");
    if (!isTemporaryCreate(name, flags)) return realOpenat(dirfd, name, flags, mode);
    std::lock_guard<std::mutex> guard(state().lock);
    if (fires(FaultCreate)) {
        errno = EACCES;
        return -1;
    }
    int fd = realOpenat(dirfd, name, flags, mode);
    if (fd >= 0) {
        state().fds.insert(fd);
        state().names.insert(name);
    }
    return fd;
}

extern "C" int fchmod(int fd, mode_t mode) noexcept {
    using namespace faultinject;
    {
        std::lock_guard<std::mutex> guard(state().lock);
        if (state().fds.count(fd) && fires(FaultPermissions)) {
            errno = EPERM;
            return -1;
        }
    }
    return real<int (*)(int, mode_t)>("fchmod")(fd, mode);
}

extern "C" FILE* fdopen(int fd, const char* mode) noexcept {
    using namespace faultinject;
    std::lock_guard<std::mutex> guard(state().lock);
    bool temporary = state().fds.count(fd) != 0;
    if (temporary && fires(FaultOpenStream)) {
        errno = ENOMEM;
        return nullptr;
    }
    FILE* file = real<FILE* (*)(int, const char*)>("fdopen")(fd, mode);
    if (file && temporary) state().streams.insert(file);
    return file;
}

extern "C" size_t fwrite(const void* buffer, size_t size, size_t count, FILE* file) {
    using namespace faultinject;
    auto realWrite = real<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
    bool shortWrite;
    {
        std::lock_guard<std::mutex> guard(state().lock);
        shortWrite = state().streams.count(file) && fires(FaultWrite);
    }
    if (!shortWrite) return realWrite(buffer, size, count, file);
    size_t bytes = size * count / 2;
    size_t written = realWrite(buffer, 1, bytes, file);
    errno = ENOSPC;
    return size ? written / size : 0;
}

extern "C" int fflush(FILE* file) {
    using namespace faultinject;
    {
        std::lock_guard<std::mutex> guard(state().lock);
        if (file && state().streams.count(file) && fires(FaultFlush)) {
            errno = EIO;
            return EOF;
        }
    }
    return real<int (*)(FILE*)>("fflush")(file);
}

extern "C" int fsync(int fd) {
    using namespace faultinject;
    {
        std::lock_guard<std::mutex> guard(state().lock);
        if (state().fds.count(fd) && fires(FaultSync)) {
            errno = EIO;
            return -1;
        }
    }
    return real<int (*)(int)>("fsync")(fd);
}

extern "C" int fclose(FILE* file) {
    using namespace faultinject;
    bool fail = false;
    {
        std::lock_guard<std::mutex> guard(state().lock);
        if (state().streams.erase(file)) {
            state().fds.erase(fileno(file));
            fail = fires(FaultClose);
        }
    }
    int result = real<int (*)(FILE*)>("fclose")(file);
    if (fail) {
        errno = EIO;
        return EOF;
    }
    return result;
}

extern "C" int close(int fd) {
    using namespace faultinject;
    {
        std::lock_guard<std::mutex> guard(faultinject::state().lock);
        state().fds.erase(fd);
    }
    return real<int (*)(int)>("close")(fd);
}

extern "C" int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept {
    using namespace faultinject;
    {
        std::lock_guard<std::mutex> guard(state().lock);
        if (state().names.count(from)) {
            if (fires(FaultRename)) {
                errno = EXDEV;
                return -1;
            }
            state().names.erase(from);
        }
    }
    return real<int (*)(int, const char*, int, const char*)>("renameat")(fromDir, from, toDir, to);
}

extern "C" int unlinkat(int dir, const char* name, int flags) noexcept {
    using namespace faultinject;
    {
        std::lock_guard<std::mutex> guard(state().lock);
        state().names.erase(name);
    }
    return real<int (*)(int, const char*, int)>("unlinkat")(dir, name, flags);
}
