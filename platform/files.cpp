/*
 * Gives the engine its file access on Linux. A cp932 path with either slash becomes a UTF-8 native
 * path, matched without case against the disk, before the system is asked. New file content takes
 * one route, shared by CSafeFile, CSafeBatch and the copies: a temporary beside the target is
 * written, synced and renamed over the name, then the folder is synced. Calls on that route keep
 * their errno per thread, and LastWriteError turns it into text. The special-folder root, the set
 * of swept folders and the step trace are process-wide, each behind its own mutex.
 */
#include "platform/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/cp932.h"

namespace platform::files {
namespace {

// A listing or walk given a hook calls it after every so many names it reads: a folder of
// millions of names takes seconds to read.
constexpr std::size_t kNamesPerLook = 4096;

// ---- Path mapping ------------------------------------------------------------------------

bool IsSeparator(uint8_t b) { return b == '\\' || b == '/'; }

// Only the 52 ASCII letters count, whatever the locale; ToNativePath uses this to spot a drive
// such as C:.
bool IsAsciiLetter(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

// Folds ASCII letters and the full-width Latin capitals (0x8260-0x8279 -> 0x8281-0x829A).
std::string FoldCp932(std::string_view s) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size();) {
        auto b = static_cast<uint8_t>(out[i]);
        // Two-byte characters are stepped over whole: in 0x83 0x41 the trail byte equals an ASCII
        // A, and folding it would make another character. A lead byte at the very end has no trail
        // and is kept as it is.
        if (IsCp932LeadByte(b) && i + 1 < out.size()) {
            auto t = static_cast<uint8_t>(out[i + 1]);
            // 0x82 0x60 becomes 0x82 0x81 and 0x82 0x79 becomes 0x82 0x9A; 0x21 is the distance
            // between the two runs of letters.
            if (b == 0x82 && t >= 0x60 && t <= 0x79) out[i + 1] = static_cast<char>(t + 0x21);
            i += 2;
            continue;
        }
        if (b >= 'A' && b <= 'Z') out[i] = static_cast<char>(b + ('a' - 'A'));
        ++i;
    }
    return out;
}

// An empty folder stands for the current one, so the result stays relative. The root already ends
// in a slash and gets no second one.
std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// The name in `folder` (native) that matches the component (its UTF-8 form) when case is
// folded: the lowest by cp932 bytes, then by native bytes. Empty when none. Names are compared
// as the cp932 the disk's names read back as, so either code of a character with two matches.
std::string FindFolded(const std::string& folder, const std::string& component) {
    std::string written;
    // A component that cp932 cannot express matches nothing, since the comparison below is made in
    // cp932.
    if (!cp932::FromUtf8(component, written)) return {};
    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return {};
    const std::string want = FoldCp932(written);
    std::string bestCp932, bestNative;
    bool found = false;
    while (dirent* e = readdir(d)) {
        std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string cp;
        if (!cp932::FromUtf8(name, cp)) continue;
        if (FoldCp932(cp) != want) continue;
        // The order of readdir is arbitrary, so the whole folder is read and the lowest name kept.
        // With Save and SAVE on disk, asking for save gives SAVE, because 0x41 sorts before 0x61.
        if (!found || cp < bestCp932 || (cp == bestCp932 && name < bestNative)) {
            bestCp932 = std::move(cp);
            bestNative = std::string(name);
            found = true;
        }
    }
    closedir(d);
    return bestNative;
}

// Strips trailing slashes (not the root's).
std::string StripTrailingSlashes(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// /a/b/ gives /a, /a gives /, a bare name gives "." and the root is its own parent. MakeNativeTree
// relies on those last two to end its recursion.
std::string ParentOf(const std::string& native) {
    std::string p = StripTrailingSlashes(native);
    auto pos = p.rfind('/');
    if (pos == std::string::npos) return ".";
    if (pos == 0) return "/";
    return p.substr(0, pos);
}

// ---- Why writing failed ------------------------------------------------------------------

// The reason (errno) of this thread's last writing call that failed; 0 before any did.
thread_local int g_writeError = 0;

// Keeps the reason and answers false.
bool WriteFailed(int error) {
    // Zero would read as "nothing failed yet" in LastWriteError, so a failure without an errno is
    // kept as EIO.
    g_writeError = error != 0 ? error : EIO;
    return false;
}

// ---- Write fault hook --------------------------------------------------------------------

std::atomic<int64_t> g_writeBudget{-1};
// Counts calls of the public Read, including those refused for a bad handle; relaxed order is
// enough because nothing else is published through it.
std::atomic<uint64_t> g_readCalls{0};

// How many of n bytes the hook lets through (n when it is off).
std::size_t TakeWriteBudget(std::size_t n) {
    int64_t budget = g_writeBudget.load();
    while (budget >= 0) {
        // With a budget of 4 and n of 10, 4 bytes pass and the budget drops to 0; the next write
        // gets 0. A negative budget skips the loop and lets all of n through.
        int64_t allowed = std::min<int64_t>(budget, static_cast<int64_t>(std::min<std::size_t>(n, INT64_MAX)));
        // When another thread changed the budget first, the exchange reloads it and the share is
        // worked out again, so no byte of the budget is spent twice.
        if (g_writeBudget.compare_exchange_weak(budget, budget - allowed)) return static_cast<std::size_t>(allowed);
    }
    return n;
}

// A single write may take fewer bytes than asked or be interrupted, so the loop goes on from where
// the last one stopped. On false, some of the bytes may already be in the file.
bool WriteAll(int fd, const void* buffer, std::size_t n) {
    const auto* p = static_cast<const uint8_t*>(buffer);
    while (n > 0) {
        ssize_t w = ::write(fd, p, std::min<std::size_t>(n, SSIZE_MAX));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Succeeds only with exactly n bytes. Reaching the end of the file early is a failure, and the
// start of the buffer may have been overwritten by then.
bool ReadAll(int fd, void* buffer, std::size_t n) {
    auto* p = static_cast<uint8_t*>(buffer);
    while (n > 0) {
        ssize_t r = ::read(fd, p, std::min<std::size_t>(n, SSIZE_MAX));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

// Opens without blocking on a pipe, then insists on a regular file.
int OpenRegular(const char* native, int flags, mode_t mode = 0) {
    // Without O_NONBLOCK, opening a pipe for reading would hang until a writer came. O_NOCTTY
    // keeps a terminal opened by name from becoming the controlling one.
    int fd = ::open(native, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        // Set after the close, which may change errno itself.
        errno = error;
        return -1;
    }
    // The flag was needed for the open only; the descriptor is handed on in ordinary blocking
    // mode.
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

bool CloseFd(int fd) {
    if (fd < 0) return false;
    // Linux releases the descriptor even when close is interrupted.
    return ::close(fd) == 0 || errno == EINTR;
}

// ---- The writer --------------------------------------------------------------------------

std::atomic<uint32_t> g_temporaryCalls{0};
// Guards both the pointer below and the pushes into the vector it names, as writers on several
// threads may report steps at once.
std::mutex g_stepsLock;
std::vector<std::string>* g_steps = nullptr;

// Records an action in the order it is about to happen; does nothing unless a test has installed a
// list.
void Step(const std::string& what) {
    std::lock_guard lk(g_stepsLock);
    if (g_steps) g_steps->push_back(what);
}

// All n bytes, as far as the test hook lets them through; false (the reason kept) otherwise.
bool WriteThrough(int fd, const void* buffer, std::size_t n) {
    const std::size_t allowed = TakeWriteBudget(n);
    // A write that returns 0 sets no errno. Clearing it first keeps an older, unrelated reason
    // from being reported; WriteFailed then turns the 0 into EIO.
    errno = 0;
    if (!WriteAll(fd, buffer, allowed)) return WriteFailed(errno);
    // The test hook's fault stands for a full disk.
    return allowed == n || WriteFailed(ENOSPC);
}

void SyncFolder(int folder) {
    Step("sync folder");
    // The renames are done; the sync only makes them survive a power cut.
    fsync(folder);
}

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The process of a temporary named "<name>.tamsel-tmp-<pid>-<n>", as the writer names them; 0 for
// any other name.
pid_t TemporaryOwner(std::string_view name) {
    // The last mark is taken, since the target's own name may contain one. A mark at the very
    // start leaves no target name, which the writer never produces.
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string_view::npos || mark == 0) return 0;
    const std::string_view rest = name.substr(mark + std::strlen(kTemporaryMark));
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos) return 0;
    const std::string_view pid = rest.substr(0, dash), number = rest.substr(dash + 1);
    // Spelled as the writer spells them: no sign, no leading zero, in range.
    if (!AllDigits(pid) || pid[0] == '0' || pid.size() > 10 || !AllDigits(number) || number.size() > 10 ||
        (number.size() > 1 && number[0] == '0'))
        return 0;
    // save.dat.tamsel-tmp-1234-7 gives 1234, while 01234 in its place gives 0. Ten digits fit in
    // 64 bits, so the conversion cannot overflow before the range check.
    const uint64_t value = std::strtoull(std::string(pid).c_str(), nullptr, 10);
    return value <= static_cast<uint64_t>(INT_MAX) ? static_cast<pid_t>(value) : 0;
}

// Signal 0 sends nothing and only probes. A process of another user answers EPERM, which counts as
// alive, so its temporaries stay.
bool ProcessIsGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Folders whose temporaries of killed writers this process has removed already, by path (an
// identity a removed folder's successor could take over would leave the new one unswept).
std::mutex g_sweptLock;
std::set<std::string> g_swept;

// Removes, once a process per folder, the temporaries in the folder whose writer is gone.
void SweepFolder(int folder) {
    std::string path(PATH_MAX + 1, '\0');
    // The link in /proc gives the path of the folder actually open. readlink cuts silently and
    // adds no terminator, so an answer that fills the buffer is not used.
    const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(folder)).c_str(), path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return;
    path.resize(static_cast<std::size_t>(length));
    {
        std::lock_guard lk(g_sweptLock);
        // The folder is entered before it is swept, so of several threads arriving together only
        // one does the work. The lock is not held while reading the folder.
        if (!g_swept.insert(std::move(path)).second) return;
    }
    // Opens the folder a second time because closedir closes the descriptor it was given, and the
    // caller still needs its own.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* d = fdopendir(listing);
    if (!d) {
        ::close(listing);
        return;
    }
    const pid_t self = getpid();
    // Names are collected first and removed after the listing is closed, so the folder does not
    // change under readdir.
    std::vector<std::string> gone;
    while (dirent* e = readdir(d)) {
        const pid_t owner = TemporaryOwner(e->d_name);
        // This process's own temporaries are left alone: another thread may be writing one now.
        if (owner == 0 || owner == self || !ProcessIsGone(owner)) continue;
        struct stat entry;
        if (fstatat(folder, e->d_name, &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(entry.st_mode))
            gone.emplace_back(e->d_name);
    }
    closedir(d);
    for (const std::string& name : gone) unlinkat(folder, name.c_str(), 0);
}

// A new temporary for `name` in the open folder: its descriptor, or -1 (the reason kept).
int MakeTemporary(int folder, const std::string& name, std::string& temporary) {
    SweepFolder(folder);
    // The temporary lies in the target's folder, hence on the same file system, which the later
    // rename requires.
    const std::string stem = name + kTemporaryMark + std::to_string(getpid()) + "-";
    // A name taken already (by anything) is passed over, never opened.
    for (int tries = 0; tries < 16; ++tries) {
        // The counter is shared by all threads, so two writers of the same name get different
        // temporaries. A leftover with the same number only costs another try.
        temporary = stem + std::to_string(g_temporaryCalls.fetch_add(1, std::memory_order_relaxed));
        // O_EXCL makes the call fail on an existing name, links included. The mode 0666 is
        // narrowed by the umask.
        const int fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    WriteFailed(errno);
    // After a collision this still holds the name of somebody else's file. Clearing it keeps
    // CSafeFile::Close from deleting that file.
    temporary.clear();
    return -1;
}

// The temporary, written, goes to the disk and over the name; the folder's sync is the caller's.
bool PutTemporaryInPlace(int folder, int fd, const std::string& temporary, const std::string& name) {
    Step("sync " + temporary);
    // The data must reach the disk before the rename. Otherwise a power cut could leave the
    // target's name on a file whose content was never stored.
    if (fsync(fd) != 0) return WriteFailed(errno);
    Step("rename " + temporary + " " + name);
    if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) return WriteFailed(errno);
    return true;
}

// Copies from src's current position to its end. A failed read is kept as the reason just like a
// failed write.
bool CopyBytes(int src, int dst, void (*eachChunk)()) {
    static constexpr std::size_t kChunk = 1 << 16;
    std::vector<uint8_t> buf(kChunk);
    for (;;) {
        // Also called before the read that finds the end: a 100 KiB file read in full chunks gives
        // 65536, 36864 and 0 bytes, so three calls.
        if (eachChunk) eachChunk();
        ssize_t r = ::read(src, buf.data(), buf.size());
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return WriteFailed(errno);
        if (r == 0) return true;
        if (!WriteThrough(dst, buf.data(), static_cast<std::size_t>(r))) return false;
    }
}

// Copies the regular file src (open) over `name` in the open folder through a temporary, with its
// permission bits; the folder's sync is the caller's. `eachChunk` (when given) is called before
// each 64 KiB read: a file of gigabytes takes seconds.
bool CopyOpenFileTo(int src, const struct stat& srcStat, int folder, const std::string& name, void (*eachChunk)()) {
    std::string temporary;
    const int fd = MakeTemporary(folder, name, temporary);
    if (fd < 0) return false;
    bool ok = CopyBytes(src, fd, eachChunk);
    // Set on the temporary, so the name never shows the new content with other permissions. The
    // mask drops the set-user, set-group and sticky bits.
    if (ok) fchmod(fd, srcStat.st_mode & 0777);
    ok = ok && PutTemporaryInPlace(folder, fd, temporary, name);
    if (!CloseFd(fd) && ok) ok = WriteFailed(errno);
    // Before the rename this removes the unfinished temporary and the old target stays as it was.
    // After the rename the temporary name is gone and nothing is found to remove.
    if (!ok) unlinkat(folder, temporary.c_str(), 0);
    return ok;
}

// Removes every entry of the open folder fd (closed here), never following a link.
bool EmptyFolder(int fd, void (*eachEntry)()) {
    DIR* d = fdopendir(fd);
    if (!d) {
        ::close(fd);
        return false;
    }
    // All names are read before the first removal, as deleting during readdir may disturb the
    // listing; sorting then makes the order repeatable.
    std::vector<std::string> names;
    std::size_t read = 0;
    while (dirent* e = readdir(d)) {
        if (eachEntry && ++read % kNamesPerLook == 0) eachEntry();
        std::string_view n = e->d_name;
        if (n != "." && n != "..") names.emplace_back(n);
    }
    std::sort(names.begin(), names.end());
    // Borrowed from the stream, which owns it: it stays valid until closedir and must not be
    // closed separately.
    const int dfd = dirfd(d);
    bool ok = true;
    for (const auto& name : names) {
        if (eachEntry) eachEntry();
        struct stat st;
        if (fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // An entry that somebody else removed since the listing is already what was wanted.
            if (errno == ENOENT) continue;
            ok = false;
            break;
        }
        if (S_ISDIR(st.st_mode)) {
            // O_NOFOLLOW covers a folder exchanged for a link after the check above: the open
            // fails instead of emptying the folder the link leads to.
            int sub = openat(dfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // The recursion closes sub on success and on failure. The first entry that cannot be
            // removed ends the work at every level; what is gone by then stays gone.
            if (sub < 0 || !EmptyFolder(sub, eachEntry) || unlinkat(dfd, name.c_str(), AT_REMOVEDIR) != 0) {
                ok = false;
                break;
            }
        } else if (unlinkat(dfd, name.c_str(), 0) != 0) {
            ok = false;
            break;
        }
    }
    closedir(d);
    return ok;
}

// Copies the entries of the open folder src into the open folder dst (both closed here).
bool CopyFolderContents(int src, int dst, void (*eachEntry)()) {
    DIR* d = fdopendir(src);
    if (!d) {
        ::close(src);
        ::close(dst);
        return false;
    }
    // Folders are copied before the other entries, each group by name. The stat taken here is used
    // again below for the kind, the permissions and the length of a link.
    std::vector<std::pair<std::string, struct stat>> folders, others;
    const int sfd = dirfd(d);
    bool ok = true;
    std::size_t read = 0;
    while (dirent* e = readdir(d)) {
        if (eachEntry && ++read % kNamesPerLook == 0) eachEntry();
        std::string_view n = e->d_name;
        if (n == "." || n == "..") continue;
        struct stat st;
        if (fstatat(sfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            break;
        }
        (S_ISDIR(st.st_mode) ? folders : others).emplace_back(std::string(n), st);
    }
    auto byName = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(others.begin(), others.end(), byName);

    for (std::size_t i = 0; ok && i < folders.size(); ++i) {
        if (eachEntry) eachEntry();
        const char* name = folders[i].first.c_str();
        // An existing folder is merged into. If the name belongs to something else, mkdirat also
        // says EEXIST, and the O_DIRECTORY open of the target below then fails.
        if (mkdirat(dst, name, 0777) != 0 && errno != EEXIST) {
            ok = false;
            break;
        }
        int s = openat(sfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int t = openat(dst, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (s < 0 || t < 0) {
            if (s >= 0) ::close(s);
            if (t >= 0) ::close(t);
            ok = false;
            break;
        }
        // Both descriptors pass to the recursion, which closes them whatever happens.
        ok = CopyFolderContents(s, t, eachEntry);
    }
    bool wrote = false;
    for (std::size_t i = 0; ok && i < others.size(); ++i) {
        if (eachEntry) eachEntry();
        const char* name = others[i].first.c_str();
        const struct stat& st = others[i].second;
        // Such entries are left out without making the copy fail.
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) continue;  // devices, pipes, sockets
        if (S_ISLNK(st.st_mode)) {
            // Whatever stands in the way of a link that is not a folder goes.
            struct stat old;
            if (fstatat(dst, name, &old, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(old.st_mode) &&
                unlinkat(dst, name, 0) != 0) {
                ok = false;
                break;
            }
            // The extra byte reveals a cut: a 5-byte target gets a 6-byte buffer, so a result of 6
            // means the link grew meanwhile. Some file systems report size 0 for links; those get
            // PATH_MAX.
            std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
            ssize_t len = readlinkat(sfd, name, target.data(), target.size());
            if (len < 0 || static_cast<std::size_t>(len) >= target.size()) {
                ok = false;
                break;
            }
            target.resize(static_cast<std::size_t>(len));
            // The link is copied with its text unchanged, so a relative one now resolves from the
            // new place. A folder standing at the name makes this fail.
            ok = symlinkat(target.c_str(), dst, name) == 0;
            continue;
        }
        // Through the writer: a link standing at the name is replaced, never written through.
        int s = openat(sfd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        ok = s >= 0 && CopyOpenFileTo(s, st, dst, name, eachEntry);
        if (s >= 0) ::close(s);
        // Remembers earlier successes, so files already renamed into place get their folder sync
        // even when a later one fails.
        wrote = wrote || ok;
    }
    // One sync for the folder's files.
    if (wrote) SyncFolder(dst);
    closedir(d);
    ::close(dst);
    return ok;
}

// Empty when the path does not resolve, for instance because a part of it is missing. The buffer
// comes from malloc, hence the free, which accepts null.
std::string RealPath(const std::string& native) {
    char* r = realpath(native.c_str(), nullptr);
    std::string out = r ? r : "";
    std::free(r);
    return out;
}

// Both resolved: `inner` is `outer` or below it.
bool Within(const std::string& inner, const std::string& outer) {
    // The added slash keeps /a/bc from counting as inside /a/b. The root is tested apart, as
    // adding a slash to it would give a prefix no resolved path has.
    return inner == outer || outer == "/" || inner.starts_with(outer + "/");
}

// Makes missing parents first: for a/b/c the calls go down to a, then create a, a/b and a/b/c.
// Folders made before a failure stay.
bool MakeNativeTree(const std::string& native) {
    struct stat st;
    if (stat(native.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    std::string parent = ParentOf(native);
    if (parent != native && parent != "." && parent != "/" && !MakeNativeTree(parent)) return false;
    if (mkdir(native.c_str(), 0777) == 0) return true;
    // Somebody else may have created the folder between the check and mkdir; that is success as
    // long as it is a folder.
    return errno == EEXIST && stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ---- Special folders ---------------------------------------------------------------------

std::mutex g_rootLock;
// Three states: no value leaves the choice to the environment, an empty text means there are no
// special folders, and any other text is the root they lie under.
std::optional<std::string> g_root;

// A relative value is treated like an unset one, so the result is either absolute or empty.
std::string AbsoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    if (v && v[0] == '/') return v;
    return {};
}

// The folder the process was started in, taken when the program is loaded: before main can make
// the game folder current. Empty when it cannot be read.
const std::string& StartFolder() {
    // A local static is built at the first call, so the value is ready even if another file's
    // initialiser asks before this file's own have run.
    static const std::string folder = [] {
        char* cwd = getcwd(nullptr, 0);
        std::string f = cwd && cwd[0] == '/' ? cwd : "";
        std::free(cwd);
        return f;
    }();
    return folder;
}
// Exists for its initialiser, which makes the call above happen at load time; otherwise the first
// use might come after a change of folder.
[[maybe_unused]] const bool g_startFolderTaken = !StartFolder().empty();

// $TAMSEL_HOME as an absolute path. A relative value is taken against the folder the program was
// started in, where the user who gave it stood; "." and ".." parts are taken out.
std::string HomeRootFromEnv() {
    const char* v = std::getenv("TAMSEL_HOME");
    if (!v || !v[0]) return {};
    if (v[0] == '/') return v;
    if (StartFolder().empty()) {
        static std::once_flag told;
        // The lookup may run many times, but the message appears once a process.
        std::call_once(told, [v] {
            const std::string line = "TAMSEL_HOME=" + std::string(v) +
                                     " is ignored: it is relative, and the folder the program was "
                                     "started in cannot be read\n";
            [[maybe_unused]] const ssize_t n = ::write(2, line.data(), line.size());
        });
        return {};
    }
    // Started in /opt/game with the value ../data, this gives /opt/data. An absolute value was
    // returned above exactly as written.
    return CollapseNativePath(StartFolder() + "/" + v);
}

// HOME is preferred when it is absolute; otherwise the user database is asked. Empty when neither
// gives an absolute folder.
std::string HomeFolder() {
    std::string home = AbsoluteEnv("HOME");
    if (!home.empty()) return home;
    struct passwd pw;
    struct passwd* res = nullptr;
    // The strings of pw point into this buffer, so it must live until the return value has been
    // copied from pw_dir.
    std::vector<char> buf(16384);
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &res) == 0 && res && res->pw_dir && res->pw_dir[0] == '/')
        return res->pw_dir;
    return {};
}

std::string NativeSpecialFolder(SpecialFolder which) {
    std::optional<std::string> root;
    {
        std::lock_guard lk(g_rootLock);
        // Copied under the lock, so the rest works on one consistent value even if
        // SetSpecialFolderRoot runs meanwhile.
        root = g_root;
    }
    // A root set by the program wins over TAMSEL_HOME, which in turn wins over the desktop's own
    // folders.
    if (!root) {
        std::string env = HomeRootFromEnv();
        if (!env.empty()) root = env;
    }
    if (root) {
        if (root->empty()) return {};
        switch (which) {
        case SpecialFolder::Documents: return Join(*root, "Documents");
        case SpecialFolder::AppData: return Join(*root, "AppData");
        case SpecialFolder::Settings: return Join(*root, "Settings");
        case SpecialFolder::Runtime: return Join(*root, "Runtime");
        }
        return {};
    }
    if (which == SpecialFolder::Runtime) {
        // Per-user and private: the session's runtime folder, else one of our own in /tmp.
        std::string runtime = AbsoluteEnv("XDG_RUNTIME_DIR");
        if (!runtime.empty()) return Join(runtime, "tamsel");
        return "/tmp/tamsel-" + std::to_string(getuid());
    }
    const bool config = which == SpecialFolder::Settings;
    // With HOME=/home/user and neither variable set, Settings becomes /home/user/.config/tamsel
    // and Documents /home/user/.local/share/tamsel/Documents.
    std::string base = AbsoluteEnv(config ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME");
    if (base.empty()) {
        std::string home = HomeFolder();
        if (home.empty()) return {};
        base = Join(home, config ? ".config" : ".local/share");
    }
    std::string app = Join(base, "tamsel");
    switch (which) {
    case SpecialFolder::Documents: return Join(app, "Documents");
    case SpecialFolder::AppData: return Join(app, "AppData");
    case SpecialFolder::Settings: return app;
    case SpecialFolder::Runtime: return {};
    }
    return {};
}

}  // namespace

// Works on the text alone, without asking the disk, so a ".." after a link removes the link's name
// instead of going to its target's parent. /a/./b/../c gives /a/c.
std::string CollapseNativePath(const std::string& absolute) {
    std::vector<std::string> parts;
    for (std::size_t at = 0; at <= absolute.size();) {
        std::size_t end = absolute.find('/', at);
        if (end == std::string::npos) end = absolute.size();
        const std::string part = absolute.substr(at, end - at);
        // At the root there is nothing left to take off, so /../x gives /x.
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    return out.empty() ? "/" : out;
}

// ---- Paths -------------------------------------------------------------------------------

bool IsCp932LeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Splits the path into components, converts each to UTF-8 and replaces it by the disk's spelling
// where only the case differs. The file need not exist. A refused path leaves nativePath
// untouched.
bool ToNativePath(std::string_view p, std::string& nativePath) {
    if (p.empty() || p.find('\0') != std::string_view::npos) return false;
    const auto* s = reinterpret_cast<const uint8_t*>(p.data());
    const std::size_t n = p.size();
    if (n >= 2 && IsAsciiLetter(s[0]) && s[1] == ':') return false;      // drive letter
    if (n >= 2 && IsSeparator(s[0]) && IsSeparator(s[1])) return false;  // UNC share
    const bool absolute = IsSeparator(s[0]);

    std::vector<std::string_view> components;
    std::size_t start = 0;
    for (std::size_t i = 0; i < n;) {
        // A trail byte may be 0x5C, the code of a backslash: 0x83 0x5C is one character and must
        // not split the name.
        if (IsCp932LeadByte(s[i]) && i + 1 < n) {
            i += 2;
            continue;
        }
        if (IsSeparator(s[i])) {
            // Empty components are dropped, so doubled separators inside the path and trailing
            // ones have no effect.
            if (i > start) components.push_back(p.substr(start, i - start));
            start = ++i;
            continue;
        }
        ++i;
    }
    if (start < n) components.push_back(p.substr(start));

    std::string native = absolute ? "/" : "";
    bool searching = true;
    for (std::string_view c : components) {
        std::string name;
        if (!cp932::ToUtf8(c, name)) return false;
        std::string candidate = Join(native, name);
        // An exact match is tried first and costs one lstat; the folder is read only when that
        // fails. lstat also accepts a link whose target is missing.
        if (searching) {
            struct stat st;
            if (lstat(candidate.empty() ? "." : candidate.c_str(), &st) != 0) {
                std::string folded = FindFolded(native, name);
                if (!folded.empty()) {
                    candidate = Join(native, folded);
                } else {
                    // Nothing can exist below a missing component, so the rest is taken as
                    // written. With save/Slot1 on disk, SAVE\slot9\x.dat becomes save/slot9/x.dat.
                    searching = false;
                }
            }
        }
        native = std::move(candidate);
    }
    nativePath = native.empty() ? "." : native;
    return true;
}

bool ToEnginePath(std::string_view nativePath, std::string& enginePath) {
    // A backslash is an ordinary character in a native name, but would turn into a separator in
    // the engine path and name something else.
    if (nativePath.empty() || nativePath.find('\\') != std::string_view::npos ||
        nativePath.find('\0') != std::string_view::npos)
        return false;
    std::string out;
    if (!cp932::FromUtf8(nativePath, out)) return false;
    // cp932 trail bytes start at 0x40, so every 0x2F here is a real slash.
    std::replace(out.begin(), out.end(), '/', '\\');
    enginePath = std::move(out);
    return true;
}

// ---- Open files --------------------------------------------------------------------------

Handle OpenForRead(std::string_view path) {
    std::string native;
    if (!ToNativePath(path, native)) return kInvalidHandle;
    return OpenRegular(native.c_str(), O_RDONLY);
}

// All or nothing: fewer than n bytes left in the file answers false, although the position has
// moved by what was read.
bool Read(Handle h, void* buffer, std::size_t n) {
    g_readCalls.fetch_add(1, std::memory_order_relaxed);
    if (h < 0) return false;
    return ReadAll(h, buffer, n);
}

bool Seek(Handle h, uint64_t offset) {
    // Larger offsets would turn negative in off_t. Seeking past the end is accepted here; a
    // following Read of one or more bytes then fails.
    if (h < 0 || offset > static_cast<uint64_t>(INT64_MAX)) return false;
    return lseek(h, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool GetSize(Handle h, uint64_t& size) {
    struct stat st;
    if (h < 0 || fstat(h, &st) != 0) return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

// Keeps the reason also for a handle opened for reading. The handle is spent either way and must
// not be closed again.
bool Close(Handle h) { return CloseFd(h) || WriteFailed(h < 0 ? EBADF : errno); }

std::string LastWriteError() {
    // The reason belongs to the calling thread and is not cleared by later successes, so it means
    // something only right after a failure.
    if (g_writeError == 0) return {};
    char buffer[256];
    // The GNU form: the text may or may not be put into the buffer.
    return strerror_r(g_writeError, buffer, sizeof buffer);
}

// ---- Whole files -------------------------------------------------------------------------

bool ReadWholeFile(std::string_view path, std::vector<uint8_t>& bytes) {
    Handle h = OpenForRead(path);
    if (h < 0) return false;
    uint64_t size = 0;
    bool ok = GetSize(h, size);
    std::vector<uint8_t> data;
    if (ok) {
        data.resize(static_cast<std::size_t>(size));
        // The size was taken just before: a file that shrank since then makes the read fail, while
        // bytes appended since are not included.
        ok = Read(h, data.data(), data.size());
    }
    if (!Close(h)) ok = false;
    // The caller's vector is replaced only when everything worked.
    if (ok) bytes = std::move(data);
    return ok;
}

// ---- The one writer ----------------------------------------------------------------------

bool CSafeFile::Create(std::string_view target) {
    std::string native;
    // A refused path still ends the file in progress, just as CreateNative does for an accepted
    // one.
    if (!ToNativePath(target, native)) {
        Close();
        return WriteFailed(EINVAL);
    }
    return CreateNative(native);
}

bool CSafeFile::CreateNative(const std::string& nativeTarget) {
    Close();
    // A trailing slash would leave an empty name after the split below.
    const std::string native = StripTrailingSlashes(nativeTarget);
    const std::size_t slash = native.rfind('/');
    const std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
    // These name folders, never a file that could be replaced.
    if (name.empty() || name == "." || name == "..") return WriteFailed(EISDIR);
    // The folder stays open until Close, and the temporary, the rename and the sync all go through
    // it, so a folder renamed meanwhile does not split the steps between two places.
    m_folder = ::open(ParentOf(native).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0) return WriteFailed(errno);
    // A folder cannot be replaced by a file: refused before anything is written.
    struct stat st;
    // The link itself is looked at: a link to a folder is not a folder here and would be replaced
    // by the rename.
    if (fstatat(m_folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        Close();
        return WriteFailed(EISDIR);
    }
    m_file = MakeTemporary(m_folder, name, m_temporaryName);
    if (m_file < 0) {
        // Only releases the folder. It leaves the reason kept by MakeTemporary as it is, because
        // there is no file to close.
        Close();
        return false;
    }
    m_target = native;
    m_name = name;
    m_temporary = ParentOf(native) + "/" + m_temporaryName;
    return true;
}

// The first failure sticks: later writes and PutInPlace answer false with the same reason, so a
// temporary with a gap in it is never renamed into place.
bool CSafeFile::Write(const void* bytes, std::size_t n) {
    if (m_file < 0) return WriteFailed(EBADF);
    if (m_failed) return WriteFailed(m_error);
    // An empty write succeeds without reaching the test hook, even with a budget of 0.
    if (n == 0 || WriteThrough(m_file, bytes, n)) return true;
    m_failed = true;
    m_error = g_writeError;
    return false;
}

bool CSafeFile::Seek(uint64_t offset) {
    if (m_file < 0 || offset > static_cast<uint64_t>(INT64_MAX)) return WriteFailed(EBADF);
    return lseek(m_file, static_cast<off_t>(offset), SEEK_SET) >= 0 || WriteFailed(errno);
}

// The first call syncs the temporary, renames it over the target and, if asked, syncs the folder.
// The file stays open for further writes.
bool CSafeFile::PutInPlace(bool syncFolder) {
    if (m_file < 0) return WriteFailed(EBADF);
    if (m_failed) return WriteFailed(m_error);
    // From the second call on the descriptor already is the target, so writes since then went
    // straight into it and only need a sync.
    if (m_inPlace) {
        Step("sync " + m_name);
        return fsync(m_file) == 0 || WriteFailed(errno);
    }
    if (!PutTemporaryInPlace(m_folder, m_file, m_temporaryName, m_name)) {
        m_failed = true;
        m_error = g_writeError;
        return false;
    }
    m_inPlace = true;
    m_temporary.clear();
    // A caller passing false takes over the folder sync, as CSafeBatch does to share one among
    // many files.
    if (syncFolder) SyncFolder(m_folder);
    return true;
}

bool CSafeFile::Close() {
    bool ok = true;
    // A failing close counts only once the file has its name; before that the temporary is thrown
    // away anyway.
    if (m_file >= 0 && !CloseFd(m_file) && m_inPlace) ok = WriteFailed(errno);
    // Dropping an unfinished file leaves the old target untouched. This needs m_folder, so it
    // comes before the folder is closed. After the rename the temporary name is no longer this
    // object's to remove.
    if (!m_inPlace && !m_temporaryName.empty() && m_folder >= 0) unlinkat(m_folder, m_temporaryName.c_str(), 0);
    if (m_folder >= 0) ::close(m_folder);
    m_folder = m_file = -1;
    m_target.clear();
    m_name.clear();
    m_temporary.clear();
    m_temporaryName.clear();
    m_failed = m_inPlace = false;
    m_error = 0;
    return ok;
}

// Each file is synced and renamed at once; only the folder sync waits for Finish. A hundred files
// in one folder cost one folder sync, not a hundred.
bool CSafeBatch::Write(std::string_view path, const void* bytes, std::size_t n) {
    CSafeFile file;
    if (!file.Create(path) || !file.Write(bytes, n) || !file.PutInPlace(false)) return false;
    struct stat st;
    // Keyed by device and inode, so different spellings of a path to the same folder share one
    // entry.
    if (fstat(file.m_folder, &st) == 0 && !m_folders.count({st.st_dev, st.st_ino})) {
        // The file closes its own descriptor, so the batch keeps a duplicate. While that is open,
        // the folder's inode number cannot pass to a new folder.
        const int kept = ::fcntl(file.m_folder, F_DUPFD_CLOEXEC, 0);
        if (kept >= 0) m_folders.emplace(std::make_pair(st.st_dev, st.st_ino), kept);
    }
    return file.Close();
}

void CSafeBatch::Finish() {
    for (const auto& [key, folder] : m_folders) {
        SyncFolder(folder);
        ::close(folder);
    }
    // Leaves the batch empty, so it can be used for another round and a second Finish does
    // nothing.
    m_folders.clear();
}

bool WriteWholeFileSafely(std::string_view path, const void* bytes, std::size_t n, CSafeBatch* batch) {
    // With a batch, the new name is certain to survive a power cut only after the batch's Finish
    // has synced the folder.
    if (batch) return batch->Write(path, bytes, n);
    CSafeFile file;
    if (!file.Create(path) || !file.Write(bytes, n) || !file.PutInPlace()) return false;
    return file.Close();
}

// ---- Kinds and listings ------------------------------------------------------------------

Kind GetKind(std::string_view path) {
    std::string native;
    struct stat st;
    // stat follows links, so a link is reported as what it leads to, and one whose target is gone
    // as Missing.
    if (!ToNativePath(path, native) || stat(native.c_str(), &st) != 0) return Kind::Missing;
    if (S_ISREG(st.st_mode)) return Kind::File;
    if (S_ISDIR(st.st_mode)) return Kind::Folder;
    return Kind::Other;
}

bool Exists(std::string_view path) { return GetKind(path) != Kind::Missing; }
bool IsFile(std::string_view path) { return GetKind(path) == Kind::File; }
bool IsFolder(std::string_view path) { return GetKind(path) == Kind::Folder; }

bool ListFolder(std::string_view folder, std::vector<Entry>& entries) { return ListFolder(folder, entries, nullptr); }

bool ListFolder(std::string_view folder, std::vector<Entry>& entries, void (*eachNames)()) {
    // Called once up front, so even a short or failing listing reaches the hook.
    if (eachNames) eachNames();
    std::string native;
    if (!ToNativePath(folder, native)) return false;
    int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* d = fdopendir(fd);
    if (!d) {
        ::close(fd);
        return false;
    }
    std::vector<Entry> out;
    std::size_t read = 0;
    while (dirent* e = readdir(d)) {
        if (eachNames && ++read % kNamesPerLook == 0) eachNames();
        std::string_view n = e->d_name;
        // Such a name could not be given back as an engine path, where the backslash separates
        // folders.
        if (n == "." || n == ".." || n.find('\\') != std::string_view::npos) continue;
        Entry entry;
        // Names that cp932 cannot express are left out, since the engine could not name them.
        if (!cp932::FromUtf8(n, entry.name)) continue;
        entry.hidden = n.front() == '.';
        struct stat st;
        // fd now belongs to d but remains usable until closedir. An entry that vanished since
        // readdir is skipped.
        if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode)) {
            entry.kind = EntryKind::File;
        } else if (S_ISDIR(st.st_mode)) {
            entry.kind = EntryKind::Folder;
        } else if (S_ISLNK(st.st_mode)) {
            struct stat target;
            // This second look follows the link; failure means its target cannot be reached.
            if (fstatat(fd, e->d_name, &target, 0) != 0)
                entry.kind = EntryKind::Other;
            else if (S_ISREG(target.st_mode))
                entry.kind = EntryKind::LinkToFile;
            else if (S_ISDIR(target.st_mode))
                entry.kind = EntryKind::LinkToFolder;
            else
                entry.kind = EntryKind::Other;
        } else {
            entry.kind = EntryKind::Other;
        }
        out.push_back(std::move(entry));
    }
    closedir(d);
    // std::string compares its bytes as unsigned values.
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    // Handed over only when complete, so after a failure the caller still has its old list.
    entries = std::move(out);
    return true;
}

// ---- Changing the tree -------------------------------------------------------------------

bool CreateFolder(std::string_view path) {
    std::string native;
    // Makes the last folder only: a missing parent or an existing name answers false, unlike
    // CreateFolderTree.
    return ToNativePath(path, native) && mkdir(native.c_str(), 0777) == 0;
}

bool CreateFolderTree(std::string_view path) {
    std::string native;
    return ToNativePath(path, native) && MakeNativeTree(native);
}

bool DeleteFile(std::string_view path) {
    std::string native;
    return ToNativePath(path, native) && unlink(native.c_str()) == 0;
}

bool RenameWhereFree(std::string_view from, std::string_view to) {
    std::string src, dst;
    if (!ToNativePath(from, src) || !ToNativePath(to, dst)) return WriteFailed(EINVAL);
    // The check and the rename are one step in the kernel, so no file created in between can be
    // overwritten. An existing target fails with EEXIST.
    if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) return WriteFailed(errno);
        // A file system without the flag: a hard link is made only where nothing is.
        if (::link(src.c_str(), dst.c_str()) != 0) return WriteFailed(errno);
        ::unlink(src.c_str());
    }
    // Syncs the folder holding the new name. The result is not checked, because the rename has
    // already happened.
    int fd = ::open(ParentOf(dst).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        ::close(fd);
    }
    return true;
}

bool RemoveFolder(std::string_view path) {
    std::string native;
    return ToNativePath(path, native) && rmdir(native.c_str()) == 0;
}

bool DeleteTree(std::string_view path) { return DeleteTree(path, nullptr); }

bool DeleteTree(std::string_view path, void (*eachEntry)()) {
    std::string native;
    if (!ToNativePath(path, native)) return false;
    // With a trailing slash, lstat would look through a link to the folder behind it; without one
    // the link itself is seen and removed.
    native = StripTrailingSlashes(native);
    if (native == "/") return false;
    struct stat st;
    // A path that is already gone counts as deleted.
    if (lstat(native.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return unlink(native.c_str()) == 0;
    int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // EmptyFolder closes fd in every case. The folder itself goes last, since rmdir accepts only
    // an empty one.
    if (fd < 0 || !EmptyFolder(fd, eachEntry)) return false;
    return rmdir(native.c_str()) == 0;
}

bool CopyFile(std::string_view from, std::string_view to) { return CopyFile(from, to, nullptr); }

bool CopyFile(std::string_view from, std::string_view to, void (*eachChunk)()) {
    std::string src, dst;
    if (!ToNativePath(from, src) || !ToNativePath(to, dst)) return false;
    // The source must be a regular file; a link to one is followed.
    int s = OpenRegular(src.c_str(), O_RDONLY);
    if (s < 0) return false;
    // Needed so the part after the last slash is the name; CopyOpenFileTo takes the folder and the
    // name separately.
    dst = StripTrailingSlashes(dst);
    const int folder = ::open(ParentOf(dst).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::size_t slash = dst.rfind('/');
    const std::string name = slash == std::string::npos ? dst : dst.substr(slash + 1);
    struct stat ss, ts;
    // The same file (through a link too) is no copy.
    bool ok = folder >= 0 && fstat(s, &ss) == 0 &&
              !(stat(dst.c_str(), &ts) == 0 && ss.st_dev == ts.st_dev && ss.st_ino == ts.st_ino) &&
              !(fstatat(folder, name.c_str(), &ts, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(ts.st_mode)) &&
              CopyOpenFileTo(s, ss, folder, name, eachChunk);
    // Done once the new name is in place; CopyOpenFileTo leaves this to its caller.
    if (ok) SyncFolder(folder);
    ::close(s);
    if (folder >= 0) ::close(folder);
    return ok;
}

bool CopyTree(std::string_view from, std::string_view to) { return CopyTree(from, to, nullptr); }

bool CopyTree(std::string_view from, std::string_view to, void (*eachEntry)()) {
    std::string src, dst;
    if (!ToNativePath(from, src) || !ToNativePath(to, dst)) return false;
    std::string realSrc = RealPath(src), realDst = RealPath(dst);
    // Both folders must exist already: the contents of the first go into the second, which is not
    // created here.
    if (realSrc.empty() || realDst.empty()) return false;
    // A copy into itself would grow without end.
    if (Within(realDst, realSrc)) return false;
    int s = ::open(realSrc.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int t = ::open(realDst.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (s < 0 || t < 0) {
        if (s >= 0) ::close(s);
        if (t >= 0) ::close(t);
        return false;
    }
    return CopyFolderContents(s, t, eachEntry);
}

bool IsSameOrInside(std::string_view path, std::string_view folder) {
    std::string p, f;
    if (!ToNativePath(path, p) || !ToNativePath(folder, f)) return false;
    // Both must exist to be resolved; a missing one answers false instead of being compared as
    // text.
    std::string realP = RealPath(p), realF = RealPath(f);
    return !realP.empty() && !realF.empty() && Within(realP, realF);
}

bool Rename(std::string_view from, std::string_view to) {
    std::string src, dst;
    if (!ToNativePath(from, src) || !ToNativePath(to, dst)) return WriteFailed(EINVAL);
    // An existing file at the new name is replaced in one step. RenameWhereFree is the variant
    // that refuses this.
    if (::rename(src.c_str(), dst.c_str()) != 0) return WriteFailed(errno);
    int fd = ::open(ParentOf(dst).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        SyncFolder(fd);
        ::close(fd);
    }
    return true;
}

// ---- Well-known folders ------------------------------------------------------------------

bool GetExecutablePath(std::string& enginePath) {
    std::string buf(PATH_MAX + 1, '\0');
    ssize_t len = readlink("/proc/self/exe", buf.data(), buf.size());
    // A full buffer may hold a cut path, so it counts as failure.
    if (len <= 0 || static_cast<std::size_t>(len) >= buf.size()) return false;
    buf.resize(static_cast<std::size_t>(len));
    return ToEnginePath(buf, enginePath);
}

bool GetExecutableFolder(std::string& enginePath) {
    std::string buf(PATH_MAX + 1, '\0');
    ssize_t len = readlink("/proc/self/exe", buf.data(), buf.size());
    if (len <= 0 || static_cast<std::size_t>(len) >= buf.size()) return false;
    buf.resize(static_cast<std::size_t>(len));
    return ToEnginePath(ParentOf(buf), enginePath);
}

bool GetCurrentFolder(std::string& enginePath) {
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) return false;
    std::string native = cwd;
    std::free(cwd);
    return ToEnginePath(native, enginePath);
}

bool SetCurrentFolder(std::string_view path) {
    std::string native;
    // The current folder belongs to the whole process, so relative paths on every thread change
    // their meaning.
    return ToNativePath(path, native) && chdir(native.c_str()) == 0;
}

bool GetSpecialFolder(SpecialFolder folder, bool create, std::string& enginePath) {
    std::string native = NativeSpecialFolder(folder);
    if (native.empty()) return false;
    native = StripTrailingSlashes(native);
    // Without create, the path is returned whether or not the folder exists.
    if (create && !MakeNativeTree(native)) return false;
    return ToEnginePath(native, enginePath);
}

void SetSpecialFolderRoot(std::optional<std::string> nativeRoot) {
    // NativeSpecialFolder copies the root at each call, so a change applies from the next lookup
    // on; paths already handed out stay as they were.
    std::lock_guard lk(g_rootLock);
    g_root = std::move(nativeRoot);
}

// ---- File times --------------------------------------------------------------------------

bool GetFileTime(std::string_view path, FileTime which, LocalTime& time) {
    std::string native;
    if (!ToNativePath(path, native)) return false;
    struct statx sx;
    if (statx(AT_FDCWD, native.c_str(), 0, STATX_TYPE | STATX_ATIME | STATX_MTIME | STATX_BTIME, &sx) != 0)
        return false;
    if (!S_ISREG(sx.stx_mode)) return false;
    struct statx_timestamp ts = sx.stx_mtime;
    if (which == FileTime::Access) ts = sx.stx_atime;
    // Not every file system records a creation time; where the mask lacks it, the last write time
    // chosen above stands in.
    if (which == FileTime::Creation && (sx.stx_mask & STATX_BTIME)) ts = sx.stx_btime;
    time_t secs = static_cast<time_t>(ts.tv_sec);
    struct tm tm;
    if (!localtime_r(&secs, &tm)) return false;
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1. The weekday
    // stays as tm has it, with Sunday as 0.
    time = LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    return true;
}

bool GetFileStamp(std::string_view path, FileStamp& stamp) {
    std::string native;
    if (!ToNativePath(path, native)) return false;
    struct statx sx;
    if (statx(AT_FDCWD, native.c_str(), 0, STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME, &sx) != 0) return false;
    if (!S_ISREG(sx.stx_mode)) return false;
    // Major and minor number share one value: major 8 and minor 1 give 0x0000000800000001.
    // Together with the inode this identifies the file, whatever path led to it.
    stamp.device = (uint64_t{sx.stx_dev_major} << 32) | sx.stx_dev_minor;
    stamp.inode = sx.stx_ino;
    stamp.size = sx.stx_size;
    stamp.writeSeconds = sx.stx_mtime.tv_sec;
    stamp.writeNanoseconds = sx.stx_mtime.tv_nsec;
    return true;
}

// ---- Test hook ---------------------------------------------------------------------------

uint64_t ReadCallsForTests() { return g_readCalls.load(std::memory_order_relaxed); }

// Any negative value switches the fault off. With 0 the next non-empty write already fails, as on
// a full disk.
void SetWriteFaultForTests(int64_t bytes) { g_writeBudget.store(bytes < 0 ? -1 : bytes); }

// The list stays the caller's and must outlive its use here; passing null ends the recording.
void SetWriterStepsForTests(std::vector<std::string>* steps) {
    std::lock_guard lk(g_stepsLock);
    g_steps = steps;
}

}  // namespace platform::files
