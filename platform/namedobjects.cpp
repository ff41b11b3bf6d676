#include "platform/namedobjects.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/files.h"

namespace platform::process {
namespace {

// Missing parents of the runtime folder, made one level at a time.
bool MakePrivateFolderLevels(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakePrivateFolderLevels(path.substr(0, slash))) return false;
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool IsPlainName(std::string_view name) {
    return !name.empty() && name.front() != '.' && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// Makes each missing level (mode 0700); the last one must be private to this user.
bool MakePrivateFolder(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        const std::size_t slash = path.rfind('/');
        if (slash != std::string::npos && slash > 0) {
            const std::string parent = path.substr(0, slash);
            struct stat pst;
            if (stat(parent.c_str(), &pst) != 0 && !MakePrivateFolderLevels(parent)) return false;
        }
        if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (lstat(path.c_str(), &st) != 0) return false;
    }
    // Someone else's folder, a link, or one others may write would let them fake or steal locks.
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 022) == 0;
}

bool NamedPath(std::string_view name, std::string& path) {
    if (!IsPlainName(name)) return false;
    std::string folder;
    if (!GetRuntimeFolder(folder)) return false;
    path = folder + "/" + std::string(name);
    return true;
}

}  // namespace

bool GetRuntimeFolder(std::string& nativePath) {
    std::string engine;
    if (!files::GetSpecialFolder(files::SpecialFolder::Runtime, false, engine)) return false;
    std::string native;
    if (!files::ToNativePath(engine, native)) return false;
    if (!MakePrivateFolder(native)) return false;
    nativePath = native;
    return true;
}

LockResult AcquireNamedLock(std::string_view name, int& handle) {
    std::string path;
    if (!NamedPath(name, path)) return LockResult::Failed;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return LockResult::Failed;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        return error == EWOULDBLOCK ? LockResult::HeldElsewhere : LockResult::Failed;
    }
    handle = fd;
    return LockResult::Acquired;
}

void ReleaseNamedLock(int handle) {
    if (handle < 0) return;
    // The file stays: removing it could let a third process lock a fresh file while a second
    // still waits on the old one.
    flock(handle, LOCK_UN);
    close(handle);
}

bool CreateSharedMemory(std::string_view name, uint32_t size, SharedMemory& memory) {
    CloseSharedMemory(memory);
    std::string path;
    if (size == 0 || !NamedPath(name, path)) return false;
    int fd = -1;
    for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0 || errno != EEXIST) break;
        // A live creator keeps a shared lock on its block; one nobody locks was left behind.
        const int old = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (old < 0) return false;
        const bool stale = flock(old, LOCK_EX | LOCK_NB) == 0;
        if (stale) unlink(path.c_str());
        close(old);
        if (!stale) return false;
    }
    if (fd < 0) return false;
    if (flock(fd, LOCK_SH | LOCK_NB) != 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
        unlink(path.c_str());
        close(fd);
        return false;
    }
    void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    memory.handle = fd;
    memory.creator = true;
    memory.path = path;
    if (view == MAP_FAILED) return false;  // the handle stays until the close
    memory.view = view;
    memory.size = size;
    return true;
}

bool OpenSharedMemory(std::string_view name, SharedMemory& memory) {
    CloseSharedMemory(memory);
    std::string path;
    if (!NamedPath(name, path)) return false;
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        close(fd);
        return false;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        close(fd);
        return false;
    }
    memory.handle = fd;
    memory.view = view;
    memory.size = size;
    memory.creator = false;
    memory.path = path;
    return true;
}

void UnmapSharedMemory(SharedMemory& memory) {
    if (memory.view) munmap(memory.view, memory.size);
    memory.view = nullptr;
    memory.size = 0;
}

void CloseSharedMemory(SharedMemory& memory) {
    UnmapSharedMemory(memory);
    if (memory.handle >= 0) {
        if (memory.creator) unlink(memory.path.c_str());
        close(memory.handle);
    }
    memory = SharedMemory{};
}

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

int OpenProcess(uint32_t id) {
    if (id == 0 || id > static_cast<uint32_t>(INT32_MAX)) return -1;
#ifdef SYS_pidfd_open
    const long fd = syscall(SYS_pidfd_open, static_cast<pid_t>(id), 0);
    if (fd >= 0) return static_cast<int>(fd);
    if (errno != ENOSYS) return -1;
#endif
    return -1;
}

bool IsProcessRunning(int handle) {
    if (handle < 0) return false;
    pollfd p{handle, POLLIN, 0};
    // A process descriptor becomes readable when the process ends.
    const int n = poll(&p, 1, 0);
    return n == 0;
}

void CloseProcess(int handle) {
    if (handle >= 0) close(handle);
}

}  // namespace platform::process
