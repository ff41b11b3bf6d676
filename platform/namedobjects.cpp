/*
 * Builds locks and shared memory between processes from files in a runtime folder, and watches
 * other processes through descriptors. Every call that takes a name goes through NamedPath, which
 * checks the name and the folder before a file is opened. The kernel's file locks carry the
 * meaning: an exclusive one is the named lock, a shared one marks a memory block whose creator
 * still holds it. These locks go when their open file is closed for the last time, so a process
 * that dies may leave files behind but not its locks.
 */
#include "platform/namedobjects.h"

#include <cerrno>
#include <cstdio>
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

std::string ErrnoText(int error) {
    char buffer[256];
    // The GNU form: the text may or may not be put into the buffer.
    return strerror_r(error, buffer, sizeof buffer);
}

// Missing parents of the runtime folder, made one level at a time. False with errno set.
bool MakePrivateFolderLevels(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        // Set by hand because stat succeeded, and the caller builds its message from errno.
        errno = ENOTDIR;
        return false;
    }
    const std::size_t slash = path.rfind('/');
    // Works upward until a level exists, then makes the folders on the way back: with only /run
    // present, /run/a/b makes /run/a first. A slash at position 0 is the root and ends the climb.
    if (slash != std::string::npos && slash > 0 && !MakePrivateFolderLevels(path.substr(0, slash))) return false;
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// Keeps the file directly inside the folder. The dot rule shuts out "." and "..", and a NUL would
// cut the path short in the system calls, so that two different names could mean one file.
bool IsPlainName(std::string_view name) {
    return !name.empty() && name.front() != '.' && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// Makes each missing level (mode 0700); the last one must be private to this user. `why` says
// what is wrong when it is not.
bool MakePrivateFolder(const std::string& path, std::string& why) {
    const std::string folder = "the runtime folder " + path;
    struct stat st;
    // lstat looks at the link itself; stat would follow it and the symbolic link test below could
    // never match.
    if (lstat(path.c_str(), &st) != 0) {
        const std::size_t slash = path.rfind('/');
        if (slash != std::string::npos && slash > 0) {
            const std::string parent = path.substr(0, slash);
            struct stat pst;
            if (stat(parent.c_str(), &pst) != 0 && !MakePrivateFolderLevels(parent)) {
                why = folder + " cannot be made: " + ErrnoText(errno);
                return false;
            }
        }
        // An existing folder is no error, since another process may have made it meanwhile. The
        // second lstat makes the checks below judge what is really there.
        if ((mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) || lstat(path.c_str(), &st) != 0) {
            why = folder + " cannot be made: " + ErrnoText(errno);
            return false;
        }
    }
    // Someone else's folder, a link, or one others may write would let them fake or steal locks.
    if (S_ISLNK(st.st_mode)) {
        why = folder + " is a symbolic link";
    } else if (!S_ISDIR(st.st_mode)) {
        why = folder + " is not a folder";
    } else if (st.st_uid != getuid()) {
        why = folder + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    } else if ((st.st_mode & 022) != 0) {
        // Octal 022 is the write permission of group and others: mode 0755 passes, 0775 ends here.
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        why = folder + " may be written by other users (mode " + mode + ")";
    } else {
        return true;
    }
    return false;
}

bool NamedPath(std::string_view name, std::string& path, std::string* why = nullptr) {
    if (!IsPlainName(name)) {
        if (why) *why = "the name is not a plain file name";
        return false;
    }
    std::string folder;
    if (!GetRuntimeFolder(folder, why)) return false;
    path = folder + "/" + std::string(name);
    return true;
}

}  // namespace

bool GetRuntimeFolder(std::string& nativePath, std::string* why) {
    std::string engine, native;
    if (!files::GetSpecialFolder(files::SpecialFolder::Runtime, false, engine) ||
        !files::ToNativePath(engine, native)) {
        if (why) *why = "there is no runtime folder (its path cannot be found or spelt)";
        return false;
    }
    std::string reason;
    // Checked at every call, not just when the folder is made, so a later change of owner or mode
    // is noticed.
    if (!MakePrivateFolder(native, reason)) {
        if (why) *why = reason;
        return false;
    }
    nativePath = native;
    return true;
}

LockResult AcquireNamedLock(std::string_view name, int& handle, std::string* why) {
    std::string path;
    if (!NamedPath(name, path, why)) return LockResult::Failed;
    // O_CLOEXEC keeps the descriptor out of programs this process starts; one that inherited it
    // would hold the lock after this process had ended. O_NOFOLLOW refuses a link in place of the
    // file.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (why) *why = "the lock file " + path + " cannot be opened: " + ErrnoText(errno);
        return LockResult::Failed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because close may change errno. A lock held by someone else is an ordinary
        // answer and leaves the reason text unset.
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) return LockResult::HeldElsewhere;
        if (why) *why = "the lock file " + path + " cannot be locked: " + ErrnoText(error);
        return LockResult::Failed;
    }
    // The open descriptor is the lock, so the caller must keep it until ReleaseNamedLock.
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
    // Two rounds at most: the first may find and remove a leftover file, the second then creates a
    // new one. A block still in use ends the call at once.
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
    // The shared lock lasts as long as the descriptor and marks the block as live. The new file is
    // empty, so it gets its length before mapping; touching pages past a file's end raises SIGBUS.
    if (flock(fd, LOCK_SH | LOCK_NB) != 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
        unlink(path.c_str());
        close(fd);
        return false;
    }
    void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // Recorded before the mapping is checked, so that CloseSharedMemory can still remove the file
    // when mapping failed.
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
    // The size is taken from the file, as the creator set it. An empty file is refused because
    // mmap cannot map a length of zero.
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
    // No lock is taken on this side, so an opener does not make a block count as live once its
    // creator is gone.
    memory.handle = fd;
    memory.view = view;
    memory.size = size;
    memory.creator = false;
    memory.path = path;
    return true;
}

// Leaves the descriptor open, so the creator's lock and file stay. A second call finds no view and
// does nothing.
void UnmapSharedMemory(SharedMemory& memory) {
    if (memory.view) munmap(memory.view, memory.size);
    memory.view = nullptr;
    memory.size = 0;
}

void CloseSharedMemory(SharedMemory& memory) {
    UnmapSharedMemory(memory);
    if (memory.handle >= 0) {
        // Removed while the lock is still held. After the close another process could take the
        // file for a leftover and replace it, and this unlink would then hit the new block.
        // Processes that have it mapped keep their memory.
        if (memory.creator) unlink(memory.path.c_str());
        close(memory.handle);
    }
    memory = SharedMemory{};
}

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

int OpenProcess(uint32_t id) {
    // pid_t is signed, so a number above INT32_MAX would turn negative.
    if (id == 0 || id > static_cast<uint32_t>(INT32_MAX)) return -1;
#ifdef SYS_pidfd_open
    // The descriptor stays tied to this one process, even if its number is later given to another.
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
    // The poll does not wait: 0 means not readable yet, so still running. A failed poll gives -1
    // and counts as not running.
    return n == 0;
}

void CloseProcess(int handle) {
    if (handle >= 0) close(handle);
}

}  // namespace platform::process
