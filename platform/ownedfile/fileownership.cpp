/*
 * Creates, recognises, moves and removes files without disturbing whatever else stands at a name.
 * A caller records an Identity after creating a file, and openOurs and removeIfOurs compare it
 * with what the name holds before they act. Moves try an atomic rename first, then a hard link or
 * a copy, depending on why the rename failed. Errors travel in errno, and EEXIST has a special
 * role: it tells moveToFreeName to try the next name, so the helpers take care to preserve it.
 */
#include "fileownership.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace ownedfile {

namespace {

std::int64_t mtimeNsOf(const struct stat& st)
{
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// For error paths: close may change errno, and the caller needs the reason of the earlier failure.
int closeKeepingErrno(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
}

// write may take fewer bytes than asked, so the loop advances until nothing is left. On false,
// errno is that of the failed write.
bool writeAll(int fd, const char* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// The move across file systems: the target is made new, so nothing standing
// there is opened; the source goes only once the copy is complete on disk.
bool copyInto(const std::string& from, const std::string& to)
{
    // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps it from waiting for a writer
    // if the name is a FIFO; the fstat below then turns away anything but a regular file.
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return false;
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        errno = EINVAL;
        return false;
    }
    // The copy asks for the source's permission bits, which the process's umask can still reduce.
    // If the name is taken, EEXIST must survive the close below for moveToFreeName to see it.
    const int out = createNew(to, O_WRONLY, st.st_mode & 07777);
    if (out < 0) {
        closeKeepingErrno(in);
        return false;
    }
    bool ok = true;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t r = ::read(in, buffer, sizeof(buffer));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 || (r > 0 && !writeAll(out, buffer, static_cast<size_t>(r)))) {
            ok = false;
            break;
        }
        if (r == 0)
            break;
    }
    // The sync precedes success because copyThenRemove deletes the source as soon as this function
    // returns true.
    if (ok && ::fsync(out) != 0)
        ok = false;
    // The first failure's reason: a read, write or sync, else the close.
    int saved = ok ? 0 : errno;
    // close can report a delayed write error, so its result counts too, but it does not replace an
    // earlier reason.
    if (::close(out) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    ::close(in);
    if (!ok) {
        // Only the file made here goes.
        ::unlink(to.c_str());
        // Restored last, since the close and unlink above may have changed errno.
        errno = saved ? saved : EIO;
        return false;
    }
    return true;
}

bool copyThenRemove(const std::string& from, const std::string& to)
{
    if (!copyInto(from, to))
        return false;
    ::unlink(from.c_str());
    return true;
}

} // namespace

Identity identityOf(const struct stat& st)
{
    Identity id;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::int64_t>(st.st_size);
    id.mtimeNs = mtimeNsOf(st);
    return id;
}

bool identityAt(const std::string& path, Identity* out)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    *out = identityOf(st);
    return true;
}

bool matches(const struct stat& st, const Identity& recorded, bool sizeAndTime)
{
    // An Identity that was never filled in matches nothing, so a failed recording leads to refusal
    // rather than to a wrong removal. A second hard link also refuses, as the contents are then
    // reachable under another name.
    if (!recorded.known() || !S_ISREG(st.st_mode) || st.st_nlink != 1)
        return false;
    if (static_cast<std::uint64_t>(st.st_dev) != recorded.device || static_cast<std::uint64_t>(st.st_ino) != recorded.inode)
        return false;
    if (!sizeAndTime)
        return true;
    // At least, not equal: a file recorded at 100 bytes and now at 250 still matches, one at 80
    // does not.
    return static_cast<std::int64_t>(st.st_size) >= recorded.size && mtimeNsOf(st) >= recorded.mtimeNs;
}

bool isStillOurs(const std::string& path, const Identity& recorded, bool sizeAndTime)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && matches(st, recorded, sizeAndTime);
}

int createNew(const std::string& path, int flags, mode_t mode)
{
    // With O_CREAT and O_EXCL the check for an existing name and the creation are one atomic step,
    // so no separate look is needed beforehand.
    return ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

int openOurs(const std::string& path, const Identity& recorded, int flags, bool sizeAndTime)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return -1; // ENOENT among them
    if (!matches(st, recorded, sizeAndTime)) {
        errno = EEXIST;
        return -1;
    }
    // Not blocking on the open: should the name change to a FIFO between the
    // look and the open, the check below refuses it.
    const int fd = ::open(path.c_str(), (flags & ~O_CREAT) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    // The name may have been given to another file since the lstat, so the opened descriptor
    // itself is checked; it cannot change to a different file afterwards.
    if (::fstat(fd, &st) != 0 || !matches(st, recorded, sizeAndTime)) {
        ::close(fd);
        errno = EEXIST;
        return -1;
    }
    // O_NONBLOCK was only for the open; the caller gets a blocking descriptor.
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0)
        ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

bool removeIfOurs(const std::string& path, const Identity& recorded)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    // Size and time are left out so that a file that was cut or is still being written can be
    // removed.
    if (!matches(st, recorded, false))
        return false;
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

std::string numberedName(const std::string& path, int n)
{
    // With n = 2, "/v/a.tar.gz" becomes "/v/a.tar(2).gz", "/v/.conf" becomes "/v/.conf(2)" and
    // "/v.d/clip" becomes "/v.d/clip(2)".
    if (n <= 0)
        return path;
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.find_last_of('.');
    // A dot that starts the name or lies in a folder is no extension's.
    if (dot == std::string::npos || dot <= nameStart)
        dot = path.size();
    char counter[24];
    std::snprintf(counter, sizeof(counter), "(%d)", n);
    return path.substr(0, dot) + counter + path.substr(dot);
}

bool moveNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EXDEV)
        return copyThenRemove(from, to);
    // Only these two codes suggest that the flag or the call is unsupported; other errors are
    // final and go to the caller in errno.
    if (errno != EINVAL && errno != ENOSYS)
        return false; // EEXIST among them
    // A file system without the flag: a hard link refuses a taken name too.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST)
        return false;
    // No hard links either: a copy into a file made new.
    return copyThenRemove(from, to);
}

bool copyIntoNew(const std::string& from, const std::string& to)
{
    return copyInto(from, to);
}

// The move itself tests whether a name is free, so another process cannot take it between a check
// and the move. Only EEXIST leads to the next candidate; another error, such as a missing source,
// would recur with each name and ends the search.
std::string moveToFreeName(const std::string& from, const std::function<std::string(int)>& candidate, int maxTries)
{
    for (int n = 0; n < maxTries; ++n) {
        const std::string name = candidate(n);
        if (name.empty())
            break;
        if (moveNoReplace(from, name))
            return name;
        if (errno != EEXIST)
            return std::string();
    }
    // Set explicitly because the loop may end on an empty candidate without a failed move, and
    // then errno would be unrelated.
    errno = EEXIST;
    return std::string();
}

std::string moveToFreeName(const std::string& from, const std::string& to, int maxTries)
{
    // For "clip.mp4" the tries are "clip.mp4", "clip(1).mp4", "clip(2).mp4" and so on.
    return moveToFreeName(from, [&to](int n) { return numberedName(to, n); }, maxTries);
}

} // namespace ownedfile
